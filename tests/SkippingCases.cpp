// A test program whose cases skip in each way a test can, run by TestMainTest.cpp with and
// without CI=true. Not registered with ctest: its skips are the point.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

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

// Writes a fixed name in the folder GoogleTest gives and says where that folder is.
TEST(TempFolder, WritesAFixedName) {
    const std::string dir = ::testing::TempDir();
    std::printf("temp folder: %s\n", dir.c_str());
    std::FILE* f = std::fopen((dir + "/fixed.txt").c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
}
