#pragma once
// The CD-ripping library's entry points, as the CD reader and the player panel bind them by name
// from CDRip.so. The library reads audio CDs through libcdio: the drive named by the environment
// variable VTN_CDROM (a device or a BIN/CUE, TOC or NRG image), else the system's default drive.
#include <cstdint>

namespace vtn::cdrip {

// One entry of the table of contents.
struct TocEntry {
    uint32_t startSector;
    uint8_t flags;  // 0x04: a data track
    uint8_t trackNumber;
    uint8_t reserved[2];
};
static_assert(sizeof(TocEntry) == 8);

// Results of CR_RipChunk.
constexpr int32_t kRipOk = 0;
constexpr int32_t kRipError = 1;
constexpr int32_t kRipOkJitter = 3;
constexpr int32_t kRipDone = 4;

constexpr int32_t kSectorBytes = 2352;

// The 43 entry points, in the order they are bound.
inline constexpr const char* kEntryPointNames[] = {
    "CR_Init",
    "CR_DeInit",
    "CR_GetCDRipVersion",
    "CR_GetNumCDROM",
    "CR_GetActiveCDROM",
    "CR_SetActiveCDROM",
    "CR_SelectCDROMType",
    "CR_GetCDROMType",
    "CR_GetCDROMParameters",
    "CR_SetCDROMParameters",
    "CR_OpenRipper",
    "CR_CloseRipper",
    "CR_GetPercentCompleted",
    "CR_GetPeakValue",
    "CR_GetNumberOfJitterErrors",
    "CR_GetJitterPosition",
    "CR_RipChunk",
    "CR_LoadSettings",
    "CR_SaveSettings",
    "CR_NormalizeChunk",
    "CR_ReadToc",
    "CR_ReadCDText",
    "CR_GetNumTocEntries",
    "CR_GetTocEntry",
    "CR_IsUnitReady",
    "CR_IsMediaLoaded",
    "CR_EjectCD",
    "CR_IsAudioPlaying",
    "CR_PlayTrack",
    "CR_StopPlayTrack",
    "CR_PauseCD",
    "CR_GetCDStatusInfo",
    "CR_LockCD",
    "CR_GetSubChannelTrackInfo",
    "CR_GetPlayPosition",
    "CR_SetPlayPosition",
    "CR_PlaySection",
    "CR_GetLastJitterErrorPosition",
    "CR_GetCurrentRipSector",
    "CR_SetTransportLayer",
    "CR_GetTransportLayer",
    "CR_ScanForC2Errors",
    "CR_GetDetailedDriveInfo",
};
static_assert(sizeof(kEntryPointNames) / sizeof(kEntryPointNames[0]) == 43);

using CR_Init_t = int32_t (*)(const char* settingsPath);
using CR_DeInit_t = int32_t (*)();
using CR_ReadToc_t = int32_t (*)();
using CR_GetNumTocEntries_t = int32_t (*)();
using CR_GetTocEntry_t = TocEntry (*)(int32_t index);
using CR_IsMediaLoaded_t = int32_t (*)(int32_t* status);
using CR_OpenRipper_t = int32_t (*)(int32_t* bufferBytes, int32_t firstSector, int32_t lastSector);
using CR_CloseRipper_t = int32_t (*)();
using CR_RipChunk_t = int32_t (*)(uint8_t* buffer, int32_t* bytes, int32_t* abort);
using CR_GetTransportLayer_t = int32_t (*)();
using CR_SetTransportLayer_t = void (*)(int32_t layer);
using CR_SaveSettings_t = void (*)();
using CR_LockCD_t = int32_t (*)(int32_t lock);
using CR_EjectCD_t = int32_t (*)(int32_t eject);

}  // namespace vtn::cdrip
