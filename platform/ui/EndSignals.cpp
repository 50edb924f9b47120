#include "platform/ui/EndSignals.h"

#include <QtGui/qguiapplication_platform.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <QGuiApplication>
#include <QSocketNotifier>
#include <cerrno>
#include <utility>

#include "platform/ui/Application.h"

namespace vtn::ui {
namespace {

constexpr int kEndSignals[] = {SIGTERM, SIGINT, SIGHUP};
// Written by the handler, read on the UI thread; both ends stay open for the process's life, so
// a signal that comes during the last steps of the exit finds its pipe.
int g_signalPipe[2] = {-1, -1};
volatile sig_atomic_t g_caught = 0;

void Caught(int sig) {
    const int saved = errno;
    g_caught = 1;
    const char c = static_cast<char>(sig);
    // Never blocks: a full pipe already holds a signal, which is all the loop needs.
    (void)!write(g_signalPipe[1], &c, 1);
    errno = saved;
}

}  // namespace

bool CatchEndSignals() {
    if (g_signalPipe[0] >= 0) return true;
    if (pipe2(g_signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return false;
    struct sigaction action {};
    action.sa_handler = Caught;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    bool all = true;
    for (int sig : kEndSignals) all = sigaction(sig, &action, nullptr) == 0 && all;
    return all;
}

void OnEndSignal(std::function<void()> close) {
    if (g_signalPipe[0] < 0 || QCoreApplication::instance() == nullptr) return;
    // Goes with the application object.
    auto* notifier =
        new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, [close = std::move(close)] {
        char drained[64];
        while (read(g_signalPipe[0], drained, sizeof(drained)) > 0) {
        }
        // During a save the close (and the end of the dialogs) waits until it is done.
        AfterHoldBack(close);
    });
}

bool EndSignalCaught() {
    return g_caught != 0;
}

bool DisplayLost() {
    auto* app = qGuiApp;
    if (app == nullptr) return false;
    auto* x11 = app->nativeInterface<QNativeInterface::QX11Application>();
    if (x11 == nullptr || x11->connection() == nullptr) return false;
    return xcb_connection_has_error(x11->connection()) != 0;
}

}  // namespace vtn::ui
