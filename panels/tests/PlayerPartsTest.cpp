// The player's parts that run without windows: the CD drive's watch, the songs' measurer and
// the texts of what did not play.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "panels/DiscWatch.h"
#include "panels/PlayerNotices.h"
#include "panels/SongLook.h"
#include "panels/SongMeasurer.h"
#include "panels/tests/PlayerTestSupport.h"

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

TEST(PlayerNotices, OneMessageNamesTheFilesThatDidNotPlayAndWhy) {
    std::vector<UnplayedSong> twelve;
    for (int i = 1; i <= 12; ++i)
        twelve.push_back({"/m/" + std::to_string(i) + ".mp3", Unplayable::kMissing});
    struct Case {
        std::vector<UnplayedSong> songs;
        std::string text;
    };
    const Case cases[] = {
        {{}, ""},
        {{{"/m/a.wav", Unplayable::kDamaged}},
         "This file could not be played: /m/a.wav (the file is damaged)"},
        {{{"/m/bell.oga", Unplayable::kKindNotRead}},
         "This file could not be played: /m/bell.oga (the player does not read .oga files)"},
        {{{"/m.d/noise", Unplayable::kKindNotRead}},
         "This file could not be played: /m.d/noise (the player does not read this kind of "
         "file)"},
        {{{"/m/a.wav", Unplayable::kMissing},
          {"/m/b.flac", Unplayable::kKindNotRead},
          {"/net/c.mp3", Unplayable::kNotAnswering}},
         "3 files could not be played:\n/m/a.wav (the file is not there)\n/m/b.flac (the player "
         "does not read .flac files)\n/net/c.mp3 (the file does not answer)"},
        {twelve,
         "12 files could not be played:\n/m/1.mp3 (the file is not there)\n/m/2.mp3 (the file "
         "is not there)\n/m/3.mp3 (the file is not there)\n/m/4.mp3 (the file is not there)\n"
         "/m/5.mp3 (the file is not there)\n/m/6.mp3 (the file is not there)\n/m/7.mp3 (the "
         "file is not there)\n/m/8.mp3 (the file is not there)\n/m/9.mp3 (the file is not "
         "there)\n/m/10.mp3 (the file is not there)\nand 2 more"},
    };
    for (const Case& c : cases) EXPECT_EQ(UnplayedSongsText(c.songs), c.text);
    EXPECT_EQ(SoundlessSongsText({"/m/a.mp3"}), "This file gave no sound: /m/a.mp3");
    EXPECT_EQ(SoundlessSongsText({"/m/a.mp3", "/m/b.mp3"}),
              "2 files gave no sound:\n/m/a.mp3\n/m/b.mp3");
}

// What a look at songs' files answers, on its own thread: the paths in order up to the first
// file there (a MIDI song told by its first bytes, whatever its name).
TEST(SongLook, AnswersInOrderUpToTheFirstFileThere) {
    playertest::TempFolder folder;
    const std::string wav = folder.File("a.wav"), midi = folder.File("tune.song");
    playertest::WriteSineWav(wav, 0.1);
    playertest::WriteMidi(midi, 1);
    using A = SongLook::Answer;
    struct Case {
        const char* name;
        std::vector<std::string> paths;
        std::vector<A> answers;
    };
    const Case cases[] = {
        {"there at once", {wav, folder.File("gone.wav")}, {A::kThere}},
        {"missing and a folder passed over",
         {folder.File("gone.wav"), folder.path(), wav, wav},
         {A::kMissing, A::kMissing, A::kThere}},
        {"a MIDI song", {midi}, {A::kMidi}},
        {"none there", {folder.File("x.wav"), folder.File("y.wav")}, {A::kMissing, A::kMissing}},
    };
    std::mutex lock;
    std::vector<unsigned> told;
    std::atomic<bool> onCallersThread{false};
    const std::thread::id caller = std::this_thread::get_id();
    SongLook look([&](unsigned ask) {
        if (std::this_thread::get_id() == caller) onCallersThread = true;
        std::lock_guard guard(lock);
        told.push_back(ask);
    });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const unsigned ask = look.Ask(c.paths);
        // Taken once told, as the panel takes it: an answer taken first is not told at all.
        const auto toldOfIt = [&] {
            std::lock_guard guard(lock);
            return !told.empty() && told.back() == ask;
        };
        for (int waited = 0; !toldOfIt() && waited < 5000; waited += 5)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ASSERT_TRUE(toldOfIt()) << "not told";
        const std::optional<std::vector<A>> answers = look.Take(ask);
        ASSERT_TRUE(answers) << "told, but no answer";
        EXPECT_EQ(*answers, c.answers);
        EXPECT_FALSE(look.Take(ask)) << "taken twice";
    }
    EXPECT_FALSE(onCallersThread.load());
}

// A file that does not answer within the limit is told as not answering while its look still
// hangs; an ask replaced by a newer one or given up is never told; Stop waits for no look.
TEST(SongLook, AFileThatDoesNotAnswerIsToldAtTheLimitAndNothingWaitsForIt) {
    using A = SongLook::Answer;
    using Clock = std::chrono::steady_clock;
    std::promise<void> release;
    const std::shared_future<void> released = release.get_future().share();
    const auto hangs = [](const std::string& path) { return path.find("/hung/") == 0; };
    std::atomic<int> told{0};
    std::atomic<unsigned> lastTold{0};
    auto look = std::make_unique<SongLook>(
        [&](unsigned ask) {
            lastTold = ask;
            ++told;
        },
        std::chrono::milliseconds(200),
        [released, hangs](const std::string& path) {
            if (hangs(path)) released.wait();
            return path == "/ok" ? A::kThere : A::kMissing;
        });
    const auto takeWithin = [&](unsigned ask, int ms) {
        std::optional<std::vector<A>> answers;
        for (int waited = 0; !(answers = look->Take(ask)) && waited < ms; waited += 5)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return answers;
    };

    const Clock::time_point asked = Clock::now();
    const unsigned first = look->Ask({"/gone", "/hung/a", "/ok"});
    const std::optional<std::vector<A>> answers = takeWithin(first, 5000);
    ASSERT_TRUE(answers);
    EXPECT_EQ(*answers, (std::vector<A>{A::kMissing, A::kNotAnswering}));
    EXPECT_GE(Clock::now() - asked, std::chrono::milliseconds(200)) << "told before the limit";

    // Replaced before its limit: only the newer ask is told.
    const int toldBefore = told.load();
    const unsigned replaced = look->Ask({"/hung/b"});
    const unsigned newer = look->Ask({"/ok"});
    // Taken once told, as the panel takes it: an answer taken first is not told at all.
    for (int waited = 0; told.load() == toldBefore && waited < 5000; waited += 5)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(look->Take(newer));
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    EXPECT_FALSE(look->Take(replaced));
    EXPECT_EQ(told.load(), toldBefore + 1);
    EXPECT_EQ(lastTold.load(), newer);

    // Given up, then stopped while a look hangs: nothing is told, and the stop waits for none.
    const unsigned givenUp = look->Ask({"/hung/c"});
    look->GiveUp();
    const int toldAfter = told.load();
    auto stopped = std::async(std::launch::async, [&] { look.reset(); });
    EXPECT_EQ(stopped.wait_for(std::chrono::seconds(5)), std::future_status::ready)
        << "the stop waits for the look";
    release.set_value();
    stopped.wait();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(told.load(), toldAfter);
    (void)givenUp;
}

TEST(PlayerNotices, AFailedSeekNamesThePlace) {
    EXPECT_NE(SeekFailedText(10'500).find("moved to 0:10"), std::string::npos);
    EXPECT_NE(SeekFailedText(3'725'000).find("moved to 62:05"), std::string::npos);
    EXPECT_NE(SeekFailedText(0).find("has stopped"), std::string::npos);
}

}  // namespace
