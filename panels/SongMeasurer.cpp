#include "panels/SongMeasurer.h"

#include "platform/sys/Thread.h"

namespace vtn::panels {

SongMeasurer::SongMeasurer(Measure measure) : m_measure(std::move(measure)) {}

SongMeasurer::~SongMeasurer() {
    StopSoon();
    if (m_thread.joinable()) m_thread.join();
}

void SongMeasurer::StopSoon() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
        m_queue.clear();
    }
    m_wake.notify_all();
}

bool SongMeasurer::StopAndWait(std::chrono::milliseconds bound) {
    StopSoon();
    if (!m_thread.joinable()) return true;
    std::unique_lock<std::mutex> lock(m_mutex);
    if (!m_endedWake.wait_for(lock, bound, [this] { return m_ended; })) return false;
    lock.unlock();
    m_thread.join();
    return true;
}

void SongMeasurer::Add(const std::vector<std::string>& paths) {
    std::vector<std::string> fresh;
    for (const std::string& path : paths)
        if (!m_known.count(path) && m_queued.emplace(path, true).second) fresh.push_back(path);
    if (fresh.empty()) return;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (std::string& path : fresh) m_queue.push_back(std::move(path));
    }
    if (!m_thread.joinable()) m_thread = std::thread([this] { Run(); });
    m_wake.notify_one();
}

bool SongMeasurer::TakeDone(std::size_t most) {
    if (m_takeNext >= m_taking.size()) {
        m_taking.clear();
        m_takeNext = 0;
        std::lock_guard<std::mutex> lock(m_mutex);
        m_taking.swap(m_done);
    }
    const std::size_t end = m_takeNext + std::min(most, m_taking.size() - m_takeNext);
    const bool any = m_takeNext < end;
    for (; m_takeNext < end; ++m_takeNext) {
        auto& [path, duration] = m_taking[m_takeNext];
        m_queued.erase(path);
        m_known.insert_or_assign(std::move(path), std::move(duration));
    }
    return any;
}

const std::optional<std::string>* SongMeasurer::Known(std::string_view path) const {
    const auto found = m_known.find(path);
    return found == m_known.end() ? nullptr : &found->second;
}

void SongMeasurer::Forget() {
    if (m_forgotten.empty())
        m_forgotten.swap(m_known);
    else
        m_forgotten.merge(m_known);
    m_known.clear();
}

bool SongMeasurer::FreeSome(std::size_t most) {
    for (std::size_t i = 0; i < most && !m_forgotten.empty(); ++i)
        m_forgotten.erase(m_forgotten.begin());
    return !m_forgotten.empty();
}

bool SongMeasurer::Busy() const {
    if (!m_queued.empty()) return true;
    std::lock_guard<std::mutex> lock(m_mutex);
    return !m_done.empty();
}

void SongMeasurer::Run() {
    // Below the window's thread, which must answer the user while the songs are measured.
    sys::SetCurrentThreadPriority(sys::ThreadPriority::BelowNormal);
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_stop || !m_queue.empty(); });
        if (m_stop) {
            m_ended = true;
            m_endedWake.notify_all();
            return;
        }
        std::string path = std::move(m_queue.front());
        m_queue.pop_front();
        lock.unlock();
        std::optional<std::string> duration = m_measure(path);
        lock.lock();
        m_done.emplace_back(std::move(path), std::move(duration));
    }
}

}  // namespace vtn::panels
