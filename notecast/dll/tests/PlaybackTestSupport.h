#pragma once
// A manual world for sequencer tests: the song clock moves only when the test says, the timer
// ticks only when fired, the output is the recording one and window messages are collected.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "notecast/dll/VirtualClock.h"
#include "notecast/dll/WindowMessages.h"
#include "platform/midi/Backend.h"
#include "platform/midi/PeriodicTimer.h"
#include "platform/midi/RecordingMidiOutput.h"

namespace notecast::test {

struct Posted {
    uint32_t message;
    uintptr_t wParam;
    intptr_t lParam;
};

class ManualWorld : public ::testing::Test {
public:
    static bool WaitFor(const std::function<bool()>& condition, int timeoutMs = 3000) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (!condition()) {
            if (std::chrono::steady_clock::now() > end) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

protected:
    static inline double s_rawMs = 0;
    static inline std::mutex s_postedMutex;
    static inline std::vector<Posted> s_posted;

    static double Raw() { return s_rawMs; }
    static void Record(void*, uint32_t message, uintptr_t wParam, intptr_t lParam) {
        std::lock_guard lock(s_postedMutex);
        s_posted.push_back({message, wParam, lParam});
    }

    void SetUp() override {
        vtn::midi::SetBackendForTesting(vtn::midi::Backend::Null);
        vtn::midi::SetManualTimersForTesting(true);
        s_rawMs = 100000;
        VirtualClock::SetRawSourceForTesting(&Raw);
        vtn::midi::RecordingMidiOutput::ClearLog();
        vtn::midi::RecordingMidiOutput::KeepClockForTesting(false);
        {
            std::lock_guard lock(s_postedMutex);
            s_posted.clear();
        }
        SetWindowPoster(&Record);
    }
    void TearDown() override {
        SetWindowPoster(nullptr);
        VirtualClock::SetRawSourceForTesting(nullptr);
        vtn::midi::SetManualTimersForTesting(false);
        vtn::midi::SetBackendForTesting(std::nullopt);
    }

    // One tick at the current clock.
    static void Fire() { vtn::midi::FireManualTimers(); }
    // Moves the raw clock in 1 ms steps, one tick each, for ms milliseconds.
    static void Run(int ms) {
        for (int i = 0; i < ms; ++i) {
            s_rawMs += 1;
            Fire();
        }
    }

    static std::vector<Posted> PostedOf(uint32_t message) {
        std::lock_guard lock(s_postedMutex);
        std::vector<Posted> out;
        for (const Posted& p : s_posted)
            if (p.message == message) out.push_back(p);
        return out;
    }

    // What the device was sent, without resets and all-notes-off.
    static std::vector<uint32_t> Sent() {
        std::vector<uint32_t> out;
        for (const auto& r : vtn::midi::RecordingMidiOutput::Log())
            if (!r.reset && (r.message & 0xFFF0) != 0x7BB0) out.push_back(r.message);
        return out;
    }
};

}  // namespace notecast::test
