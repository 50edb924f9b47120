#include "audio/engine/EnginePause.h"

#include "audio/engine/EngineServices.h"
#include "platform/sys/Event.h"

EnginePause::EnginePause() {
    Park();
}

EnginePause::~EnginePause() {
    Release();
}

void EnginePause::Park() {
    // A worker in the middle of a frame may be waiting for this thread's drawing pass.
    EndThreadDrawingPass();
    if (g_enginePaused.exchange(1) != 0) return;
    m_owner = true;
    if (PauseRequestEvent == nullptr || FrameDoneEvent == nullptr) return;
    while (PauseRequestEvent->IsSet()) vtn::sys::Sleep(1);
    // Without a running worker nobody answers: the frame-done event is set already.
    PauseRequestEvent->Set();
    // The wait runs the thread's wait pump, which keeps serving the worker's blocking sends, so
    // a worker that sends before it reaches the frame boundary cannot deadlock the park.
    FrameDoneEvent->Wait();
}

void EnginePause::Release() {
    if (!m_owner) return;
    m_owner = false;
    // Set-up passes of this thread (textures, shapes) are never presented: end them so the
    // worker can draw again.
    EndThreadDrawingPass();
    if (PauseRequestEvent != nullptr) PauseRequestEvent->Reset();
    g_enginePaused = 0;
}
