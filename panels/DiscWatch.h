#pragma once
// Watches the CD drive from a thread of its own. The CD library answers every call under its
// one lock, which a CD track being read holds for as long as the drive takes, so the
// user-interface thread never makes these calls: each reading that differs from the one before
// goes to `seen`, on the watch's thread.
// Thread: Start and Stop from one thread (the user-interface thread).
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

class CdAccess;

namespace vtn::panels {

// What the drive reported: status 0 = a disc is in it; entries -1 = no usable table of contents.
struct DiscReading {
    int32_t status{1};
    int32_t entries{-1};
    bool operator==(const DiscReading&) const = default;
};

// The drive's state through the library, or nothing when it could not be read this time.
std::optional<DiscReading> ReadDisc(const CdAccess& cd);

class DiscWatch {
public:
    using Probe = std::function<std::optional<DiscReading>()>;
    using Seen = std::function<void(const DiscReading&)>;
    DiscWatch() = default;
    ~DiscWatch() { Stop(); }
    DiscWatch(const DiscWatch&) = delete;
    DiscWatch& operator=(const DiscWatch&) = delete;

    // Reads at once, then every period, until Stop.
    void Start(Probe probe, Seen seen, std::chrono::milliseconds period);
    // Waits for a reading under way to end.
    void Stop();

private:
    void Run(Probe probe, Seen seen, std::chrono::milliseconds period);

    std::mutex m_lock;
    std::condition_variable m_wake;
    bool m_quit{};
    std::thread m_thread;
};

}  // namespace vtn::panels
