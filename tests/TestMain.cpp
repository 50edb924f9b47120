// The main of the test programs: as GoogleTest's own, but a run in which a test skipped and none
// failed ends with kSkippedExit, which ctest shows as skipped instead of passed.
#include <gtest/gtest.h>

namespace {
constexpr int kSkippedExit = 77;  // SKIP_RETURN_CODE of every test (cmake/VtnTargets.cmake)
}

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (RUN_ALL_TESTS() != 0) return 1;
    return ::testing::UnitTest::GetInstance()->skipped_test_count() > 0 ? kSkippedExit : 0;
}
