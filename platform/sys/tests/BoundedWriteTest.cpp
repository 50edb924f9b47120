// A write off the owner's thread: its end is seen without waiting, and one the disk holds is
// given up after the limit without a step, while a slow one that goes on stepping is waited for.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <future>
#include <string>
#include <thread>

#include "platform/sys/BoundedWrite.h"

using namespace vtn::sys;
using namespace std::chrono_literals;

namespace {

// Looks until the write is over, for at most `within`; its state then.
BoundedWrite::State LookUntilOver(BoundedWrite& write, std::chrono::milliseconds within) {
    const auto until = std::chrono::steady_clock::now() + within;
    while (!write.Over() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(1ms);
    return write.Look();
}

}  // namespace

// What the work ended with is what the owner sees; a work held with no step is given up at the
// limit and stays given up once it ends after all.
TEST(BoundedWrite, TellsItsEndAndGivesUpAWriteTheDiskHolds) {
    const struct {
        const char* name;
        std::string error;  // what the work returns
        bool held;          // it waits, with no step, until let go after the look
        BoundedWrite::State state;
    } cases[] = {
        {"written", "", false, BoundedWrite::State::kWritten},
        {"failed", "rename: No space left on device", false, BoundedWrite::State::kFailed},
        {"held by the disk", "", true, BoundedWrite::State::kGivenUp},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto letGo = std::make_shared<std::promise<void>>();
        std::shared_future<void> released = letGo->get_future().share();
        // Before the write: its limit counts from its making.
        const auto started = std::chrono::steady_clock::now();
        BoundedWrite write(
            [held = c.held, released, error = c.error](WriteSteps&) {
                if (held) released.wait();
                return error;
            },
            200ms);
        const BoundedWrite::State state = LookUntilOver(write, 20000ms);
        EXPECT_EQ(state, c.state);
        if (c.state == BoundedWrite::State::kFailed) {
            EXPECT_EQ(write.Error(), c.error);
        }
        if (c.state == BoundedWrite::State::kGivenUp) {
            EXPECT_GE(std::chrono::steady_clock::now() - started, 200ms) << "given up early";
            EXPECT_FALSE(write.Error().empty());
            letGo->set_value();
            std::this_thread::sleep_for(50ms);
            EXPECT_EQ(write.Look(), BoundedWrite::State::kGivenUp);
        } else {
            letGo->set_value();
        }
    }
}

// A write that takes longer than the limit in all but goes on stepping is never given up: each
// step is 0.3 s apart, the limit 1 s (a step late by 0.7 s on a busy machine would still pass).
TEST(BoundedWrite, ASlowWriteThatStepsIsWaitedFor) {
    std::atomic<int> stepsToMake{0};
    BoundedWrite write(
        [&stepsToMake](WriteSteps& steps) {
            for (int made = 0; made < 6;) {
                if (stepsToMake.load() > made) {
                    ++made;
                    steps.fetch_add(1);
                }
                std::this_thread::sleep_for(1ms);
            }
            return std::string();
        },
        1000ms);
    for (int step = 1; step <= 6; ++step) {
        std::this_thread::sleep_for(300ms);
        ASSERT_EQ(write.Look(), BoundedWrite::State::kWriting) << "given up at step " << step;
        stepsToMake = step;
    }
    EXPECT_EQ(LookUntilOver(write, 20000ms), BoundedWrite::State::kWritten);
}

// The safe writer counts a step a megabyte, so a long file on a slow disk shows it goes on.
TEST(BoundedWrite, TheSafeWriterStepsAsItWrites) {
    std::string folder = ::testing::TempDir() + "vtn_boundedwrite_XXXXXX";
    ASSERT_NE(::mkdtemp(folder.data()), nullptr);
    WriteSteps steps{0};
    const std::string bytes(8u << 20, 'x');
    ASSERT_TRUE(WriteFileSafely(folder + "/long.dat", bytes, &steps));
    EXPECT_GE(steps.load(), 8u);
    std::filesystem::remove_all(folder);
}
