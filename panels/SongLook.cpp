#include "panels/SongLook.h"

#include <sys/stat.h>

#include "panels/SongFiles.h"

namespace vtn::panels {

// Kept alive by the looks still running, which may outlive the SongLook on a disk that hangs.
struct SongLook::Shared {
    std::mutex lock;
    std::condition_variable changed;
    unsigned ask{};  // the newest ask
    bool open{};     // it waits for its answers
    bool over{};     // its answers are in, or it was given up on
    std::vector<Answer> answers;
    std::chrono::steady_clock::time_point since;  // when the look at the file under way began
    bool stopping{};
};

SongLook::SongLook(std::function<void(unsigned)> answered, std::chrono::milliseconds limit,
                   Look look)
    : m_answered(std::move(answered)),
      m_limit(limit),
      m_look(look ? std::move(look) : Look(&SongLook::LookAt)),
      m_shared(std::make_shared<Shared>()),
      m_watch([this] { Watch(); }) {}

SongLook::~SongLook() {
    Stop();
}

SongLook::Answer SongLook::LookAt(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return Answer::kMissing;
    return LooksLikeMidi(path) ? Answer::kMidi : Answer::kThere;
}

unsigned SongLook::Ask(std::vector<std::string> paths) {
    unsigned ask = 0;
    {
        std::lock_guard guard(m_shared->lock);
        ask = ++m_shared->ask;
        m_shared->open = true;
        m_shared->over = paths.empty();
        m_shared->answers.clear();
        m_shared->since = std::chrono::steady_clock::now();
    }
    m_shared->changed.notify_all();
    if (paths.empty()) return ask;
    // Its own thread, left to itself: a look that hangs holds nothing but that thread.
    std::thread([shared = m_shared, look = m_look, ask, paths = std::move(paths)] {
        for (const std::string& path : paths) {
            const Answer answer = look(path);
            std::lock_guard guard(shared->lock);
            if (shared->ask != ask || shared->over) return;
            shared->answers.push_back(answer);
            shared->since = std::chrono::steady_clock::now();
            if (answer != Answer::kMissing || shared->answers.size() == paths.size()) {
                shared->over = true;
                shared->changed.notify_all();
                return;
            }
        }
    }).detach();
    return ask;
}

std::optional<std::vector<SongLook::Answer>> SongLook::Take(unsigned ask) {
    std::lock_guard guard(m_shared->lock);
    if (ask != m_shared->ask || !m_shared->over || !m_shared->open) return std::nullopt;
    m_shared->open = false;
    return std::move(m_shared->answers);
}

void SongLook::GiveUp() {
    {
        std::lock_guard guard(m_shared->lock);
        ++m_shared->ask;
        m_shared->open = false;
        m_shared->over = true;
    }
    m_shared->changed.notify_all();
}

void SongLook::Stop() {
    {
        std::lock_guard guard(m_shared->lock);
        m_shared->stopping = true;
    }
    m_shared->changed.notify_all();
    if (m_watch.joinable()) m_watch.join();
}

void SongLook::Watch() {
    Shared& s = *m_shared;
    std::unique_lock guard(s.lock);
    unsigned told = 0;
    while (!s.stopping) {
        if (s.open && told != s.ask && !s.over &&
            std::chrono::steady_clock::now() - s.since >= m_limit) {
            // The file under way has not answered: the ask ends with it.
            s.answers.push_back(Answer::kNotAnswering);
            s.over = true;
        }
        if (s.open && told != s.ask && s.over) {
            told = s.ask;
            guard.unlock();
            m_answered(told);
            guard.lock();
            continue;
        }
        if (s.open && !s.over)
            s.changed.wait_until(guard, s.since + m_limit);
        else
            s.changed.wait(guard);
    }
}

}  // namespace vtn::panels
