// The program a user starts: one copy per user; a later start hands its arguments over to the
// running copy and ends.
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "app/DisplayCheck.h"
#include "app/MainWindow.h"
#include "app/ShellGlobals.h"
#include "app/SingleInstance.h"
#include "audio/AudioStartup.h"
#include "foundation/dialogs/YFileDialog.h"
#include "platform/sys/Folders.h"
#include "platform/sys/Trace.h"
#include "platform/ui/Application.h"
#include "platform/ui/EndSignals.h"
#include "platform/ui/Shell.h"

using namespace vtn;

namespace {
const char* const kTitle = "Veltrane-Voice1.0";
const char* const kClassName = "Veltrane v2.0 Frame";

enum class Stage { kBeforeStart, kStarting, kRunning, kEnded };
std::atomic<Stage> g_stage{Stage::kBeforeStart};

// The window system ends the process (exit) when its connection breaks. The settings and the play
// list need no display, so they are written first, as the close writes them; then the process ends
// at once, without the destructors of windows whose display is gone while the program's threads
// still run. During the start the settings are only half taken in, so nothing is written then.
// The connection may break while a save answers the windows (the close's, the power-off's): this
// runs inside it then, and finishes it (the list's writer waited for) before the files after it.
// Once the close has written them, the stores are emptied: nothing is written again then.
void SaveWhenTheDisplayIsLost() {
    const Stage stage = g_stage;
    if ((stage != Stage::kStarting && stage != Stage::kRunning) || !ui::DisplayLost()) return;
    if (stage == Stage::kStarting || g_mainWnd.SettingsSavedAtClose()) {
        std::fprintf(stderr,
                     "vtn_voice: the connection to the display was lost during the %s; "
                     "ending\n",
                     stage == Stage::kStarting ? "start" : "close");
        std::fflush(nullptr);
        // The close has said on stderr what it could not write.
        std::_Exit(stage == Stage::kStarting || g_mainWnd.UnsavedAtClose().empty()
                       ? 1
                       : app::kExitNotSaved);
    }
    std::fprintf(stderr,
                 "vtn_voice: the connection to the display was lost%s; saving the settings and "
                 "the play list and ending\n",
                 g_mainWnd.CloseBegun() ? " during the close" : "");
    std::fflush(stderr);
    const std::vector<std::string> unsaved = g_mainWnd.SaveSettings(true);
    if (!unsaved.empty())
        std::fprintf(stderr, "vtn_voice: %s\n", CVTN::UnsavedSettingsText(unsaved).c_str());
    std::fflush(nullptr);
    std::_Exit(unsaved.empty() ? 1 : app::kExitNotSaved);
}
}  // namespace

int main(int argc, char** argv) {
    // First thing: a request to end that comes during the start ends it at its next step, with
    // the settings left as they were, never by the signal itself half-way through.
    ui::CatchEndSignals();
    // A peer that closes its end of a socket or pipe early must not end the program.
    std::signal(SIGPIPE, SIG_IGN);
    // A display that is named but cannot be reached is told like a missing one.
    const std::string noDisplay = app::DisplayProblem(argc > 0 ? argv[0] : "vtn_voice");
    if (!noDisplay.empty()) {
        std::fputs(noDisplay.c_str(), stderr);
        return app::kExitNoDisplay;
    }
    CVTN::StartStep("main entered");
    ui::InitApplication(argc, argv);
    // A request to end, from the session or the terminal, closes the program as its Exit button
    // does. Each one also ends the dialogs and boxes up at that moment, a box with its default
    // answer: none of them holds the close, the close's own box included.
    ui::OnEndSignal([] {
        ui::EndNestedLoops();
        ui::PostMessage(g_mainWnd.Handle(), ui::WM_CLOSE);
    });
    CVTN::StartStep("window system joined");
    const std::string programFolder = sys::ProgramFolder();
    app::SingleInstance instance;
    app::HandOverResult result{};
    const bool claimed = instance.ClaimOrHandOver(app::CommandLineText(argc, argv), &result,
                                                  [] { return ui::EndSignalCaught(); });
    if (ui::EndSignalCaught()) {
        std::fputs("vtn_voice: asked to end during the start; ending\n", stderr);
        ui::ShutdownApplication();
        return 0;
    }
    if (!claimed) {
        if (result == app::HandOverResult::kDone) {
            // Without a window of its own the start would end without a word.
            std::fputs(argc > 1 ? "vtn_voice: the program runs already; the files were handed to "
                                  "the running copy\n"
                                : "vtn_voice: the program runs already; the running copy was "
                                  "asked to come to the front\n",
                       stderr);
            return 0;
        }
        // The user learns what happened instead of seeing nothing at all. A copy that took the
        // request but did not answer may still open the files.
        const std::string text =
            result == app::HandOverResult::kNoAnswer
                ? "The program is already running, but the running copy did not answer."
            : result == app::HandOverResult::kNotTaken
                ? "The program is already running, but the running copy could not take the "
                  "files. The files were not opened."
            : argc > 1 ? "The program is already running, but the running copy could not be "
                         "reached. The files were not opened."
                       : "The program is already running, but the running copy could not be "
                         "reached.";
        std::fprintf(stderr, "vtn_voice: %s (%s)\n", text.c_str(), instance.SocketPath().c_str());
        ui::MessageBox(nullptr, text, kTitle, ui::MB_ICONERROR);
        ui::ShutdownApplication();
        return 2;
    }
    // Test runs may name where a saved picture goes instead of asking.
    if (const char* save = std::getenv("VTN_SAVE_CHOICE"); save != nullptr && *save != '\0') {
        const std::string path = save;
        YFileDialog::SetChooser(
            [path](const YFileDialog&) { return std::optional<std::vector<std::string>>({path}); });
    }
    // Exit handlers run last registered first: this one comes before the destructors of what
    // the start makes, the second one below before those of the running program.
    std::atexit(SaveWhenTheDisplayIsLost);
    g_stage = Stage::kStarting;
    CVTN& main = g_mainWnd;
    main.m_programFolder = programFolder;
    main.m_arguments.assign(argv + 1, argv + argc);
    if (!main.Create({.className = kClassName,
                      .name = kTitle,
                      .style = ui::WS_POPUP | ui::WS_VISIBLE,
                      .rect = {100, 100, 101, 101}})) {
        // The start sequence showed why; what it built so far is released in order.
        g_stage = Stage::kEnded;
        main.ReleaseAll();
        audio::DestroyAudioModules();
        ui::ShutdownApplication();
        return 1;
    }
    app::SingleInstance::Handlers handlers;
    handlers.raise = [] {
        ui::PostToUiThread([] {
            CVTN& main = g_mainWnd;
            if (!main.IsCreated()) return;
            if (ui::IsIconic(main.Handle())) ui::ShowWindow(main.Handle(), ui::SW_RESTORE);
            ui::SetForegroundWindow(main.Handle());
        });
    };
    handlers.handOver = [](const std::string& text) { return g_mainWnd.HandOverToWindow(text); };
    handlers.closing = [] { return g_mainWnd.CloseBegun(); };
    instance.Listen(handlers);
    std::atexit(SaveWhenTheDisplayIsLost);
    sys::TraceStartStep("message loop entered");
    g_stage = Stage::kRunning;
    const int code = ui::RunMessageLoop();
    g_stage = Stage::kEnded;
    audio::DestroyAudioModules();
    ui::ShutdownApplication();
    return code;
}
