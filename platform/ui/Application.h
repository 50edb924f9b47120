#pragma once
// The user-interface thread and its messages.
//
//   vtn::ui::InitApplication(argc, argv);     // this thread becomes the UI thread
//   ... create windows ...
//   return vtn::ui::RunMessageLoop();        // until PostQuitMessage
//
// PostMessage queues a message for a window and returns at once; SendMessage runs the window's
// handler and returns its result. Both work from any thread: a send from a worker blocks until
// the UI thread has handled it, and every wait on the UI thread (vtn::sys::Event::Wait and
// friends) keeps serving such sends while it waits, so a send cannot deadlock against a UI wait.
// A message for a window that no longer exists is dropped (post: false, send: 0).
#include <functional>

#include "platform/ui/Types.h"

namespace vtn::ui {

// Creates the QApplication (unless one exists) and makes the calling thread the UI thread.
void InitApplication(int& argc, char** argv);
// The same with a made-up command line: for tests and tools.
void EnsureApplication();
// Ends the layer: pending sends are answered with 0, remaining windows are left to their owners.
void ShutdownApplication();
bool IsUiThread();

int RunMessageLoop();
void PostQuitMessage(int exitCode);

// Nested loops: a modal dialog's, a message box's or a menu's loop, run inside the message loop
// (before it runs, any loop). A close asked from inside one must not destroy the windows the loop
// runs on: it ends the loops first and runs once the stack is back in the message loop.
//
//   if (vtn::ui::InNestedLoop()) return vtn::ui::EndNestedLoopsThen([] { /* close */ });
bool InNestedLoop();
// Ends the nested loops that run now, innermost first: a menu closes, a message box gives its
// default answer, any other dialog is cancelled.
void EndNestedLoops();
// Ends them and every one that opens until the stack is back in the message loop, then runs
// `then` there. Meanwhile a message box gives its default answer at once, shown only on stderr.
void EndNestedLoopsThen(std::function<void()> then);
// True from EndNestedLoopsThen until its `then` runs.
bool EndingNestedLoops();
// Handles what is queued, then keeps handling until timeoutMs have passed.
void PumpMessages(int timeoutMs = 0);
// Handles messages until done() is true or timeoutMs have passed; returns done().
bool PumpUntil(const std::function<bool()>& done, int timeoutMs);
// The same while the user's input waits in its queue, and all else that could start something
// (as HoldBack holds it): the windows are drawn and answer pings and other threads' sends during
// a wait, a save's, in which nothing else may run.
bool PumpUntilWithoutInput(const std::function<bool()>& done, int timeoutMs);

// While one lives on the UI thread, posted messages, posted work, timers' ticks, the window
// manager's close, dropped files and the work of other threads wait; they run, in order, once the
// last one has gone (after what its owner does next, never inside it). A timer ticks once then,
// however many ticks passed, and not at all when it was killed meanwhile. Other threads' sends
// are still answered, so none of them waits on a thread that waits on them; a handler that must
// not act inside the hold answers that it is to be asked again (a second start's hand-over).
class HoldBack {
public:
    HoldBack();
    ~HoldBack();
    HoldBack(const HoldBack&) = delete;
    HoldBack& operator=(const HoldBack&) = delete;
};
bool HoldingBack();
// Runs `work` once the hold ends, or now when none is on (UI thread).
void AfterHoldBack(std::function<void()> work);

bool PostMessage(WindowHandle window, std::uint32_t message, WParam w = 0, LParam l = 0);
LResult SendMessage(WindowHandle window, std::uint32_t message, WParam w = 0, LParam l = 0);
// Runs work on the UI thread after what is already queued (any thread).
void PostToUiThread(std::function<void()> work);

// For tests: runs on a sending worker after its first look at the window, before its send is
// queued (set it while no send runs).
void SetBeforeSendQueuedForTesting(std::function<void()> hook);

}  // namespace vtn::ui
