/*
 * Builds Standard MIDI Files in memory for the tests. Tracks collect delta-timed events as raw
 * bytes, Bytes puts the header and chunk lengths around them, and Write stores the result in a
 * temporary folder and returns its path. Contents are not validated, so a track without an end
 * event is written as it stands.
 */
#include "notecast/dll/tests/MidiFileBuilder.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace notecast::test {

// Groups of seven bits are gathered lowest first and written highest first, with the top bit set
// on all but the last byte: 200 becomes 0x81 0x48. Five groups cover 32 bits, and zero still
// writes one byte.
void AppendVariableLength(std::vector<uint8_t>& out, uint32_t value) {
    uint8_t groups[5];
    int n = 0;
    do {
        groups[n++] = value & 0x7F;
        value >>= 7;
    } while (value);
    while (n > 1) out.push_back(groups[--n] | 0x80);
    out.push_back(groups[0]);
}

TrackBuilder& TrackBuilder::Event(uint32_t delta, std::initializer_list<uint8_t> data) {
    AppendVariableLength(bytes, delta);
    bytes.insert(bytes.end(), data);
    return *this;
}

TrackBuilder& TrackBuilder::Tempo(uint32_t delta, uint32_t micros) {
    // Only the low 24 bits fit: 600000 is written as 09 27 C0.
    return Event(delta,
                 {0xFF, 0x51, 0x03, uint8_t(micros >> 16), uint8_t(micros >> 8), uint8_t(micros)});
}

TrackBuilder& TrackBuilder::TimeSignature(uint32_t delta, uint8_t numerator, uint8_t power) {
    // The denominator is stored as a power of two, so 6/8 takes 6 and 3.
    return Event(delta, {0xFF, 0x58, 0x04, numerator, power, 24, 8});
}

TrackBuilder& MidiFileBuilder::AddTrack() {
    m_tracks.emplace_back();
    return m_tracks.back();
}

namespace {
void Append32(std::vector<uint8_t>& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(uint8_t(v >> shift));
}
void Append16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(uint8_t(v >> 8));
    out.push_back(uint8_t(v));
}
}  // namespace

std::vector<uint8_t> MidiFileBuilder::Bytes() const {
    std::vector<uint8_t> out{'M', 'T', 'h', 'd'};
    Append32(out, 6);
    Append16(out, m_format);
    Append16(out, static_cast<uint16_t>(m_tracks.size()));
    Append16(out, m_division);
    for (const TrackBuilder& track : m_tracks) {
        out.insert(out.end(), {'M', 'T', 'r', 'k'});
        Append32(out, static_cast<uint32_t>(track.bytes.size()));
        out.insert(out.end(), track.bytes.begin(), track.bytes.end());
    }
    return out;
}

namespace {
// The test's own folder, removed when the test program ends.
struct TempFolder {
    std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("notecast-tests-" + std::to_string(getpid()));
    ~TempFolder() {
        // The error_code overload reports failure without throwing, which a destructor must not
        // do.
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
};
}  // namespace

std::string WriteBytes(const std::string& name, const std::vector<uint8_t>& bytes) {
    static TempFolder folder;
    std::filesystem::create_directories(folder.path);
    const std::filesystem::path path = folder.path / name;
    // The temporary stream closes at the end of this statement, so the file is complete before its
    // path is returned. An existing file of the same name is overwritten.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    return path.string();
}

std::string MidiFileBuilder::Write(const std::string& name) const {
    return WriteBytes(name, Bytes());
}

}  // namespace notecast::test
