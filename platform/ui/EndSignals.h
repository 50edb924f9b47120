#pragma once
// The signals that ask a program to end (SIGTERM, SIGINT, SIGHUP) and the loss of the display,
// turned into an ordinary close. A signal handler only writes the signal's number into a pipe;
// the message loop reads it and runs the program's own close on the UI thread.
//
//   vtn::ui::CatchEndSignals();                   // first thing
//   vtn::ui::OnEndSignal([] { /* close as the user would */ });
//   ... start, ending at a step where EndSignalCaught() ...
//   return vtn::ui::RunMessageLoop();
#include <functional>

namespace vtn::ui {

// From now on the three signals no longer end the process; each one is kept for OnEndSignal.
// False when they could not be caught (they then end the process as before).
bool CatchEndSignals();
// Runs `close` on the UI thread whenever the loop gets to signals caught, before or after this
// call; signals that came together count once. Call it on the UI thread, after InitApplication.
void OnEndSignal(std::function<void()> close);
// True once an end signal was caught: for the steps of a start, which runs before the loop.
bool EndSignalCaught();

// True once the connection to the display has broken (a logout, an X server that died).
bool DisplayLost();

}  // namespace vtn::ui
