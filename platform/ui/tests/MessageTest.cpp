/*
 * Checks how messages, posted work and timers reach a window when they come from the UI thread or
 * from a worker. The test body is the UI thread, so queued things arrive only while it pumps, and
 * a worker's send is answered only while it pumps or waits through vtn::sys. A plain std::thread
 * join does neither, which several tests rely on to show what is merely queued. A HoldBack object
 * narrows this further: until its scope ends, sends are answered and the rest waits.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/sys/Event.h"
#include "platform/sys/Thread.h"
#include "platform/ui/Application.h"
#include "platform/ui/Window.h"
#include "platform/ui/tests/UiEnvironment.h"

using namespace vtn::ui;

namespace {

constexpr std::uint32_t WM_PING = WM_USER + 1002;

// Records every message it gets; answers WM_PING with wParam + 1.
class Recorder : public Window {
public:
    struct Entry {
        std::uint32_t message;
        WParam w;
        bool onUiThread;
    };
    std::vector<Entry> log;

    LResult WindowProc(std::uint32_t m, WParam w, LParam l) override {
        // Logged before it is answered, with the thread it ran on, so a test can see both the
        // order and the thread.
        log.push_back({m, w, IsUiThread()});
        if (m == WM_PING) return static_cast<LResult>(w + 1);
        return DefWindowProc(m, w, l);
    }
    // Both message and wParam must match; for WM_TIMER the wParam is the timer's id.
    int Count(std::uint32_t m, WParam w) const {
        int n = 0;
        for (auto& e : log) n += e.message == m && e.w == w;
        return n;
    }
    bool Make() { return Create({.name = "rec", .style = WS_POPUP, .rect = {0, 0, 10, 10}}); }
};

}  // namespace

TEST(Messages, PostArrivesLaterInOrderOnTheUiThread) {
    Recorder r;
    ASSERT_TRUE(r.Make());
    // Drops whatever creation brought, so that entries 0 to 2 are the posted ones.
    r.log.clear();
    std::thread worker([&] {
        for (WParam i = 0; i < 3; ++i) EXPECT_TRUE(PostMessage(r.Handle(), WM_USER + 7, i));
    });
    // The worker has finished posting, yet nothing has been pumped: the log must still be empty.
    worker.join();
    EXPECT_TRUE(r.log.empty());
    PumpUntil([&] { return r.log.size() >= 3; }, 2000);
    ASSERT_EQ(r.log.size(), 3u);
    for (WParam i = 0; i < 3; ++i) {
        EXPECT_EQ(r.log[i].w, i);
        EXPECT_TRUE(r.log[i].onUiThread);
    }
}

TEST(Messages, SendFromWorkerReturnsTheHandlersResult) {
    Recorder r;
    ASSERT_TRUE(r.Make());
    std::atomic<LResult> result{0};
    std::thread worker([&] { result = SendMessage(r.Handle(), WM_PING, 41); });
    // Pumping has to come before the join, or the worker would wait for an answer that only this
    // thread can give. 0 stands for no answer yet, and 41 comes back as 42.
    PumpUntil([&] { return result.load() != 0; }, 2000);
    worker.join();
    EXPECT_EQ(result.load(), 42);
    EXPECT_TRUE(r.log.back().onUiThread);
}

TEST(Messages, SendFromWorkerIsServedWhileTheUiThreadWaitsOnAnEvent) {
    Recorder r;
    ASSERT_TRUE(r.Make());
    vtn::sys::Event workerDone;
    std::atomic<LResult> result{0};
    std::thread worker([&] {
        // Stored before the event is set, so a successful wait means the answer, 1 + 1 = 2, is
        // already there.
        result = SendMessage(r.Handle(), WM_PING, 1);
        workerDone.Set();
    });
    // The UI thread blocks on the worker; the send must still be handled.
    EXPECT_EQ(workerDone.Wait(5000), vtn::sys::WaitResult::Signaled);
    worker.join();
    EXPECT_EQ(result.load(), 2);
}

TEST(Messages, JoiningAWorkerThatSendsDoesNotDeadlock) {
    Recorder r;
    ASSERT_TRUE(r.Make());
    std::atomic<LResult> result{0};
    vtn::sys::Thread worker;
    ASSERT_TRUE(worker.Start([&] { result = SendMessage(r.Handle(), WM_PING, 9); }));
    // Nothing pumps here: Join itself must serve the send, or both threads would wait for each
    // other.
    EXPECT_TRUE(worker.Join());
    EXPECT_EQ(result.load(), 10);
}

// While a save holds back what could start something, other threads' sends are answered;
// messages and work posted from any thread and the timers' ticks wait, and come afterwards in the
// order they were posted.
TEST(Messages, AHoldAnswersSendsAndKeepsTheRestForAfterItInOrder) {
    Recorder r;
    ASSERT_TRUE(r.Make());
    ASSERT_TRUE(SetTimer(r.Handle(), 4, 10));
    r.log.clear();
    std::vector<int> work;
    std::atomic<LResult> sent{0};
    {
        const HoldBack hold;
        EXPECT_TRUE(HoldingBack());
        for (WParam i = 0; i < 3; ++i) EXPECT_TRUE(PostMessage(r.Handle(), WM_USER + 7, i));
        PostToUiThread([&] { work.push_back(1); });
        PostToUiThread([&] { work.push_back(2); });
        std::thread worker([&] {
            // Posted ahead of the send, so once the send is answered these two are certainly
            // queued, and their absence from the log is the hold's doing.
            EXPECT_TRUE(PostMessage(r.Handle(), WM_USER + 8, 0));
            PostToUiThread([&] { work.push_back(3); });
            sent = SendMessage(r.Handle(), WM_PING, 41);
        });
        EXPECT_TRUE(PumpUntilWithoutInput([&] { return sent.load() != 0; }, 5000));
        worker.join();
        // Long enough for several ticks.
        PumpUntilWithoutInput([] { return false; }, 100);
        // Only the send got through, although the 10 ms timer had at least 100 ms to tick.
        ASSERT_EQ(r.log.size(), 1u);
        EXPECT_EQ(r.log[0].message, WM_PING);
        EXPECT_TRUE(work.empty());
    }
    EXPECT_FALSE(HoldingBack());
    EXPECT_TRUE(work.empty()) << "held work ran inside the hold's owner";
    PumpUntil([&] { return work.size() == 3 && r.Count(WM_USER + 8, 0) == 1; }, 2000);
    // The order is fixed, because 1 and 2 were posted before the worker started.
    EXPECT_EQ(work, (std::vector<int>{1, 2, 3}));
    std::vector<WParam> posted;
    for (const auto& e : r.log)
        if (e.message == WM_USER + 7) posted.push_back(e.w);
    EXPECT_EQ(posted, (std::vector<WParam>{0, 1, 2}));
    EXPECT_GE(r.Count(WM_TIMER, 4), 1);
    EXPECT_TRUE(KillTimer(r.Handle(), 4));
}

TEST(Messages, MessagesToAGoneWindowAreDropped) {
    WindowHandle gone;
    {
        Recorder r;
        ASSERT_TRUE(r.Make());
        gone = r.Handle();
    }
    EXPECT_FALSE(IsWindow(gone));
    EXPECT_FALSE(PostMessage(gone, WM_PING));
    EXPECT_EQ(SendMessage(gone, WM_PING, 5), 0);
    // Starts at -1 so that the 0 can only come from SendMessage. The join does not pump, so the
    // send must return without this thread's help.
    LResult fromWorker = -1;
    std::thread([&] { fromWorker = SendMessage(gone, WM_PING, 5); }).join();
    EXPECT_EQ(fromWorker, 0);
}

TEST(Timers, PeriodicOneShotAndKilledTimersByWindowAndId) {
    Recorder r;
    ASSERT_TRUE(r.Make());
    ASSERT_TRUE(SetTimer(r.Handle(), 4, 10));
    ASSERT_TRUE(SetTimer(r.Handle(), 10, 10, TimerKind::OneShot));
    ASSERT_TRUE(SetTimer(r.Handle(), 2, 20));
    // Killed before anything is pumped, so timer 2 must never be heard.
    ASSERT_TRUE(KillTimer(r.Handle(), 2));
    EXPECT_FALSE(KillTimer(r.Handle(), 99));
    PumpUntil([&] { return r.Count(WM_TIMER, 4) >= 3; }, 3000);
    // Gives the one-shot timer time for a second tick, which would make its count 2.
    PumpMessages(30);
    EXPECT_GE(r.Count(WM_TIMER, 4), 3);
    EXPECT_EQ(r.Count(WM_TIMER, 10), 1);
    EXPECT_EQ(r.Count(WM_TIMER, 2), 0);
    EXPECT_TRUE(KillTimer(r.Handle(), 4));
    EXPECT_FALSE(KillTimer(r.Handle(), 10));  // a one-shot timer is gone once it fired
}

// A timer that ticks through a save gets one tick once it is done, however many passed; a timer
// killed meanwhile gets none, also when it is set again for later. The ticks counted are those
// between two messages posted around them, which the hold lets go in one batch with them.
TEST(Timers, AHoldGivesEachTimerOneHeldTickAndAKilledOneNone) {
    enum class Kill { kNever, kInTheHold, kAsItEnds, kAsItEndsThenSetForLater };
    const struct {
        const char* name;
        Kill kill;
        int ticks;
    } cases[] = {
        {"ticking through the hold", Kill::kNever, 1},
        {"killed in the hold", Kill::kInTheHold, 0},
        {"killed as the hold ends", Kill::kAsItEnds, 0},
        {"killed as the hold ends and set for later", Kill::kAsItEndsThenSetForLater, 0},
    };
    constexpr std::uint32_t kBefore = WM_USER + 21, kAfter = WM_USER + 22;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Recorder r;
        ASSERT_TRUE(r.Make());
        {
            const HoldBack hold;
            // Queued before the timer is set, so it stands ahead of every tick.
            ASSERT_TRUE(PostMessage(r.Handle(), kBefore));
            PumpUntilWithoutInput([] { return false; }, 20);
            ASSERT_TRUE(SetTimer(r.Handle(), 4, 5));
            // Long enough for many ticks.
            PumpUntilWithoutInput([] { return false; }, 200);
            if (c.kill == Kill::kInTheHold) EXPECT_TRUE(KillTimer(r.Handle(), 4));
        }
        // The hold is over but nothing has been pumped since, so a held tick is still undelivered
        // and the kill must take it back.
        if (c.kill == Kill::kAsItEnds || c.kill == Kill::kAsItEndsThenSetForLater)
            EXPECT_TRUE(KillTimer(r.Handle(), 4));
        // A minute is far beyond the test's length: a tick counted here could only be the old one
        // under the same id.
        if (c.kill == Kill::kAsItEndsThenSetForLater) EXPECT_TRUE(SetTimer(r.Handle(), 4, 60000));
        ASSERT_TRUE(PostMessage(r.Handle(), kAfter));
        EXPECT_TRUE(PumpUntil([&] { return r.Count(kAfter, 0) == 1; }, 5000));
        int ticks = 0;
        bool between = false;
        for (const auto& e : r.log) {
            // The first marker opens the count and the second closes it: kBefore, a tick, kAfter,
            // a tick counts 1. Later ticks of a timer still running are left out.
            if (e.message == kBefore || e.message == kAfter) between = e.message == kBefore;
            ticks += between && e.message == WM_TIMER && e.w == 4;
        }
        EXPECT_EQ(ticks, c.ticks);
        // The result is not checked, since in two of the cases the timer is already gone.
        KillTimer(r.Handle(), 4);
    }
}

TEST(Timers, AWorkerCanRestartAWindowsTimer) {
    Recorder r;
    ASSERT_TRUE(r.Make());
    // Id 0 is an ordinary timer id. The worker is joined without pumping, so SetTimer must return
    // before this thread gets to act, and the ticks still arrive here.
    std::thread([&] { EXPECT_TRUE(SetTimer(r.Handle(), 0, 5)); }).join();
    EXPECT_TRUE(PumpUntil([&] { return r.Count(WM_TIMER, 0) >= 1; }, 2000));
    EXPECT_TRUE(r.log.back().onUiThread);
    KillTimer(r.Handle(), 0);
}
