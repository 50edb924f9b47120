/*
 * Turns a standard MIDI file into one time-ordered event array and a block of meta payloads. Load
 * reads the file into memory for LoadBytes, which checks the header and track chunks, then
 * repeatedly picks the track with the earliest next event. ReadEvent decodes that event, Timestamp
 * advances the clock shared by the tracks, and Store appends the events worth keeping. The clock
 * relies on events arriving in tick order. Errors go through Fail, which leaves the sequence
 * empty.
 */
#include "notecast/dll/MidiSequence.h"

#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <new>

#include "platform/sys/SafeFile.h"

namespace notecast {

namespace {

// Four bytes of id, four of length and the six data bytes LoadBytes insists on.
constexpr size_t kHeaderSize = 14;
constexpr size_t kChunkHeaderSize = 8;

// Truncates toward zero; times beyond 32 bits wrap as a 32-bit clock does.
int32_t TruncateMs(double ms) {
    constexpr double kLimit = 9.0e18;
    // Converting a double outside the 64-bit range is undefined, so such values give 0; written as
    // a negation, the test catches NaN too. Within range, 4294967297.9 gives 1.
    if (!(ms > -kLimit && ms < kLimit)) return 0;
    return static_cast<int32_t>(
        static_cast<uint32_t>(static_cast<uint64_t>(static_cast<int64_t>(ms))));
}

uint32_t ReadBigEndian32(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}
uint16_t ReadBigEndian16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] << 8 | p[1]);
}

// Closes the file on every return path of Load.
struct FileCloser {
    void operator()(FILE* f) const { std::fclose(f); }
};

}  // namespace

// Reading state of one track while the tracks are merged.
struct MidiSequence::Track {
    bool ended{false};
    const uint8_t* cursor{};
    const uint8_t* end{};
    uint32_t tick{};  // absolute tick of the next event
    // 0 until the track's first channel message; a stored status is at least 0x80.
    uint8_t runningStatus{};

    bool ReadByte(uint8_t* out) {
        if (cursor >= end) return false;
        *out = *cursor++;
        return true;
    }
    // Seven bits a byte, highest first, with the top bit set on all but the last: 0x81 0x48 is 1 *
    // 128 + 72 = 200.
    bool ReadVariableLength(uint32_t* out) {
        uint32_t value = 0;
        uint8_t byte = 0;
        do {
            if (!ReadByte(&byte)) return false;
            value = (value << 7) | (byte & 0x7F);
        } while (byte & 0x80);
        *out = value;
        return true;
    }
    size_t Remaining() const { return static_cast<size_t>(end - cursor); }
};

// Big-endian: 07 A1 20 is 500000 microseconds, or 120 quarter notes a minute. A short payload
// gives 0.
uint32_t TempoMicroseconds(std::span<const uint8_t> payload) {
    if (payload.size() < 3) return 0;
    return uint32_t(payload[0]) << 16 | uint32_t(payload[1]) << 8 | payload[2];
}

// Numerator in the upper byte, denominator added as a power of two: the payload bytes 6, 3 give
// 0x0608 for 6/8. A power of 16 or more adds nothing, which keeps the shift in range.
uint16_t TimeSignatureValue(std::span<const uint8_t> payload) {
    if (payload.size() < 2) return 0;
    const unsigned power = payload[1];
    return static_cast<uint16_t>((unsigned(payload[0]) << 8) + (power < 16 ? 1u << power : 0u));
}

bool MidiSequence::GetEventCount(uint32_t* count) const {
    if (count) *count = EventCount();
    return true;
}

// The length sits in the four bytes before the offset, so an offset below 4, including the 0 for
// none, yields an empty span. The span points into m_payloads and is invalid after the next load.
std::span<const uint8_t> MidiSequence::Payload(const MidiEvent& event) const {
    if (event.payload < sizeof(uint32_t) || event.payload > m_payloads.size()) return {};
    uint32_t length = 0;
    std::memcpy(&length, m_payloads.data() + event.payload - sizeof(uint32_t), sizeof length);
    if (length > m_payloads.size() - event.payload) return {};
    return {m_payloads.data() + event.payload, length};
}

// Returns false so that a caller can return it directly. Format, track count and division keep the
// values last read.
bool MidiSequence::Fail(const char* why) {
    m_error = why;
    m_events.clear();
    m_payloads.clear();
    m_usedChannels.reset();
    return false;
}

bool MidiSequence::Load(const char* path) {
    m_error.clear();
    if (!path) return Fail("no file name");
    std::string why;
    std::unique_ptr<FILE, FileCloser> file(vtn::sys::OpenFileForReading(path, &why));
    if (!file)
        return Fail(why == "not a regular file" ? "not a regular file"
                                                : "the file cannot be opened");
    // Asked of the open descriptor, so the answer concerns the very file that is read below.
    struct stat info {};
    if (::fstat(::fileno(file.get()), &info) != 0 || !S_ISREG(info.st_mode))
        return Fail("not a regular file");
    if (std::fseek(file.get(), 0, SEEK_END) != 0) return Fail("the file cannot be read");
    const long size = std::ftell(file.get());
    if (size < 0 || std::fseek(file.get(), 0, SEEK_SET) != 0)
        return Fail("the file cannot be read");
    std::vector<uint8_t> bytes;
    try {
        bytes.resize(static_cast<size_t>(size));
    } catch (const std::bad_alloc&) {
        return Fail("the file is too large to read");
    }
    // An empty file skips the read, and LoadBytes then refuses it for its size.
    if (!bytes.empty() && std::fread(bytes.data(), 1, bytes.size(), file.get()) != bytes.size())
        return Fail("the file cannot be read whole");
    // The bytes go away on return; Store has copied the payloads, so no event refers to them.
    return LoadBytes(bytes.data(), bytes.size());
}

bool MidiSequence::LoadBytes(const uint8_t* data, size_t size) {
    m_tempo = m_nextTempo = kDefaultTempo;
    // Negative means that no event has been timed yet; a first event at beat 0 then differs from
    // it.
    m_lastBeats = -1.0f;
    m_lastTime = 0;
    m_runningTime = 0.0;
    m_error.clear();
    m_events.clear();
    m_payloads.assign(sizeof(uint32_t), 0);  // keeps offset 0 free to mean "none"
    m_usedChannels.reset();

    if (!data || size < kHeaderSize || std::memcmp(data, "MThd", 4) != 0 ||
        ReadBigEndian32(data + 4) != 6)
        return Fail("not a standard MIDI file");
    m_format = ReadBigEndian16(data + 8);
    m_trackCount = ReadBigEndian16(data + 10);
    m_division = ReadBigEndian16(data + 12);
    if (m_division == 0) return Fail("the file's division is 0");
    if (m_trackCount > kMaxTracks) return Fail("the file has more tracks than can be read");

    std::vector<Track> tracks(m_trackCount);
    size_t offset = kHeaderSize;
    size_t totalLength = 0;
    for (Track& track : tracks) {
        // offset never exceeds size, thanks to the header check and the length check below, so the
        // subtraction cannot wrap.
        if (size - offset < kChunkHeaderSize || std::memcmp(data + offset, "MTrk", 4) != 0)
            return Fail("a track chunk is missing");
        const uint32_t length = ReadBigEndian32(data + offset + 4);
        offset += kChunkHeaderSize;
        if (length > size - offset) return Fail("a track runs past the end of the file");
        track.cursor = data + offset;
        track.end = track.cursor + length;
        offset += length;
        totalLength += length;
        // An empty chunk takes no part in the merge; any other must open with a delta time, which
        // becomes its first absolute tick.
        if (length == 0)
            track.ended = true;
        else if (!track.ReadVariableLength(&track.tick))
            return Fail("a track ends inside a delta time");
    }
    // A starting capacity, not a limit: the array grows if the events are shorter than three bytes
    // on average.
    m_events.reserve(totalLength / 3);

    for (;;) {
        Track* next = nullptr;
        // The strict comparison gives equal ticks to the earlier track, so a tempo event in the
        // first track applies before later tracks' events at that tick.
        for (Track& track : tracks)
            if (!track.ended && (!next || track.tick < next->tick)) next = &track;
        if (!next) return true;
        if (!ReadEvent(*next)) return false;
    }
}

// Expects the cursor just past a delta time and leaves it past the next one, unless the track has
// ended.
bool MidiSequence::ReadEvent(Track& track) {
    uint8_t status = 0;
    if (!track.ReadByte(&status)) return Fail("a track ends without its end-of-track event");
    uint32_t message = 0;
    const uint8_t* payload = nullptr;
    uint32_t payloadLength = 0;
    bool store = false;

    if (status >= 0x80 && status <= 0xEF) {
        track.runningStatus = status;
        // Running status needs no such mark, as it repeats a channel already set here.
        m_usedChannels.set(status & 0x0F);
        // Program change and channel pressure carry a single data byte.
        const bool oneDataByte = (status & 0xF0) == 0xC0 || (status & 0xF0) == 0xD0;
        uint8_t data1 = 0, data2 = 0;
        if (!track.ReadByte(&data1) || (!oneDataByte && !track.ReadByte(&data2)))
            return Fail("a track ends inside a message");
        message = status | uint32_t(data1) << 8 | uint32_t(data2) << 16;
        store = true;
    } else if (status == 0xF0 || status == 0xF7) {
        uint32_t length = 0;
        if (!track.ReadVariableLength(&length) || length > track.Remaining())
            return Fail("a system exclusive message runs past its track");
        // Skipped and not stored, but its tick still moves the clock below.
        track.cursor += length;
    } else if (status == kMetaStatus) {
        uint8_t type = 0;
        uint32_t length = 0;
        if (!track.ReadByte(&type) || !track.ReadVariableLength(&length) ||
            length > track.Remaining())
            return Fail("a meta event runs past its track");
        payload = track.cursor;
        payloadLength = length;
        track.cursor += length;
        if (type == kMetaTempo) {
            if (length < 3) return Fail("a tempo event is too short");
            const uint32_t micros = TempoMicroseconds({payload, length});
            if (micros != 0) m_nextTempo = kMicrosPerMinute / micros;  // 0 keeps the tempo
        } else if (type == kMetaEndOfTrack) {
            track.ended = true;
        }
        message = kMetaStatus | uint32_t(type) << 8;
        // Other meta events are parsed only to get past them; an end of track closes its track
        // without being stored.
        store = type == kMetaTempo || type == kMetaTimeSignature;
    } else if (status < 0x80) {
        if (track.runningStatus == 0) return Fail("a track starts with running status");
        // The byte just read is already the first data byte: after status 0x90, the bytes 3C 40
        // make the message 0x403C90.
        const uint8_t running = track.runningStatus;
        const bool oneDataByte = (running & 0xF0) == 0xC0 || (running & 0xF0) == 0xD0;
        uint8_t data2 = 0;
        if (!oneDataByte && !track.ReadByte(&data2)) return Fail("a track ends inside a message");
        message = running | uint32_t(status) << 8 | uint32_t(data2) << 16;
        store = true;
    } else {
        return Fail("a track holds a system message a file may not hold");
    }

    // Every event read moves the clock, stored or not.
    const MidiEvent timed = Timestamp(track);
    if (store) Store(timed, message, payload, payloadLength);

    if (!track.ended) {
        uint32_t delta = 0;
        if (!track.ReadVariableLength(&delta)) return Fail("a track ends inside a delta time");
        track.tick += delta;
    }
    return true;
}

// At division 480 and tempo 120, tick 720 is beat 1.5, or 750 ms. The running time stays a double
// and is truncated only for the event, so the lost fractions do not add up.
MidiEvent MidiSequence::Timestamp(const Track& track) {
    MidiEvent event{};
    event.beats = static_cast<float>(track.tick) / static_cast<float>(m_division);
    if (event.beats == m_lastBeats) {
        event.timeMs = static_cast<uint32_t>(TruncateMs(m_runningTime));
    } else {
        const float last = m_lastBeats < 0.0f ? 0.0f : m_lastBeats;
        // Only the beats since the last event are charged at the current tempo: beat 4 at 120 is
        // 2000 ms, and if the tempo drops to 60 there, beat 5 is 3000 ms.
        m_runningTime += 60000.0 / m_tempo * (double(event.beats) - double(last));
        m_lastTime = TruncateMs(m_runningTime);
        event.timeMs = static_cast<uint32_t>(m_lastTime);
        m_lastBeats = event.beats;
    }
    // A tempo event's own time uses the tempo before it; the new one applies from here on.
    m_tempo = m_nextTempo;
    return event;
}

void MidiSequence::Store(MidiEvent event, uint32_t message, const uint8_t* payload,
                         uint32_t length) {
    if ((message & 0xFF) == kMetaStatus) {
        if (length > 0) {
            // Only the low 16 bits fit in the message; the payload block holds the full length.
            message |= (length & 0xFFFF) << 16;
            // The first payload puts its length at 4 and its bytes at 8, so that event stores
            // offset 8. An event without payload keeps 0.
            const size_t lengthAt = m_payloads.size();
            m_payloads.resize(lengthAt + sizeof(uint32_t) + length);
            std::memcpy(m_payloads.data() + lengthAt, &length, sizeof length);
            std::memcpy(m_payloads.data() + lengthAt + sizeof length, payload, length);
            event.payload = static_cast<uint32_t>(lengthAt + sizeof length);
        }
    }
    event.message = message;
    m_events.push_back(event);
}

}  // namespace notecast
