#pragma once
// A skip that is about the machine the tests run on and that deps/install.sh cannot change (a
// sound card's sequencer there, a driver that tells nothing). It is the only skip that passes a
// run with CI=true (tests/TestMain.cpp); any other fails it as a failure does. Followed by
// `<< why`, as GTEST_SKIP.
#include <gtest/gtest.h>

namespace vtn::testsupport {
inline constexpr char kMachineSkip[] = "[this machine] ";
}  // namespace vtn::testsupport

#define VTN_SKIP_FOR_THIS_MACHINE() GTEST_SKIP() << ::vtn::testsupport::kMachineSkip
