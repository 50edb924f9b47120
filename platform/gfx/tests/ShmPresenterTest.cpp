#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/gfx/ShmPresenter.h"

namespace {

// A display reached over the network could attach a segment of the same number on the far
// machine: only a display on this machine gets shared memory, and nothing is connected to
// find that out.
TEST(ShmPresenter, ADisplayOnAnotherMachineIsNeverGivenSharedMemory) {
    const char* saved = std::getenv("DISPLAY");
    const std::string keep = saved != nullptr ? saved : "";
    for (const char* display : {"far.example:0", "localhost:10.0", "10.1.2.3:0", ""}) {
        setenv("DISPLAY", display, 1);
        vtn::gfx::detail::ShmPresenter presenter;
        uint32_t w = 1, h = 1;
        EXPECT_EQ(presenter.Begin(0x200001, &w, &h), nullptr) << display;
        EXPECT_FALSE(presenter.Usable()) << display;
        EXPECT_FALSE(presenter.End()) << display;
    }
    if (saved != nullptr)
        setenv("DISPLAY", keep.c_str(), 1);
    else
        unsetenv("DISPLAY");
}

}  // namespace
