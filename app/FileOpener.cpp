// Opening files: the program's command line, files dropped on the main window and the paths a
// second start hands over. Preset files go to the preset list (or, while the program has no
// preset panel, straight to the preset sequencer); preset lists are refused; other types are
// passed over.
#include <unistd.h>

#include "app/CommandLine.h"
#include "app/MainWindow.h"
#include "app/SingleInstance.h"
#include "app/ShellGlobals.h"
#include "platform/sys/Trace.h"
#include "visual/preset/PresetFile.h"
#include "visual/preset/PresetTable.h"

using namespace vtn;

namespace {

const char* const kFormatMessage =
    "Could not open the file because it is not it is not the proper format.";
// Play-order ids of opened presets, above those of the built-in table.
constexpr int kOpenedPresetIdBase = 1000;

PresetFile& OpenerPresetFile() {
    static PresetFile file;
    return file;
}

}  // namespace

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

int CVTN::AddPresetFile(const std::string& path) {
    // The preset list takes preset files only; a preset list is refused like a damaged file.
    if (!app::IsPresetFilePath(path)) return -1;
    PresetFile& file = OpenerPresetFile();
    file.SetTextureCache(&g_textureCache);
    if (file.Import(path) != 1) {
        sys::DebugTrace("preset %s not opened: %s\n", path.c_str(), file.GetErrorText().c_str());
        return -1;
    }
    if (SetFrame() != nullptr) return ListCount() - 1;
    // Without the preset panel the opened presets are kept here, each once.
    for (size_t i = 0; i < m_openedPresets.size(); ++i)
        if (m_openedPresets[i] == path) return static_cast<int>(i);
    m_openedPresets.push_back(path);
    return static_cast<int>(m_openedPresets.size()) - 1;
}

void CVTN::PlayOpenedPresets(const std::vector<int>& positions) {
    if (SetFrame() != nullptr) {
        ListClearSelection();
        for (int p : positions) ListSelect(p);
        ListApplyItem(positions.front());
        SelectSetPanelTab(1);
        ListShowPage(-1);
        return;
    }
    PresetSequencer& sequencer = ThePresetSequencer();
    sequencer.ClearPlayOrder();
    for (int p : positions) sequencer.AddToPlayOrder(kOpenedPresetIdBase + p, m_openedPresets[p]);
    sequencer.PlayFromList(kOpenedPresetIdBase + positions.front());
    if (!sequencer.GetErrorText().empty())
        sys::DebugTrace("opened preset not applied: %s\n", sequencer.GetErrorText().c_str());
}

// replaceUserPresets marks the second start's hand-over; the user's own presets are kept all the
// same, so a refused file can never leave an empty list behind.
int CVTN::OpenFileByType(const std::vector<std::string>& paths, int /*replaceUserPresets*/) {
    int result = 1;
    std::vector<int> positions;
    for (const std::string& path : paths) {
        if (!app::IsPresetListPath(path)) continue;
        const int position = AddPresetFile(path);
        if (position >= 0)
            positions.push_back(position);
        else
            result = 0;
    }
    if (!positions.empty()) PlayOpenedPresets(positions);
    if (result == 0) ShowMessage(kFormatMessage);
    return result;
}
