/*
 * Turns a preset record into the keys of one profile section and back. Writer and reader are a
 * pair: a key has to appear in both under the same spelling, or its value is lost on the way.
 * Scalars travel under their own names, the two enumerations as words, and each list as a count
 * followed by numbered keys such as "aStrBg[0]". The small helpers keep two rules for both
 * directions: a list is never walked past its array, and a missing number leaves the field alone.
 */
#include "visual/preset/PresetText.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "foundation/profile/YProfile.h"
#include "visual/preset/PresetRecord.h"

namespace {

// Counts outside the arrays are held to them: a negative count names no entry, a larger one
// the whole array.
int SlotsOf(int32_t count) {
    // Both directions rely on this for their loop bounds: a count of -1 gives 0 and no pass
    // through the loop, and one above kPresetNameSlots gives kPresetNameSlots.
    return std::clamp<int32_t>(count, 0, kPresetNameSlots);
}

// Gives the key of one list slot, so "aStrBg" and 2 become "aStrBg[2]". The reader builds its keys
// here as well, which keeps the two spellings equal.
std::string SlotKey(const char* name, int i) {
    return std::string(name) + "[" + std::to_string(i) + "]";
}

// Sets one key for each counted slot and removes none, so keys of a longer list written earlier
// can stay in the section. The count key written beside the list decides how many of them are
// read.
void WriteNames(YProfile& p, const char* section, const char* name, const PresetNameArray& names,
                int32_t count) {
    for (int i = 0; i < SlotsOf(count); ++i)
        p.SetText(section, SlotKey(name, i).c_str(), names[i].c_str());
}

// Unlike ReadInt, this stores the clamped value, so a record filled from text holds a count that
// fits its arrays. Without the key the count stays as it was.
void ReadCount(YProfile& p, const char* section, const char* key, int32_t& count) {
    int value = 0;
    if (p.GetInt(section, key, value)) count = SlotsOf(value);
}

// Needs the count that belongs to this very list, so ReadCount has to run first. A slot whose key
// is missing keeps the name it had.
void ReadNames(YProfile& p, const char* section, const char* name, PresetNameArray& names,
               int32_t count) {
    for (int i = 0; i < SlotsOf(count); ++i) p.GetText(section, SlotKey(name, i).c_str(), names[i]);
}

void ReadInt(YProfile& p, const char* section, const char* key, int32_t& field) {
    // The value lands in a local first, and the field changes only when the profile reports that
    // it found the key. That is how defaults in a fresh record survive a section with few keys.
    int value = 0;
    if (p.GetInt(section, key, value)) field = value;
}

void ReadFloat(YProfile& p, const char* section, const char* key, float& field) {
    float value = 0;
    if (p.GetFloat(section, key, value)) field = value;
}

}  // namespace

// Counts go out as the record holds them, while the lists after them stop at the array's end. A
// count of -1 is therefore written as -1 with no names, and reads back as 0.
int WritePresetSection(YProfile& p, const char* s, const PresetRecord& r) {
    p.SetText(s, "strEqualizer", r.strEqualizer.c_str());
    p.SetInt(s, "bMixShape", r.bMixShape);
    p.SetInt(s, "bInvertColor", r.bInvertColor);
    p.SetInt(s, "nRotateScr", r.nRotateScr);
    p.SetInt(s, "nWidth", r.nWidth);
    p.SetInt(s, "nHeight", r.nHeight);
    p.SetInt(s, "nShapeSize", r.nShapeSize);
    p.SetInt(s, "nShapeNumber", r.nShapeNumber);
    p.SetInt(s, "nSizeContrast", r.nSizeContrast);
    p.SetFloat(s, "fTransitionTime", r.fTransitionTime);
    p.SetInt(s, "bImageShape", r.bImageShape);
    p.SetInt(s, "bAnimateShape", r.bAnimateShape);
    p.SetInt(s, "bRandomShape", r.bRandomShape);
    p.SetInt(s, "nShapeChangeSpeed", r.nShapeChangeSpeed);
    p.SetInt(s, "nRespSensitivity", r.nRespSensitivity);
    p.SetFloat(s, "fRespFreqMax", r.fRespFreqMax);
    p.SetFloat(s, "fRespFreqMin", r.fRespFreqMin);
    p.SetInt(s, "nFoStartValue", r.nFoStartValue);
    p.SetInt(s, "nFoEndValue", r.nFoEndValue);
    p.SetFloat(s, "fFoTime", r.fFoTime);
    // The enumerations are written as words, so a new value needs its word in FlowText or
    // DelayModeText and in the matching function that reads it.
    p.SetText(s, "eFoFlow", FlowText(r.eFoFlow));
    p.SetText(s, "eDelayMode", DelayModeText(r.eDelayMode));
    p.SetInt(s, "nFoSpeed", r.nFoSpeed);
    p.SetInt(s, "bUserPreset", r.bUserPreset);
    p.SetText(s, "presetFileName", r.presetFileName.c_str());
    p.SetInt(s, "nPanningx", r.nPanningx);
    p.SetInt(s, "nPanningy", r.nPanningy);
    p.SetInt(s, "bAlphaBlend", r.bAlphaBlend);
    // The index fields are neither clamped nor compared with their counts, here or when read. An
    // index of -1 makes the trip unchanged, and code that uses one as a subscript must check it
    // itself.
    p.SetInt(s, "nShapeIndex", r.nShapeIndex);
    p.SetInt(s, "nShapeCnt", r.nShapeCnt);
    p.SetText(s, "StrShapeDir", r.StrShapeDir.c_str());
    WriteNames(p, s, "aStrShape", r.aStrShape, r.nShapeCnt);
    p.SetInt(s, "nBgType", r.nBgType);
    p.SetInt(s, "nBgIndex", r.nBgIndex);
    p.SetInt(s, "nBgCnt", r.nBgCnt);
    WriteNames(p, s, "aStrBg", r.aStrBg, r.nBgCnt);
    p.SetInt(s, "nColorCnt", r.nColorCnt);
    p.SetInt(s, "nColorIndex", r.nColorIndex);
    for (int i = 0; i < SlotsOf(r.nColorCnt); ++i) {
        // Colours go through a double because one with its top bit set, such as 0xFF000000 =
        // 4278190080, does not fit a signed 32-bit number. A double holds every 32-bit value
        // exactly.
        p.SetDouble(s, SlotKey("aCrBGColor", i).c_str(), static_cast<double>(r.aCrBGColor[i]));
    }
    p.SetInt(s, "nBgRed", r.nBgRed);
    p.SetInt(s, "nBgGreen", r.nBgGreen);
    p.SetInt(s, "nBgBlue", r.nBgBlue);
    p.SetInt(s, "nShapeRootBoxCnt", r.nShapeRootBoxCnt);
    WriteNames(p, s, "aStrShapeRootBox", r.aStrShapeRootBox, r.nShapeRootBoxCnt);
    p.SetInt(s, "nShapeBoxIndex", r.nShapeBoxIndex);
    p.SetInt(s, "nShapeBoxCnt", r.nShapeBoxCnt);
    p.SetText(s, "StrShapeBoxDir", r.StrShapeBoxDir.c_str());
    WriteNames(p, s, "aStrShapeBox", r.aStrShapeBox, r.nShapeBoxCnt);
    p.SetInt(s, "nBgBoxIndex", r.nBgBoxIndex);
    p.SetInt(s, "nBgBoxCnt", r.nBgBoxCnt);
    WriteNames(p, s, "aStrBgBox", r.aStrBgBox, r.nBgBoxCnt);
    return 1;
}

// Keys are looked up by name, so most lines may stand in any order; the exception is that each
// ReadCount comes before the loop or ReadNames call that uses its count.
int ReadPresetSection(YProfile& p, const char* s, PresetRecord& r) {
    p.GetText(s, "strEqualizer", r.strEqualizer);
    ReadInt(p, s, "bMixShape", r.bMixShape);
    ReadInt(p, s, "bInvertColor", r.bInvertColor);
    ReadInt(p, s, "nRotateScr", r.nRotateScr);
    ReadInt(p, s, "nWidth", r.nWidth);
    ReadInt(p, s, "nHeight", r.nHeight);
    ReadInt(p, s, "nShapeSize", r.nShapeSize);
    ReadInt(p, s, "nShapeNumber", r.nShapeNumber);
    ReadInt(p, s, "nSizeContrast", r.nSizeContrast);
    ReadFloat(p, s, "fTransitionTime", r.fTransitionTime);
    ReadInt(p, s, "bImageShape", r.bImageShape);
    ReadInt(p, s, "bAnimateShape", r.bAnimateShape);
    ReadInt(p, s, "bRandomShape", r.bRandomShape);
    ReadInt(p, s, "nShapeChangeSpeed", r.nShapeChangeSpeed);
    ReadInt(p, s, "nRespSensitivity", r.nRespSensitivity);
    ReadFloat(p, s, "fRespFreqMax", r.fRespFreqMax);
    ReadFloat(p, s, "fRespFreqMin", r.fRespFreqMin);
    ReadInt(p, s, "nFoStartValue", r.nFoStartValue);
    ReadInt(p, s, "nFoEndValue", r.nFoEndValue);
    ReadFloat(p, s, "fFoTime", r.fFoTime);
    // Assigned without a test for the key, unlike the numbers, so whatever the record held before
    // is always replaced.
    r.eFoFlow = FlowFromText(p.GetText(s, "eFoFlow"));
    r.eDelayMode = DelayModeFromText(p.GetText(s, "eDelayMode"));
    ReadInt(p, s, "bUserPreset", r.bUserPreset);
    p.GetText(s, "presetFileName", r.presetFileName);
    ReadInt(p, s, "nFoSpeed", r.nFoSpeed);
    ReadInt(p, s, "nPanningx", r.nPanningx);
    ReadInt(p, s, "nPanningy", r.nPanningy);
    ReadInt(p, s, "bAlphaBlend", r.bAlphaBlend);
    ReadInt(p, s, "nShapeIndex", r.nShapeIndex);
    ReadCount(p, s, "nShapeCnt", r.nShapeCnt);
    p.GetText(s, "StrShapeDir", r.StrShapeDir);
    ReadNames(p, s, "aStrShape", r.aStrShape, r.nShapeCnt);
    ReadInt(p, s, "nBgType", r.nBgType);
    ReadInt(p, s, "nBgIndex", r.nBgIndex);
    ReadCount(p, s, "nBgCnt", r.nBgCnt);
    ReadNames(p, s, "aStrBg", r.aStrBg, r.nBgCnt);
    ReadCount(p, s, "nColorCnt", r.nColorCnt);
    ReadInt(p, s, "nColorIndex", r.nColorIndex);
    for (int i = 0; i < SlotsOf(r.nColorCnt); ++i) {
        double value = 0;
        // A colour beyond 32 bits is no colour: the entry keeps what it held.
        if (p.GetDouble(s, SlotKey("aCrBGColor", i).c_str(), value) && value > -2147483649.0 &&
            value < 4294967296.0) {
            // The step through a signed 64-bit number makes negative text well defined: -1 becomes
            // 0xFFFFFFFF, whereas casting a negative double straight to unsigned is undefined. The
            // bounds above also stop a NaN, which fails both comparisons.
            r.aCrBGColor[i] = static_cast<uint32_t>(static_cast<int64_t>(value));
        }
    }
    ReadInt(p, s, "nBgRed", r.nBgRed);
    ReadInt(p, s, "nBgGreen", r.nBgGreen);
    ReadInt(p, s, "nBgBlue", r.nBgBlue);
    ReadCount(p, s, "nShapeRootBoxCnt", r.nShapeRootBoxCnt);
    ReadNames(p, s, "aStrShapeRootBox", r.aStrShapeRootBox, r.nShapeRootBoxCnt);
    ReadInt(p, s, "nShapeBoxIndex", r.nShapeBoxIndex);
    ReadCount(p, s, "nShapeBoxCnt", r.nShapeBoxCnt);
    p.GetText(s, "StrShapeBoxDir", r.StrShapeBoxDir);
    ReadNames(p, s, "aStrShapeBox", r.aStrShapeBox, r.nShapeBoxCnt);
    ReadInt(p, s, "nBgBoxIndex", r.nBgBoxIndex);
    ReadCount(p, s, "nBgBoxCnt", r.nBgBoxCnt);
    ReadNames(p, s, "aStrBgBox", r.aStrBgBox, r.nBgBoxCnt);
    return 1;
}
