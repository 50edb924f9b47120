/*
 * Describes preset data as packed structs that are copied to and from the stream whole, so the
 * member order is the file format. A preset stream is a header, a body, an add-on block if the
 * magic is kPresetMagic20, and then the image blocks whose sizes the header gives. The assertions
 * at the end stop the build when a member moves.
 */
#pragma once
// The fixed little-endian layout of a preset stream ("PresetData" of a preset file) and of a
// preset list's header ("PresetListData"). Every text sits NUL-terminated in a zero-filled
// field. These layouts are the files users exchange: never change a size or an offset.
#include <bit>
#include <cstddef>
#include <cstdint>

// The numbers are copied without swapping bytes, so a big-endian machine would read them reversed.
static_assert(std::endian::native == std::endian::little, "preset files are little endian");

constexpr uint32_t kPresetMagic17 = 0x03FA15E3;
// Announces the add-on block between body and images; a stream with kPresetMagic17 has none.
constexpr uint32_t kPresetMagic20 = 0x03FA15E4;
constexpr uint32_t kPresetListMagic = 0x03FA15E5;
// Includes the NUL, so a text has at most 199 bytes.
constexpr int kPresetTextField = 200;
// A count may equal this number, which means a full array, but may not exceed it.
constexpr int kPresetSlots = 128;
constexpr int kPresetImageSlots = 4;

#pragma pack(push, 1)
struct PresetDataHeader {
    uint32_t magic;
    uint32_t bodySize;
    // Written as the number of filled slots; the reader goes by imageSize instead.
    uint32_t imageCount;
    // One size in bytes per slot. Zero marks an empty slot, which takes no room in the stream; the
    // others follow in slot order.
    uint32_t imageSize[kPresetImageSlots];
    uint32_t shapesIncluded;
    uint32_t backgroundsIncluded;
    char description[100];
};

using PresetTextField = char[kPresetTextField];

struct PresetDataBody {
    int32_t bUserPreset;
    PresetTextField presetFileName;
    int32_t nColorCnt;
    int32_t nColorIndex;
    // Red sits in the lowest byte, then green, then blue.
    uint32_t aCrBGColor[kPresetSlots];
    int32_t nPanningx;
    int32_t nPanningy;
    float fRespFreqMax;
    float fRespFreqMin;
    PresetTextField strEqualizer;
    int32_t nWidth;
    int32_t nHeight;
    int32_t nShapeIndex;
    int32_t nShapeCnt;
    PresetTextField StrShapeDir;
    // Takes 128 x 200 = 25600 bytes whatever nShapeCnt says, so nBgType lies at 1156 + 25600 =
    // 26756.
    PresetTextField aStrShape[kPresetSlots];
    int32_t nBgType;
    int32_t nBgIndex;
    int32_t nBgCnt;
    PresetTextField aStrBg[kPresetSlots];
    int32_t nBgRed;
    int32_t nBgGreen;
    int32_t nBgBlue;
    int32_t nShapeRootBoxCnt;
    PresetTextField aStrShapeRootBox[kPresetSlots];
    int32_t nShapeBoxIndex;
    int32_t nShapeBoxCnt;
    PresetTextField StrShapeBoxDir;
    PresetTextField aStrShapeBox[kPresetSlots];
    int32_t nBgBoxIndex;
    int32_t nBgBoxCnt;
    PresetTextField aStrBgBox[kPresetSlots];
    int32_t bMixShape;
    int32_t bInvertColor;
    int32_t nRotateScr;
    int32_t nShapeSize;
    int32_t nShapeNumber;
    int32_t nSizeContrast;
    float fTransitionTime;
    int32_t bImageShape;
    int32_t bAnimateShape;
    int32_t bRandomShape;
    int32_t nShapeChangeSpeed;
    int32_t nRespSensitivity;
    int32_t nFoStartValue;
    int32_t nFoEndValue;
    float fFoTime;
    int32_t eFoFlow;
    int32_t eDelayMode;
    int32_t nFoSpeed;
    int32_t bAlphaBlend;
};

struct PresetListHeader {
    uint32_t magic;
    float transitionDelay;
    uint32_t autoPresetMode;
    int32_t byTimeValue;
    int32_t byVolumeValue;
    char songName[100];
    uint32_t presetCount;
    uint32_t shapesIncluded;
    uint32_t backgroundsIncluded;
};
#pragma pack(pop)

constexpr uint32_t kPresetHeaderSize = 136;
constexpr uint32_t kPresetBodySize = 129476;
// No struct here backs this size: PresetFile.cpp copies this many bytes to and from an
// AddonSettings, which must not be smaller.
constexpr uint32_t kPresetAddonSize = 60;
constexpr uint32_t kPresetListHeaderSize = 132;

static_assert(sizeof(PresetDataHeader) == kPresetHeaderSize);
static_assert(sizeof(PresetDataBody) == kPresetBodySize);
static_assert(sizeof(PresetListHeader) == kPresetListHeaderSize);
// The offsets are checked as well as the sizes because two changes that cancel out would leave the
// total the same.
static_assert(offsetof(PresetDataHeader, description) == 36);
static_assert(offsetof(PresetDataBody, nColorCnt) == 204);
static_assert(offsetof(PresetDataBody, aCrBGColor) == 212);
static_assert(offsetof(PresetDataBody, strEqualizer) == 740);
static_assert(offsetof(PresetDataBody, aStrShape) == 1156);
static_assert(offsetof(PresetDataBody, nBgType) == 26756);
static_assert(offsetof(PresetDataBody, aStrBg) == 26768);
static_assert(offsetof(PresetDataBody, nBgRed) == 52368);
static_assert(offsetof(PresetDataBody, aStrShapeRootBox) == 52384);
static_assert(offsetof(PresetDataBody, nShapeBoxIndex) == 77984);
static_assert(offsetof(PresetDataBody, aStrShapeBox) == 78192);
static_assert(offsetof(PresetDataBody, nBgBoxIndex) == 103792);
static_assert(offsetof(PresetDataBody, aStrBgBox) == 103800);
static_assert(offsetof(PresetDataBody, bMixShape) == 129400);
static_assert(offsetof(PresetListHeader, songName) == 20);
static_assert(offsetof(PresetListHeader, presetCount) == 120);
