#include "platform/midi/RecordingMidiOutput.h"

#include <mutex>

#include "platform/midi/Backend.h"
#include "platform/sys/Clock.h"

namespace vtn::midi {

namespace {
std::mutex g_mutex;
std::vector<RecordedMidi> g_log;

void Append(RecordedMidi entry) {
    entry.counterNs = vtn::sys::PerformanceCounter();
    std::lock_guard lock(g_mutex);
    g_log.push_back(entry);
}
}  // namespace

bool RecordingMidiOutput::Send(uint32_t message) {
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

}  // namespace vtn::midi
