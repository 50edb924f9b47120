#pragma once
// Mouse cursors: stock shapes and cursor image files (.cur, .ico, .png, .bmp), the current
// cursor and the cursor display count. UI thread only.
#include <memory>
#include <string>

#include "platform/ui/Types.h"

class QCursor;

namespace vtn::ui {

enum class StockCursor {
    Arrow,
    Hand,
    Wait,
    Cross,
    IBeam,
    SizeAll,
    No,
    SizeLeftRight,
    SizeUpDown,
    SizeDiagonal,  // top-left to bottom-right
};

// A shared cursor; empty means none.
class Cursor {
public:
    Cursor() = default;
    explicit Cursor(std::shared_ptr<QCursor> c) : m_cursor(std::move(c)) {}
    static Cursor Stock(StockCursor kind);
    // A cursor image file; a .cur file keeps its own hot spot, other pictures (PNG, BMP) take
    // the one given. Empty when it cannot be read.
    static Cursor FromFile(const std::string& path, Point hotSpot = {});
    static Cursor FromMemory(const void* data, std::size_t size, Point hotSpot = {});

    bool IsEmpty() const { return !m_cursor; }
    const QCursor* Get() const { return m_cursor.get(); }
    friend bool operator==(const Cursor& a, const Cursor& b) { return a.m_cursor == b.m_cursor; }

private:
    std::shared_ptr<QCursor> m_cursor;
};

// Makes c the cursor over the window under the mouse (or the capturing window); returns the
// previous one.
Cursor SetCursor(const Cursor& c);
Cursor GetCursor();
// The display count: the cursor shows while it is 0 or more. Returns the new count.
int ShowCursor(bool show);

}  // namespace vtn::ui
