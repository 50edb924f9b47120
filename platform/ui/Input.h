#pragma once
// Key state as the keyboard shortcuts read it, tracked from the key and mouse events the
// program receives. Any thread.
#include <cstdint>

namespace vtn::ui {

// Bit 15 set while the key is down; bit 0 set when the key was pressed since the previous
// query of that key (the query clears it).
std::int16_t GetAsyncKeyState(int virtualKey);
// Down now, without touching the pressed-since bit.
bool IsKeyDown(int virtualKey);
// What the event tracking calls; tests may call it to stand for a key.
void NoteKeyState(int virtualKey, bool down);
// Forgets every key (the program lost the keyboard).
void ClearKeyState();

}  // namespace vtn::ui
