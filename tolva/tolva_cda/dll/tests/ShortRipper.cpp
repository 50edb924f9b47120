// A CD-ripping library whose ripper stops early: one 100-sector track, of which only 30 sectors
// (or SHORT_RIPPER_SECTORS) are ever ripped (bytes 0x55), then the range is reported done.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/cdrip/CDRip.h"

// C linkage keeps the names unmangled, and default visibility keeps them in the symbol table for
// lookup by name.
#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {
constexpr int32_t kChunkSectors = 10;
// Sectors ripped since the last CR_OpenRipper. The requested range is ignored, so a reopened rip
// starts from 0 again.
int32_t g_ripped = 0;
// Reads the environment on each call, so a test can change the count while the library stays
// loaded.
int32_t RippedSectors() {
    const char* sectors = std::getenv("SHORT_RIPPER_SECTORS");
    return sectors != nullptr ? std::atoi(sectors) : 30;
}
}  // namespace

FAKE_EXPORT int32_t CR_Init(const char*) {
    return 0;
}
FAKE_EXPORT int32_t CR_ReadToc() {
    return 0;
}
FAKE_EXPORT int32_t CR_GetNumTocEntries() {
    return 1;
}
// Index 1 lies past the single track and marks where it ends: a start of 100 makes the track
// sectors 0 to 99.
FAKE_EXPORT vtn::cdrip::TocEntry CR_GetTocEntry(int32_t index) {
    vtn::cdrip::TocEntry e{};
    e.startSector = index == 0 ? 0 : 100;
    e.trackNumber = static_cast<uint8_t>(index + 1);
    return e;
}
FAKE_EXPORT int32_t CR_IsMediaLoaded(int32_t* status) {
    *status = 0;
    return 0;
}
// Reports 10 * 2352 = 23520 bytes, the size the reader gives its rip buffer and the most that
// CR_RipChunk writes.
FAKE_EXPORT int32_t CR_OpenRipper(int32_t* bytes, int32_t, int32_t) {
    *bytes = kChunkSectors * vtn::cdrip::kSectorBytes;
    g_ripped = 0;
    return 0;
}
FAKE_EXPORT int32_t CR_RipChunk(uint8_t* buffer, int32_t* bytes, int32_t*) {
    // With 95 sectors this gives nine chunks of 10, one of 5, then 0, which is answered as done.
    // *bytes stays unwritten then.
    const int32_t sectors = std::min(kChunkSectors, RippedSectors() - g_ripped);
    if (sectors <= 0) return vtn::cdrip::kRipDone;
    std::memset(buffer, 0x55, sectors * vtn::cdrip::kSectorBytes);
    *bytes = sectors * vtn::cdrip::kSectorBytes;
    g_ripped += sectors;
    return vtn::cdrip::kRipOk;
}

// The rest is bound but not called by the reader.
#define FAKE_UNUSED(name)        \
    FAKE_EXPORT int32_t name() { \
        return 0;                \
    }
// The reader refuses a library that lacks one of its 43 names, so these stubs complete the set.
// CR_CloseRipper and CR_DeInit do get called, when a rip is closed and when the reader is
// destroyed; it ignores what they return.
FAKE_UNUSED(CR_DeInit)
FAKE_UNUSED(CR_GetCDRipVersion)
FAKE_UNUSED(CR_GetNumCDROM)
FAKE_UNUSED(CR_GetActiveCDROM)
FAKE_UNUSED(CR_SetActiveCDROM)
FAKE_UNUSED(CR_SelectCDROMType)
FAKE_UNUSED(CR_GetCDROMType)
FAKE_UNUSED(CR_GetCDROMParameters)
FAKE_UNUSED(CR_SetCDROMParameters)
FAKE_UNUSED(CR_CloseRipper)
FAKE_UNUSED(CR_GetPercentCompleted)
FAKE_UNUSED(CR_GetPeakValue)
FAKE_UNUSED(CR_GetNumberOfJitterErrors)
FAKE_UNUSED(CR_GetJitterPosition)
FAKE_UNUSED(CR_LoadSettings)
FAKE_UNUSED(CR_SaveSettings)
FAKE_UNUSED(CR_NormalizeChunk)
FAKE_UNUSED(CR_ReadCDText)
FAKE_UNUSED(CR_IsUnitReady)
FAKE_UNUSED(CR_EjectCD)
FAKE_UNUSED(CR_IsAudioPlaying)
FAKE_UNUSED(CR_PlayTrack)
FAKE_UNUSED(CR_StopPlayTrack)
FAKE_UNUSED(CR_PauseCD)
FAKE_UNUSED(CR_GetCDStatusInfo)
FAKE_UNUSED(CR_LockCD)
FAKE_UNUSED(CR_GetSubChannelTrackInfo)
FAKE_UNUSED(CR_GetPlayPosition)
FAKE_UNUSED(CR_SetPlayPosition)
FAKE_UNUSED(CR_PlaySection)
FAKE_UNUSED(CR_GetLastJitterErrorPosition)
FAKE_UNUSED(CR_GetCurrentRipSector)
FAKE_UNUSED(CR_SetTransportLayer)
FAKE_UNUSED(CR_GetTransportLayer)
FAKE_UNUSED(CR_ScanForC2Errors)
FAKE_UNUSED(CR_GetDetailedDriveInfo)
