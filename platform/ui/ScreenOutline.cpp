#include "platform/ui/ScreenOutline.h"

#include <QCoreApplication>
#include <QPainter>
#include <QRegion>
#include <QWidget>

#include "platform/ui/WindowWidget.h"

namespace vtn::ui {
namespace {

// Paints its whole area white; the mask leaves only the border on the screen.
class OutlineWidget : public QWidget {
public:
    OutlineWidget()
        : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                               Qt::WindowTransparentForInput | Qt::WindowDoesNotAcceptFocus) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_ShowWithoutActivating);
        setAttribute(MasksNeedAlpha() ? Qt::WA_TranslucentBackground : Qt::WA_OpaquePaintEvent);
    }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), Qt::white); }
};

}  // namespace

ScreenOutline::ScreenOutline() = default;

ScreenOutline::~ScreenOutline() {
    // An owner destroyed with the program's statics outlives the application, and a window can
    // no longer be deleted then.
    if (!QCoreApplication::instance()) (void)m_widget.release();
}

void ScreenOutline::Show(const Rect& screen) {
    if (screen.IsEmpty()) {
        Hide();
        return;
    }
    if (!m_widget) m_widget = std::make_unique<OutlineWidget>();
    const QRect inside(1, 1, screen.Width() - 2, screen.Height() - 2);
    QRegion border(0, 0, screen.Width(), screen.Height());
    if (!inside.isEmpty()) border -= QRegion(inside);
    m_widget->setGeometry(screen.left, screen.top, screen.Width(), screen.Height());
    m_widget->setMask(border);
    if (!m_widget->isVisible()) {
        m_widget->show();
        m_widget->raise();
    }
    m_widget->update();
    m_shown = screen;
}

void ScreenOutline::Hide() {
    // The window lives only while an outline shows.
    m_widget.reset();
    m_shown = {};
}

bool ScreenOutline::IsShown() const {
    return m_widget && m_widget->isVisible();
}

}  // namespace vtn::ui
