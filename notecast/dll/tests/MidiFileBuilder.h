#pragma once
// Writes standard MIDI files byte by byte for the tests.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace notecast::test {

class TrackBuilder {
public:
    // Any event: a delta time, then the bytes as written (status or running-status data).
    TrackBuilder& Event(uint32_t delta, std::initializer_list<uint8_t> bytes);
    TrackBuilder& NoteOn(uint32_t delta, uint8_t channel, uint8_t note, uint8_t velocity) {
        return Event(delta, {uint8_t(0x90 | channel), note, velocity});
    }
    TrackBuilder& NoteOff(uint32_t delta, uint8_t channel, uint8_t note) {
        return Event(delta, {uint8_t(0x80 | channel), note, 64});
    }
    TrackBuilder& Control(uint32_t delta, uint8_t channel, uint8_t controller, uint8_t value) {
        return Event(delta, {uint8_t(0xB0 | channel), controller, value});
    }
    TrackBuilder& Program(uint32_t delta, uint8_t channel, uint8_t program) {
        return Event(delta, {uint8_t(0xC0 | channel), program});
    }
    TrackBuilder& Tempo(uint32_t delta, uint32_t microsPerQuarter);
    TrackBuilder& TimeSignature(uint32_t delta, uint8_t numerator, uint8_t denominatorPower);
    TrackBuilder& End(uint32_t delta = 0) { return Event(delta, {0xFF, 0x2F, 0x00}); }

    std::vector<uint8_t> bytes;
};

class MidiFileBuilder {
public:
    MidiFileBuilder(uint16_t format, uint16_t division) : m_format(format), m_division(division) {}
    TrackBuilder& AddTrack();
    std::vector<uint8_t> Bytes() const;
    // Writes the file into the test's temporary folder; returns its path.
    std::string Write(const std::string& name) const;

private:
    uint16_t m_format;
    uint16_t m_division;
    std::vector<TrackBuilder> m_tracks;
};

std::string WriteBytes(const std::string& name, const std::vector<uint8_t>& bytes);
void AppendVariableLength(std::vector<uint8_t>& out, uint32_t value);

}  // namespace notecast::test
