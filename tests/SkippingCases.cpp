// A test program whose cases skip in each way a test can, run by TestMainTest.cpp with and
// without CI=true. Not registered with ctest: its skips are the point.
#include <gtest/gtest.h>

#include "tests/Skip.h"

TEST(Skipping, Passes) {}

TEST(Skipping, ForAToolTheInstallProvides) {
    GTEST_SKIP() << "needs sox";
}

TEST(Skipping, ForTheMachine) {
    VTN_SKIP_FOR_THIS_MACHINE() << "an ALSA sequencer";
}

class SkippingInSetUp : public ::testing::Test {
protected:
    void SetUp() override { GTEST_SKIP() << "no server of the test's own\nwithin 10 s"; }
};

TEST_F(SkippingInSetUp, ForItsServer) {}
