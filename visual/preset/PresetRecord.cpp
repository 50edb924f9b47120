/*
 * Copies preset records, builds an add-on block for a preset that has none, and turns motion mode
 * and flow direction into text and back. The four text functions share two lookup helpers and
 * differ only in the table they pass. Value 0 and the empty text stand for each other, so an
 * out-of-range value comes back as 0 after a round trip.
 */
#include "visual/preset/PresetRecord.h"

namespace {

// The position in each table is the enum's number, so the order must match the enums: "e_dt_up"
// sits at 2, which is kFlowUp.
constexpr const char* kFlowTexts[] = {"", "e_dt_left", "e_dt_up", "e_dt_right", "e_dt_down"};
constexpr const char* kDelayTexts[] = {"", "e_stay", "e_zoomin", "e_zoomout", "e_flow"};

const char* EnumText(const char* const (&texts)[5], int32_t value) {
    // The range check keeps a bad value, such as 7, from indexing past the five entries.
    return value >= 1 && value <= 4 ? texts[value] : "";
}

int32_t EnumValue(const char* const (&texts)[5], const std::string& text) {
    // Starts at 1, so empty text matches nothing and ends as 0; "e_flow" gives 4.
    for (int32_t v = 1; v <= 4; ++v) {
        if (text == texts[v]) return v;
    }
    return 0;
}

}  // namespace

// Fields are copied by hand, so a new one must be added here too: the defaulted copy constructor
// picks it up by itself, but assignment would silently keep the old value.
PresetRecord& PresetRecord::operator=(const PresetRecord& other) {
    if (this == &other) return *this;
    bUserPreset = other.bUserPreset;
    presetFileName = other.presetFileName;
    nPanningx = other.nPanningx;
    nPanningy = other.nPanningy;
    fRespFreqMax = other.fRespFreqMax;
    fRespFreqMin = other.fRespFreqMin;
    strEqualizer = other.strEqualizer;
    nWidth = other.nWidth;
    nHeight = other.nHeight;
    nShapeIndex = other.nShapeIndex;
    nShapeCnt = other.nShapeCnt;
    StrShapeDir = other.StrShapeDir;
    aStrShape = other.aStrShape;
    nBgType = other.nBgType;
    nBgIndex = other.nBgIndex;
    nBgCnt = other.nBgCnt;
    aStrBg = other.aStrBg;
    nBgRed = other.nBgRed;
    nBgGreen = other.nBgGreen;
    nBgBlue = other.nBgBlue;
    nColorCnt = other.nColorCnt;
    nColorIndex = other.nColorIndex;
    aCrBGColor = other.aCrBGColor;
    nShapeRootBoxCnt = other.nShapeRootBoxCnt;
    aStrShapeRootBox = other.aStrShapeRootBox;
    nShapeBoxIndex = other.nShapeBoxIndex;
    nShapeBoxCnt = other.nShapeBoxCnt;
    StrShapeBoxDir = other.StrShapeBoxDir;
    aStrShapeBox = other.aStrShapeBox;
    nBgBoxIndex = other.nBgBoxIndex;
    nBgBoxCnt = other.nBgBoxCnt;
    aStrBgBox = other.aStrBgBox;
    bMixShape = other.bMixShape;
    bInvertColor = other.bInvertColor;
    nRotateScr = other.nRotateScr;
    nShapeSize = other.nShapeSize;
    nShapeNumber = other.nShapeNumber;
    nSizeContrast = other.nSizeContrast;
    fTransitionTime = other.fTransitionTime;
    bImageShape = other.bImageShape;
    bAnimateShape = other.bAnimateShape;
    bRandomShape = other.bRandomShape;
    nShapeChangeSpeed = other.nShapeChangeSpeed;
    nRespSensitivity = other.nRespSensitivity;
    nFoStartValue = other.nFoStartValue;
    nFoEndValue = other.nFoEndValue;
    fFoTime = other.fFoTime;
    eFoFlow = other.eFoFlow;
    eDelayMode = other.eDelayMode;
    nFoSpeed = other.nFoSpeed;
    bAlphaBlend = other.bAlphaBlend;
    return *this;
}

AddonSettings AddonSettings::DefaultsFor(const PresetRecord& record) {
    AddonSettings block;
    block.nMainAxisNumber = 5;
    block.nTotalShapeNumber = 100;
    block.nAxisInternalNumber = 1;
    block.bSmoothLine = 1;
    block.fFadeInTime = 0.1f;
    // The wave mode depends on the record: -1 for image shapes, otherwise 0. Fields not set here
    // stay zero from their initializers.
    block.nWaveMode = record.bImageShape != 0 ? -1 : 0;
    return block;
}

const char* DelayModeText(int32_t value) {
    return EnumText(kDelayTexts, value);
}
const char* FlowText(int32_t value) {
    return EnumText(kFlowTexts, value);
}
int32_t DelayModeFromText(const std::string& text) {
    return EnumValue(kDelayTexts, text);
}
int32_t FlowFromText(const std::string& text) {
    return EnumValue(kFlowTexts, text);
}
