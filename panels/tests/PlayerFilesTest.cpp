// Filling the play list: single files with their titles and durations, folder trees, the open
// dialog's filter, and the tracks of a disc (a BIN/CUE image named by VTN_CDROM).
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

#include "audio/engine/EngineServices.h"
#include "foundation/dialogs/YFileDialog.h"
#include "panels/MeasureWalk.h"
#include "panels/PlayListFile.h"
#include "panels/SongFiles.h"
#include "panels/UIPlayerFrame.h"
#include "panels/tests/PanelTestSupport.h"
#include "panels/tests/PlayerTestSupport.h"
#include "platform/cdrip/tests/CdImage.h"
#include "platform/ui/Application.h"
#include "platform/ui/Shell.h"
#include "platform/ui/tests/UiEnvironment.h"

using namespace playertest;
using namespace vtn;

namespace {

constexpr int kSectorsPerSecond = 75;
std::unique_ptr<TempFolder> g_suiteFolder;

class NoTarget final : public tolva::IMessageTarget {
public:
    bool postMessage(uint32_t, uintptr_t, intptr_t) override { return true; }
};
NoTarget g_target;

class PlayerFilesTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        g_suiteFolder = std::make_unique<TempFolder>();
        // A disc of two audio tracks, 5 and 3 seconds, in the drive from the start.
        const std::string cue = cdrip::fixtures::WriteCdImage(
            g_suiteFolder->path(), {5 * kSectorsPerSecond, 3 * kSectorsPerSecond});
        ::setenv("VTN_CDROM", cue.c_str(), 1);
        ASSERT_TRUE(StartPlayerAudio(&g_target, g_suiteFolder->File("playback.wav")));
    }
    static void TearDownTestSuite() {
        StopPlayerAudio();
        ::unsetenv("VTN_CDROM");
        g_suiteFolder.reset();
    }

    void SetUp() override {
        g_messages.clear();
        panel = std::make_unique<UIPlayerFrame>();
        panel->m_dataFolder = folder.path();
        ASSERT_TRUE(panel->Create(nullptr, {0, 0}));
    }
    void TearDown() override {
        panel->Stop();
        panel->Destroy();
        panel.reset();
        g_audioSourceState = kSourceStopped;
    }

    const YUIComboItem& Entry(int i) { return *panel->playList().Item(i); }
    // The player's Open, its dialog answered with `paths`.
    void Open(const std::vector<std::string>& paths) {
        YFileDialog::SetChooser(
            [&](const YFileDialog&) -> std::optional<std::vector<std::string>> { return paths; });
        panel->OpenFilesDialog();
        YFileDialog::SetChooser(nullptr);
    }
    // Songs a (2 s), b (3 s) and c (1 s), a list of 12,000 rows of a ("long"), and a short one
    // of `smallRows` rows of b ("s1", "s2", ...).
    struct Lists {
        std::string a, b, c, longList, small;
    };
    Lists WriteLists(int smallRows) {
        Lists l{folder.File("a.wav"), folder.File("b.wav"), folder.File("c.wav"),
                folder.File("long.m3u"), folder.File("small.m3u")};
        WriteSineWav(l.a, 2);
        WriteSineWav(l.b, 3);
        WriteSineWav(l.c, 1);
        std::string longText = "#EXTM3U\n", smallText = "#EXTM3U\n";
        for (int i = 0; i < 12000; ++i) longText += "#EXTINF:2,long\n" + l.a + "\n";
        for (int i = 1; i <= smallRows; ++i)
            smallText += "#EXTINF:3,s" + std::to_string(i) + "\n" + l.b + "\n";
        std::ofstream(l.longList, std::ios::binary) << longText;
        std::ofstream(l.small, std::ios::binary) << smallText;
        return l;
    }
    std::vector<std::string> Titles() {
        std::vector<std::string> out;
        for (int i = 0; i < panel->playList().Count(); ++i) out.push_back(Entry(i).name);
        return out;
    }

    TempFolder folder;
    std::unique_ptr<UIPlayerFrame> panel;
};

// The drive stays empty here: the disc watch would put the disc's tracks in place of a list
// whose songs are still being measured.
class PlayerFilesNoDiscTest : public PlayerFilesTest {
protected:
    void SetUp() override {
        m_drive = std::getenv("VTN_CDROM");
        ChooseDrive(folder.File("no-disc.cue"));
        PlayerFilesTest::SetUp();
    }
    void TearDown() override {
        PlayerFilesTest::TearDown();
        ChooseDrive(m_drive);
    }

private:
    // The CD library keeps its drive open until it is let go, so it is let go here to take the
    // drive named now.
    static void ChooseDrive(const std::string& drive) {
        ::setenv("VTN_CDROM", drive.c_str(), 1);
        void* cd = ::dlopen((audio::ModuleFolder() + "/CDRip.so").c_str(), RTLD_NOW | RTLD_NOLOAD);
        if (cd == nullptr) return;
        if (auto deInit = reinterpret_cast<int32_t (*)()>(::dlsym(cd, "CR_DeInit"))) deInit();
        if (auto init = reinterpret_cast<int32_t (*)(const char*)>(::dlsym(cd, "CR_Init")))
            init("");
        ::dlclose(cd);
    }
    std::string m_drive;
};

class FakeFilter final : public vorn::IFilterString {
public:
    explicit FakeFilter(const char* text) : m_text(text) {}
    const char* getFilterString() override { return m_text; }

private:
    const char* m_text;
};

}  // namespace

TEST(SongFiles, TitleIsTheFileNameWithoutFolderAndExtension) {
    EXPECT_EQ(panels::SongTitle("/music/a.mp3"), "a");
    EXPECT_EQ(panels::SongTitle("/music/the.best.ogg"), "the.best");
    EXPECT_EQ(panels::SongTitle("/music/noext"), "");
    EXPECT_EQ(panels::UpperExtension("/music/a.Mp3"), "MP3");
}

TEST(SongFiles, ReaderLookupMatchesTheUpperCasedExtensionInTheFilter) {
    FakeFilter mp3("MPEG Files (*.mp3;*.mp2)|*.mp3;*.mp2|");
    EXPECT_TRUE(panels::ReaderTakes(mp3, "/a/song.MP2"));
    EXPECT_FALSE(panels::ReaderTakes(mp3, "/a/song.ogg"));
    EXPECT_TRUE(panels::ReaderTakes(mp3, "/a/noext"));  // any text holds the empty extension
}

TEST(SongFiles, OpenDialogFilterPutsMidiAndPlayListsBeforeTheReadersPairs) {
    FakeFilter ogg("Ogg Files (*.ogg)|*.ogg|");
    FakeFilter wav("Wave Files (*.wav)|*.wav|");
    const std::string joined = panels::BuildSupportedFilter({&ogg, &wav});
    const char expected[] =
        "All supported files\0*.ogg;*.wav\0Ogg Files (*.ogg)\0*.ogg\0Wave Files (*.wav)\0*.wav\0\0";
    EXPECT_EQ(joined, std::string(expected, sizeof expected - 1));
    EXPECT_EQ(panels::OpenFilesFilter(joined),
              "All supported files|*.ogg;*.wav;*.mid|Midi Files(*.mid)|*.mid|Playlist Files "
              "(*.M3U)|*.M3U|Ogg Files (*.ogg)|*.ogg|Wave Files (*.wav)|*.wav||");
    // Without an Ogg reader the MIDI and play list types still join the patterns.
    EXPECT_EQ(panels::OpenFilesFilter(panels::BuildSupportedFilter({&wav})),
              "All supported files|*.wav;*.mid|Midi Files(*.mid)|*.mid|Playlist Files "
              "(*.M3U)|*.M3U|Wave Files (*.wav)|*.wav||");
}

TEST_F(PlayerFilesTest, OpenDialogFilterComesFromTheProgramsReaders) {
    const std::string filter = UIPlayerFrame::OpenFilesFilterText();
    EXPECT_EQ(filter.rfind("All supported files|", 0), 0u) << filter;
    EXPECT_NE(filter.find("*.ogg"), std::string::npos) << filter;
    EXPECT_NE(filter.find("*.wav"), std::string::npos) << filter;
    EXPECT_NE(filter.find("*.cda"), std::string::npos) << filter;
    EXPECT_NE(filter.find(";*.mid|Midi Files(*.mid)|*.mid|Playlist Files (*.M3U)|*.M3U|Ogg"),
              std::string::npos)
        << filter;
}

TEST_F(PlayerFilesTest, DurationsTakeTheModuleAndTheMidiForm) {
    // 225 seconds: a small mono 8 kHz file, measured from its header only.
    const std::string wav = folder.File("a.wav");
    WriteSineWav(wav, 225, 440, 0.5, 8000, 1);
    const std::string midi = folder.File("b.mid");
    WriteMidi(midi, 450);
    // The MIDI file player knows its files by their content, so a name without a dot will do.
    const std::string noDot = folder.File("nodot");
    WriteMidi(noDot, 2);
    ASSERT_EQ(panel->AddFile(wav, ""), 1);
    ASSERT_EQ(panel->AddFile(midi, ""), 1);
    ASSERT_EQ(panel->AddFile(noDot, ""), 1);
    EXPECT_EQ(Entry(0).name, "a");
    EXPECT_EQ(Entry(0).secondText, " 3:45");
    EXPECT_STREQ(Entry(0).value.AsText(), wav.c_str());
    EXPECT_FALSE(Entry(0).HasExtraText());
    EXPECT_EQ(Entry(1).secondText, "3:45");
    EXPECT_EQ(Entry(2).name, "");
}

TEST_F(PlayerFilesTest, FilesNoReaderTakesAreNotAdded) {
    const std::string text = folder.File("notes.txt");
    std::ofstream(text) << "hello";
    const std::string empty = folder.File("empty.mid");
    WriteMidi(empty, 0);
    EXPECT_EQ(panel->AddFile(text, ""), 0);
    EXPECT_EQ(panel->AddFile(empty, ""), 0);
    EXPECT_EQ(panel->AddFile(Fixture("garbage.mp3"), ""), 0);
    EXPECT_EQ(panel->playList().Count(), 0);
}

TEST_F(PlayerFilesTest, PlayListFilesAddTheirEntriesWithTheirDurations) {
    const std::string list = folder.File("list.m3u");
    panels::WritePlayListFile(list, {{"x", "1:02:03", "/music/x.ogg", ""}}, nullptr);
    ASSERT_EQ(panel->AddFile(list, ""), 1);
    ASSERT_EQ(panel->playList().Count(), 1);
    EXPECT_EQ(Entry(0).secondText, "1:02:03");
}

TEST_F(PlayerFilesTest, FolderTreeAddsEveryFileOnceAndFollowsNoLinkOutOrAround) {
    const std::string root = folder.File("music");
    ::mkdir(root.c_str(), 0755);
    ::mkdir((root + "/inner").c_str(), 0755);
    WriteSineWav(root + "/one.wav", 1);
    WriteSineWav(root + "/inner/two.wav", 1);
    std::ofstream(root + "/inner/readme.txt") << "not a song";
    // A loop back to the top and a link to a song outside the tree.
    ASSERT_EQ(::symlink(root.c_str(), (root + "/inner/loop").c_str()), 0);
    WriteSineWav(folder.File("outside.wav"), 1);
    ASSERT_EQ(::symlink(folder.File("outside.wav").c_str(), (root + "/outside.wav").c_str()), 0);
    ASSERT_EQ(::symlink((root + "/one.wav").c_str(), (root + "/again.wav").c_str()), 0);
    EXPECT_EQ(panel->AddFolder(root), 3);
    std::vector<std::string> titles = Titles();
    std::sort(titles.begin(), titles.end());
    EXPECT_EQ(titles, (std::vector<std::string>{"again", "one", "two"}));
}

TEST_F(PlayerFilesNoDiscTest, ALongListShowsAtOnceAndItsDurationsFillInOffTheWindowsThread) {
    const std::string a = folder.File("a.wav"), b = folder.File("b.wav");
    WriteSineWav(a, 2, 440, 0.5, 8000, 1);
    WriteSineWav(b, 3, 440, 0.5, 8000, 1);
    // Songs named by their paths alone, and one that is not there, again and again.
    const std::string names[] = {a, b, "/no/such/song.wav"};
    std::string text = "#EXTM3U\n";
    // Rows enough to come over a few ticks: none leaves the list before all are in.
    for (int i = 0; i < 15000; ++i) text += names[i % 3] + "\n";
    const std::string list = folder.File("long.m3u");
    std::ofstream(list, std::ios::binary) << text;
    ASSERT_EQ(panel->LoadPlayList(list), 1);
    // Listed as it was read (the first rows at once), titles from the paths, while the
    // measuring runs.
    ASSERT_TRUE(PumpUntil([&] { return panel->playList().Count() >= 5; }, 10000));
    EXPECT_EQ(Entry(4).name, "b");
    EXPECT_EQ(Entry(4).secondText, "");
    EXPECT_TRUE(panel->Measuring());
    // The user picks a song meanwhile; it stays picked as the missing songs leave the list.
    panel->playList().MakeCurrent(4);
    ASSERT_TRUE(PumpUntil([&] { return !panel->Measuring(); }, 20000));
    ASSERT_EQ(panel->playList().Count(), 10000);
    for (int i = 0; i < 10000; i += 1997) {
        EXPECT_EQ(Entry(i).name, i % 2 == 0 ? "a" : "b") << i;
        EXPECT_EQ(Entry(i).secondText, i % 2 == 0 ? " 0:02" : " 0:03") << i;
    }
    EXPECT_EQ(panel->playList().CurrentIndex(), 3);
    EXPECT_EQ(panel->playList().Current()->secondText, " 0:03");
}

// A long list of songs named by their paths alone, half of them missing, is measured and its
// missing rows taken out a part at a time while the user takes rows out, clears the list or
// loads another: whatever is left is what the user left, every row with its length, none of the
// missing ones, and none taken out that comes back.
TEST_F(PlayerFilesNoDiscTest, RowsTakenInPartsFollowWhatTheUserDoesMeanwhile) {
    constexpr int kSongs = 12000;
    const std::string a = folder.File("a.wav");
    WriteSineWav(a, 2, 440, 0.5, 8000, 1);
    ASSERT_EQ(::mkdir(folder.File("s").c_str(), 0700), 0);
    std::string text = "#EXTM3U\n";
    for (int i = 0; i < kSongs; ++i) {
        const std::string song = folder.File("s/" + std::to_string(i) + ".wav");
        ASSERT_EQ(::symlink(a.c_str(), song.c_str()), 0);
        text += song + "\n" + folder.File("gone/" + std::to_string(i) + ".wav") + "\n";
    }
    const std::string list = folder.File("long.m3u"), small = folder.File("small.m3u");
    std::ofstream(list, std::ios::binary) << text;
    std::ofstream(small, std::ios::binary) << "#EXTM3U\n#EXTINF:2,one\n" << a << "\n";
    for (const char* action : {"take rows out", "clear", "load another"}) {
        SCOPED_TRACE(action);
        panel->Stop();
        panel->playList().RemoveAll();
        ASSERT_TRUE(PumpUntil([&] { return !panel->Measuring(); }, 20000));
        g_messages.clear();
        ASSERT_EQ(panel->LoadPlayList(list), 1);
        std::set<std::string> takenOut;
        bool acted = false;
        const auto act = [&] {
            UIPlayList& rows = panel->playList();
            // Once some lengths are in: the rows are being walked.
            if (rows.Count() < 2 || rows.Item(0)->secondText.empty()) return;
            if (std::string(action) == "take rows out") {
                takenOut.insert(rows.Item(0)->value.AsText());
                rows.RemoveIf([](const YUIComboItem&) { return true; }, 0, 1);
            } else if (!acted && std::string(action) == "clear") {
                rows.RemoveAll();
            } else if (!acted) {
                panel->LoadPlayList(small);
            }
            acted = true;
        };
        ASSERT_TRUE(PumpUntil(
            [&] {
                act();
                return acted && !panel->Measuring();
            },
            60000));
        const UIPlayList& rows = panel->playList();
        if (std::string(action) == "clear") {
            EXPECT_EQ(rows.Count(), 0);
            continue;
        }
        if (std::string(action) == "load another") {
            EXPECT_EQ(Titles(), std::vector<std::string>{"one"});
            continue;
        }
        EXPECT_FALSE(takenOut.empty());
        int songs = 0;
        for (int i = 0; i < rows.Count(); ++i) {
            const std::string path = rows.Item(i)->value.AsText();
            EXPECT_EQ(path.find("/gone/"), std::string::npos) << path;
            EXPECT_FALSE(rows.Item(i)->secondText.empty()) << path;
            EXPECT_EQ(takenOut.count(path), 0u) << path << " came back";
            ++songs;
        }
        long songsTakenOut = 0;
        for (const std::string& path : takenOut)
            songsTakenOut += path.find("/gone/") == std::string::npos;
        EXPECT_EQ(songs, kSongs - songsTakenOut);
    }
}

// Open starts the first song it added while the player is stopped: a long play list chosen
// with a song after it is read off the window's thread, its rows come before the song's and its
// first song starts; a list of missing songs starts nothing, not even the list there before.
TEST_F(PlayerFilesNoDiscTest, OpenStartsTheFirstSongItAddedAndNothingWhenNoneIsThere) {
    const std::string a = folder.File("a.wav"), b = folder.File("b.wav");
    WriteSineWav(a, 2);
    WriteSineWav(b, 3);
    std::string longText = "#EXTM3U\n", goneText = "#EXTM3U\n";
    for (int i = 0; i < 12000; ++i) {
        longText += a + "\n";
        goneText += folder.File("gone" + std::to_string(i) + ".wav") + "\n";
    }
    const std::string longList = folder.File("long.m3u"), gone = folder.File("gone.m3u");
    std::ofstream(longList, std::ios::binary) << longText;
    std::ofstream(gone, std::ios::binary) << goneText;
    const struct {
        const char* name;
        std::vector<std::string> chosen;
        int rows;           // the list's rows once all is measured
        std::string first;  // the title of the song that starts, none when empty
    } cases[] = {
        {"a long list and a song", {longList, b}, 1 + 12000 + 1, "a"},
        {"a long list of missing songs", {gone}, 1, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        panel->Stop();
        panel->playList().RemoveAll();
        panel->playList().Append({"b", " 0:03", b, ""});
        panel->playList().MakeCurrent(0);
        g_messages.clear();
        YFileDialog::SetChooser([&](const YFileDialog&) -> std::optional<std::vector<std::string>> {
            return c.chosen;
        });
        panel->OpenFilesDialog();
        YFileDialog::SetChooser(nullptr);
        EXPECT_EQ(panel->playList().Count(), 1) << "the list was read on the window's thread";
        ASSERT_TRUE(PumpUntil([&] { return !panel->Measuring(); }, 20000));
        ASSERT_EQ(panel->playList().Count(), c.rows);
        if (c.first.empty()) {
            EXPECT_EQ(g_audioSourceState.load(), kSourceStopped);
            EXPECT_EQ(panel->playList().CurrentIndex(), 0);
            continue;
        }
        EXPECT_EQ(Entry(c.rows - 1).name, "b") << "the song came before the list's rows";
        EXPECT_EQ(g_audioSourceState.load(), kSourceFilePlaying);
        EXPECT_EQ(panel->playList().CurrentIndex(), 1);
    }
    panel->Stop();
}

// A look at the disk for a list's row held (a drive that hangs) until released, or `hold`: where
// it runs is noted. A look still held when it goes is let go, and its state outlives it.
class HeldRowLook {
public:
    explicit HeldRowLook(std::chrono::milliseconds hold = std::chrono::seconds(3))
        : m_state(std::make_shared<State>()) {
        UIPlayerFrame::SetRowLookForTesting([state = m_state, hold](const std::string&) {
            std::unique_lock<std::mutex> lock(state->mutex);
            ++state->looks;
            if (std::this_thread::get_id() == state->window) state->onWindow = true;
            state->changed.notify_all();
            state->changed.wait_for(lock, hold, [&] { return state->released; });
            ++state->ended;
            state->changed.notify_all();
        });
    }
    ~HeldRowLook() {
        Release();
        UIPlayerFrame::SetRowLookForTesting(nullptr);
    }
    void Release() {
        const std::lock_guard<std::mutex> lock(m_state->mutex);
        m_state->released = true;
        m_state->changed.notify_all();
    }
    int Looks() {
        const std::lock_guard<std::mutex> lock(m_state->mutex);
        return m_state->looks;
    }
    // Waits until every look begun has ended.
    bool AllEnded(std::chrono::milliseconds within) {
        std::unique_lock<std::mutex> lock(m_state->mutex);
        return m_state->changed.wait_for(lock, within,
                                         [this] { return m_state->ended == m_state->looks; });
    }
    bool OnWindow() {
        const std::lock_guard<std::mutex> lock(m_state->mutex);
        return m_state->onWindow;
    }

private:
    struct State {
        const std::thread::id window = std::this_thread::get_id();
        std::mutex mutex;
        std::condition_variable changed;
        int looks = 0, ended = 0;
        bool released = false;
        bool onWindow = false;
    };
    std::shared_ptr<State> m_state;
};

TEST_F(PlayerFilesNoDiscTest, ARowsLookAtTheDiskThatHangsLeavesTheWindowAnswering) {
    const std::string a = folder.File("a.wav"), b = folder.File("b.wav");
    WriteSineWav(a, 2);
    WriteSineWav(b, 3);
    // A short list of songs with their lengths: its rows are looked at to find one that is there.
    const std::string list = folder.File("short.m3u");
    panels::WritePlayListFile(list, {{"a", "0:02", a, ""}, {"b", "0:03", b, ""}}, nullptr);
    const struct {
        const char* name;
        std::function<void()> ask;
        std::vector<std::string> rows;  // once released
        int playing;                    // the row that starts, -1 for none
    } cases[] = {
        {"Load", [&] { panel->LoadPlayList(list); }, {"a", "b"}, -1},
        {"Open a list", [&] { Open({list}); }, {"kept", "a", "b"}, 1},
        {"Open a song", [&] { Open({b}); }, {"kept", "b"}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        panel->Stop();
        panel->playList().RemoveAll();
        panel->playList().Append({"kept", " 0:02", a, ""});
        panel->playList().MakeCurrent(0);
        HeldRowLook look;
        c.ask();
        ASSERT_TRUE(PumpUntil([&] { return look.Looks() > 0; }, 5000));
        // The window serves its messages while the look hangs.
        bool served = false;
        ui::PostToUiThread([&] { served = true; });
        EXPECT_TRUE(PumpUntil([&] { return served; }, 1000));
        EXPECT_FALSE(look.OnWindow()) << "the row was looked at on the window's thread";
        EXPECT_EQ(g_audioSourceState.load(), kSourceStopped);
        look.Release();
        ASSERT_TRUE(PumpUntil([&] { return !panel->Measuring(); }, 10000));
        std::vector<std::string> rows;
        for (int i = 0; i < panel->playList().Count(); ++i) rows.push_back(Entry(i).name);
        EXPECT_EQ(rows, c.rows);
        if (c.playing < 0) {
            EXPECT_EQ(g_audioSourceState.load(), kSourceStopped);
            EXPECT_EQ(panel->playList().CurrentIndex(), 0);
        } else {
            EXPECT_EQ(g_audioSourceState.load(), kSourceFilePlaying);
            EXPECT_EQ(panel->playList().CurrentIndex(), c.playing);
        }
    }
    panel->Stop();
}

// A look at the disk that hangs (a hung mount) while the close or the power-off's save waits for
// an opened list's rows: the save gives up once its wait for reads has passed, says the list was
// not written and leaves playlist.dat as it was, also once the look ends afterwards. It used to
// wait for the look for ever.
TEST_F(PlayerFilesNoDiscTest, ASaveGivesUpOnARowsLookThatHangs) {
    const std::string a = folder.File("a.wav");
    WriteSineWav(a, 2);
    const std::string list = folder.File("short.m3u");
    panels::WritePlayListFile(list, {{"a", "0:02", a, ""}}, nullptr);
    const std::string dat = folder.File("playlist.dat");
    const auto read = [&dat] {
        std::ifstream in(dat, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    for (const bool ending : {true, false}) {
        SCOPED_TRACE(ending ? "the close" : "the power-off's save");
        panel->Stop();
        panel->Destroy();
        std::ofstream(dat, std::ios::binary | std::ios::trunc)
            << "#EXTM3U\r\n#EXTINF:2,before\r\n" + a + "\r\n";
        const std::string before = read();
        panel = std::make_unique<UIPlayerFrame>();
        panel->m_dataFolder = folder.path();
        ASSERT_TRUE(panel->Create(nullptr, {0, 0}));
        HeldRowLook look(std::chrono::seconds(60));
        Open({list});
        ASSERT_TRUE(PumpUntil([&] { return look.Looks() > 0; }, 5000));
        const auto asked = std::chrono::steady_clock::now();
        EXPECT_FALSE(panel->SaveList(ending)) << "a list whose rows never came counted as saved";
        const auto took = std::chrono::steady_clock::now() - asked;
        EXPECT_GE(took, UIPlayerFrame::kReadsWaitAtSave - std::chrono::milliseconds(50));
        // The wait, and a pass of the window's messages at most.
        EXPECT_LT(took, UIPlayerFrame::kReadsWaitAtSave + std::chrono::seconds(2));
        EXPECT_EQ(read(), before);
        look.Release();
        ASSERT_TRUE(look.AllEnded(std::chrono::seconds(5)));
        // The given-up write would come at once.
        PumpUntil([] { return false; }, 300);
        EXPECT_EQ(read(), before) << "written after the save gave up";
    }
    panel->Stop();
}

// A Load still being read when the close or the power-off's save comes, its looks at the disk
// slow (400 ms each, 8.4 s for its 21 rows) or held for good (a mount that stops answering). The
// save waits for the slow read however long it advances and writes the loaded list; it gives up
// on the held one once it has made no progress for its limit, and tells it to stop, so that it
// looks at no more rows once the disk answers. The save used to give up on both 6 s after it
// began, and a read it gave up went on looking at every row.
TEST_F(PlayerFilesNoDiscTest, ASaveWaitsForAReadThatAdvancesAndStopsOneThatDoesNot) {
    const std::string a = folder.File("a.wav");
    WriteSineWav(a, 2);
    std::vector<panels::PlayListEntry> rows;
    for (int i = 0; i < 20; ++i)
        rows.push_back({"gone", "0:05", folder.File("gone" + std::to_string(i) + ".wav"), ""});
    rows.push_back({"a", "0:02", a, ""});
    const std::string list = folder.File("slow.m3u");
    ASSERT_TRUE(panels::WritePlayListFile(list, rows, nullptr));
    const std::string dat = folder.File("playlist.dat");
    const struct {
        const char* name;
        bool ending;
        bool held;   // the first look never answers until the test lets it
        bool saved;  // playlist.dat is the loaded list
    } cases[] = {
        {"the close, a slow read", true, false, true},
        {"the power-off's save, a slow read", false, false, true},
        {"the close, a look held for good", true, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        panel->Stop();
        panel->Destroy();
        std::ofstream(dat, std::ios::binary | std::ios::trunc)
            << "#EXTM3U\r\n#EXTINF:2,before\r\n" + a + "\r\n";
        panel = std::make_unique<UIPlayerFrame>();
        panel->m_dataFolder = folder.path();
        ASSERT_TRUE(panel->Create(nullptr, {0, 0}));
        std::mutex mutex;
        std::condition_variable changed;
        int looks = 0;
        bool released = false;
        UIPlayerFrame::SetRowLookForTesting([&](const std::string& path) {
            if (path.find("/gone") == std::string::npos) return;
            std::unique_lock<std::mutex> lock(mutex);
            ++looks;
            if (c.held)
                changed.wait_for(lock, std::chrono::seconds(60), [&] { return released; });
            else
                changed.wait_for(lock, std::chrono::milliseconds(400), [] { return false; });
        });
        panel->LoadPlayList(list);
        const auto asked = std::chrono::steady_clock::now();
        EXPECT_EQ(panel->SaveList(c.ending), c.saved);
        const auto took = std::chrono::steady_clock::now() - asked;
        std::vector<panels::PlayListEntry> saved;
        ASSERT_EQ(panels::ReadPlayListFile(dat, saved), panels::PlayListRead::Read);
        EXPECT_EQ(saved.size(), c.saved ? rows.size() : 1u);
        if (!c.held) {
            EXPECT_GT(took, UIPlayerFrame::kReadsWaitAtSave) << "the read was not slow enough";
            continue;
        }
        {
            const std::lock_guard<std::mutex> lock(mutex);
            released = true;
            changed.notify_all();
        }
        // The rest of the rows would be looked at at once.
        PumpUntil([] { return false; }, 300);
        const std::lock_guard<std::mutex> lock(mutex);
        EXPECT_EQ(looks, 1) << "the read given up went on looking";
    }
    UIPlayerFrame::SetRowLookForTesting(nullptr);
    panel->Stop();
}

// The walk that fills the measures into the list goes in passes, each ending once its time is
// over (here at once, so each pass is the least the walk does between two looks at the clock),
// and starts again from the first row when rows were taken out or moved between two passes: a
// row that slid before the walk's place is walked too. Every row ends with its length.
TEST_F(PlayerFilesNoDiscTest, TheWalkForMeasuresGoesInPassesAndStartsAgainWhenRowsChange) {
    constexpr int kRows = 5000;
    UIPlayList& list = panel->playList();
    const std::optional<std::string> length = std::string(" 0:03");
    const panels::MeasureWalk::Known known = [&length](std::string_view) { return &length; };
    const struct {
        const char* name;
        std::function<void()> change;  // after the first pass
        int rows;
    } cases[] = {
        {"rows unchanged", [] {}, kRows},
        {"the first row taken out",
         [&] { list.RemoveIf([](const YUIComboItem&) { return true; }, 0, 1); }, kRows - 1},
        {"the list cleared and filled again",
         [&] {
             list.RemoveAll();
             for (int i = 0; i < kRows; ++i)
                 list.Append({"again", "", "/songs/again" + std::to_string(i) + ".wav", ""});
         },
         kRows},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        list.RemoveAll();
        for (int i = 0; i < kRows; ++i)
            list.Append({"row", "", "/songs/" + std::to_string(i) + ".wav", ""});
        panels::MeasureWalk walk;
        walk.Start(list);
        const auto over = std::chrono::steady_clock::now();
        EXPECT_FALSE(walk.Pass(list, known, nullptr, over)) << "the walk went in one pass";
        EXPECT_GT(walk.Next(), 0);
        c.change();
        int passes = 1;
        while (!walk.Pass(list, known, nullptr, over) && passes < 10 * kRows) ++passes;
        EXPECT_FALSE(walk.Running());
        ASSERT_EQ(list.Count(), c.rows);
        int unmeasured = 0;
        for (int i = 0; i < list.Count(); ++i) unmeasured += Entry(i).secondText.empty();
        EXPECT_EQ(unmeasured, 0) << "rows the walk passed over";
    }
    list.RemoveAll();
}

TEST_F(PlayerFilesNoDiscTest, FolderSongsAreListedAtOnceAndMeasuredOffTheWindowsThread) {
    const std::string root = folder.File("songs");
    ::mkdir(root.c_str(), 0755);
    WriteSineWav(root + "/one.wav", 2, 440, 0.5, 8000, 1);
    std::ofstream(root + "/fake.wav") << "a text file named as a song";
    EXPECT_EQ(panel->AddFolder(root), 2);
    EXPECT_TRUE(panel->Measuring());
    ASSERT_TRUE(PumpUntil([&] { return !panel->Measuring(); }, 10000));
    EXPECT_EQ(Titles(), std::vector<std::string>{"one"});
    EXPECT_EQ(Entry(0).secondText, " 0:02");
}

TEST_F(PlayerFilesTest, DeepFoldersStopAtDepth32) {
    std::string path = folder.File("deep");
    for (int depth = 0; depth <= 40; ++depth) {
        ::mkdir(path.c_str(), 0755);
        WriteSineWav(path + "/s.wav", 0.1);
        path += "/d";
    }
    EXPECT_EQ(panel->AddFolder(folder.File("deep")), 33);
}

TEST_F(PlayerFilesTest, ADiscInTheDriveShowsAndPlaysItsTracksAndTheUsersListIsKept) {
    ASSERT_TRUE(panel->cdBound());
    WriteSineWav(folder.File("mine.wav"), 1);
    panel->AddFile(folder.File("mine.wav"), "");
    panel->CheckCdMedia();
    ASSERT_EQ(Titles(), (std::vector<std::string>{"Track01", "Track02"}));
    EXPECT_EQ(Entry(0).secondText, " 0:05");
    EXPECT_EQ(Entry(1).secondText, " 0:03");
    EXPECT_EQ(panel->playList().CurrentIndex(), 0);
    EXPECT_EQ(g_audioSourceState.load(), kSourceFilePlaying);
    // The disc's tracks are not what playlist.dat keeps: the user's own list is.
    panel->Destroy();
    std::vector<panels::PlayListEntry> saved;
    ASSERT_EQ(panels::ReadPlayListFile(folder.File("playlist.dat"), saved),
              panels::PlayListRead::Read);
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0].title, "mine");
}

// A loaded list naming the disc's tracks by their paths alone: they are measured as the list is
// taken, in their places, so its rows show with their lengths; a short list and one over 256 KB
// (some 4,000 rows), which comes into the list a few thousand rows a tick.
TEST_F(PlayerFilesTest, ALoadedListsDiscTracksWithoutLengthsAreMeasured) {
    ASSERT_TRUE(panel->cdBound());
    panel->CheckCdMedia();
    ASSERT_EQ(panel->playList().Count(), 2);
    const std::string drive = std::getenv("VTN_CDROM");
    WriteSineWav(folder.File("mine.wav"), 1);
    const std::string list = folder.File("disc.m3u");
    for (const int more : {0, 6000}) {
        SCOPED_TRACE(more == 0 ? "a short list" : "a list over 256 KB");
        std::ofstream out(list, std::ios::binary | std::ios::trunc);
        out << "#EXTM3U\n" << drive << "/Track02.cda\n";
        for (int i = 0; i <= more; ++i)
            out << "#EXTINF:1,mine\n" << folder.File("mine.wav") << "\n";
        out << drive << "/Track01.cda\n";
        out.close();
        ASSERT_EQ(more > 0, std::filesystem::file_size(list) > 256 * 1024);
        panel->Stop();
        panel->playList().RemoveAll();
        ASSERT_EQ(panel->LoadPlayList(list), 1);
        ASSERT_TRUE(PumpUntil([&] { return panel->playList().Count() > 0; }, 10000));
        EXPECT_EQ(Entry(0).secondText, " 0:03") << "the track showed without its length";
        ASSERT_TRUE(PumpUntil([&] { return !panel->Measuring(); }, 10000));
        const std::vector<std::string> titles = Titles();
        ASSERT_EQ(titles.size(), static_cast<std::size_t>(more + 3));
        EXPECT_EQ(titles[0], "Track02");
        EXPECT_EQ(titles[1], "mine");
        EXPECT_EQ(titles.back(), "Track01");
        EXPECT_EQ(Entry(0).secondText, " 0:03");
        EXPECT_EQ(Entry(more + 2).secondText, " 0:05");
    }
    panel->Stop();
}

// The drive is watched from its own thread: the disc shows up while the window just serves its
// messages.
TEST_F(PlayerFilesTest, TheWatchFindsTheDiscWhileTheWindowServesItsMessages) {
    for (int waited = 0; panel->playList().Count() == 0 && waited < 5000; waited += 10)
        ui::PumpMessages(10);
    EXPECT_EQ(Titles(), (std::vector<std::string>{"Track01", "Track02"}));
    EXPECT_EQ(g_audioSourceState.load(), kSourceFilePlaying);
}

TEST_F(PlayerFilesTest, SongAndListDialogsShareTheKeptFolderElseTheMusicFolder) {
    paneltest::TestHost host;
    const std::string home = folder.File("home"), music = home + "/Music";
    const std::string songs = folder.File("songs"), lists = folder.File("lists");
    for (const std::string& dir : {home, songs, lists}) ASSERT_EQ(::mkdir(dir.c_str(), 0700), 0);
    WriteSineWav(songs + "/a.wav", 1);
    const std::string oldHome = std::getenv("HOME") != nullptr ? std::getenv("HOME") : "";
    ::setenv("HOME", home.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);

    std::vector<std::string> started;
    std::vector<std::string> answer;
    YFileDialog::SetChooser([&](const YFileDialog& d) -> std::optional<std::vector<std::string>> {
        started.push_back(d.m_ofn.initialDir);
        if (answer.empty()) return std::nullopt;
        return answer;
    });
    auto all = [&] {
        started.clear();
        panel->OpenFilesDialog();
        panel->LoadPlayListDialog();
        panel->SavePlayListAs();
        return started;
    };
    // No music folder: the home folder, never a folder that is not there.
    EXPECT_EQ(all(), (std::vector<std::string>{home, home, home}));
    ASSERT_EQ(::mkdir(music.c_str(), 0700), 0);
    EXPECT_EQ(all(), (std::vector<std::string>{music, music, music}));
    // The folder kept from an earlier run (directory.dat's play list line).
    host.folder = lists;
    EXPECT_EQ(all(), (std::vector<std::string>{lists, lists, lists}));
    // Songs added: every dialog, Save too, starts where they came from, and that is kept.
    answer = {songs + "/a.wav"};
    panel->OpenFilesDialog();
    answer.clear();
    EXPECT_EQ(host.folder, songs);
    EXPECT_EQ(all(), (std::vector<std::string>{songs, songs, songs}));
    ASSERT_EQ(panel->WritePlayList(lists + "/l.m3u"), 1);
    answer = {lists + "/l.m3u"};
    panel->LoadPlayListDialog();
    answer.clear();
    // The list is read off the window's thread; its folder is kept once it was.
    ASSERT_TRUE(PumpUntil([&] { return host.folder == lists; }, 10000));
    EXPECT_EQ(all(), (std::vector<std::string>{lists, lists, lists}));
    // A kept folder that is gone: the music folder.
    host.folder = folder.File("gone");
    EXPECT_EQ(all(), (std::vector<std::string>{music, music, music}));

    YFileDialog::SetChooser(nullptr);
    ::setenv("HOME", oldHome.c_str(), 1);
    ::unsetenv("XDG_CONFIG_HOME");
}

// Files the open dialog hands over that cannot be added are told in a box, never dropped
// without a word: a WAV cut after its header, whether it comes first (measured at once) or after
// a song (measured off the window's thread), and a play list naming only files that are not there
// (told as a list the list's Load could not read).
TEST_F(PlayerFilesNoDiscTest, FilesTheOpenDialogCannotAddAreTold) {
    const std::string song = folder.File("song.wav"), cut = folder.File("cut.wav");
    WriteSineWav(song, 1);
    WriteSineWav(cut, 1);
    ASSERT_EQ(::truncate(cut.c_str(), 44), 0);
    const std::string list = folder.File("gone.m3u");
    std::ofstream(list) << "#EXTM3U\n"
                        << folder.File("gone1.wav") << "\n"
                        << folder.File("gone2.mp3") << "\n";
    struct Case {
        const char* name;
        std::vector<std::string> chosen;
        std::vector<std::string> titles;  // the list afterwards
        std::string told;                 // in the one box
    };
    const Case cases[] = {
        {"cut WAV first", {cut, song}, {"song"}, "could not be added to the play list: " + cut},
        {"cut WAV after a song",
         {song, cut},
         {"song"},
         "could not be added to the play list: " + cut},
        {"list of missing files", {list}, {}, "No song could be read from the play list.\n" + list},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        panel->Stop();
        panel->playList().RemoveAll();
        g_messages.clear();
        YFileDialog::SetChooser([&](const YFileDialog&) -> std::optional<std::vector<std::string>> {
            return c.chosen;
        });
        panel->OpenFilesDialog();
        YFileDialog::SetChooser(nullptr);
        ASSERT_TRUE(PumpUntil([&] { return !panel->Measuring() && !g_messages.empty(); }, 10000))
            << "nothing told";
        PumpUntil([] { return false; }, 200);  // no second box follows
        ASSERT_EQ(g_messages.size(), 1u);
        EXPECT_NE(g_messages[0].find(c.told), std::string::npos) << g_messages[0];
        EXPECT_EQ(Titles(), c.titles);
    }
}

// The newest list asked for wins, whole: a Load drops the rows still to come of a list asked for
// before it (and the song that list was to start), and files chosen with Open after a list
// follow all its rows.
TEST_F(PlayerFilesNoDiscTest, TheNewestListWinsWholeAndFilesChosenAfterItFollowIt) {
    const Lists lists = WriteLists(3);
    const std::string &b = lists.b, &c = lists.c, &longList = lists.longList, &small = lists.small;
    // Another long list, and one as long that names no song.
    std::string otherText = "#EXTM3U\n", noSongText;
    for (int i = 0; i < 12000; ++i) otherText += "#EXTINF:3,other\n" + b + "\n";
    for (int i = 0; i < 30000; ++i) noSongText += "# no song\n";
    const std::string otherList = folder.File("other.m3u"), noSongs = folder.File("nosongs.m3u");
    std::ofstream(otherList, std::ios::binary) << otherText;
    std::ofstream(noSongs, std::ios::binary) << noSongText;
    const auto rowsCome = [&] { PumpUntil([&] { return panel->playList().Count() > 0; }, 10000); };
    const std::vector<std::string> smallTitles{"s1", "s2", "s3"};
    const struct {
        const char* name;
        std::function<void()> ask;
        std::vector<std::string> first, last;  // the list's first and last titles
        int rows;
        std::string playing;  // none: stopped
    } cases[] = {
        {"Load while an opened long list is read",
         [&] { Open({longList}), panel->LoadPlayList(small); }, smallTitles, smallTitles, 3, ""},
        {"Load while an opened long list's rows come",
         [&] { Open({longList}), rowsCome(), panel->LoadPlayList(small); }, smallTitles,
         smallTitles, 3, ""},
        {"a short Load while a long one is read",
         [&] { panel->LoadPlayList(longList), panel->LoadPlayList(small); }, smallTitles,
         smallTitles, 3, ""},
        {"Open while a loaded long list is read",
         [&] { panel->LoadPlayList(longList), Open({c}); },
         {"long", "long", "long"},
         {"long", "long", "c"},
         12001,
         "c"},
        {"Open while a loaded long list's rows come",
         [&] { panel->LoadPlayList(longList), rowsCome(), Open({c}); },
         {"long", "long", "long"},
         {"long", "long", "c"},
         12001,
         "c"},
        // A file chosen before the newest Load goes with the list it followed.
        {"Open between two long Loads",
         [&] { panel->LoadPlayList(longList), Open({c}), panel->LoadPlayList(otherList); },
         {"other", "other", "other"},
         {"other", "other", "other"},
         12000,
         ""},
        // ... unless the newest gives no song: the list stays as it was, and the file joins it.
        {"Open between a long Load and one that gives no song",
         [&] { panel->LoadPlayList(longList), Open({c}), panel->LoadPlayList(noSongs); },
         {},
         {},
         1,
         ""},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        panel->Stop();
        panel->playList().RemoveAll();
        k.ask();
        ASSERT_TRUE(PumpUntil([&] { return !panel->Measuring(); }, 20000));
        const std::vector<std::string> titles = Titles();
        EXPECT_EQ(static_cast<int>(titles.size()), k.rows);
        if (titles.size() < 3) continue;
        EXPECT_EQ(std::vector<std::string>(titles.begin(), titles.begin() + 3), k.first);
        EXPECT_EQ(std::vector<std::string>(titles.end() - 3, titles.end()), k.last);
        if (k.playing.empty()) {
            EXPECT_EQ(g_audioSourceState.load(), kSourceStopped);
        } else {
            EXPECT_EQ(g_audioSourceState.load(), kSourceFilePlaying);
            ASSERT_NE(panel->playList().Current(), nullptr);
            EXPECT_EQ(panel->playList().Current()->name, k.playing);
        }
    }
    panel->Stop();
}

// No row of a list goes without a word, whether the list is opened or loaded: a path an editor
// left blanks around is kept, and a list none of whose songs is there is told, its rows kept
// when they give lengths (a drive not mounted yet) and gone when they are to be measured.
TEST_F(PlayerFilesNoDiscTest, ListRowsAreKeptOrTold) {
    const std::string a = folder.File("a.wav");
    WriteSineWav(a, 2);
    const std::string gone = folder.File("gone.wav"), gone2 = folder.File("gone2.ogg");
    const std::string missing = "None of the play list's songs was found.";
    const std::string notRead = "No song could be read from the play list.";
    const struct {
        const char* name;
        std::string text;
        std::vector<std::string> titles;
        std::string told;  // none: nothing
        std::string song;  // the first row's file, when it is there
        bool loadedOnly{};
    } cases[] = {
        {"blanks around a path", "#EXTM3U\n  " + a + " \t\n", {"a"}, "", a},
        {"blanks around a path with its length",
         "#EXTM3U\n#EXTINF:2,a\n " + a + "  \n",
         {"a"},
         "",
         a},
        {"missing songs with lengths",
         "#EXTM3U\n#EXTINF:5,gone\n" + gone + "\n#EXTINF:6,gone2\n" + gone2 + "\n",
         {"gone", "gone2"},
         missing},
        {"missing songs by their paths alone",
         "#EXTM3U\n" + gone + "\n" + gone2 + "\n",
         {},
         notRead},
        {"missing songs with and without lengths",
         "#EXTM3U\n#EXTINF:5,gone\n" + gone + "\n" + gone2 + "\n",
         {"gone"},
         notRead},
        // A disc's tracks are looked for when they play (loaded only: an opened list starts its
        // first song, and no disc is in the drive here).
        {"disc tracks with lengths",
         "#EXTM3U\n#EXTINF:5,Track01\n/media/cdrom/Track01.cda\n",
         {"Track01"},
         "",
         "",
         true},
    };
    const std::string list = folder.File("case.m3u");
    for (const bool load : {false, true}) {
        for (const auto& c : cases) {
            if (c.loadedOnly && !load) continue;
            SCOPED_TRACE(std::string(load ? "loaded: " : "opened: ") + c.name);
            std::ofstream(list, std::ios::binary) << c.text;
            panel->Stop();
            panel->playList().RemoveAll();
            g_messages.clear();
            if (load)
                panel->LoadPlayList(list);
            else
                Open({list});
            ASSERT_TRUE(PumpUntil([&] { return !panel->Measuring(); }, 10000));
            PumpUntil([] { return false; }, 200);  // what is told comes after the click
            EXPECT_EQ(Titles(), c.titles);
            if (!c.song.empty() && panel->playList().Count() > 0)
                EXPECT_STREQ(Entry(0).value.AsText(), c.song.c_str());
            if (c.told.empty()) {
                EXPECT_TRUE(g_messages.empty()) << g_messages.front();
                continue;
            }
            EXPECT_EQ(g_messages.size(), 1u);
            if (g_messages.empty()) continue;
            EXPECT_EQ(g_messages[0].rfind(c.told, 0), 0u) << g_messages[0];
            EXPECT_TRUE(g_messages[0].ends_with("\n" + list)) << g_messages[0];
        }
    }
    panel->Stop();
}

// The saved list read at the start is a list asked for too: files chosen with Open while it is
// read follow its rows, and a Load made meanwhile drops the rows still to come.
TEST_F(PlayerFilesNoDiscTest, TheSavedListReadAtTheStartIsFollowedByOpenAndDroppedByLoad) {
    const std::string a = folder.File("a.wav"), b = folder.File("b.wav"), c = folder.File("c.wav");
    WriteSineWav(a, 2);
    WriteSineWav(b, 3);
    WriteSineWav(c, 1);
    std::string saved = "#EXTM3U\r\n";
    for (int i = 0; i < 40000; ++i) saved += "#EXTINF:2,saved\r\n" + a + "\r\n";
    const std::string small = folder.File("small.m3u"), longer = folder.File("longer.m3u");
    std::ofstream(small, std::ios::binary) << "#EXTM3U\n#EXTINF:3,s1\n" << b << "\n";
    {
        std::ofstream out(longer, std::ios::binary);
        out << "#EXTM3U\n";
        for (int i = 0; i < 31000; ++i) out << "#EXTINF:3,l\n" << b << "\n";
    }
    // The song the last run left off at lies among the rows still to come; it belongs to the
    // saved list only.
    constexpr int kLastSong = 30000;
    const struct {
        const char* name;
        std::string load;  // none: c is opened
        int rows;
        std::string first, last;
        int current;
    } cases[] = {
        {"Open", "", 40001, "saved", "c", 40000},  // c, which Open started
        {"Load", small, 1, "s1", "s1", 0},
        {"Load of a list longer than that song's number", longer, 31000, "l", "l", 0},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        panel->Stop();
        panel->Destroy();
        std::ofstream(folder.File("playlist.dat"), std::ios::binary) << saved;
        panel = std::make_unique<UIPlayerFrame>();
        panel->m_dataFolder = folder.path();
        panel->m_lastSongNumber = kLastSong;
        ASSERT_TRUE(panel->Create(nullptr, {0, 0}));
        // Read, its first rows in and the rest still to come.
        ASSERT_TRUE(PumpUntil([&] { return panel->playList().Count() > 0; }, 10000));
        ASSERT_LT(panel->playList().Count(), kLastSong);
        if (!k.load.empty())
            panel->LoadPlayList(k.load);
        else
            Open({c});
        ASSERT_TRUE(PumpUntil([&] { return !panel->Measuring(); }, 20000));
        const std::vector<std::string> titles = Titles();
        EXPECT_EQ(static_cast<int>(titles.size()), k.rows);
        EXPECT_EQ(panel->playList().CurrentIndex(), k.current);
        if (titles.empty()) continue;
        EXPECT_EQ(titles.front(), k.first);
        EXPECT_EQ(titles.back(), k.last);
    }
    panel->Stop();
}

// Files opened while a loaded long list is read are the user's too: a close right then, or the
// power-off time's save, writes the whole list, they after it.
TEST_F(PlayerFilesNoDiscTest, FilesOpenedWhileALoadedListIsReadAreSavedByAClose) {
    const Lists lists = WriteLists(2);
    const std::string &a = lists.a, &c = lists.c, &longList = lists.longList;
    for (const bool ending : {true, false}) {
        SCOPED_TRACE(ending ? "the close" : "the power-off time's save");
        panel->Stop();
        panel->Destroy();
        std::filesystem::remove(folder.File("playlist.dat"));
        panel = std::make_unique<UIPlayerFrame>();
        panel->m_dataFolder = folder.path();
        ASSERT_TRUE(panel->Create(nullptr, {0, 0}));
        panel->LoadPlayList(longList);
        Open({c});
        EXPECT_TRUE(panel->SaveList(ending));
        std::vector<panels::PlayListEntry> saved;
        ASSERT_EQ(panels::ReadPlayListFile(folder.File("playlist.dat"), saved),
                  panels::PlayListRead::Read);
        ASSERT_EQ(saved.size(), 12001u);
        EXPECT_EQ(saved.front().path, a);
        EXPECT_EQ(saved.back().path, c);
    }
}

// A long playlist.dat that gives no song, still being read when the close comes, is kept aside
// as a short one is: the user's songs are written, and the old file is playlist.dat.bak.
TEST_F(PlayerFilesNoDiscTest, ALongPlaylistDatThatGivesNoSongIsKeptAsideByACloseDuringItsRead) {
    const Lists lists = WriteLists(2);
    const std::string dat = folder.File("playlist.dat");
    std::string noSong;
    for (int i = 0; i < 30000; ++i) noSong += "# no song\n";
    panel->Stop();
    panel->Destroy();
    std::ofstream(dat, std::ios::binary) << noSong;
    panel = std::make_unique<UIPlayerFrame>();
    panel->m_dataFolder = folder.path();
    ASSERT_TRUE(panel->Create(nullptr, {0, 0}));
    Open({lists.c});
    EXPECT_TRUE(panel->SaveList(true));
    std::vector<panels::PlayListEntry> saved;
    ASSERT_EQ(panels::ReadPlayListFile(dat, saved), panels::PlayListRead::Read);
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0].path, lists.c);
    std::ifstream kept(dat + ".bak", std::ios::binary);
    EXPECT_TRUE(std::string((std::istreambuf_iterator<char>(kept)), {}) == noSong)
        << "the old playlist.dat was not kept aside";
}

// A Load given up for a newer one while its rows are looked at (a drive that hangs) is told to
// stop: it looks at no more rows, and the close waits for it to end before the readers go.
TEST_F(PlayerFilesNoDiscTest, ALoadGivenUpStopsLookingAndEndsBeforeTheCloseGoesOn) {
    const Lists lists = WriteLists(2);
    // Songs with lengths none of which is there: every row is looked at, one after the other.
    std::vector<panels::PlayListEntry> gone;
    for (int i = 0; i < 20; ++i)
        gone.push_back({"gone", "0:05", folder.File("gone" + std::to_string(i) + ".wav"), ""});
    const std::string goneList = folder.File("gone.m3u");
    ASSERT_TRUE(panels::WritePlayListFile(goneList, gone, nullptr));
    std::mutex mutex;
    std::condition_variable changed;
    int looks = 0, inside = 0;
    // The first look at a missing song hangs for 500 ms; the songs that are there answer at once.
    UIPlayerFrame::SetRowLookForTesting([&](const std::string& path) {
        if (path.find("/gone") == std::string::npos) return;
        std::unique_lock<std::mutex> lock(mutex);
        ++inside;
        changed.notify_all();
        if (++looks == 1) changed.wait_for(lock, std::chrono::milliseconds(500));
        --inside;
    });
    panel->LoadPlayList(goneList);
    {
        std::unique_lock<std::mutex> lock(mutex);
        ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(5), [&] { return inside > 0; }));
    }
    panel->LoadPlayList(lists.small);
    EXPECT_TRUE(panel->SaveList(true));
    {
        const std::lock_guard<std::mutex> lock(mutex);
        EXPECT_EQ(inside, 0) << "the close went on while a read given up still looked";
        EXPECT_EQ(looks, 1) << "the read given up went on looking";
    }
    UIPlayerFrame::SetRowLookForTesting(nullptr);
    std::vector<panels::PlayListEntry> saved;
    ASSERT_EQ(panels::ReadPlayListFile(folder.File("playlist.dat"), saved),
              panels::PlayListRead::Read);
    ASSERT_EQ(saved.size(), 2u);
    EXPECT_EQ(saved[0].title, "s1");
}

// Rows the user takes away while the song Open is to start is looked for: the song found starts,
// never another that took its row's place.
TEST_F(PlayerFilesNoDiscTest, RowsTakenAwayDuringTheLookForOpensSongStartTheSongFound) {
    const Lists lists = WriteLists(2);
    const std::string gone = folder.File("gone.wav");
    const std::string list = folder.File("three.m3u");
    ASSERT_TRUE(panels::WritePlayListFile(
        list, {{"gone", "0:05", gone, ""}, {"b", "0:03", lists.b, ""}, {"c", "0:01", lists.c, ""}},
        nullptr));
    panel->playList().Append({"kept", " 0:02", lists.a, ""});
    panel->playList().MakeCurrent(0);
    // The list's read looks at b, then the look for the song to start does: that one is held.
    std::mutex mutex;
    std::condition_variable changed;
    int bLooks = 0;
    bool held = false, released = false;
    UIPlayerFrame::SetRowLookForTesting([&](const std::string& path) {
        if (path != lists.b) return;
        std::unique_lock<std::mutex> lock(mutex);
        if (++bLooks < 2) return;
        held = true;
        changed.notify_all();
        changed.wait_for(lock, std::chrono::seconds(5), [&] { return released; });
    });
    Open({list});
    ASSERT_TRUE(PumpUntil(
        [&] {
            const std::lock_guard<std::mutex> lock(mutex);
            return held;
        },
        5000));
    // The user takes "kept" away: c is in b's row now.
    panel->playList().RemoveIf([](const YUIComboItem& row) { return row.name == "kept"; });
    {
        const std::lock_guard<std::mutex> lock(mutex);
        released = true;
        changed.notify_all();
    }
    ASSERT_TRUE(PumpUntil([&] { return !panel->Measuring(); }, 10000));
    UIPlayerFrame::SetRowLookForTesting(nullptr);
    EXPECT_EQ(g_audioSourceState.load(), kSourceFilePlaying);
    ASSERT_NE(panel->playList().Current(), nullptr);
    EXPECT_EQ(panel->playList().Current()->name, "b");
    panel->Stop();
}

// The close while a list's rows still come saves what the list would have become: the rows
// read meanwhile, in the order they would have joined it, and the windows are served while the
// reads and the write go on.
TEST_F(PlayerFilesNoDiscTest, TheCloseSavesTheWholeListWhileItsRowsStillCome) {
    const Lists lists = WriteLists(2);
    const std::string &a = lists.a, &c = lists.c, &longList = lists.longList, &small = lists.small;
    std::string savedText = "#EXTM3U\r\n";
    for (int i = 0; i < 200000; ++i) savedText += "#EXTINF:2,saved\r\n" + a + "\r\n";
    const std::string dat = folder.File("playlist.dat");
    const auto rowsCome = [&] { PumpUntil([&] { return panel->playList().Count() > 0; }, 10000); };
    const struct {
        const char* name;
        bool saved;  // playlist.dat a long list, read as the panel is built
        std::function<void()> ask;
        int rows;
        std::string first, last;
    } cases[] = {
        {"the saved list still read", true, [] {}, 200000, "saved", "saved"},
        {"Open while the saved list is read", true, [&] { Open({c}); }, 200001, "saved", "c"},
        {"Load while the saved list is read", true, [&] { panel->LoadPlayList(longList); }, 12000,
         "long", "long"},
        {"an opened long list still read", false,
         [&] {
             Open({longList, c});
         },
         12001, "long", "c"},
        {"Load while an opened long list is read", false,
         [&] { Open({longList}), panel->LoadPlayList(small); }, 2, "s1", "s2"},
        {"Open while a loaded long list's rows come", false,
         [&] { panel->LoadPlayList(longList), rowsCome(), Open({c}); }, 12001, "long", "c"},
        {"a short Load while a long one is read", false,
         [&] { panel->LoadPlayList(longList), panel->LoadPlayList(small); }, 2, "s1", "s2"},
        {"Load while the saved list's rows come", true,
         [&] { rowsCome(), panel->LoadPlayList(longList); }, 12000, "long", "long"},
        // A file chosen before the newest Load goes with the list it followed.
        {"Open between two Loads", false,
         [&] { panel->LoadPlayList(longList), Open({c}), panel->LoadPlayList(small); }, 2, "s1",
         "s2"},
        // The close copies a long list shown a part at a time.
        {"a long list shown", false,
         [&] {
             for (int i = 0; i < 45000; ++i) panel->playList().Append({"shown", " 0:02", a, ""});
             panel->playList().Append({"end", " 0:01", c, ""});
         },
         45001, "shown", "end"},
        {"a list opened after a long one", false,
         [&] {
             Open({longList, small});
         },
         12002, "long", "s2"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        panel->Stop();
        panel->Destroy();
        std::filesystem::remove(dat);
        if (k.saved) std::ofstream(dat, std::ios::binary) << savedText;
        panel = std::make_unique<UIPlayerFrame>();
        panel->m_dataFolder = folder.path();
        ASSERT_TRUE(panel->Create(nullptr, {0, 0}));
        k.ask();
        // Another thread's send is answered during the save; work posted waits until after it.
        std::atomic<bool> answered{false};
        std::thread sender([&answered, window = panel->Handle()] {
            ui::SendMessage(window, ui::WM_USER + 1);
            answered = true;
        });
        bool ran = false;
        ui::PostToUiThread([&ran] { ran = true; });
        EXPECT_TRUE(panel->SaveList(true));
        // The saved list's read outlasts many passes of the window's messages.
        if (k.saved) EXPECT_TRUE(answered) << "the window was held while the list was read";
        EXPECT_FALSE(ran) << "posted work ran inside the save";
        PumpUntil([&] { return ran && answered; }, 10000);
        sender.join();
        EXPECT_TRUE(ran) << "posted work was lost";
        std::vector<panels::PlayListEntry> written;
        ASSERT_EQ(panels::ReadPlayListFile(dat, written), panels::PlayListRead::Read);
        ASSERT_EQ(static_cast<int>(written.size()), k.rows);
        EXPECT_EQ(written.front().title, k.first);
        EXPECT_EQ(written.back().title, k.last);
    }
    panel->Stop();
}
