/*
 * Measures elapsed milliseconds from construction, using the performance counter or, when that
 * reports no frequency, the millisecond tick count.
 */
#include "foundation/thread/nTimer.h"

#include "platform/sys/Clock.h"

nTimer::nTimer() {
    m_frequency = vtn::sys::PerformanceFrequency();
    if (m_frequency > 0) {
        m_startCount = vtn::sys::PerformanceCounter();
        // Computed once so that a reading needs only one multiplication: at 10,000,000 ticks a
        // second a tick is 0.0001 ms.
        m_msPerTick = 1000.0 / static_cast<double>(m_frequency);
        m_counterMode = true;
    } else {
        m_startMs = vtn::sys::TickCount();
        m_frequency = 1000;
        m_msPerTick = 1.0;
    }
}

double nTimer::GetElapsedMs() const {
    if (m_counterMode) {
        const int64_t ticks = vtn::sys::PerformanceCounter() - m_startCount;
        return static_cast<double>(ticks) * m_msPerTick;
    }
    // Unsigned difference: the 49.7-day wrap of the millisecond clock is harmless.
    const uint32_t elapsed = vtn::sys::TickCount() - m_startMs;
    return static_cast<double>(elapsed);
}
