// The test programs' main (tests/TestMain.cpp) as ctest and ./test.sh see it: a skip gives exit
// 77 and a line in VTN_SKIP_LOG; with CI=true a skip fails the program, unless it is about the
// machine. The program run is tests/SkippingCases.cpp, beside this one.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/Beside.h"

namespace {

using vtn::test::Beside;

std::string ReadAll(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class TestMain : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = ::testing::TempDir() + "/vtn_test_main_XXXXXX";
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_dir = pattern;
    }
    void TearDown() override {
        std::remove(Log().c_str());
        ::rmdir(m_dir.c_str());
    }
    std::string Log() const { return m_dir + "/skipped.txt"; }

    // The cases of `filter` run with CI set to `ci` (unset when null): the exit status; the
    // program's output in `out`.
    int Run(const std::string& filter, const char* ci, std::string* out,
            const std::string& env = "") {
        // Nothing of the run around this one reaches the program: its own log, no sharding.
        std::string command =
            "env -u CI -u GTEST_FILTER -u GTEST_TOTAL_SHARDS -u "
            "GTEST_SHARD_INDEX -u GTEST_OUTPUT " + env + " VTN_SKIP_LOG=" +
            Log() + (ci != nullptr ? std::string(" CI=") + ci : "") + " " +
            Beside("vtn_skipping_cases") + " --gtest_filter=" + filter + " 2>&1";
        FILE* pipe = ::popen(command.c_str(), "r");
        if (pipe == nullptr) return -1;
        char buffer[4096];
        for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
            out->append(buffer, n);
        const int status = ::pclose(pipe);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    std::string m_dir;
};

TEST_F(TestMain, ASkipFailsACiRunUnlessItIsAboutTheMachine) {
    struct Case {
        const char* filter;
        const char* ci;
        int exit;
        const char* logged;  // the line in VTN_SKIP_LOG, none when null
        const char* told;    // in the program's output, with CI=true
    };
    const Case cases[] = {
        {"Skipping.Passes", "true", 0, nullptr, nullptr},
        {"Skipping.ForAToolTheInstallProvides", nullptr, 77,
         "vtn_skipping_cases: Skipping.ForAToolTheInstallProvides: needs sox\n", nullptr},
        {"Skipping.ForAToolTheInstallProvides", "false", 77,
         "vtn_skipping_cases: Skipping.ForAToolTheInstallProvides: needs sox\n", nullptr},
        {"Skipping.ForAToolTheInstallProvides", "true", 1,
         "vtn_skipping_cases: Skipping.ForAToolTheInstallProvides: needs sox\n",
         "Skipping.ForAToolTheInstallProvides skipped with CI=true: needs sox"},
        {"SkippingInSetUp.*", "true", 1,
         "vtn_skipping_cases: SkippingInSetUp.ForItsServer: no server of the test's own within "
         "10 s\n",
         "SkippingInSetUp.ForItsServer skipped with CI=true: no server"},
        {"Skipping.ForTheMachine", "true", 77,
         "vtn_skipping_cases: Skipping.ForTheMachine: [this machine] an ALSA sequencer\n", nullptr},
        // One skip that fails the CI run among passing and machine cases fails it all.
        {"Skipping.*", "true", 1,
         "vtn_skipping_cases: Skipping.ForAToolTheInstallProvides: needs sox\n"
         "vtn_skipping_cases: Skipping.ForTheMachine: [this machine] an ALSA sequencer\n",
         "ForAToolTheInstallProvides skipped with CI=true"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.filter) + " with CI=" + (c.ci != nullptr ? c.ci : "(unset)"));
        std::remove(Log().c_str());
        std::string out;
        EXPECT_EQ(Run(c.filter, c.ci, &out), c.exit) << out;
        EXPECT_EQ(ReadAll(Log()), c.logged != nullptr ? c.logged : "");
        if (c.told != nullptr) {
            EXPECT_NE(out.find(c.told), std::string::npos) << out;
        }
        EXPECT_EQ(out.find("skipped with CI=true") != std::string::npos, c.told != nullptr) << out;
    }
}

// Two programs side by side write the same file name in folders of their own, each removed when
// its program ends; a folder given in TEST_TMPDIR is used as it is.
TEST_F(TestMain, EachProgramHasATemporaryFolderOfItsOwn) {
    const auto folderOf = [](const std::string& out) {
        const std::string mark = "temp folder: ";
        const size_t at = out.find(mark);
        if (at == std::string::npos) return std::string();
        return out.substr(at + mark.size(), out.find('\n', at) - at - mark.size());
    };
    const std::string env = "-u TEST_TMPDIR TMPDIR=" + m_dir;
    std::string first, second;
    ASSERT_EQ(Run("TempFolder.*", nullptr, &first, env), 0) << first;
    ASSERT_EQ(Run("TempFolder.*", nullptr, &second, env), 0) << second;
    const std::string a = folderOf(first), b = folderOf(second);
    EXPECT_EQ(a.rfind(m_dir + "/vtn_test_", 0), 0u) << first;
    EXPECT_EQ(b.rfind(m_dir + "/vtn_test_", 0), 0u) << second;
    EXPECT_NE(a, b);
    EXPECT_NE(::access(a.c_str(), F_OK), 0) << a << " was left behind";
    EXPECT_NE(::access(b.c_str(), F_OK), 0) << b << " was left behind";
    const std::string given = m_dir + "/given";
    ASSERT_EQ(::mkdir(given.c_str(), 0700), 0);
    std::string third;
    ASSERT_EQ(Run("TempFolder.*", nullptr, &third, "TEST_TMPDIR=" + given), 0) << third;
    EXPECT_EQ(folderOf(third).rfind(given, 0), 0u) << third;
    EXPECT_EQ(::access((given + "/fixed.txt").c_str(), F_OK), 0);
    std::remove((given + "/fixed.txt").c_str());
    ::rmdir(given.c_str());
}

}  // namespace
