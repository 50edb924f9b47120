#pragma once
// The whole program in the test process: its own copy of the program folder (removed again),
// and the main window created from it as the program creates it.
#include <stdlib.h>

#include <string>

#include "app/MainWindow.h"
#include "audio/ModuleDiscovery.h"
#include "platform/ui/Application.h"
#include "tests/ProgramFolder.h"
#include "tests/TestPaths.h"

namespace vtn::test {

struct ProgramFolderCopy {
    explicit ProgramFolderCopy(const char* prefix) {
        std::string tmpl = std::string("/tmp/") + prefix + "_XXXXXX";
        dir = mkdtemp(tmpl.data());
        CopyProgramFolder(VTN_BIN_DIR, dir + "/bin");
    }
    ~ProgramFolderCopy() { std::system(("rm -rf " + dir).c_str()); }
    std::string Bin() const { return dir + "/bin"; }
    std::string dir;
};

// Starts the main window from the copy's program folder; false when the start sequence failed.
// The sound modules come from moduleFolder when one is named: under the sanitizer a library
// that the test links must not be loaded a second time from the copy.
inline bool CreateMainWindow(const ProgramFolderCopy& folder,
                             const std::string& moduleFolder = {}) {
    int argc = 1;
    char arg0[] = "vtn_voice";
    char* argv[] = {arg0, nullptr};
    ui::InitApplication(argc, argv);
    g_mainWnd.m_programFolder = folder.Bin();
    audio::SetModuleFolderForTesting(moduleFolder.empty() ? folder.Bin() : moduleFolder);
    return g_mainWnd.Create({.className = "Veltrane v2.0 Frame",
                             .name = "Veltrane-Voice1.0",
                             .style = ui::WS_POPUP | ui::WS_VISIBLE,
                             .rect = {100, 100, 101, 101}});
}

}  // namespace vtn::test
