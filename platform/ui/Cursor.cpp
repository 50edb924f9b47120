/*
 * Holds the current cursor, the window under the mouse and the display count, and applies them to
 * Qt widgets. A cursor is made from a stock shape or an image and then passed to SetCursor, which
 * stores it and puts it on one widget. NoteMouseOver supplies that widget's window whenever no
 * window has captured the mouse. Hiding runs separately through Qt's override cursor, so the
 * stored cursor survives it.
 */
#include "platform/ui/Cursor.h"

#include <QByteArray>
#include <QCursor>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <array>
#include <cstring>

#include "platform/sys/SafeFile.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowWidget.h"

namespace vtn::ui {
namespace {

Cursor g_current;
int g_displayCount = 0;
bool g_hidden = false;
WindowHandle g_mouseOver{};

// A .cur file's first image names its hot spot; the picture itself is read by Qt.
std::optional<QPoint> CurHotSpot(const std::uint8_t* p, std::size_t size) {
    // The smallest accepted file is 22 bytes, a 6-byte header plus one 16-byte directory entry.
    // The type field must be 2 (a cursor; icons have 1) and the image count must not be zero.
    if (size < 6 + 16 || p[0] || p[1] || p[2] != 2 || p[3] != 0 || (p[4] | p[5]) == 0) return {};
    const std::uint8_t* entry = p + 6;
    // Both coordinates are 16-bit little-endian, so entry bytes 4 to 7 of 10, 0, 3, 0 give the hot
    // spot (10, 3).
    return QPoint(entry[4] | (entry[5] << 8), entry[6] | (entry[7] << 8));
}

}  // namespace

Cursor Cursor::Stock(StockCursor kind) {
    // Kept for the life of the process, past static destruction.
    static const auto* stock =
        new std::array<Cursor, 10>{Cursor(std::make_shared<QCursor>(Qt::ArrowCursor)),
                                   Cursor(std::make_shared<QCursor>(Qt::PointingHandCursor)),
                                   Cursor(std::make_shared<QCursor>(Qt::WaitCursor)),
                                   Cursor(std::make_shared<QCursor>(Qt::CrossCursor)),
                                   Cursor(std::make_shared<QCursor>(Qt::IBeamCursor)),
                                   Cursor(std::make_shared<QCursor>(Qt::SizeAllCursor)),
                                   Cursor(std::make_shared<QCursor>(Qt::ForbiddenCursor)),
                                   Cursor(std::make_shared<QCursor>(Qt::SizeHorCursor)),
                                   Cursor(std::make_shared<QCursor>(Qt::SizeVerCursor)),
                                   Cursor(std::make_shared<QCursor>(Qt::SizeFDiagCursor))};
    // The names bind by position, so their order must match the array's above.
    const auto& [arrow, hand, wait, cross, ibeam, sizeAll, no, leftRight, upDown, diagonal] =
        *stock;
    switch (kind) {
        case StockCursor::Hand:
            return hand;
        case StockCursor::Wait:
            return wait;
        case StockCursor::Cross:
            return cross;
        case StockCursor::IBeam:
            return ibeam;
        case StockCursor::SizeAll:
            return sizeAll;
        case StockCursor::No:
            return no;
        case StockCursor::SizeLeftRight:
            return leftRight;
        case StockCursor::SizeUpDown:
            return upDown;
        case StockCursor::SizeDiagonal:
            return diagonal;
        case StockCursor::Arrow:
            break;
    }
    return arrow;
}

Cursor Cursor::FromFile(const std::string& path, Point hotSpot) {
    const sys::ReadResult file = sys::ReadFileSafely(path);
    if (!file) return {};
    return FromMemory(file.bytes.data(), file.bytes.size(), hotSpot);
}

Cursor Cursor::FromMemory(const void* data, std::size_t size, Point hotSpot) {
    // Refuses anything over 64 MiB before the bytes are copied.
    if (!data || size == 0 || size > (64u << 20)) return {};
    const auto* p = static_cast<const std::uint8_t*>(data);
    const auto fileHotSpot = CurHotSpot(p, size);
    QImage image;
    const QByteArray bytes(static_cast<const char*>(data), static_cast<qsizetype>(size));
    if (fileHotSpot) {
        // Qt reads icons; a cursor file differs only in its type field.
        QByteArray asIcon = bytes;
        // Writing here detaches asIcon from the shared data, so bytes keeps its original type for
        // the second attempt below.
        asIcon[2] = 1;
        image.loadFromData(asIcon, "ICO");
    }
    // Reached by pictures that are not cursor files and by cursor files the icon reader refused;
    // Qt then picks the format from the content.
    if (image.isNull()) image.loadFromData(bytes);
    if (image.isNull()) return {};
    const QPoint hs = fileHotSpot.value_or(QPoint(hotSpot.x, hotSpot.y));
    return Cursor(std::make_shared<QCursor>(QPixmap::fromImage(image), hs.x(), hs.y()));
}

void NoteMouseOver(WindowHandle h) {
    g_mouseOver = h;
}
WindowHandle MouseOver() {
    return g_mouseOver;
}

void ApplyCursorTo(QWidget* w) {
    if (!w) return;
    // An empty cursor falls back to the arrow here, so the widget always gets a definite shape.
    if (const QCursor* c = g_current.Get())
        w->setCursor(*c);
    else
        w->setCursor(Qt::ArrowCursor);
}

Cursor SetCursor(const Cursor& c) {
    Cursor previous = g_current;
    g_current = c;
    // Capture wins over the mouse position, because the capturing window receives the mouse even
    // when the pointer is elsewhere.
    WindowHandle target = GetCapture() ? GetCapture() : g_mouseOver;
    ApplyCursorTo(WindowAccess::WidgetOf(target));
    return previous;
}

Cursor GetCursor() {
    return g_current;
}

int ShowCursor(bool show) {
    g_displayCount += show ? 1 : -1;
    const bool hide = g_displayCount < 0;
    // Qt stacks override cursors, so one is pushed only when the count crosses from 0 to -1 and
    // popped only on the way back. After two hides the count is -2, and it takes two shows to
    // bring the cursor back. Without an application g_hidden stays as it was, and a later call
    // catches up.
    if (hide != g_hidden && QGuiApplication::instance()) {
        if (hide)
            QGuiApplication::setOverrideCursor(QCursor(Qt::BlankCursor));
        else
            QGuiApplication::restoreOverrideCursor();
        g_hidden = hide;
    }
    return g_displayCount;
}

}  // namespace vtn::ui
