#include "app/MidiPlayerPosters.h"

#include "audio/MidiPlayerLibrary.h"
#include "platform/sys/ThreadMessages.h"
#include "platform/ui/Application.h"

namespace vtn::app {

namespace {
// Runs on the player's threads; a post is queued for the UI thread.
void PostToProgramWindow(void* window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    ui::PostMessage(static_cast<ui::WindowHandle>(window), message, wParam, lParam);
}
}  // namespace

void InstallMidiPlayerPosters(CMidiPlayerLibrary& library) {
    if (library.setWindowPoster) library.setWindowPoster(&PostToProgramWindow);
    if (library.setThreadPoster) library.setThreadPoster(&sys::PostThreadMessage);
}

}  // namespace vtn::app
