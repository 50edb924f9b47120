#pragma once
// The one pause handshake between the user-interface thread and the analysis worker: parks the
// worker at a frame boundary so the caller may change devices, targets or presets, and lets it
// draw again. The shell, the sequencer and the panels all park through this class.
// Parks nest: a park asked for while another path holds the worker parked does nothing, and its
// release leaves that park in place. Only the path that took the park ends it.
// Thread: the user-interface thread.
#include <mutex>

class EnginePause {
public:
    // Parks the worker for as long as the pause lives.
    EnginePause();
    // Holds nothing until Park.
    explicit EnginePause(std::defer_lock_t) noexcept {}
    ~EnginePause();
    EnginePause(const EnginePause&) = delete;
    EnginePause& operator=(const EnginePause&) = delete;

    // Parks the worker unless some path holds it parked already; returns once it is parked.
    void Park();
    // Lets the worker draw again if this pause took the park; does nothing otherwise.
    void Release();
    bool HoldsPark() const { return m_owner; }

private:
    bool m_owner{};
};
