#pragma once
// The records the player library shares with its host, laid out byte for byte.
#include <cstdint>

namespace notecast {

// One event of the song's merged, time-ordered array (16 bytes, read in place by the host).
struct MidiEvent {
    uint32_t timeMs;  // from the start of the song, under the file's tempo map
    float beats;      // quarter notes: absolute ticks / division
    // Channel message: status | data1 << 8 | data2 << 16.
    // Meta event: 0xFF | type << 8 | payload length << 16.
    uint32_t message;
    // Offset of the meta payload in the sequence's payload block; 0 for none.
    uint32_t payload;
};
static_assert(sizeof(MidiEvent) == 16);

constexpr uint8_t kMetaStatus = 0xFF;
constexpr uint8_t kMetaTempo = 0x51;
// A tempo event holds microseconds a quarter note: this over it is quarter notes a minute.
constexpr double kMicrosPerMinute = 60'000'000.0;
constexpr uint8_t kMetaTimeSignature = 0x58;
constexpr uint8_t kMetaEndOfTrack = 0x2F;

constexpr uint8_t StatusOf(const MidiEvent& e) {
    return static_cast<uint8_t>(e.message & 0xFF);
}
constexpr uint8_t Data1Of(const MidiEvent& e) {
    return static_cast<uint8_t>((e.message >> 8) & 0xFF);
}
constexpr uint8_t Data2Of(const MidiEvent& e) {
    return static_cast<uint8_t>((e.message >> 16) & 0xFF);
}
constexpr bool IsChannelMessage(const MidiEvent& e) {
    return StatusOf(e) >= 0x80 && StatusOf(e) <= 0xEF;
}

// A channel's note as the sequencer last played it (16 bytes, handed out a row at a time).
struct NoteState {
    double frequency;  // Hz, of the note as written in the file
    uint8_t level;     // 0..127
};
static_assert(sizeof(NoteState) == 16);

// One note found by the note scan.
struct NoteInfo {
    uint8_t note;
    uint8_t unused1[3];
    int32_t startMs;
    int32_t durationMs;
    uint8_t zero12[3];
    uint8_t unused15;
    int32_t zero16;
    int32_t zero20;
    uint8_t unused24[8];
    int32_t endedByNoteOnZero;  // set to 0 when a note-on of velocity 0 ended the note
};
static_assert(sizeof(NoteInfo) == 36);

}  // namespace notecast
