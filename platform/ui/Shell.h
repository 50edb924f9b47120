#pragma once
// The desktop around the program: message boxes, opening documents and folders with the
// desktop's handler, starting programs, and the screens. UI thread only.
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "platform/ui/Types.h"

namespace vtn::ui {

// Message box buttons and icons (combine one of each), and the answers.
constexpr unsigned MB_OK = 0x00;
constexpr unsigned MB_OKCANCEL = 0x01;
constexpr unsigned MB_YESNOCANCEL = 0x03;
constexpr unsigned MB_YESNO = 0x04;
constexpr unsigned MB_RETRYCANCEL = 0x05;
constexpr unsigned MB_ICONERROR = 0x10;
constexpr unsigned MB_ICONQUESTION = 0x20;
constexpr unsigned MB_ICONWARNING = 0x30;
constexpr unsigned MB_ICONINFORMATION = 0x40;
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDRETRY = 4;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

// A modal message box with the caption and text as given; returns the button chosen.
// With VTN_MESSAGE_BOX=log in the environment no box is shown: the text goes to stderr and the
// first button is the answer (headless runs of the whole program).
int MessageBox(WindowHandle owner, const std::string& text, const std::string& caption,
               unsigned type);
// The same, for news that later news makes stale: CloseMessageBoxes(tag) closes the box while it
// is up, as its first button would.
int MessageBox(WindowHandle owner, const std::string& text, const std::string& caption,
               unsigned type, const std::string& tag);
// Closes the boxes up that were shown with `tag`; how many.
int CloseMessageBoxes(const std::string& tag);
// Tests: answers every message box in place of the user (empty: show boxes again).
using MessageBoxAnswerer =
    std::function<int(const std::string& text, const std::string& caption, unsigned type)>;
void SetMessageBoxAnswerer(MessageBoxAnswerer answerer);

// Opens a file, folder or URL with the desktop's handler; false when none would take it.
bool OpenWithDesktop(const std::string& pathOrUrl);
// Starts a program with its arguments, no shell in between; false when it cannot start.
bool StartProgram(const std::string& program, const std::vector<std::string>& arguments,
                  const std::string& workingFolder = {});
// Tests: receives what would be opened or started instead of the desktop.
using ShellRecorder =
    std::function<bool(const std::string& what, const std::vector<std::string>& arguments)>;
void SetShellRecorder(ShellRecorder recorder);

struct ScreenInfo {
    std::string name;
    Rect geometry;   // in the virtual desktop
    Rect available;  // without panels and docks
    int depth{};
    bool primary{};
};
// The primary screen first.
std::vector<ScreenInfo> GetScreens();
// The screen (an index of GetScreens) that shows most of `area`, among the screens of the
// window's own desktop (an X screen of its own is another desktop); the primary one when none
// shows any of it.
std::size_t ScreenShowing(WindowHandle window, const Rect& area);

}  // namespace vtn::ui
