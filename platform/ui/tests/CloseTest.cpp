// The close of the window layer against a worker that sends just then, as the single-instance
// listener does when a second start arrives while the user closes the program. A program of its
// own: the layer is shut down for good.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include "platform/ui/Application.h"
#include "platform/ui/tests/Recorder.h"

using namespace vtn::ui;

namespace {

constexpr std::uint32_t WM_PING = WM_USER + 1003;

// The worker has looked at the window and found it; the close runs to its end before the worker
// queues its send. The send must come back with 0 rather than wait for an answer that never comes.
TEST(Close, ASendThatArrivesDuringTheCloseIsAnsweredAndItsThreadEnds) {
    EnsureApplication();
    auto window = std::make_unique<vtn::ui::testing::Recorder>();
    ASSERT_TRUE(window->Create({.className = "close test", .name = "close test"}));
    std::promise<void> looked, closed;
    std::shared_future<void> closedDone = closed.get_future().share();
    SetBeforeSendQueuedForTesting([&looked, closedDone] {
        looked.set_value();
        closedDone.wait();
    });
    std::promise<LResult> answer;
    std::future<LResult> answered = answer.get_future();
    std::thread sender([&answer, handle = window->Handle()] {
        answer.set_value(SendMessage(handle, WM_PING, 1));
    });
    looked.get_future().wait();
    // As the program closes: its window goes, the message loop has ended, the layer shuts down.
    window.reset();
    ShutdownApplication();
    closed.set_value();
    if (answered.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
        sender.detach();  // blocked for good: the program would never end
        FAIL() << "the send queued during the close was never answered";
    }
    EXPECT_EQ(answered.get(), 0);
    sender.join();
    SetBeforeSendQueuedForTesting(nullptr);
}

}  // namespace
