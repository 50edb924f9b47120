/*
 * Holds the state that the user-interface thread and the analysis worker share, and passes the
 * worker's messages to a sender that can be exchanged at run time. CreateEngineEvents has to run
 * before a park can wait for the worker; while the events are null, a park only sets its flag. The
 * settings are separate atomics, so a reader may see one of them changed before another.
 */
#include "audio/engine/EngineServices.h"

#include <memory>
#include <mutex>

#include "platform/gfx/DrawingPass.h"

std::atomic<int> g_fftSize{2048};
std::atomic<const double*> g_athTable{nullptr};
std::atomic<const float*> g_contrastTable{nullptr};
std::atomic<int> g_targetFps{60};
std::atomic<int> g_appliedFps{60};
std::atomic<int> g_outputCount{1};
std::atomic<int> g_transitionActive{0};
std::atomic<int> g_voiceStatsOn{1};
std::atomic<float> g_volumeTriggerPercent{-1.0f};
std::atomic<int> g_audioSourceState{kSourceStopped};
std::atomic<int> g_enginePaused{0};

vtn::sys::Event* EngineStopEvent = nullptr;
vtn::sys::Event* PauseRequestEvent = nullptr;
vtn::sys::Event* FrameDoneEvent = nullptr;

void DestroyEngineEvents() {
    delete EngineStopEvent;
    delete PauseRequestEvent;
    delete FrameDoneEvent;
    // EnginePause tests these pointers for null, and a second call then deletes nothing.
    EngineStopEvent = PauseRequestEvent = FrameDoneEvent = nullptr;
}

void CreateEngineEvents() {
    DestroyEngineEvents();
    EngineStopEvent = new vtn::sys::Event(true, false);
    PauseRequestEvent = new vtn::sys::Event(true, false);
    // Starts set, so a park made while no worker runs returns at once instead of waiting for ever.
    FrameDoneEvent = new vtn::sys::Event(true, true);
}

void EndThreadDrawingPass() {
    // Passes of the user-interface thread (texture and shape set-up) are never presented.
    vtn::gfx::EndThreadDrawingPass();
}

CFrameRateTimer::CFrameRateTimer(int targetFps) {
    Reset(targetFps);
}

void CFrameRateTimer::Reset(int targetFps) {
    measuredFps = 0.0f;
    frameCount = 0;
    lastCountMs = static_cast<float>(GetElapsedMs());
    // A target of 0 or less counts as 60, about 16.67 ms a frame, which also avoids dividing by
    // zero.
    framePeriodMs = 1000.0f / static_cast<float>(targetFps > 0 ? targetFps : 60);
    pacingAccumulatorMs = 0.0f;
    lastFrameMs = lastCountMs;
}

CFrameRateTimer g_frameTimer{60};

namespace vtn::app {

namespace {
struct SenderSlot {
    std::mutex lock;
    std::shared_ptr<MessageSender> sender;
};
// Never destroyed: a main window that lives in static storage takes its sender away during
// static destruction, possibly after this file's own statics are gone.
SenderSlot& Sender() {
    static auto* slot = new SenderSlot;
    return *slot;
}
}  // namespace

void SetMessageSender(MessageSender sender) {
    SenderSlot& slot = Sender();
    std::lock_guard lock(slot.lock);
    slot.sender = sender ? std::make_shared<MessageSender>(std::move(sender)) : nullptr;
}

intptr_t SendAppMessage(AppWindow target, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    std::shared_ptr<MessageSender> sender;
    {
        SenderSlot& slot = Sender();
        std::lock_guard lock(slot.lock);
        // Copied under the lock but called after it is released: the sender may block until
        // another thread answers, and that thread must still be able to enter SetMessageSender.
        // The copy also keeps a replaced sender alive until its call returns.
        sender = slot.sender;
    }
    return sender ? (*sender)(target, message, wParam, lParam) : 0;
}

}  // namespace vtn::app
