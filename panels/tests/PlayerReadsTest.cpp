// The player's reads with no window: how a wait judges them by their progress (a clock fed by
// hand), the steps each read counts and where a look the disk holds counts none, a read told to
// stop, the reads given up, and the readers' types a read is handed in place of the readers.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "panels/GivenUpReads.h"
#include "panels/PlayerReads.h"
#include "panels/ProgressWatch.h"
#include "panels/UserPlayList.h"

using namespace vtn::panels;
namespace fs = std::filesystem;
using std::chrono::milliseconds;

namespace {

class PlayerReads : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = ::testing::TempDir() + "vtn_reads_XXXXXX";
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_folder = pattern;
    }
    void TearDown() override {
        SetRowLookForTesting(nullptr);
        std::error_code ignored;
        fs::remove_all(m_folder, ignored);
    }
    std::string PathOf(const std::string& name) const { return m_folder + "/" + name; }
    // A list of `rows` songs with lengths, none of them there.
    std::string MissingSongsList(int rows) {
        std::string text = "#EXTM3U\r\n";
        for (int i = 0; i < rows; ++i)
            text += "#EXTINF:5,gone\r\n" + PathOf("gone" + std::to_string(i) + ".wav") + "\r\n";
        const std::string path = PathOf("gone.m3u");
        std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
        return path;
    }

    std::string m_folder;
};

// Looks at the disk for rows held until released: a drive that stops answering.
class HeldLooks {
public:
    HeldLooks() {
        SetRowLookForTesting([this](const std::string&) {
            std::unique_lock<std::mutex> lock(m_mutex);
            ++m_looks;
            m_changed.notify_all();
            m_changed.wait(lock, [this] { return m_released; });
        });
    }
    ~HeldLooks() {
        Release();
        SetRowLookForTesting(nullptr);
    }
    bool WaitForLooks(int looks) {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::seconds(10), [&] { return m_looks >= looks; });
    }
    void Release() {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_released = true;
        m_changed.notify_all();
    }
    int Looks() {
        const std::lock_guard<std::mutex> lock(m_mutex);
        return m_looks;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_looks = 0;
    bool m_released = false;
};

}  // namespace

// The wait's judgment, its clock fed by hand: reads whose steps stand still for the whole limit
// are given up, never sooner; reads that advance, however slowly and however long, are waited for.
TEST(ProgressWatchTest, GivesUpOnlyAfterTheLimitWithoutAStep) {
    struct Look {
        int atMs;
        std::uint64_t steps;
        bool stalled;
    };
    const struct {
        const char* name;
        std::vector<Look> looks;
    } cases[] = {
        {"no step from the first look",
         {{0, 7, false}, {3000, 7, false}, {5999, 7, false}, {6000, 7, true}, {9000, 7, true}}},
        {"a step every 5 s for a minute",
         [] {
             std::vector<Look> looks;
             for (int s = 0; s <= 60; ++s)
                 looks.push_back({s * 1000, static_cast<std::uint64_t>(s / 5), false});
             return looks;
         }()},
        {"a step after 5.9 s of none, then none",
         {{0, 1, false}, {5900, 2, false}, {11000, 2, false}, {11899, 2, false}, {11900, 2, true}}},
        // A count that goes back (a read let go from the sum) moved too.
        {"fewer steps", {{0, 9, false}, {5000, 4, false}, {10000, 4, false}, {11000, 4, true}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto now = std::chrono::steady_clock::time_point{} + std::chrono::hours(1);
        const auto start = now;
        ProgressWatch watch(kReadsStallLimit, [&now] { return now; });
        for (const Look& look : c.looks) {
            now = start + milliseconds(look.atMs);
            EXPECT_EQ(watch.Stalled(look.steps), look.stalled) << "at " << look.atMs << " ms";
        }
    }
}

namespace {

struct ReadCase {
    const char* name;
    std::function<void(ReadProgress*)> read;
};

// A Load of the list, an Open of it and the look for the first song of the paths.
std::vector<ReadCase> ReadCases(std::string list, std::vector<std::string> paths) {
    return {
        {"a Load", [list](ReadProgress* p) { ReadLoadedList(list, SongTypes(), p); }},
        {"an Open", [list](ReadProgress* p) { ReadOpenedList(list, SongTypes(), p); }},
        {"the first song's look", [paths](ReadProgress* p) { LookForFirstSong(paths, 0, p); }},
    };
}

}  // namespace

// Each read counts its steps while it reads (the bytes, the lines, the rows taken, each row
// looked at), so a long list advances all along; a look the disk holds counts none, which is
// what tells a mount that stops answering from a slow read.
TEST_F(PlayerReads, AReadCountsItsStepsAndALookTheDiskHoldsCountsNone) {
    const auto cases = ReadCases(MissingSongsList(20), {PathOf("gone0.wav"), PathOf("gone1.wav")});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ReadProgress progress;
        std::future<void> done;
        {
            HeldLooks held;
            done = std::async(std::launch::async, [&] { c.read(&progress); });
            ASSERT_TRUE(held.WaitForLooks(1));
            const std::uint64_t atTheLook = progress.Steps();
            std::this_thread::sleep_for(milliseconds(100));
            EXPECT_EQ(progress.Steps(), atTheLook) << "a held look counted a step";
            held.Release();
            done.get();
            EXPECT_GT(progress.Steps(), atTheLook) << "the looks after it counted nothing";
        }
    }
    // The saved list's read: every byte and line counted, and each row taken.
    std::string text = "#EXTM3U\r\n";
    for (int i = 0; i < 3000; ++i)
        text += "#EXTINF:5,s\r\n/songs/" + std::to_string(i) + ".wav\r\n";
    const std::string dat = PathOf("playlist.dat");
    std::ofstream(dat, std::ios::binary) << text;
    ReadProgress progress;
    const StartRead read = ReadSavedList(dat, SongTypes(), &progress);
    ASSERT_EQ(read.entries.size(), 3000u);
    EXPECT_GE(progress.Steps(), text.size() + 6001 + 3000);
}

// A read told to stop ends at its next step: a look the disk held, once it answers, is the last.
TEST_F(PlayerReads, AReadToldToStopLooksAtNoMoreRows) {
    std::vector<std::string> paths;
    for (int i = 0; i < 20; ++i) paths.push_back(PathOf("gone" + std::to_string(i) + ".wav"));
    const auto cases = ReadCases(MissingSongsList(20), paths);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HeldLooks held;
        ReadProgress progress;
        std::future<void> done = std::async(std::launch::async, [&] { c.read(&progress); });
        ASSERT_TRUE(held.WaitForLooks(1));
        progress.Stop();
        held.Release();
        done.get();
        EXPECT_EQ(held.Looks(), 1);
    }
}

// Reads given up are told to stop at once and kept until they end; their steps are counted for
// the wait until then.
TEST_F(PlayerReads, ReadsGivenUpAreToldToStopAndKeptUntilTheyEnd) {
    const std::string list = MissingSongsList(20);
    HeldLooks held;
    auto progress = std::make_shared<ReadProgress>();
    std::future<ListRead> read = std::async(std::launch::async, [&list, progress] {
        return ReadLoadedList(list, SongTypes(), progress.get());
    });
    ASSERT_TRUE(held.WaitForLooks(1));
    GivenUpReads givenUp;
    givenUp.Add(read, progress);
    EXPECT_TRUE(progress->Stopped());
    EXPECT_FALSE(read.valid());
    EXPECT_FALSE(givenUp.DropEnded()) << "a read still under way was let go";
    EXPECT_EQ(givenUp.Steps(), progress->Steps());
    held.Release();
    for (int i = 0; i < 1000 && !givenUp.DropEnded(); ++i)
        std::this_thread::sleep_for(milliseconds(10));
    EXPECT_TRUE(givenUp.Empty());
    EXPECT_EQ(held.Looks(), 1);
}

// A read off the window's thread takes songs by the types it was handed, never by asking the
// readers, which the end of the program frees while a read given up may still run: the rows
// at the close and a list's read name the songs the readers' copied types take.
TEST_F(PlayerReads, AReadNamesSongsByTheTypesItWasHanded) {
    const std::string list = PathOf("paths.m3u");
    std::ofstream(list, std::ios::binary) << "#EXTM3U\n/s/a.wav\n/s/b.ogg\n/s/c.txt\n/s/d.mid\n";
    // As readers give their filters: pairs of a name and the patterns.
    const SongTypes readers({"Wave (*.wav)|*.wav|", "Ogg Vorbis (*.ogg)|*.ogg|"});
    const struct {
        const char* name;
        const SongTypes& types;
        std::vector<std::string> paths;
    } cases[] = {
        {"the readers' types", readers, {"/s/a.wav", "/s/b.ogg", "/s/d.mid"}},
        {"none handed", SongTypes(), {"/s/d.mid"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<PlayListEntry> read, atClose;
        ReadListEntries(list, read, c.types);
        RowsAtCloseOf(list, c.types, nullptr, atClose);
        std::vector<std::string> readPaths, closePaths;
        for (const PlayListEntry& e : read) readPaths.push_back(e.path);
        for (const PlayListEntry& e : atClose) closePaths.push_back(e.path);
        EXPECT_EQ(readPaths, c.paths);
        EXPECT_EQ(closePaths, c.paths);
    }
}
