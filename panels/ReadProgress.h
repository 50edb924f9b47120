#pragma once
// How far a read off the window's thread has come, and whether it was told to stop. The reader
// counts each step it makes (bytes come in, a line or a row taken, a file looked at); whoever
// waits for it judges it by that count, never by the time it took.
// Threads: any (atomics only).
#include <atomic>
#include <cstdint>

namespace vtn::panels {

class ReadProgress {
public:
    void Advance(std::uint64_t steps = 1) { m_steps.fetch_add(steps, std::memory_order_relaxed); }
    std::uint64_t Steps() const { return m_steps.load(std::memory_order_relaxed); }
    // What a lower layer counts into (the bytes of a file as they come).
    std::atomic<std::uint64_t>* Counter() { return &m_steps; }

    // The read is no longer wanted: it ends at its next step with what it took.
    void Stop() { m_stop.store(true); }
    bool Stopped() const { return m_stop.load(std::memory_order_relaxed); }

private:
    std::atomic<std::uint64_t> m_steps{};
    std::atomic<bool> m_stop{};
};

}  // namespace vtn::panels
