#include <gtest/gtest.h>

#include <atomic>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#include "audio/engine/EnginePause.h"
#include "audio/engine/EngineServices.h"
#include "platform/sys/Event.h"

namespace {

// The worker's side of the handshake as the analysis engine runs it: at each frame boundary it
// answers a pause request instead of drawing; a drawn frame may first make a blocking send.
class Worker {
public:
    explicit Worker(bool sendEachFrame = false) : m_send(sendEachFrame) {
        m_thread = std::thread([this] { Run(); });
    }
    ~Worker() { Stop(); }
    // Stops the worker; serve keeps answering its sends until it has left its loop.
    void Stop(void (*serve)() = nullptr) {
        m_stop = true;
        while (!m_left) {
            if (serve != nullptr) serve();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        if (m_thread.joinable()) m_thread.join();
    }
    int Frames() const { return m_frames.load(); }
    // True when the worker drew no frame over several of its passes.
    bool StaysParked() const {
        const int before = Frames();
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        return Frames() == before;
    }
    void WaitForFrames(int count) const {
        const int until = Frames() + count;
        while (Frames() < until) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

private:
    void Run() {
        while (!m_stop) {
            vtn::sys::Sleep(2);
            FrameDoneEvent->Reset();
            if (!PauseRequestEvent->IsSet()) {
                if (m_send)
                    vtn::app::SendAppMessage(vtn::app::AppWindow::MainWindow, WM_SONG_END, 0, 0);
                ++m_frames;
            }
            FrameDoneEvent->Set();
        }
        m_left = true;
    }

    bool m_send;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_left{false};
    std::atomic<int> m_frames{0};
    std::thread m_thread;
};

class EnginePauseTest : public ::testing::Test {
protected:
    EnginePauseTest() {
        CreateEngineEvents();
        g_enginePaused = 0;
    }
    ~EnginePauseTest() override { DestroyEngineEvents(); }
};

TEST_F(EnginePauseTest, AScopedPauseHoldsTheWorkerAtAFrameBoundaryUntilItEnds) {
    Worker worker;
    worker.WaitForFrames(2);
    {
        EnginePause pause;
        EXPECT_TRUE(pause.HoldsPark());
        EXPECT_EQ(g_enginePaused.load(), 1);
        EXPECT_TRUE(worker.StaysParked());
    }
    EXPECT_EQ(g_enginePaused.load(), 0);
    EXPECT_FALSE(PauseRequestEvent->IsSet());
    worker.WaitForFrames(2);
}

TEST_F(EnginePauseTest, ANestedPauseNeitherParksAgainNorEndsTheOuterPark) {
    Worker worker;
    EnginePause outer;
    {
        EnginePause inner;
        EXPECT_FALSE(inner.HoldsPark());
    }
    EXPECT_EQ(g_enginePaused.load(), 1);
    EXPECT_TRUE(PauseRequestEvent->IsSet());
    EXPECT_TRUE(worker.StaysParked());
    outer.Release();
    EXPECT_FALSE(outer.HoldsPark());
    worker.WaitForFrames(2);
}

TEST_F(EnginePauseTest, AParkFromASecondPathWhileOneIsHeldLeavesTheFirstInCharge) {
    Worker worker;
    EnginePause shell{std::defer_lock};
    EnginePause sequencer{std::defer_lock};
    shell.Park();
    sequencer.Park();
    EXPECT_TRUE(shell.HoldsPark());
    EXPECT_FALSE(sequencer.HoldsPark());
    sequencer.Release();
    EXPECT_EQ(g_enginePaused.load(), 1);
    EXPECT_TRUE(worker.StaysParked());

    shell.Release();
    shell.Release();  // a second release has nothing left to end
    EXPECT_EQ(g_enginePaused.load(), 0);
    worker.WaitForFrames(2);

    // Once the first park has ended, the second path parks on its own.
    sequencer.Park();
    EXPECT_TRUE(sequencer.HoldsPark());
    EXPECT_TRUE(worker.StaysParked());
    sequencer.Release();
    EXPECT_EQ(g_enginePaused.load(), 0);
}

TEST_F(EnginePauseTest, AReleaseWithoutAParkEndsNobodysPark) {
    g_enginePaused = 1;  // held by a path that does not go through this pause
    PauseRequestEvent->Set();
    EnginePause idle{std::defer_lock};
    idle.Release();
    EXPECT_EQ(g_enginePaused.load(), 1);
    EXPECT_TRUE(PauseRequestEvent->IsSet());
}

TEST_F(EnginePauseTest, WithoutEngineEventsAParkIsTheFlagAlone) {
    DestroyEngineEvents();
    {
        EnginePause pause;
        EXPECT_TRUE(pause.HoldsPark());
        EXPECT_EQ(g_enginePaused.load(), 1);
    }
    EXPECT_EQ(g_enginePaused.load(), 0);
}

// The shell's sender: a call queued for the user-interface thread, waited for by the worker.
// This test thread plays the user-interface thread and serves the queue from its wait pump.
std::mutex g_queueLock;
std::deque<std::function<void()>> g_queue;

size_t QueuedCalls() {
    std::lock_guard lock(g_queueLock);
    return g_queue.size();
}

void ServeQueue() {
    for (;;) {
        std::function<void()> call;
        {
            std::lock_guard lock(g_queueLock);
            if (g_queue.empty()) return;
            call = std::move(g_queue.front());
            g_queue.pop_front();
        }
        call();
    }
}

TEST_F(EnginePauseTest, TheParkKeepsServingTheWorkersBlockingSendsWhileItWaits) {
    std::atomic<int> served{0};
    vtn::app::SetMessageSender([&](vtn::app::AppWindow, uint32_t, uintptr_t, intptr_t) {
        vtn::sys::Event answered{true, false};
        {
            std::lock_guard lock(g_queueLock);
            g_queue.push_back([&] {
                ++served;
                answered.Set();
            });
        }
        answered.Wait();
        return intptr_t{0};
    });
    vtn::sys::SetThreadWaitPump(&ServeQueue);
    {
        Worker worker(true);
        // The worker is stuck in its send, short of its frame boundary.
        while (QueuedCalls() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        {
            // Only the park's own wait can serve that send and so let the worker answer.
            EnginePause pause;
            EXPECT_TRUE(pause.HoldsPark());
            EXPECT_EQ(served.load(), 1);
            EXPECT_TRUE(worker.StaysParked());
        }
        worker.Stop(&ServeQueue);
    }
    vtn::sys::SetThreadWaitPump(nullptr);
    vtn::app::SetMessageSender(nullptr);
}

}  // namespace
