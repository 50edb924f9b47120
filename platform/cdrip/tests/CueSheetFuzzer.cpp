// A CD image as the player finds it through VTN_CDROM: the fuzzed bytes are the CUE sheet, beside
// a small BIN file; the table of contents is read and the first track ripped a little.
#include <stdlib.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "platform/cdrip/CDRip.h"
#include "tests/ProcessTempFolder.h"

using namespace vtn::cdrip;

extern "C" {
// The header offers only pointer types for run-time binding, while this program links the
// functions directly. The signatures must be kept equal to those types by hand.
int32_t CR_Init(const char* settingsPath);
int32_t CR_DeInit();
int32_t CR_ReadToc();
int32_t CR_GetNumTocEntries();
TocEntry CR_GetTocEntry(int32_t index);
int32_t CR_OpenRipper(int32_t* bufferBytes, int32_t firstSector, int32_t lastSector);
int32_t CR_RipChunk(uint8_t* buffer, int32_t* bytes, int32_t* abort);
int32_t CR_CloseRipper();
}

namespace {
// The first call creates the BIN file and sets the variable; later calls only return the path, so
// from one input to the next just the sheet is rewritten.
const std::string& CuePath() {
    static const std::string path = [] {
        const std::string folder = vtn::testsupport::ProcessTempFolder();
        std::ofstream bin(folder + "/disc.bin", std::ios::binary);
        const std::vector<char> sectors(20 * kSectorBytes, '\x5a');
        bin.write(sectors.data(), std::streamsize(sectors.size()));
        setenv("VTN_CDROM", (folder + "/disc.cue").c_str(), 1);
        return folder + "/disc.cue";
    }();
    return path;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The temporary stream is closed at the end of this statement, so the whole sheet is on disk
    // before the library looks for it.
    std::ofstream(CuePath(), std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), std::streamsize(size));
    CR_Init(nullptr);
    if (CR_ReadToc() == 0) {
        const int32_t tracks = CR_GetNumTocEntries();
        // Runs one past the track count to include the end-of-disc entry, and the cap bounds the
        // loop if a sheet yields a huge count. A negative count skips it.
        for (int32_t i = 0; i <= tracks && i < 100; ++i) CR_GetTocEntry(i);
        if (tracks > 0) {
            const TocEntry first = CR_GetTocEntry(0), next = CR_GetTocEntry(1);
            int32_t bytes = 0;
            // The last sector is included, hence the -1: tracks starting at 0 and 300 give
            // min(300, 40) - 1 = 39. Two tracks starting at the same sector give an end before the
            // start.
            const int32_t last = std::min<int64_t>(next.startSector, first.startSector + 40) - 1;
            if (CR_OpenRipper(&bytes, static_cast<int32_t>(first.startSector), last) == 0 &&
                bytes > 0) {
                std::vector<uint8_t> buffer(static_cast<size_t>(bytes));
                int32_t got = 0, abort = 0;
                // Four chunks at most keep each input quick; any result but kRipOk, the end
                // included, stops earlier.
                for (int chunk = 0; chunk < 4; ++chunk)
                    if (CR_RipChunk(buffer.data(), &got, &abort) != kRipOk) break;
                CR_CloseRipper();
            }
        }
    }
    // Runs whether or not the contents could be read, pairing the CR_Init above before the next
    // input.
    CR_DeInit();
    return 0;
}
