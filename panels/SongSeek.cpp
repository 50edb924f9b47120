#include "panels/SongSeek.h"

namespace vtn::panels {

SongSeek::SongSeek(Done done) : m_done(std::move(done)) {}

SongSeek::~SongSeek() {
    {
        std::lock_guard lock(m_lock);
        m_next.reset();
        m_quit = true;
    }
    m_changed.notify_all();
    if (m_thread.joinable()) m_thread.join();
}

void SongSeek::Request(tolva::IAudioOut* output, unsigned ms) {
    if (output == nullptr) return;
    {
        std::lock_guard lock(m_lock);
        m_next = Job{output, ms};
        if (!m_thread.joinable()) m_thread = std::thread([this] { Run(); });
    }
    m_changed.notify_all();
}

void SongSeek::Wait() {
    std::unique_lock lock(m_lock);
    m_changed.wait(lock, [this] { return !m_running && !m_next; });
}

bool SongSeek::Busy() const {
    std::lock_guard lock(m_lock);
    return m_running || m_next.has_value();
}

void SongSeek::Run() {
    std::unique_lock lock(m_lock);
    for (;;) {
        m_changed.wait(lock, [this] { return m_quit || m_next.has_value(); });
        if (m_quit) return;
        const Job job = *m_next;
        m_next.reset();
        m_running = true;
        lock.unlock();
        const bool moved = job.output->setPos_Time(job.ms);
        if (m_done) m_done(moved, job.ms);
        lock.lock();
        m_running = false;
        m_changed.notify_all();
    }
}

}  // namespace vtn::panels
