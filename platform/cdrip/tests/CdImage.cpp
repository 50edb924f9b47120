/*
 * Builds a disc image on disk: one BIN file of pattern bytes and a CUE sheet that places each
 * track in it. One byte offset and one sector count run on across the tracks, so the pattern never
 * restarts and the sheet's indexes match the data. Both streams close on return, before a caller
 * opens the path.
 */
#include "platform/cdrip/tests/CdImage.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <fstream>

namespace vtn::cdrip::fixtures {

std::string MakeTempFolder() {
    std::string pattern = ::testing::TempDir() + "/vtn-XXXXXX";
    // mkdtemp replaces the X's in place, so the string then holds the real folder name.
    if (!::mkdtemp(pattern.data())) return ::testing::TempDir();
    return pattern;
}

std::string WriteCdImage(const std::string& folder, const std::vector<int>& trackSectors) {
    const std::string bin = folder + "/disc.bin";
    const std::string cue = folder + "/disc.cue";
    std::ofstream data(bin, std::ios::binary | std::ios::trunc);
    std::ofstream sheet(cue, std::ios::trunc);
    sheet << "FILE \"disc.bin\" BINARY\n";
    uint64_t offset = 0;
    int sector = 0;
    for (size_t t = 0; t < trackSectors.size(); ++t) {
        char index[32];
        // Minutes, seconds and frames, at 75 sectors a second: sector 1300 becomes 00:17:25.
        std::snprintf(index, sizeof index, "%02d:%02d:%02d", sector / 75 / 60, sector / 75 % 60,
                      sector % 75);
        sheet << "  TRACK " << (t < 9 ? "0" : "") << t + 1 << " AUDIO\n    INDEX 01 " << index
              << "\n";
        for (int s = 0; s < trackSectors[t]; ++s) {
            char bytes[2352];
            for (int i = 0; i < 2352; ++i) bytes[i] = static_cast<char>(PatternByte(offset + i));
            data.write(bytes, sizeof bytes);
            offset += 2352;
        }
        sector += trackSectors[t];
    }
    return cue;
}

}  // namespace vtn::cdrip::fixtures
