#pragma once
// Moves the playing song to another place on a thread of its own: a reader may read for seconds
// to get there, and neither the window nor the sound waits for it. One seek runs at a time; a
// newer request replaces one not yet begun. The outcome goes to `done`, on the seek's thread.
// Thread: requests from one thread (the user-interface thread).
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

#include "tolva/common/Interfaces.h"

namespace vtn::panels {

class SongSeek {
public:
    // moved: the song is at the place; ms: the place asked for.
    using Done = std::function<void(bool moved, unsigned ms)>;
    explicit SongSeek(Done done);
    ~SongSeek();  // waits for a seek under way
    SongSeek(const SongSeek&) = delete;
    SongSeek& operator=(const SongSeek&) = delete;

    void Request(tolva::IAudioOut* output, unsigned ms);
    // Returns once no seek runs or waits; before another song opens the reader a seek uses.
    void Wait();
    bool Busy() const;

private:
    struct Job {
        tolva::IAudioOut* output;
        unsigned ms;
    };
    void Run();

    Done m_done;
    mutable std::mutex m_lock;
    std::condition_variable m_changed;
    std::optional<Job> m_next;
    bool m_running{};
    bool m_quit{};
    std::thread m_thread;
};

}  // namespace vtn::panels
