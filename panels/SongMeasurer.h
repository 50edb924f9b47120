#pragma once
// Measures songs on a thread of its own, so that a long play list or a big folder never holds
// the window: paths go in, and what each turned out to be (its duration text, or nothing when it
// is no song) comes back. What came back is known by path until the measurer runs dry, so a
// path named many times is measured once.
// Threads: every member but the measuring function is called from one thread (the
// user-interface thread); the function runs on the measurer's own thread.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

namespace vtn::panels {

class SongMeasurer {
public:
    // The duration text of a song, nullopt when the file is no song.
    using Measure = std::function<std::optional<std::string>(const std::string& path)>;

    explicit SongMeasurer(Measure measure);
    // Stops once the song in hand is measured; the rest is dropped.
    ~SongMeasurer();
    SongMeasurer(const SongMeasurer&) = delete;
    SongMeasurer& operator=(const SongMeasurer&) = delete;

    // Queues the paths that are neither known nor queued already.
    void Add(const std::vector<std::string>& paths);
    // What the thread measured since the last call, now known, `most` at a time (the rest
    // the next calls take); false when nothing came.
    bool TakeDone(std::size_t most = SIZE_MAX);
    // What a path turned out to be (the pointed optional empty: no song); null when not known.
    const std::optional<std::string>* Known(std::string_view path) const;
    // Drops what is queued and lets the thread end after the song in hand, without waiting.
    void StopSoon();
    // StopSoon, then waits up to `bound` for the thread to end; true when it has (or never ran).
    bool StopAndWait(std::chrono::milliseconds bound);
    // Paths queued or measured and not taken yet.
    bool Busy() const;
    // Forgets what is known (once the list took it all, a file measured later may have changed).
    // What it held is freed by FreeSome, a part at a time: a million small blocks freed at once
    // hold the thread a fraction of a second.
    void Forget();
    // Frees up to `most` of what was forgotten; true while some is left.
    bool FreeSome(std::size_t most);

private:
    void Run();

    Measure m_measure;
    // Looked up by any text of the path, without making a string of it.
    struct PathHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view path) const {
            return std::hash<std::string_view>{}(path);
        }
    };
    std::unordered_map<std::string, std::optional<std::string>, PathHash, std::equal_to<>> m_known;
    std::unordered_map<std::string, std::optional<std::string>, PathHash, std::equal_to<>>
        m_forgotten;
    std::unordered_map<std::string, bool> m_queued;  // user-interface side: given, not yet known
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::string> m_queue;
    std::vector<std::pair<std::string, std::optional<std::string>>> m_done;
    // User-interface side: what TakeDone has from the thread and not taken yet, from m_takeNext.
    std::vector<std::pair<std::string, std::optional<std::string>>> m_taking;
    std::size_t m_takeNext{};
    bool m_stop{};
    bool m_ended{};  // the thread has left its loop
    std::condition_variable m_endedWake;
    std::thread m_thread;  // started by the first paths
};

}  // namespace vtn::panels
