#pragma once
// What the analysis worker shares with the shell and the panels above it: the settings the
// panels write and the worker reads, the three engine events of the pause handshake
// (EnginePause.h), the frame-rate timer, and message sending to the main window and its panels
// (the shell installs the sender).
// Threads: the user-interface thread writes the settings, the analysis thread reads them
// every frame, so each is atomic.
#include <atomic>
#include <cstdint>
#include <functional>

#include "foundation/thread/nTimer.h"
#include "platform/sys/Event.h"

extern std::atomic<int> g_fftSize;                 // 512, 1024, 2048 or 4096
extern std::atomic<const double*> g_athTable;      // threshold table of g_fftSize, N/2 doubles
extern std::atomic<const float*> g_contrastTable;  // one of the five contrast tables
extern std::atomic<int> g_targetFps;
extern std::atomic<int> g_appliedFps;   // written by the analysis engine only
extern std::atomic<int> g_outputCount;  // live views: 1, or 2 in the "both" display mode
extern std::atomic<int> g_transitionActive;
extern std::atomic<int> g_voiceStatsOn;
extern std::atomic<float> g_volumeTriggerPercent;  // -1 off
extern std::atomic<int> g_audioSourceState;        // see AudioSourceState
extern std::atomic<int> g_enginePaused;

// What the engine reads from g_audioSourceState.
enum AudioSourceState : int {
    kSourceStopped = 0,
    kSourceFilePlaying = 1,
    kSourceFilePaused = 2,
    kSourceLineIn = 3,
    kSourceMicIn = 4,
    kSourceMidiIn = 5,
};

// Manual-reset events between the user-interface thread and the worker; null until
// CreateEngineEvents.
extern vtn::sys::Event* EngineStopEvent;
extern vtn::sys::Event* PauseRequestEvent;
extern vtn::sys::Event* FrameDoneEvent;
void CreateEngineEvents();
void DestroyEngineEvents();

// Ends the drawing pass this thread holds, if any, so the worker can draw again.
void EndThreadDrawingPass();

// The stopwatch of the frame loop and the pacing state that only the engine writes.
class CFrameRateTimer : public nTimer {
public:
    explicit CFrameRateTimer(int targetFps = 60);

    // Starts the pacing afresh (the stopwatch keeps running).
    void Reset(int targetFps);

    float measuredFps{};
    int frameCount{};
    float lastCountMs{};
    float framePeriodMs{};
    float pacingAccumulatorMs{};
    float lastFrameMs{};
};
extern CFrameRateTimer g_frameTimer;

constexpr uint32_t WM_USER = 0x0400;
constexpr uint32_t WM_PRESET_APPLIED = WM_USER + 100;
constexpr uint32_t WM_SONG_END = WM_USER + 1002;

namespace vtn::app {

// Message targets the workers address.
enum class AppWindow {
    MainWindow,
    PreferencePanel,
};

// The shell installs the real sender: a blocking call served by the user-interface thread.
using MessageSender = std::function<intptr_t(AppWindow, uint32_t, uintptr_t, intptr_t)>;
void SetMessageSender(MessageSender sender);
// Sends and waits for the answer; 0 when no sender is installed.
intptr_t SendAppMessage(AppWindow target, uint32_t message, uintptr_t wParam, intptr_t lParam);

}  // namespace vtn::app
