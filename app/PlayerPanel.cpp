// The player panel as the main window reaches it: opened from the context menu (a top-level
// skinned window owned by the main window, built once on first use), its end-of-song message,
// and the preset sequencer's calls into it.
#include "app/MainWindow.h"
#include "app/ShellGlobals.h"
#include "audio/engine/EnginePause.h"
#include "platform/library/Backend.h"
#include "platform/media/MediaBackend.h"
#include "platform/midi/Backend.h"
#include "platform/midi/DeviceBackend.h"
#include "platform/midi/MidiOut.h"
#include "platform/sys/Trace.h"
#include "platform/ui/Application.h"
#include "platform/ui/Shell.h"
#include "visual/shapes/Shape.h"

using namespace vtn;

namespace {
// Where the panel first appears, from the main window's top-left corner.
constexpr int kPanelOffsetX = 40;
constexpr int kPanelOffsetY = 60;

// Songs of some kinds need a backend of the program folder: where one cannot be loaded, the
// player says so when it first opens, instead of refusing those songs one by one without a word.
// `mediaError` is why the decoders' backend could not be loaded, empty when it was.
void SayMissingSongBackends(const std::string& mediaError) {
    std::string lines, why;
    if (!mediaError.empty()) lines += "\nMP3 and WMA songs and compressed WAV files: " + mediaError;
    if (midi::CurrentBackend() != midi::Backend::Null && midi::Devices(&why) == nullptr)
        lines += "\nMIDI songs: " + why;
    if (!lines.empty())
        ui::MessageBox(nullptr,
                       "These songs cannot be played, as a part of the program is missing:" + lines,
                       "Player", ui::MB_ICONWARNING);
}
}  // namespace

void CVTN::ShowPlayerPanel() {
    bool built = false;
    if (m_pPlayerFrame == nullptr) {
        m_playerFrame.m_dataFolder = g_datDir;
        m_playerFrame.m_lastSongNumber = panels::ProfileInt(g_configIni, "Info", "LastSongNumber");
        const ui::Rect main = ui::GetWindowRect(Handle());
        if (!m_playerFrame.Create(Handle(),
                                  {main.left + kPanelOffsetX, main.top + kPanelOffsetY})) {
            sys::DebugTrace("the player panel could not be built\n");
            return;
        }
        m_pPlayerFrame = &m_playerFrame;
        // The synthesizer takes a while to load: ready before the first MIDI song, that song
        // starts at once, and a start that never opens the player never loads it.
        midi::PrepareMidiOutput();
        built = true;
    }
    ui::ShowWindow(m_playerFrame.Handle(), ui::SW_SHOW);
    ui::BringWindowToTop(m_playerFrame.Handle());
    // The decoders' backend loads FFmpeg, which takes a while on a busy desktop: it loads off the
    // window's thread, so the panel answers meanwhile and the first MP3 or WMA song starts as
    // soon as the song before it ends.
    if (built)
        lib::LoadBackendAhead(media::kMediaBackendFile, media::kNewDecoder,
                              [](const std::string& error) {
                                  ui::PostToUiThread([error] { SayMissingSongBackends(error); });
                              });
}

void CVTN::EndShapeTransitions() {
    // The shapes clear their targets on the worker's devices: the worker stays parked meanwhile,
    // or both threads draw on one device at once and the picture may stay dark from then on.
    EnginePause pause;
    for (int v = 0; v < std::clamp(g_outputCount.load(), 1, 2); ++v)
        for (visual::CShape* shape : {g_scene.previousShapes[v], g_scene.currentShapes[v]})
            if (shape != nullptr) shape->OnTransitionEnd();
}

std::string CVTN::CurrentSongPath() {
    if (m_pPlayerFrame == nullptr) return {};
    const YUIComboItem* entry = m_pPlayerFrame->playList().Current();
    const char* path = entry != nullptr ? entry->value.AsText() : nullptr;
    return path != nullptr ? path : "";
}

void CVTN::SetPlayState(int state, int flag) {
    if (m_pPlayerFrame != nullptr) m_pPlayerFrame->SetPlayState(state, flag);
}
