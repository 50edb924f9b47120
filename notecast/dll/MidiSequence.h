#pragma once
// A standard MIDI file read whole and merged into one time-ordered event array.
#include <bitset>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "notecast/dll/MidiEvent.h"

namespace notecast {

// Thread: loaded by the caller's thread; the array is read by the feeder and timer threads while
// it is not being replaced.
class MidiSequence {
public:
    static constexpr double kDefaultTempo = 100.0;  // BPM before the first tempo event
    static constexpr size_t kMaxTracks = 256;

    MidiSequence() = default;
    virtual ~MidiSequence() = default;

    // Replaces the events with the file's; false (with no events) when the file cannot be read
    // or is not a valid standard MIDI file. error() then says why.
    bool Load(const char* path);
    // The same from bytes already in memory.
    bool LoadBytes(const uint8_t* data, size_t size);

    bool GetEventCount(uint32_t* count) const;
    uint32_t EventCount() const { return static_cast<uint32_t>(m_events.size()); }
    const MidiEvent* GetFirstEvent() const { return m_events.empty() ? nullptr : m_events.data(); }
    uint32_t GetLastEventTime() const { return m_events.empty() ? 0 : m_events.back().timeMs; }
    uint16_t GetDivision() const { return m_division; }
    uint16_t GetFormat() const { return m_format; }
    uint16_t GetTrackCount() const { return m_trackCount; }
    bool IsChannelUsed(uint8_t channel) const { return channel < 16 && m_usedChannels[channel]; }

    // The meta payload of an event of this sequence; empty for none.
    std::span<const uint8_t> Payload(const MidiEvent& event) const;
    const std::string& error() const { return m_error; }

private:
    struct Track;
    bool Fail(const char* why);
    bool ReadEvent(Track& track);
    MidiEvent Timestamp(const Track& track);
    void Store(MidiEvent event, uint32_t message, const uint8_t* payload, uint32_t length);

    double m_tempo{kDefaultTempo};
    uint16_t m_format{};
    uint16_t m_trackCount{};
    uint16_t m_division{};
    std::vector<MidiEvent> m_events;
    // Each payload is stored after its 32-bit length; offset 0 is never a payload.
    std::vector<uint8_t> m_payloads;
    double m_nextTempo{kDefaultTempo};
    float m_lastBeats{-1.0f};
    int32_t m_lastTime{};
    double m_runningTime{};
    std::bitset<16> m_usedChannels;
    std::string m_error;
};

// Microseconds per quarter note from a tempo payload; 0 when the payload is short or says 0.
uint32_t TempoMicroseconds(std::span<const uint8_t> payload);
// 256 x numerator + 2^denominator-power from a time-signature payload; 0 when it is short.
uint16_t TimeSignatureValue(std::span<const uint8_t> payload);

}  // namespace notecast
