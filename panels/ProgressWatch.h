#pragma once
// Judges reads by their progress: they are given up only once their steps have stood still for
// the whole limit, however long a read that advances takes (a busy machine, a long list). A
// mount that stops answering moves no step, so it is still told from a slow read.
// Thread: its owner's; the clock is handed in so that a test can drive it.
#include <chrono>
#include <cstdint>
#include <functional>

namespace vtn::panels {

class ProgressWatch {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    explicit ProgressWatch(
        std::chrono::milliseconds limit,
        Clock clock = [] { return std::chrono::steady_clock::now(); });

    // Looks at the steps counted so far (the sum over the reads waited for); true once they have
    // not moved for the limit since the first look or since they last moved.
    bool Stalled(std::uint64_t steps);

private:
    std::chrono::milliseconds m_limit;
    Clock m_clock;
    bool m_looked{};
    std::uint64_t m_steps{};
    std::chrono::steady_clock::time_point m_moved{};
};

}  // namespace vtn::panels
