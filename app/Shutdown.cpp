// The close handler: park and stop the worker, save the settings, release everything in order.
#include "app/DisplayCheck.h"
#include "app/MainWindow.h"
#include "app/ShellGlobals.h"
#include "audio/AnalysisEngine.h"
#include "platform/sys/Event.h"
#include "platform/ui/Application.h"
#include "visual/preset/PresetTable.h"

using namespace vtn;

void CVTN::OnClose() {
    if (m_closeBegun) return;
    // Asked from inside a dialog's, a box's or a menu's own loop (a signal, a posted close): the
    // windows the close destroys may own the window that loop runs on. The loops end first, and
    // the close runs once the stack is back in the message loop.
    if (ui::InNestedLoop()) {
        ui::EndNestedLoopsThen([this] {
            if (IsCreated()) ui::SendMessage(Handle(), ui::WM_CLOSE);
        });
        return;
    }
    m_closeBegun = true;
    m_skinPack.Close();
    // No automatic preset change while the program comes down.
    if (m_preferFrame.IsCreated())
        ui::KillTimer(m_preferFrame.Handle(), UIPreferFrame::TIMER_BY_TIME);
    ParkEngine();
    if (FrameDoneEvent != nullptr) FrameDoneEvent->Set();
    if (EngineStopEvent != nullptr) EngineStopEvent->Set();
    if (FrameDoneEvent != nullptr && g_engineThread != nullptr) FrameDoneEvent->Wait();
    m_unsavedAtClose = SaveSettings(true);
    // The stores are emptied next: nothing may write the settings from them again.
    m_settingsSavedAtClose = true;
    ReleaseAll();
    // The worker is gone: the shell's park ends here, not in a destructor after exit.
    ReleasePause();
    ReportUnsavedSettings(m_unsavedAtClose);
    ui::PostQuitMessage(m_unsavedAtClose.empty() ? 0 : app::kExitNotSaved);
    DefWindowProc(ui::WM_CLOSE, 0, 0);
}

void CVTN::ReleaseAll() {
    m_infoFrame.reset();
    m_pHtmlView.reset();
    for (int i = 0; i < std::clamp(g_outputCount.load(), 1, 2); ++i) {
        ReleaseShapeEngines(i);
        g_scene.currentShapes[i] = g_scene.previousShapes[i] = nullptr;
    }
    ReleaseAudio();
    DestroyEngine();
    DestroyCompositor();
    ReleaseStores();
    g_textureCache.ReleaseAllTextures();
    ReleaseGraphics();
    DestroyEngineEvents();
    ReleaseRenderWindows();
    SetPresetHost(nullptr);
    SetRenderWindowHost(nullptr);
}

bool CVTN::ReleaseStores() {
    m_shapePack.Close();
    g_configIni.RemoveAll();
    g_layoutConfig.RemoveAll();
    g_controlImageConfig.RemoveAll();
    g_presetImageConfig.RemoveAll();
    ThePresetTable().RemoveAll();
    for (YDibDC* image :
         {&g_addonImage, &g_controlImage, &g_presetImage, &g_soundControlImage, &g_buttonImage})
        image->Release();
    return true;
}
