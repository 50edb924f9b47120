#include "platform/sys/BoundedWrite.h"

#include <atomic>
#include <thread>

namespace vtn::sys {

// Owned together by the write's thread and its owner: whichever goes last frees it.
struct BoundedWrite::Shared {
    WriteSteps steps{0};
    std::atomic<bool> done{false};
    std::string error;  // written by the thread before `done`
};

BoundedWrite::BoundedWrite(Work work, std::chrono::milliseconds stepLimit)
    : m_shared(std::make_shared<Shared>()),
      m_stepLimit(stepLimit),
      m_lastStep(std::chrono::steady_clock::now()) {
    // Detached: a thread the disk holds is never joined, and the work owns what it writes.
    std::thread([shared = m_shared, work = std::move(work)] {
        std::string error = work(shared->steps);
        shared->error = std::move(error);
        shared->done.store(true, std::memory_order_release);
    }).detach();
}

BoundedWrite::~BoundedWrite() = default;

BoundedWrite::State BoundedWrite::Look() {
    if (m_state != State::kWriting) return m_state;
    if (m_shared->done.load(std::memory_order_acquire)) {
        m_error = m_shared->error;
        m_state = m_error.empty() ? State::kWritten : State::kFailed;
        return m_state;
    }
    const auto now = std::chrono::steady_clock::now();
    const unsigned long steps = m_shared->steps.load(std::memory_order_relaxed);
    if (steps != m_stepsSeen) {
        m_stepsSeen = steps;
        m_lastStep = now;
    } else if (now - m_lastStep >= m_stepLimit) {
        m_error = "the disk does not answer; the file is left as it is";
        m_state = State::kGivenUp;
    }
    return m_state;
}

}  // namespace vtn::sys
