// Reads judged by their progress.
#include "panels/ProgressWatch.h"

#include <utility>

namespace vtn::panels {

ProgressWatch::ProgressWatch(std::chrono::milliseconds limit, Clock clock)
    : m_limit(limit), m_clock(std::move(clock)) {}

bool ProgressWatch::Stalled(std::uint64_t steps) {
    const auto now = m_clock();
    // The first look only sets the mark. With a limit of 6000 ms, a sum last seen to change at 10
    // s counts as stalled from 16 s.
    if (!m_looked || steps != m_steps) {
        m_looked = true;
        m_steps = steps;
        m_moved = now;
        return false;
    }
    return now - m_moved >= m_limit;
}

}  // namespace vtn::panels
