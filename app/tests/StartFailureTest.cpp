// Start-up failures as a user meets them: the program started from a damaged copy of its folder
// shows the step's message (logged instead of a box) and ends without a window.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <string>

#include "tests/ProgramFolder.h"
#include "tests/TestPaths.h"

namespace {

const std::string kBin = VTN_BIN_DIR;

struct Case {
    const char* name;
    const char* damage;  // shell command run inside the copied program folder
    const char* message;
};

// Runs the program's command line in `dir` as a user's session with logged message boxes; its
// output. The folder is removed afterwards.
std::string RunIn(const std::string& dir, const std::string& program, int* status) {
    const std::string cmd =
        "cd " + dir + " && env QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR=" + dir +
        "/rt VTN_MESSAGE_BOX=log VTN_SOUND=null VTN_POWER=record " + program + " > log 2>&1";
    *status = std::system(cmd.c_str());
    std::ifstream in(dir + "/log");
    std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::system(("rm -rf " + dir).c_str());
    return log;
}

std::string RunDamaged(const Case& c, int* status) {
    char tmpl[] = "/tmp/vtn_fail_XXXXXX";
    const std::string dir = mkdtemp(tmpl);
    vtn::test::CopyProgramFolder(kBin, dir + "/bin");
    std::system(("mkdir -m 700 " + dir + "/rt").c_str());
    std::system(("cd " + dir + "/bin && " + c.damage).c_str());
    return RunIn(dir, "timeout 60 ./bin/vtn_voice", status);
}

}  // namespace

TEST(StartFailure, EachBrokenPieceShowsItsMessageAndEndsTheProgram) {
    const Case cases[] = {
        {"missing package", "rm Veltrane/dat/ath.dat", "Environmental data cannot be loaded."},
        {"missing settings", "rm Veltrane/dat/config.ini", "Environmental data cannot be loaded."},
        {"missing configuration package", "rm Veltrane/dat/config.dat",
         "Environmental data cannot be loaded."},
        {"cut configuration package",
         "head -c 64 Veltrane/dat/config.dat > cut && mv cut Veltrane/dat/config.dat",
         "Environmental data cannot be loaded."},
        {"overwritten configuration package",
         "printf XXXX | dd of=Veltrane/dat/config.dat conv=notrunc status=none",
         "Environmental data cannot be loaded."},
        {"missing skin", "rm Veltrane/dat/image.dat", "Environmental data cannot be loaded."},
        {"no sound modules", "rm tolva_*.so", "Initializing of Audio is failed."},
        {"missing textures", "rm Veltrane/dat/tex.dat",
         "Your graphic card Spec. is lower than what it is required. VTN could not be open.. "
         "(-7) "},
        {"missing shape package",
         "rm Veltrane/dat/Shape64.dat Veltrane/dat/Shape128.dat Veltrane/dat/Shape256.dat",
         "Initializing of Resource is failed."},
    };
    for (const Case& c : cases) {
        int status = 0;
        const std::string log = RunDamaged(c, &status);
        EXPECT_NE(log.find(std::string("Error")), std::string::npos) << c.name << "\n" << log;
        EXPECT_NE(log.find(c.message), std::string::npos) << c.name << "\n" << log;
        // 1, or the sanitizer's own code when a system library leaked on the way out.
        EXPECT_NE(status, 0) << c.name;
        EXPECT_EQ(log.find("Veltrane-Voice1.0"), std::string::npos) << c.name;
    }
}

namespace {

// A second start whose running copy cannot be reached: something else holds the socket's place.
std::string RunSecondStart(const std::function<void(const std::string& socket)>& occupy,
                           int* status) {
    char tmpl[] = "/tmp/vtn_second_XXXXXX";
    const std::string dir = mkdtemp(tmpl);
    std::system(("mkdir -m 700 " + dir + "/rt").c_str());
    occupy(dir + "/rt/vtn_voice.sock");
    return RunIn(dir, "timeout 30 " + kBin + "/vtn_voice '" + dir + "/mine.PS2'", status);
}

}  // namespace

TEST(StartFailure, ASecondStartThatCannotReachTheRunningCopySaysSoAndFails) {
    int listener = -1;
    const struct {
        const char* name;
        std::function<void(const std::string&)> occupy;
        const char* said;
        bool filesNotOpened;  // only where the request never got there
    } cases[] = {
        {"a folder", [](const std::string& socket) { ::mkdir(socket.c_str(), 0700); },
         "the running copy could not be reached", true},
        // Accepts nothing and answers nothing: the request waits in the backlog, and a copy
        // that took it late might still open the files.
        {"a silent listener",
         [&listener](const std::string& socket) {
             listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
             sockaddr_un addr{};
             addr.sun_family = AF_UNIX;
             std::snprintf(addr.sun_path, sizeof(addr.sun_path), "%s", socket.c_str());
             ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)), 0);
             ASSERT_EQ(::listen(listener, 8), 0);
         },
         "the running copy did not answer", false},
    };
    for (const auto& c : cases) {
        int status = 0;
        const std::string log = RunSecondStart(c.occupy, &status);
        if (listener >= 0) ::close(listener);
        listener = -1;
        EXPECT_NE(log.find(c.said), std::string::npos) << c.name << "\n" << log;
        EXPECT_EQ(log.find("The files were not opened.") != std::string::npos, c.filesNotOpened)
            << c.name << "\n"
            << log;
        ASSERT_TRUE(WIFEXITED(status)) << c.name;
        EXPECT_NE(WEXITSTATUS(status), 0) << c.name;
        EXPECT_NE(WEXITSTATUS(status), 124) << c.name << ": it hung";
    }
}
