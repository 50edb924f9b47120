#pragma once
// A copy of the program folder in its own temporary folder, with the environment that makes
// the program hear a WAV file, record its power-off and log its message boxes.
#include <stdlib.h>
#include <sys/stat.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/ProgramFolder.h"
#include "tests/TestPaths.h"

namespace vtn::test {

struct ProgramRun {
    explicit ProgramRun(const std::string& wav) {
        char tmpl[] = "/tmp/vtn_e2e_XXXXXX";
        dir = mkdtemp(tmpl);
        CopyProgramFolder(VTN_BIN_DIR, dir + "/bin");
        mkdir((dir + "/rt").c_str(), 0700);
        mkdir((dir + "/home").c_str(), 0700);
        env = {"XDG_RUNTIME_DIR=" + dir + "/rt",
               "HOME=" + dir + "/home",
               "XDG_CONFIG_HOME=" + dir + "/home/.config",
               "VTN_SOUND=file",
               "VTN_CAPTURE_FILE=" + wav,
               "VTN_PLAYBACK_FILE=" + dir + "/playback.wav",
               "VTN_POWER=record",
               "VTN_POWER_RECORD=" + dir + "/power",
               "VTN_MESSAGE_BOX=log",
               "VTN_SAVE_CHOICE=" + dir + "/saved.bmp",
               "LIBGL_ALWAYS_SOFTWARE=1"};
    }
    ~ProgramRun() { std::system(("rm -rf " + dir).c_str()); }
    std::string DataFolder() const { return dir + "/bin/Veltrane/dat"; }
    std::string dir;
    std::vector<std::string> env;
};

inline std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace vtn::test
