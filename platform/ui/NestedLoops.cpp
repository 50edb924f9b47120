// Ending the nested loops of the UI thread (see Application.h). UI thread only.
#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <utility>
#include <vector>

#include "platform/ui/Application.h"

namespace vtn::ui {
namespace {

// How often the stack is looked at again while it unwinds.
constexpr int kUnwindCheckMs = 10;
// More windows than a loop could stack up; a window that will not close ends the pass.
constexpr int kMostWindows = 64;

bool g_ending = false;
std::vector<std::function<void()>> g_afterUnwind;
QPointer<QTimer> g_unwindCheck;

// Ends the loop of one modal window or menu; false when it stays open.
bool EndOne(QWidget* window) {
    if (auto* box = qobject_cast<QMessageBox*>(window); box && box->defaultButton())
        box->defaultButton()->click();
    else if (auto* dialog = qobject_cast<QDialog*>(window))
        dialog->reject();
    else
        window->close();
    return !window->isVisible();
}

void CheckUnwound() {
    if (InNestedLoop()) {
        EndNestedLoops();
        return;
    }
    if (g_unwindCheck) g_unwindCheck->stop();
    g_ending = false;
    std::vector<std::function<void()>> then = std::exchange(g_afterUnwind, {});
    for (auto& work : then) work();
}

}  // namespace

void EndNestedLoops() {
    if (!IsUiThread()) return;
    for (int i = 0; i < kMostWindows; ++i) {
        QWidget* window = QApplication::activePopupWidget();
        if (window == nullptr) window = QApplication::activeModalWidget();
        if (window == nullptr || !EndOne(window)) return;
    }
}

void EndNestedLoopsThen(std::function<void()> then) {
    if (!IsUiThread()) return;
    g_ending = true;
    g_afterUnwind.push_back(std::move(then));
    EndNestedLoops();
    if (!g_unwindCheck) {
        g_unwindCheck = new QTimer(QCoreApplication::instance());
        g_unwindCheck->setInterval(kUnwindCheckMs);
        QObject::connect(g_unwindCheck, &QTimer::timeout, [] { CheckUnwound(); });
    }
    g_unwindCheck->start();
}

bool EndingNestedLoops() {
    return g_ending;
}

}  // namespace vtn::ui
