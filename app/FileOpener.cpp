// Opening files: files dropped on the main window and the paths a second start hands over.
// Preset files go to the preset list (CVTN::OpenFileByType); preset lists are refused; other
// types are passed over.
#include <unistd.h>

#include "app/CommandLine.h"
#include "app/MainWindow.h"
#include "app/ShellGlobals.h"
#include "app/SingleInstance.h"
#include "platform/sys/Trace.h"
#include "visual/preset/PresetFile.h"
#include "visual/preset/PresetTable.h"

using namespace vtn;

namespace {}  // namespace

std::string CVTN::HandOverFilePath() const {
    return app::HandOverFilePath();
}

int CVTN::OnOpenFromSecondInstance() {
    // Only a regular file of this user is read; what could not be read stays.
    const std::string path = HandOverFilePath();
    std::string text;
    if (!app::ReadHandOverFile(path, &text)) return 0;
    unlink(path.c_str());
    OpenCommandLine(text, 1);
    ListShowPage(-1);
    return 0;
}

int CVTN::OpenCommandLine(const std::string& text, int replaceUserPresets, bool* namedPreset) {
    if (namedPreset != nullptr) *namedPreset = false;
    if (text.empty()) return 0;
    const std::vector<std::string> paths = app::SplitCommandLine(text);
    if (namedPreset != nullptr)
        for (const std::string& p : paths)
            if (app::IsPresetFilePath(p)) *namedPreset = true;
    return OpenFileByType(paths, replaceUserPresets);
}

void CVTN::OnDropFiles(const ui::DroppedFiles& drop) {
    OpenFileByType(drop.paths, 0);
}
