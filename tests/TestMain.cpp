// The main of the test programs: as GoogleTest's own, but a run in which a test skipped and none
// failed ends with kSkippedExit, which ctest shows as skipped instead of passed. Each skipped case
// is written with its reason to the file VTN_SKIP_LOG names (./test.sh lists them at its end).
// With CI=true a skip fails the program, unless it is about the machine (tests/Skip.h): what
// deps/install.sh provides or the test starts itself must be there, not quietly left untested.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/Skip.h"

namespace {

constexpr int kSkippedExit = 77;  // SKIP_RETURN_CODE of every test (cmake/VtnTargets.cmake)

struct Skip {
    std::string test, reason;
    bool machine{};
};

// The skipped cases of the run with the text given to GTEST_SKIP.
class SkipRecorder : public ::testing::EmptyTestEventListener {
public:
    const std::vector<Skip>& Skips() const { return m_skips; }

private:
    // The name is kept here: asking the UnitTest for the current test while a part is reported
    // waits on the lock the report holds.
    void OnTestStart(const ::testing::TestInfo& test) override {
        m_test = std::string(test.test_suite_name()) + "." + test.name();
    }
    void OnTestEnd(const ::testing::TestInfo&) override { m_test = "(outside a test)"; }
    void OnTestPartResult(const ::testing::TestPartResult& part) override {
        if (!part.skipped()) return;
        std::string text = part.message();
        // GoogleTest puts "Skipped" and a line break before the text given.
        if (text.rfind("Skipped\n", 0) == 0) text.erase(0, std::strlen("Skipped\n"));
        for (char& c : text)
            if (c == '\n') c = ' ';
        m_skips.push_back(
            {m_test, text, text.find(vtn::testsupport::kMachineSkip) != std::string::npos});
    }

    std::string m_test{"(outside a test)"};
    std::vector<Skip> m_skips;
};

void WriteSkipLog(const char* program, const std::vector<Skip>& skips) {
    const char* path = std::getenv("VTN_SKIP_LOG");
    if (path == nullptr || *path == '\0' || skips.empty()) return;
    const char* slash = std::strrchr(program, '/');
    std::string lines;
    for (const Skip& s : skips)
        lines += std::string(slash != nullptr ? slash + 1 : program) + ": " + s.test + ": " +
                 s.reason + "\n";
    // One write in append mode, so that test programs running side by side do not mix lines.
    if (FILE* log = std::fopen(path, "a")) {
        std::fwrite(lines.data(), 1, lines.size(), log);
        std::fclose(log);
    }
}

// Runs side by side (two clones, a second ctest) share the system's temporary folder: each test
// program gets a folder of its own there for the files its tests name with ::testing::TempDir(),
// so that a fixed name cannot be written by one program while another reads it.
std::string MakeOwnTempDir() {
    if (const char* given = std::getenv("TEST_TMPDIR"); given != nullptr && *given != '\0')
        return {};
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern =
        std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/vtn_test_XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) return {};
    ::setenv("TEST_TMPDIR", pattern.c_str(), 1);
    return pattern;
}

bool InCi() {
    const char* ci = std::getenv("CI");
    return ci != nullptr && std::strcmp(ci, "true") == 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string ownTemp = MakeOwnTempDir();
    ::testing::InitGoogleTest(&argc, argv);
    auto* recorder = new SkipRecorder;  // the listener list owns it
    ::testing::UnitTest::GetInstance()->listeners().Append(recorder);
    const bool failed = RUN_ALL_TESTS() != 0;
    if (!ownTemp.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(ownTemp, ignored);
    }
    WriteSkipLog(argv[0], recorder->Skips());
    bool skipFails = false;
    if (InCi())
        for (const Skip& s : recorder->Skips())
            if (!s.machine) {
                std::printf("[  FAILED  ] %s skipped with CI=true: %s\n", s.test.c_str(),
                            s.reason.c_str());
                skipFails = true;
            }
    if (skipFails)
        std::printf(
            "With CI=true a skip fails the run unless it is about the machine "
            "(tests/Skip.h): what deps/install.sh provides or the test starts must be "
            "there.\n");
    if (failed || skipFails) return 1;
    return ::testing::UnitTest::GetInstance()->skipped_test_count() > 0 ? kSkippedExit : 0;
}
