#pragma once
// Writes a BIN/CUE disc image of audio tracks for tests; libcdio opens it as a disc.
#include <cstdint>
#include <string>
#include <vector>

namespace vtn::cdrip::fixtures {

// The byte at offset i of the disc's audio (from the first track's first sector).
inline uint8_t PatternByte(uint64_t i) {
    return static_cast<uint8_t>((i * 7 + i / 2352) & 0xFF);
}

// A new empty folder under the test's temporary folder, so tests running at once never share
// files.
std::string MakeTempFolder();

// Tracks of the given sector counts, back to back; returns the path of the .cue file.
std::string WriteCdImage(const std::string& folder, const std::vector<int>& trackSectors);

}  // namespace vtn::cdrip::fixtures
