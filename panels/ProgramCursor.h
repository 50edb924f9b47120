#pragma once
// The program's own cursors by number, read from the data folder's cursorN.png pictures: 107
// pointing hand, 116 left-right, 119 up-down and 125 corner resize, 138 dragging list items. UI
// thread only.
#include <string>

#include "platform/ui/Cursor.h"

namespace vtn::panels {

constexpr int kCursorHand = 107;
constexpr int kCursorSizeLeftRight = 116;
constexpr int kCursorSizeUpDown = 119;
constexpr int kCursorSizeCorner = 125;
constexpr int kCursorDrag = 138;

// The cursor of that number from `dataFolder` (the panel host's data folder when empty), with
// its hot spot; the matching stock cursor when the picture cannot be read, the arrow for a
// number the program does not have. Pictures are read once a path.
ui::Cursor ProgramCursor(int id, const std::string& dataFolder = {});

}  // namespace vtn::panels
