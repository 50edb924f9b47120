// The program's own MIDI file player library with the posters the program installs: its notices
// arrive at the program's windows on the user-interface thread.
#include <gtest/gtest.h>

#include <vector>

#include "app/MidiPlayerPosters.h"
#include "audio/MidiPlayerLibrary.h"
#include "notecast/dll/tests/MidiFileBuilder.h"
#include "platform/ui/Application.h"
#include "platform/ui/Window.h"
#include "tests/TestPaths.h"

namespace {

// Must equal the number the library's notice arrives under, otherwise the wait below runs to its
// full five seconds and fails.
constexpr uint32_t WM_SONG_END = vtn::ui::WM_USER + 1002;

class Listener : public vtn::ui::Window {
public:
    // Messages from WM_USER up, in order of arrival; the window's ordinary traffic is left out,
    // but still goes to DefWindowProc.
    std::vector<uint32_t> messages;
    vtn::ui::LResult WindowProc(uint32_t m, vtn::ui::WParam w, vtn::ui::LParam l) override {
        if (m >= vtn::ui::WM_USER) messages.push_back(m);
        return DefWindowProc(m, w, l);
    }
    bool Got(uint32_t m) const {
        for (uint32_t x : messages)
            if (x == m) return true;
        return false;
    }
};

// The order matters: the application exists before the window, the posters are installed before
// anything plays, and the window's handle is set before the song is opened and started.
TEST(MidiPlayerPosters, TheSongEndReachesTheProgramsWindow) {
    vtn::ui::EnsureApplication();
    CMidiPlayerLibrary library;
    ASSERT_TRUE(library.Load(std::string(VTN_BIN_DIR) + "/notecast.so")) << library.error();
    vtn::app::InstallMidiPlayerPosters(library);

    Listener window;
    ASSERT_TRUE(
        window.Create({.name = "listener", .style = vtn::ui::WS_POPUP, .rect = {0, 0, 10, 10}}));
    notecast::test::MidiFileBuilder file(0, 96);
    file.AddTrack().NoteOn(0, 0, 60, 100).NoteOff(16, 0, 60).End();  // 100 ms
    ASSERT_TRUE(library.Call(library.setHwnd, static_cast<void*>(window.Handle())));
    ASSERT_TRUE(library.Call(library.open, file.Write("posters.mid").c_str()));
    ASSERT_TRUE(library.Call(library.play));
    // The notice is handled on this thread, so the wait has to keep pumping messages. The limit
    // costs time only when the notice fails to come.
    EXPECT_TRUE(vtn::ui::PumpUntil([&] { return window.Got(WM_SONG_END); }, 5000));
    // Locals are destroyed in reverse order, so `window` would go before `library`; releasing here
    // lets the library finish while its window still exists.
    library.Release();
}

}  // namespace
