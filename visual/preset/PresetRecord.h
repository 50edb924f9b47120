#pragma once
// One preset's display parameters as the shapes, the composer and the panels read them, and
// the add-on block kept beside it. Field names are the keys of the preset's text form.
#include <array>
#include <cstdint>
#include <string>

constexpr int kPresetNameSlots = 128;

using PresetNameArray = std::array<std::string, kPresetNameSlots>;

// Motion mode of a preset.
enum PresetDelayMode : int32_t {
    kDelayNone = 0,
    kDelayStay = 1,
    kDelayZoomIn = 2,
    kDelayZoomOut = 3,
    kDelayFlow = 4,
};

// Direction of the flow mode.
enum PresetFlow : int32_t {
    kFlowNone = 0,
    kFlowLeft = 1,
    kFlowUp = 2,
    kFlowRight = 3,
    kFlowDown = 4,
};

struct PresetRecord {
    int32_t bUserPreset{};
    std::string presetFileName;
    int32_t nPanningx{};
    int32_t nPanningy{};
    float fRespFreqMax{};
    float fRespFreqMin{};
    std::string strEqualizer;  // kind name of the shape engine
    int32_t nWidth{};
    int32_t nHeight{};
    int32_t nShapeIndex{};
    int32_t nShapeCnt{};
    std::string StrShapeDir;
    PresetNameArray aStrShape;
    int32_t nBgType{};
    int32_t nBgIndex{};
    int32_t nBgCnt{};
    PresetNameArray aStrBg;
    int32_t nBgRed{};
    int32_t nBgGreen{};
    int32_t nBgBlue{};
    int32_t nColorCnt{};
    int32_t nColorIndex{};
    std::array<uint32_t, kPresetNameSlots> aCrBGColor{};  // 0x00BBGGRR
    int32_t nShapeRootBoxCnt{};
    PresetNameArray aStrShapeRootBox;
    int32_t nShapeBoxIndex{};
    int32_t nShapeBoxCnt{};
    std::string StrShapeBoxDir;
    PresetNameArray aStrShapeBox;
    int32_t nBgBoxIndex{};
    int32_t nBgBoxCnt{};
    PresetNameArray aStrBgBox;
    int32_t bMixShape{};
    int32_t bInvertColor{};
    int32_t nRotateScr{};
    int32_t nShapeSize{};
    int32_t nShapeNumber{};
    int32_t nSizeContrast{};
    float fTransitionTime{};
    int32_t bImageShape{};
    int32_t bAnimateShape{};
    int32_t bRandomShape{};
    int32_t nShapeChangeSpeed{};
    int32_t nRespSensitivity{};
    int32_t nFoStartValue{};
    int32_t nFoEndValue{};
    float fFoTime{};
    int32_t eFoFlow{};
    int32_t eDelayMode{};
    int32_t nFoSpeed{};
    int32_t bAlphaBlend{};

    PresetRecord() = default;
    PresetRecord(const PresetRecord&) = default;
    // Copies the record part only (every slot of every array, whatever the counts say); a type
    // that derives from the record keeps its own members.
    PresetRecord& operator=(const PresetRecord& other);
};

// The add-on values kept beside a preset; fixed 60-byte layout, also stored in preset files.
struct AddonSettings {
    int32_t bMainTone{};
    int32_t nMainAxisNumber{};
    int32_t nTotalShapeNumber{};
    int32_t nAxisInternalNumber{};
    int32_t bSameFrequency{};
    int32_t nPosition{};  // 0 by sound, 1 random, 2 grid
    int32_t nColorHue{};
    int32_t nColorPercent{};
    int32_t bSizeFreeze{};
    int32_t nWaveMode{};  // -1 none, 0 the "1.7" wave, 1 the "XP" wave
    int32_t bFillInside{};
    int32_t bSmoothLine{};
    float fFadeInTime{};
    int32_t nScaleOut{};  // read as a signed byte
    int32_t nAutoInput{};

    // The block of a preset that came without one (an old preset file).
    static AddonSettings DefaultsFor(const PresetRecord& record);
};
static_assert(sizeof(AddonSettings) == 60, "the add-on block is a fixed 60-byte layout");

// Texts of the two enumerations in the text form; empty for values outside 1..4.
const char* DelayModeText(int32_t value);
const char* FlowText(int32_t value);
// Parsed back, exact and case-sensitive; anything else is 0.
int32_t DelayModeFromText(const std::string& text);
int32_t FlowFromText(const std::string& text);
