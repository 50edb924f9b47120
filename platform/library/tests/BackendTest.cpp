/*
 * Checks where backends are looked for, what a failed load reports and on which thread a load
 * ahead answers. Some tests call the backend functions from the test program itself; the last goes
 * through a probe module copied to another folder, because the search depends on where the calling
 * module lies. Results are kept per file name for the life of the process, so the missing names
 * differ between tests.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <thread>

#include "platform/library/Backend.h"
#include "platform/library/Library.h"
#include "platform/sys/Folders.h"
#include "tests/ProcessTempFolder.h"
#include "tests/TestPaths.h"

namespace fs = std::filesystem;

// The executable looks beside itself only.
TEST(Backend, AProgramLooksBesideItself) {
    EXPECT_EQ(vtn::lib::BackendFolders(),
              std::vector<std::string>{vtn::sys::ProgramFolder() + "/backends"});
}

// Why a backend is missing reaches the caller, every time it is asked.
TEST(Backend, AMissingBackendSaysWhereItWasLookedFor) {
    // The first ask searches the folders and keeps the error; the second is answered from that
    // kept copy and must give the same reason.
    for (int ask = 0; ask < 2; ++ask) {
        std::string error;
        EXPECT_EQ(vtn::lib::ResolveBackend("vtn_no_such_backend.so", "entry", &error), nullptr);
        EXPECT_NE(error.find("vtn_no_such_backend.so"), std::string::npos) << error;
        EXPECT_NE(error.find(vtn::sys::ProgramFolder() + "/backends"), std::string::npos) << error;
    }
}

// A load ahead leaves the caller at once and tells, from its own thread, why it failed.
TEST(Backend, ALoadAheadTellsFromItsOwnThreadWhyItFailed) {
    std::promise<std::pair<std::thread::id, std::string>> told;
    vtn::lib::LoadBackendAhead("vtn_not_there.so", "entry", [&told](const std::string& error) {
        told.set_value({std::this_thread::get_id(), error});
    });
    std::future<std::pair<std::thread::id, std::string>> answer = told.get_future();
    // The time limit turns a callback that never comes into a failed test instead of a hang.
    ASSERT_EQ(answer.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    const auto [thread, error] = answer.get();
    EXPECT_NE(thread, std::this_thread::get_id());
    EXPECT_NE(error.find("vtn_not_there.so"), std::string::npos) << error;
}

// A module loaded by a program elsewhere finds the backends beside itself, and says why one
// cannot be used.
TEST(Backend, AModuleFindsItsBackendsBesideItself) {
    const fs::path dir = fs::path(vtn::testsupport::ProcessTempFolder()) / "elsewhere";
    fs::create_directories(dir / "backends");
    fs::copy_file(PROBE_PATH, dir / "probe.so", fs::copy_options::overwrite_existing);
    fs::copy_file(TESTLIB_PATH, dir / "backends/answer.so", fs::copy_options::overwrite_existing);
    // This file exists, so the search stops at it and dlopen rejects it; the error then names this
    // path rather than a list of folders.
    std::ofstream(dir / "backends/broken.so") << "not a library";
    vtn::lib::Library probe;
    ASSERT_TRUE(probe.Load((dir / "probe.so").string())) << probe.error();
    const auto resolve =
        probe.ResolveAs<int (*)(const char*, const char*, char*, int)>("vtn_probe_backend");
    ASSERT_NE(resolve, nullptr);
    struct Case {
        const char* file;
        const char* symbol;
        bool found;
        std::vector<std::string> reason;  // parts of the error
    } cases[] = {
        {"answer.so", "vtn_test_answer", true, {}},
        {"answer.so", "vtn_no_such_entry", false, {"answer.so has no vtn_no_such_entry"}},
        {"broken.so", "vtn_test_answer", false, {(dir / "backends/broken.so").string()}},
        {"missing.so",
         "vtn_test_answer",
         false,
         {"missing.so", (dir / "backends").string(), vtn::sys::ProgramFolder() + "/backends"}},
    };
    // The second case reuses the library kept by the first and fails only at the symbol lookup.
    // For missing.so both folders are searched, so the error must name the one beside the probe
    // and the one beside the test program.
    for (const Case& c : cases) {
        // The starting text contains none of the expected parts, so a probe that wrote nothing
        // would fail the checks below.
        char error[1024] = "unchanged";
        EXPECT_EQ(resolve(c.file, c.symbol, error, sizeof(error)), c.found ? 1 : 0) << c.file;
        if (c.found) continue;
        for (const std::string& part : c.reason)
            EXPECT_NE(std::string(error).find(part), std::string::npos) << c.file << ": " << error;
    }
}
