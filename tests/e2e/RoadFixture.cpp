#include "tests/e2e/RoadFixture.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <deque>
#include <fstream>
#include <sstream>

#include "tests/TestPaths.h"

namespace vtn::e2e {

namespace {
struct Point {
    int x, y;
};
Point Middle(const Rect& r) {
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}
}  // namespace

const std::string RoadFixture::kTitle = "Veltrane-Voice1.0";
const std::string RoadFixture::kBinDir = VTN_BIN_DIR;

std::string RoadFixture::CopyParent(const Road& road) {
    if (road.inMemory) return "/dev/shm";
    const char* disk = std::getenv("VTN_DISK_TMPDIR");
    return road.onDisk && disk != nullptr ? disk : "";
}

void RoadFixture::SetUp() {
    std::string missing, needed;
    for (size_t i = 0; i < m_road.tools.size(); ++i) {
        if (!Available(m_road.tools[i])) missing = m_road.tools[i];
        needed += (i == 0 ? "" : i + 1 == m_road.tools.size() ? " and " : ", ");
        needed += m_road.tools[i];
    }
    if (!missing.empty())
        GTEST_SKIP() << "needs " << needed << " (deps/debian-packages.txt), " << missing
                     << " is missing";
    ASSERT_TRUE(copy.Ok()) << "cannot copy the program folder " << kBinDir;
    if (m_road.windowManager && !Available("openbox"))
        GTEST_SKIP() << "needs openbox (deps/debian-packages.txt)";
    if (m_road.startServer) {
        StartServer();
        if (HasFatalFailure()) return;
        if (m_road.windowManager) {
            ASSERT_TRUE(server->StartWindowManager(copy.Home())) << "openbox did not start";
        }
    }
    if (m_road.toneFile)
        MakeTone(m_road.toneFile, m_road.toneSeconds, m_road.toneHz, m_road.toneGain, &wav);
}

void RoadFixture::TearDown() {
    program.Stop();
    server.reset();
}

std::string RoadFixture::Log() const {
    constexpr size_t kLines = 80;
    std::istringstream text(ReadFile(copy.Dir() + "/log"));
    std::deque<std::string> last;
    size_t left = 0;
    for (std::string line; std::getline(text, line);) {
        // The capture's three lines a frame would push everything else out.
        if (line.empty() || line.rfind("cursor1 ", 0) == 0 || line.rfind("posframe ", 0) == 0 ||
            line.rfind("lock ", 0) == 0)
            continue;
        last.push_back(line);
        if (last.size() > kLines) last.pop_front(), ++left;
    }
    std::string out = "\nprogram output";
    out += left > 0 ? " (its last lines, without the capture's frame positions):\n" : ":\n";
    for (const std::string& line : last) out += line + "\n";
    return out;
}

bool RoadFixture::WaitForTrace(const std::string& text, int timeoutMs, size_t times) const {
    return WaitUntil(
        [&] {
            const std::string log = ReadFile(copy.Dir() + "/log");
            size_t found = 0;
            for (size_t at = log.find(text); at != std::string::npos && found < times;
                 at = log.find(text, at + text.size()))
                ++found;
            return found >= times;
        },
        timeoutMs);
}

void RoadFixture::ExpectStartHandled(size_t times) {
    // Generous: it only ends a run whose Start never came.
    ASSERT_TRUE(WaitForTrace("step: Start handled", 30000, times))
        << "Start was not handled" << Log();
}

void RoadFixture::ExpectStartEnded() {
    ASSERT_TRUE(WaitForTrace("start: creation done", 60000)) << "the start never ended" << Log();
}

std::vector<std::string> RoadFixture::Env() const {
    std::vector<std::string> env = copy.Env(wav);
    env.push_back(server->DisplayEnv());
    // The trace goes to the log, so that a failing test can tell what the program was doing.
    env.push_back("VTN_TRACE=1");
    return env;
}

void RoadFixture::StartServer(int screens, int width, int height) {
    server = std::make_unique<XServer>(width, height, screens);
    ASSERT_TRUE(server->Ok()) << "no private X server";
}

void RoadFixture::MakeWav(const std::string& name, int channels,
                          const std::vector<std::string>& effect, std::string* path) {
    *path = copy.Dir() + "/" + name;
    std::vector<std::string> argv{"sox", "-n", "-r", "44100", "-c", std::to_string(channels),
                                  "-b",  "16", *path};
    argv.insert(argv.end(), effect.begin(), effect.end());
    ASSERT_EQ(RunTool(argv, {}, 20000), 0) << "sox cannot make " << name;
}

void RoadFixture::MakeTone(const std::string& name, int seconds, int hz, const std::string& gain,
                           std::string* path) {
    MakeWav(name, 1, {"synth", std::to_string(seconds), "sine", std::to_string(hz), "gain", gain},
            path);
}

void RoadFixture::MakeChainedOgg(const std::string& first, const std::string& second,
                                 std::string* path, bool oneSerial) {
    *path = copy.Dir() + "/chained.ogg";
    // Serials of their own: two encodes in one second can otherwise share one, and the file then
    // is no chain but one broken stream.
    ASSERT_EQ(
        RunTool({"oggenc", "-Q", "-s", "1001", "-o", copy.Dir() + "/first.ogg", first}, {}, 30000),
        0);
    ASSERT_EQ(RunTool({"oggenc", "-Q", "-s", oneSerial ? "1001" : "2002", "-o",
                       copy.Dir() + "/second.ogg", second},
                      {}, 30000),
              0);
    std::ofstream(*path, std::ios::binary)
        << ReadFile(copy.Dir() + "/first.ogg") << ReadFile(copy.Dir() + "/second.ogg");
}

void RoadFixture::MakeLongList(std::string* path) {
    std::string tone;
    MakeWav("tone.wav", 2, {"synth", "1", "sine", "440", "vol", "0.5"}, &tone);
    if (HasFatalFailure()) return;
    const std::string ogg = copy.Dir() + "/tone.ogg";
    ASSERT_EQ(RunTool({"oggenc", "-Q", "-o", ogg, tone}, {}, 30000), 0);
    const std::string songs = copy.Dir() + "/songs";
    ASSERT_EQ(::mkdir(songs.c_str(), 0700), 0);
    std::string text = "#EXTM3U\n";
    for (int i = 0; i < 100000; ++i) {
        const std::string link = songs + "/" + std::to_string(i) + ".ogg";
        ASSERT_EQ(::symlink(ogg.c_str(), link.c_str()), 0);
        text += link + "\n";
    }
    *path = copy.Dir() + "/long.m3u";
    std::ofstream(*path, std::ios::binary) << text;
}

void RoadFixture::StartProgram() {
    StartProgram({copy.Program()});
}

void RoadFixture::StartProgram(const std::vector<std::string>& argv) {
    ASSERT_TRUE(program.Start(argv, Env(), copy.Dir() + "/log"));
}

std::vector<std::string> RoadFixture::OnAFullDisk() const {
    return {"bash", "-c", "set -o pipefail; trap '' XFSZ; (ulimit -f 0; exec \"$0\") 2>&1 | cat",
            copy.Program()};
}

void RoadFixture::FindMainWindow(bool checkSize, const std::vector<const char*>& keys) {
    // Past the placeholder size the window is created with.
    ASSERT_TRUE(server->WaitForWindow(kTitle, 30000, &window, &windowId, 2, 2))
        << "no main window" << Log();
    if (checkSize) {
        EXPECT_EQ(window.Width(), 1124);
        EXPECT_EQ(window.Height(), 768);
    }
    MovePointerOff();
    ASSERT_TRUE(copy.LayoutRect("Main", "RenderSurface", &preview));
    for (const char* key : keys) {
        Rect r;
        ASSERT_TRUE(copy.LayoutRect("Main", key, &r)) << key;
        buttons[key] = r;
    }
    if (!FindVoiceFrame(*server, copy, window, 15000, &frameX, &frameY)) {
        WritePpm(server->Grab(window), copy.Dir() + "/window.ppm");
        FAIL() << "the voice frame's background is not on the screen" << Log();
    }
}

void RoadFixture::ClickCentre(const Rect& r, const std::string& what) {
    // The pointer rests before the click: a nested compositor tells its client that the pointer
    // entered only after the motion, and a click arriving with it can miss the window.
    const int x = (r.left + r.right) / 2, y = (r.top + r.bottom) / 2;
    ASSERT_TRUE(server->MovePointer(x, y)) << what;
    SleepMs(150);
    ASSERT_TRUE(server->Click(x, y)) << what;
}

void RoadFixture::Press(const std::string& button) {
    ClickCentre(OnScreen(button), button);
    if (HasFatalFailure()) return;
    MovePointerOff();
}

void RoadFixture::PressStart() {
    const auto [x, y] = Middle(Offset(preview, frameX, frameY));
    const unsigned long cover = server->WindowAt(x, y);
    Press("Voice_StartStop_Btn");
    if (HasFatalFailure()) return;
    // Gone 1.4 to 10.3 s after the press on two cores shared with eight busy processes (the
    // program then reads its input 3 to 8 s late); with the page left over the picture it never
    // goes.
    bool gone = false;
    for (const double end = NowMs() + 20000; !gone && NowMs() < end; SleepMs(20))
        gone = server->WindowAt(x, y) != cover;
    ASSERT_TRUE(gone) << "the picture area is still covered after Start" << Log();
    // A right-click that comes while the program still handles the Start click opens no menu.
    ExpectStartHandled();
}

bool RoadFixture::ChooseFromMenu(int x, int y, const std::vector<std::string>& keys) {
    // A menu that shows comes within 0.9 s of the click on two cores shared with eight busy
    // processes; a lost click never brings one. A menu's window is 100 x 50 at least, bigger
    // than a tool tip, which lies below the pointer anyway.
    constexpr int kMenuShownMs = 10000, kMenuMinW = 60, kMenuMinH = 40;
    // Only a click the server lost is given again (no menu at all): that is the machine's doing,
    // not the program's. Once the menu shows, the keys are typed once and their outcome is the
    // test's.
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (!server->RightClick(x, y)) return false;
        Rect menu;
        if (server->WaitForPopupAt(x, y, kMenuShownMs, &menu, kMenuMinW, kMenuMinH))
            return server->Keys(keys);
        // One that comes after all must not swallow the next click.
        server->Keys({"Escape"});
    }
    return false;
}

// The context menu over the picture: "Midi Channel Setting", then "Player".
void RoadFixture::OpenPlayer(Rect* panel) {
    const auto [x, y] = Middle(Offset(preview, frameX, frameY));
    ASSERT_TRUE(ChooseFromMenu(x, y, {"Down", "Down", "Return"}))
        << "no context menu over the picture" << Log();
    // The panel comes within 300 ms of the keys on two cores shared with eight busy processes;
    // without the command it never comes.
    ASSERT_TRUE(server->WaitForWindow("UIPlayerFrame", 5000, panel)) << "no player panel" << Log();
    SleepMs(500);
}

Ink RoadFixture::WaitForDrawnText(const Rect& area, double lightShare) {
    Ink ink;
    WaitUntil(
        [&] {
            ink = InkOf(server->Grab(area));
            return ink.dark > 100 && ink.light > ink.total * lightShare;
        },
        10000);
    return ink;
}

::testing::AssertionResult RoadFixture::DialogReady(const Rect& dialog, unsigned long dialogId) {
    const Ink ink = WaitForDrawnText(dialog, 0.25);
    if (ink.dark <= 100 || ink.light <= ink.total * 0.25)
        return ::testing::AssertionFailure()
               << "the dialog is not drawn: " << ink.dark << " dark and " << ink.light
               << " light pixels of " << ink.total << Log();
    if (!WaitUntil([&] { return server->HasFocus(dialogId); }, 10000))
        return ::testing::AssertionFailure() << "the dialog did not take the keyboard" << Log();
    return ::testing::AssertionSuccess();
}

void RoadFixture::AnswerDialog(const std::string& title, const std::string& path,
                               const std::function<void()>& beforeEnter) {
    Rect dialog;
    unsigned long dialogId = 0;
    ASSERT_TRUE(server->WaitForWindow(title, 10000, &dialog, &dialogId))
        << "no dialog " << title << Log();
    ASSERT_TRUE(DialogReady(dialog, dialogId));
    ASSERT_EQ(
        RunTool({"xdotool", "windowfocus", std::to_string(dialogId), "type", "--delay", "5", path},
                {server->DisplayEnv()}, 20000),
        0);
    if (beforeEnter) beforeEnter();
    ASSERT_TRUE(server->Key(dialogId, "Return"));
    // Gone before the windows under it are looked at.
    for (const double end = NowMs() + 5000; NowMs() < end && server->HasWindow(title);)
        SleepMs(100);
}

bool RoadFixture::TakeBox(const std::string& title, int timeoutMs) {
    Rect box;
    unsigned long id = 0;
    if (!server->WaitForWindow(title, timeoutMs, &box, &id, 100, 50)) return false;
    const Ink ink = WaitForDrawnText(box, 1.0 / 3);
    EXPECT_GT(ink.dark, 100) << "the box shows no text";
    EXPECT_GT(ink.light, ink.total / 3) << "the box is not drawn";
    Key(id, "Return");
    for (double end = NowMs() + 5000; server->HasWindow(title) && NowMs() < end;) SleepMs(50);
    EXPECT_FALSE(server->HasWindow(title)) << "Enter did not close the box";
    return true;
}

bool RoadFixture::OpenSaveAsDialog(Rect* dialog, unsigned long* dialogId) {
    const auto [x, y] = Middle(Offset(preview, frameX, frameY));
    return ChooseFromMenu(x, y, {"Up", "Up", "Return"}) &&
           server->WaitForWindow("Save As", 8000, dialog, dialogId, 300, 200);
}

std::vector<std::string> RoadFixture::TakeSaveDialog(std::string* folder) {
    Rect dialog;
    unsigned long dialogId = 0;
    if (!server->WaitForWindow("Save As", 10000, &dialog, &dialogId)) {
        ADD_FAILURE() << "no save dialog" << Log();
        return {};
    }
    EXPECT_TRUE(server->Key(dialogId, "Return"));
    *folder = copy.Home() + "/Pictures/Tintara";
    std::vector<std::string> files;
    for (const double end = NowMs() + 10000; files.empty() && NowMs() < end; SleepMs(100))
        files = BmpFilesIn(*folder);
    return files;
}

void RoadFixture::Key(unsigned long target, const std::string& key) {
    ASSERT_TRUE(server->Key(target, key)) << key;
}

std::set<std::string> SettingNames(const std::string& text) {
    std::set<std::string> names;
    std::string section;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty() && line.front() == '[')
            section = line;
        else if (const size_t eq = line.find('='); eq != std::string::npos)
            names.insert(section + "/" + line.substr(0, eq));
        start = end + 1;
    }
    return names;
}

}  // namespace vtn::e2e
