#pragma once
// A stopwatch in milliseconds, started when it is constructed. It keeps a 64-bit count and
// hands out double milliseconds, so its resolution holds however long the program runs.
// Any thread may read it at once: it holds only values written at construction.
#include <cstdint>

class nTimer {
public:
    nTimer();
    virtual ~nTimer() = default;

    double GetElapsedMs() const;

private:
    int64_t m_frequency{};  // ticks a second; 1000 on the millisecond fallback
    double m_msPerTick{};
    uint32_t m_startMs{};    // fallback only
    int64_t m_startCount{};  // counter mode only
    bool m_counterMode{};
};

// The process-wide stopwatch, started at program start: animation, crossfade and wheel timing
// are in its milliseconds.
extern nTimer g_appClock;
