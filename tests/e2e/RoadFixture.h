#pragma once
// The set-up every road through the program shares: the tools checked, a private X server, the
// program started from its own copy of the program folder hearing a WAV, its main window and
// voice frame found on the screen, its buttons pressed with the pointer and its keys typed.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "tests/e2e/Desktop.h"

namespace vtn::e2e {

class RoadFixture : public ::testing::Test {
public:
    static constexpr int kScreenW = 1280, kScreenH = 1024;
    // The program's status after an end that could not write a settings file or the play list.
    static constexpr int kNotSavedStatus = 4;
    static const std::string kTitle;
    static const std::string kBinDir;

    // What SetUp does before the test.
    struct Road {
        // Skipped unless all are installed.
        std::vector<const char*> tools{"Xvfb", "xdotool", "sox"};
        bool startServer{true};
        // A window manager (openbox) on the server, as on a desktop: focus, dialogs and pop-ups
        // behave as a user meets them.
        bool windowManager{false};
        // A sine tone made into the copy and heard by the program; none without a file name.
        const char* toneFile{};
        int toneSeconds{20};
        int toneHz{440};
        const char* toneGain{"-3"};
        // The copy (the program, its data folder, HOME, the test's songs) in memory (/dev/shm),
        // where a time limit is about something else than the disk: the program's writes and
        // reads then wait on no other program's.
        bool inMemory{false};
        // The copy on the disk, where the disk is part of the test: ./test.sh may keep the
        // run's temporary files in memory and names the disk's temporary folder in
        // VTN_DISK_TMPDIR.
        bool onDisk{false};
    };

protected:
    RoadFixture() : RoadFixture(Road{}) {}
    explicit RoadFixture(Road road) : copy(kBinDir, CopyParent(road)), m_road(std::move(road)) {}

    void SetUp() override;
    void TearDown() override;

    // The end of the program's output (its trace and messages), for a failure message.
    std::string Log() const;
    // Whether the program's output holds `text` at least `times` times within the time.
    bool WaitForTrace(const std::string& text, int timeoutMs, size_t times = 1) const;
    // The program has handled its `times`-th Start (the help pages gone, the capture running).
    void ExpectStartHandled(size_t times = 1);
    // The start sequence has ended. A press before it opens no menu and may start nothing: the
    // window showed 15 s before the end on two cores beside a busy disk.
    void ExpectStartEnded();
    // A user's session on the file sound backend hearing `wav`, on the private display.
    std::vector<std::string> Env() const;

    void StartServer(int screens = 1, int width = kScreenW, int height = kScreenH);
    // A 16-bit WAV at 44100 Hz made by sox in the copy's folder from `effect`; its path in `path`.
    void MakeWav(const std::string& name, int channels, const std::vector<std::string>& effect,
                 std::string* path);
    void MakeTone(const std::string& name, int seconds, int hz, const std::string& gain,
                  std::string* path);
    // "chained.ogg" in the copy's folder: the two WAVs encoded by oggenc, one stream after the
    // other. With `oneSerial` both streams get the same serial, so the file is no chain but one
    // stream broken where the second begins.
    void MakeChainedOgg(const std::string& first, const std::string& second, std::string* path,
                        bool oneSerial = false);
    // "long.m3u" in the copy's folder: 100,000 lines, each naming a song of its own by its path
    // alone (songs/0.ogg, songs/1.ogg, ...: links to one Ogg of a second's tone); its path in
    // `path`.
    void MakeLongList(std::string* path);
    void StartProgram();
    void StartProgram(const std::vector<std::string>& argv);
    // The command that starts the program so that every write to a file fails, as on a full disk
    // (a file size limit of 0); its output still reaches the log through a pipe, and the program
    // runs as a child of the process started.
    std::vector<std::string> OnAFullDisk() const;
    // The main window (at 1124 x 768 with `checkSize`), the pointer moved off it, and the voice
    // frame inside it; the picture area and the `keys` of the main layout read as `buttons`.
    void FindMainWindow(bool checkSize, const std::vector<const char*>& keys = {});

    // Keeps the pointer off the buttons so no hover image or tool tip changes the frame.
    void MovePointerOff() { server->MovePointer(kScreenW - 1, kScreenH - 1); }
    // A button of the voice frame where it is on the screen.
    Rect OnScreen(const std::string& button) { return Offset(buttons[button], frameX, frameY); }
    void ClickCentre(const Rect& r, const std::string& what = {});
    // Clicks a button and moves the pointer off again.
    void Press(const std::string& button);
    // Presses Start ("Voice_StartStop_Btn" among the buttons) and waits until the page over the
    // picture area until then (help or information) has gone from the server: a click there
    // made sooner reaches that page, which goes before it can answer.
    void PressStart();
    // Takes the open Save As dialog with Enter (its proposed name in the Pictures folder) and
    // waits up to 10 s for the picture: the folder and the ".bmp" files in it.
    std::vector<std::string> TakeSaveDialog(std::string* folder);
    void Key(const std::string& key) { Key(windowId, key); }
    void Key(unsigned long target, const std::string& key);
    Picture GrabPreview() { return server->Grab(Offset(preview, frameX, frameY)); }
    // Right-clicks (x, y), waits until the menu is shown there (from then on it holds the
    // keyboard) and types `keys` into it; false when no menu showed after a few clicks.
    bool ChooseFromMenu(int x, int y, const std::vector<std::string>& keys);
    // The player panel, opened from the picture's context menu; where it is on the screen.
    void OpenPlayer(Rect* panel);
    // The save dialog of the picture's context menu ("Save As (Add Preset)", second from its
    // end); false when no menu showed or the dialog did not open.
    bool OpenSaveAsDialog(Rect* dialog, unsigned long* dialogId);
    // Dark strokes (over 100 pixels) on a light ground (over `lightShare` of the area), as a
    // dialog or a box shows once it is drawn, waited for up to 10 s; the last look.
    Ink WaitForDrawnText(const Rect& area, double lightShare);
    // A dialog drawn (dark text on a light face) and holding the keyboard, so that what is typed
    // reaches it; false with the reason when not within 10 s.
    ::testing::AssertionResult DialogReady(const Rect& dialog, unsigned long dialogId);
    // Types a path into the file dialog of that title and takes it with Enter (`beforeEnter`
    // called just before the key).
    void AnswerDialog(const std::string& title, const std::string& path,
                      const std::function<void()>& beforeEnter = {});
    // A message box of that title on the screen, its text drawn (dark strokes on a light
    // ground), taken with Enter; false when none came.
    bool TakeBox(const std::string& title, int timeoutMs);

    ProgramCopy copy;
    std::string wav;
    std::unique_ptr<XServer> server;
    Process program;
    Rect window, preview;
    unsigned long windowId{};
    std::map<std::string, Rect> buttons;
    int frameX{}, frameY{};

private:
    // Where the copy goes: "" is TMPDIR.
    static std::string CopyParent(const Road& road);

    Road m_road;
};

// "section/key" of every setting in an INI text: what a close must keep.
std::set<std::string> SettingNames(const std::string& text);

}  // namespace vtn::e2e
