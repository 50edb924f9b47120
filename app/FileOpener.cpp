// Opening files: files dropped on the main window and the paths a second start hands over.
// Preset files go to the preset list (CVTN::OpenFileByType); preset lists are refused; other
// types are passed over.
#include <chrono>
#include <thread>

#include "app/CommandLine.h"
#include "app/MainWindow.h"
#include "app/ShellGlobals.h"
#include "platform/sys/Trace.h"
#include "platform/ui/Application.h"
#include "visual/preset/PresetFile.h"
#include "visual/preset/PresetTable.h"

using namespace vtn;

namespace {
// The window's answer to a hand-over that comes during a save.
constexpr ui::LResult kHandOverAfterTheSave = 1;
constexpr auto kHandOverRetry = std::chrono::milliseconds(50);
}  // namespace

bool CVTN::HandOverToWindow(const std::string& text) {
    for (;;) {
        SecondInstanceText handed{text};
        if (ui::SendMessage(Handle(), WM_SECOND_INSTANCE, reinterpret_cast<ui::WParam>(&handed)) !=
            kHandOverAfterTheSave)
            return handed.read;
        std::this_thread::sleep_for(kHandOverRetry);
    }
}

int CVTN::OnOpenFromSecondInstance(SecondInstanceText* handed) {
    // The close has begun: the later start learns so and opens the files itself.
    if (handed == nullptr || CloseBegun()) return 0;
    // Nothing opens inside a save: the later start asks again once it is done.
    if (ui::HoldingBack()) return kHandOverAfterTheSave;
    handed->read = true;
    OpenCommandLine(handed->text, 1);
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
    // A drop held by the close's save comes in the close's own box, after the stores it would
    // open into are released: it opens nothing.
    if (CloseBegun()) {
        for (const std::string& path : drop.paths)
            sys::DebugTrace("not opened, the close has begun: %s\n", path.c_str());
        return;
    }
    OpenFileByType(drop.paths, 0);
}
