/*
 * Logs what is sent instead of sounding it, and can play the part of an output that renders ahead.
 * The log and the clock belong to the process, not to an output object, so the static test methods
 * see the work of whichever output was opened. The log has its own lock, and the clock's two locks
 * are not held together, so a tick can send messages and read the times without blocking itself.
 */
#include "platform/midi/RecordingMidiOutput.h"

#include <functional>
#include <mutex>

#include "platform/midi/Backend.h"
#include "platform/sys/Clock.h"

namespace vtn::midi {

namespace {
std::mutex g_mutex;
std::vector<RecordedMidi> g_log;

// The clock of the output that renders ahead, one at a time. As in the synthesizer, the tick
// runs under its own lock, apart from the one that keeps the times: the tick takes the sender's
// lock, under which the sender asks for the times.
struct TestClock {
    std::mutex tickMutex;
    std::function<void()> tick;
    std::mutex mutex;
    bool keep{false};
    int64_t rendered{0};
    int64_t heard{0};
    int drops{0};
};
TestClock g_clock;

void Append(RecordedMidi entry) {
    // Fills in the time here, over the 0 that callers pass.
    entry.counterNs = vtn::sys::PerformanceCounter();
    std::lock_guard lock(g_mutex);
    g_log.push_back(entry);
}
}  // namespace

bool RecordingMidiOutput::Send(uint32_t message) {
    // A status byte without a short message length is refused and leaves no trace in the log.
    if (ShortMessageLength(static_cast<uint8_t>(message & 0xFF)) == 0) return false;
    Append({message, false, 0});
    return true;
}

bool RecordingMidiOutput::Reset() {
    Append({0, true, 0});
    return true;
}

std::vector<RecordedMidi> RecordingMidiOutput::Log() {
    std::lock_guard lock(g_mutex);
    return g_log;
}

void RecordingMidiOutput::ClearLog() {
    std::lock_guard lock(g_mutex);
    g_log.clear();
}

void RecordingMidiOutput::KeepClockForTesting(bool keep) {
    {
        // The old tick goes first, so that it cannot run against the clock that is reset below.
        std::lock_guard lock(g_clock.tickMutex);
        g_clock.tick = nullptr;
    }
    std::lock_guard lock(g_clock.mutex);
    g_clock.keep = keep;
    g_clock.rendered = g_clock.heard = 0;
    g_clock.drops = 0;
}

void RecordingMidiOutput::RenderForTesting(int ms) {
    for (int i = 0; i < ms; ++i) {
        {
            std::lock_guard lock(g_clock.tickMutex);
            if (g_clock.tick) g_clock.tick();
        }
        // Time moves on only after the tick, so the tick sees the start of its block: from 0,
        // rendering 3 ms runs ticks at 0, 1 and 2 and ends at 3.
        std::lock_guard lock(g_clock.mutex);
        ++g_clock.rendered;
    }
}

void RecordingMidiOutput::HearForTesting(int64_t ms) {
    std::lock_guard lock(g_clock.mutex);
    g_clock.heard = ms;
}

int RecordingMidiOutput::DropsForTesting() {
    std::lock_guard lock(g_clock.mutex);
    return g_clock.drops;
}

bool RecordingMidiOutput::StartTicks(std::function<void()> tick) {
    {
        std::lock_guard lock(g_clock.mutex);
        if (!g_clock.keep) return false;
    }
    std::lock_guard lock(g_clock.tickMutex);
    g_clock.tick = std::move(tick);
    return true;
}

void RecordingMidiOutput::StopTicks() {
    // Waits for a tick under way, which holds this lock; a tick that called this would block
    // itself.
    std::lock_guard lock(g_clock.tickMutex);
    g_clock.tick = nullptr;
}

int64_t RecordingMidiOutput::RenderedMs() const {
    std::lock_guard lock(g_clock.mutex);
    return g_clock.rendered;
}

int64_t RecordingMidiOutput::HeardMs() const {
    std::lock_guard lock(g_clock.mutex);
    return g_clock.heard;
}

void RecordingMidiOutput::DropUnheard() {
    std::lock_guard lock(g_clock.mutex);
    ++g_clock.drops;
    // What was dropped counts as heard: with 500 ms rendered and 420 heard, both stand at 500
    // afterwards.
    g_clock.heard = g_clock.rendered;
}

}  // namespace vtn::midi
