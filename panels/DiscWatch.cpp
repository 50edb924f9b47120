/*
 * Polls the drive on a worker thread and reports a reading only when it differs from the last
 * valid one.
 */
#include "panels/DiscWatch.h"

#include "panels/CdAccess.h"

namespace vtn::panels {

std::optional<DiscReading> ReadDisc(const CdAccess& cd) {
    if (!cd.bound() || cd.ReadToc() != 0) return std::nullopt;
    DiscReading reading;
    reading.entries = cd.GetNumTocEntries();
    if (cd.IsMediaLoaded(&reading.status) != 0) return std::nullopt;
    return reading;
}

void DiscWatch::Start(Probe probe, Seen seen, std::chrono::milliseconds period) {
    // Joins any earlier thread, so m_quit is reset with no watcher running.
    Stop();
    m_quit = false;
    m_thread = std::thread([this, probe = std::move(probe), seen = std::move(seen), period] {
        Run(probe, seen, period);
    });
}

void DiscWatch::Stop() {
    {
        // Setting the flag under the lock keeps the wake-up from being lost between Run's check
        // and its wait.
        std::lock_guard lock(m_lock);
        m_quit = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable()) m_thread.join();
}

void DiscWatch::Run(Probe probe, Seen seen, std::chrono::milliseconds period) {
    std::optional<DiscReading> last;
    std::unique_lock lock(m_lock);
    while (!m_quit) {
        // Unlocked so Stop can set the flag meanwhile; seen must not call Stop, which would join
        // its own thread.
        lock.unlock();
        const std::optional<DiscReading> reading = probe();
        if (reading && reading != last) {
            last = reading;
            seen(*reading);
        }
        lock.lock();
        m_wake.wait_for(lock, period, [this] { return m_quit; });
    }
}

}  // namespace vtn::panels
