// The player's parts that run without windows: the CD drive's watch, the songs' measurer and
// the texts of what did not play.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "panels/DiscWatch.h"
#include "panels/PlayerNotices.h"
#include "panels/SongMeasurer.h"

using namespace vtn::panels;

namespace {

// The drive is read on the watch's own thread, never the caller's; only a reading that differs
// from the one before is passed on, and one the drive could not give is passed over.
TEST(DiscWatch, ReadsOnItsOwnThreadAndPassesOnOnlyChanges) {
    const std::vector<std::optional<DiscReading>> script = {
        DiscReading{1, -1}, DiscReading{1, -1}, std::nullopt,      DiscReading{0, 3},
        DiscReading{0, 3},  DiscReading{1, -1}, DiscReading{1, -1}};
    std::mutex lock;
    std::vector<DiscReading> seen;
    std::atomic<size_t> reads{0};
    std::atomic<bool> onCallersThread{false};
    const std::thread::id caller = std::this_thread::get_id();
    DiscWatch watch;
    watch.Start(
        [&]() -> std::optional<DiscReading> {
            if (std::this_thread::get_id() == caller) onCallersThread = true;
            const size_t n = reads++;
            return script[std::min(n, script.size() - 1)];
        },
        [&](const DiscReading& r) {
            std::lock_guard guard(lock);
            seen.push_back(r);
        },
        std::chrono::milliseconds(1));
    for (int waited = 0; reads.load() < script.size() + 2 && waited < 5000; waited += 5)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    watch.Stop();
    EXPECT_FALSE(onCallersThread.load());
    std::lock_guard guard(lock);
    EXPECT_EQ(seen, (std::vector<DiscReading>{{1, -1}, {0, 3}, {1, -1}}));
}

// A drive read slowly holds up neither the start nor, beyond that one reading, the stop.
TEST(DiscWatch, StartsAtOnceAndStopsBetweenReadings) {
    std::atomic<bool> entered{false}, letGo{false}, returned{false};
    DiscWatch watch;
    watch.Start(
        [&]() -> std::optional<DiscReading> {
            entered = true;
            for (int waited = 0; !letGo.load() && waited < 5000; ++waited)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            returned = true;
            return DiscReading{0, 1};
        },
        [](const DiscReading&) {}, std::chrono::hours(1));
    EXPECT_FALSE(returned.load()) << "the start waited for the drive";
    for (int waited = 0; !entered.load() && waited < 5000; ++waited)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(entered.load());
    letGo = true;
    const auto stop = std::chrono::steady_clock::now();
    watch.Stop();  // between readings an hour apart: at once
    EXPECT_TRUE(returned.load());
    EXPECT_LT(std::chrono::steady_clock::now() - stop, std::chrono::minutes(10));
}

// What the thread measured is taken a part at a time: each call makes at most that many known,
// the measurer stays busy until all are, and a path measured once is not queued again.
TEST(SongMeasurer, TakesWhatWasMeasuredAPartAtATime) {
    std::atomic<int> measured{0};
    SongMeasurer measurer([&](const std::string& path) -> std::optional<std::string> {
        ++measured;
        if (path.ends_with(".txt")) return std::nullopt;
        return "0:0" + path.substr(0, 1);
    });
    std::vector<std::string> paths;
    for (int i = 0; i < 25; ++i) paths.push_back(std::to_string(i % 10) + "-" + std::to_string(i));
    paths.push_back("notes.txt");
    measurer.Add(paths);
    // Measured before anything is taken, so that more wait than a call takes.
    for (int waited = 0; measured.load() < 26 && waited < 5000; ++waited)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(measured.load(), 26);
    std::size_t known = 0;
    int calls = 0;
    while (known < paths.size() && calls < 1000) {
        EXPECT_TRUE(measurer.Busy());
        measurer.TakeDone(10);
        ++calls;
        std::size_t now = 0;
        for (const std::string& path : paths) now += measurer.Known(path) != nullptr;
        EXPECT_LE(now - known, 10u);
        known = now;
        if (known < paths.size()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(known, paths.size());
    EXPECT_GE(calls, 3);
    EXPECT_FALSE(measurer.Busy());
    EXPECT_EQ(*measurer.Known("3-13"), std::optional<std::string>("0:03"));
    EXPECT_FALSE(*measurer.Known("notes.txt"));
    measurer.Add({"3-13"});
    EXPECT_FALSE(measurer.Busy()) << "a path known was queued again";
    EXPECT_FALSE(measurer.TakeDone(10));
}

TEST(PlayerNotices, OneMessageNamesTheFilesThatDidNotPlay) {
    std::vector<std::string> twelve;
    for (int i = 1; i <= 12; ++i) twelve.push_back("/m/" + std::to_string(i) + ".mp3");
    struct Case {
        std::vector<std::string> paths;
        std::string text;
    };
    const Case cases[] = {
        {{}, ""},
        {{"/m/a.wav"}, "This file could not be played: /m/a.wav"},
        {{"/m/a.wav", "/m/b.ogg", "/m/c.mp3"},
         "3 files could not be played:\n/m/a.wav\n/m/b.ogg\n/m/c.mp3"},
        {twelve,
         "12 files could not be played:\n/m/1.mp3\n/m/2.mp3\n/m/3.mp3\n/m/4.mp3\n/m/5.mp3\n"
         "/m/6.mp3\n/m/7.mp3\n/m/8.mp3\n/m/9.mp3\n/m/10.mp3\nand 2 more"},
    };
    for (const Case& c : cases) EXPECT_EQ(UnplayedSongsText(c.paths), c.text);
    EXPECT_EQ(SoundlessSongsText({"/m/a.mp3"}), "This file gave no sound: /m/a.mp3");
    EXPECT_EQ(SoundlessSongsText({"/m/a.mp3", "/m/b.mp3"}),
              "2 files gave no sound:\n/m/a.mp3\n/m/b.mp3");
}

TEST(PlayerNotices, AFailedSeekNamesThePlace) {
    EXPECT_NE(SeekFailedText(10'500).find("moved to 0:10"), std::string::npos);
    EXPECT_NE(SeekFailedText(3'725'000).find("moved to 62:05"), std::string::npos);
    EXPECT_NE(SeekFailedText(0).find("has stopped"), std::string::npos);
}

}  // namespace
