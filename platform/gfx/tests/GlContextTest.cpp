#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/gfx/GlContext.h"
#include "platform/gfx/tests/GfxTestUtil.h"

using namespace vtn::gfx;
using namespace vtn::gfx::test;

namespace {

// The context the program starts making on another thread at start serves the thread that
// draws. Run in a process of its own, where the preparation makes the context rather than
// finding one already made.
TEST(ContextPreparation, AContextMadeOnAnotherThreadDrawsOnTheAskingOne) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            PrepareContext();
            auto device = MakeDevice(4, 4);
            if (!device) std::_Exit(2);
            constexpr uint32_t kGreen = 0xFF00FF00;
            if (device->Clear(0, nullptr, kClearTarget, kGreen, 1.0f, 0) != kOk) std::_Exit(3);
            std::_Exit(ReadBack(*device)[5] == kGreen ? 0 : 4);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
