/*
 * Checks the conversion between a PresetRecord and its profile section, in both directions. Sample
 * supplies a filled record; the tests write it, read it back, or read hand-written text over it,
 * and then compare fields. Together they fix the text form of each value type, what a missing key
 * does to a field, and how counts and colours outside their range are treated. Reading overlays an
 * existing record, so the values set before a read are part of several tests.
 */
#include <gtest/gtest.h>

#include <string>

#include "foundation/profile/YProfile.h"
#include "visual/preset/PresetRecord.h"
#include "visual/preset/PresetText.h"

namespace {

void Load(YProfile& p, const std::string& text) {
    EXPECT_EQ(p.LoadFromBuffer(text.data(), static_cast<unsigned>(text.size()), 0), 1);
}

// Most values differ from the defaults of a new record, so a field that is skipped on the way out
// or in shows up in the comparison. Two shapes are counted but three are named, which lets the
// tests check the cut at the count.
PresetRecord Sample() {
    PresetRecord r;
    r.strEqualizer = "SonicRadar";
    r.presetFileName = "my preset.PS2";
    r.nPanningx = -12;
    r.nPanningy = 7;
    r.fRespFreqMax = 8000.5f;
    r.fRespFreqMin = 40.25f;
    r.nWidth = 80;
    r.nHeight = 90;
    r.nShapeCnt = 2;
    r.aStrShape[0] = "ring.bmp";
    r.aStrShape[1] = "star.bmp";
    r.aStrShape[2] = "not written.bmp";
    r.nBgType = 1;
    r.nBgCnt = 1;
    r.aStrBg[0] = "sky.jpg";
    r.nColorCnt = 2;
    r.aCrBGColor[0] = 0x00FFFFFF;
    r.aCrBGColor[1] = 0x00102030;
    r.nShapeBoxCnt = 1;
    r.aStrShapeBox[0] = "box.bmp";
    r.StrShapeBoxDir = "Shapes";
    r.nBgBoxCnt = 1;
    r.aStrBgBox[0] = "bgbox.bmp";
    r.nShapeRootBoxCnt = 1;
    r.aStrShapeRootBox[0] = "root.bmp";
    r.fTransitionTime = 2.0f;
    r.fFoTime = 1.5f;
    r.eFoFlow = kFlowDown;
    r.eDelayMode = kDelayZoomOut;
    r.nFoSpeed = 33;
    r.bAlphaBlend = 1;
    r.nBgRed = 1;
    r.nBgGreen = 2;
    r.nBgBlue = 3;
    return r;
}

}  // namespace

TEST(PresetText, WriteThenReadGivesTheRecordBack) {
    YProfile p;
    const PresetRecord written = Sample();
    EXPECT_EQ(WritePresetSection(p, "Preset1", written), 1);
    PresetRecord read;
    EXPECT_EQ(ReadPresetSection(p, "Preset1", read), 1);
    EXPECT_EQ(read.strEqualizer, "SonicRadar");
    EXPECT_EQ(read.presetFileName, "my preset.PS2");
    EXPECT_EQ(read.nPanningx, -12);
    // 8000.5 and 40.25 are exact in binary and need few decimals, so they can be compared for
    // equality after passing through text.
    EXPECT_EQ(read.fRespFreqMax, 8000.5f);
    EXPECT_EQ(read.fRespFreqMin, 40.25f);
    EXPECT_EQ(read.nShapeCnt, 2);
    EXPECT_EQ(read.aStrShape[1], "star.bmp");
    EXPECT_EQ(read.aStrShape[2], "");  // past the count: neither written nor read
    EXPECT_EQ(read.aStrBg[0], "sky.jpg");
    EXPECT_EQ(read.aCrBGColor[0], 0x00FFFFFFu);
    EXPECT_EQ(read.aCrBGColor[1], 0x00102030u);
    EXPECT_EQ(read.aStrShapeBox[0], "box.bmp");
    EXPECT_EQ(read.StrShapeBoxDir, "Shapes");
    EXPECT_EQ(read.aStrBgBox[0], "bgbox.bmp");
    EXPECT_EQ(read.aStrShapeRootBox[0], "root.bmp");
    EXPECT_EQ(read.eFoFlow, kFlowDown);
    EXPECT_EQ(read.eDelayMode, kDelayZoomOut);
    EXPECT_EQ(read.nFoSpeed, 33);
    EXPECT_EQ(read.fTransitionTime, 2.0f);
    EXPECT_EQ(read.nBgBlue, 3);
}

TEST(PresetText, ValuesAreWrittenInTheirTypedForms) {
    YProfile p;
    WritePresetSection(p, "P", Sample());
    // The form depends on the type: a colour is written as a double without a suffix (0x00FFFFFF
    // is 16777215), a float ends in f, an integer is bare and an enumeration is a word.
    EXPECT_EQ(p.GetText("P", "aCrBGColor[0]"), "16777215.000000");
    EXPECT_EQ(p.GetText("P", "fFoTime"), "1.500000f");
    EXPECT_EQ(p.GetText("P", "nWidth"), "80");
    EXPECT_EQ(p.GetText("P", "eFoFlow"), "e_dt_down");
    PresetRecord odd;
    // No text exists for 7, so an empty value is written and the number is lost.
    odd.eFoFlow = 7;
    WritePresetSection(p, "Q", odd);
    EXPECT_EQ(p.GetText("Q", "eFoFlow"), "");
    PresetRecord back;
    // Starts from 3 so that the 0 below proves the read replaced the field instead of skipping it.
    back.eFoFlow = 3;
    ReadPresetSection(p, "Q", back);
    EXPECT_EQ(back.eFoFlow, 0);
}

TEST(PresetText, MissingKeysOverlayOnlyWhatIsPresent) {
    YProfile p;
    Load(p, "[P]\r\nnWidth = 55\r\neFoFlow = e_dt_up\r\n");
    // The record is filled beforehand, because the test is about which old values survive the
    // read.
    PresetRecord r = Sample();
    ReadPresetSection(p, "P", r);
    EXPECT_EQ(r.nWidth, 55);
    EXPECT_EQ(r.nShapeCnt, 2);  // no count key: count and names as before
    EXPECT_EQ(r.aStrShape[0], "ring.bmp");
    EXPECT_EQ(r.eFoFlow, kFlowUp);
    EXPECT_EQ(r.eDelayMode, 0);  // a missing enumeration reads as 0
}

TEST(PresetText, TypedFormsDecideWhatIsRead) {
    YProfile p;
    Load(p,
         "[P]\r\neFoFlow = E_DT_UP\r\nfTransitionTime = 2\r\nnShapeSize = 55.9f\r\n"
         "nColorCnt = 2\r\naCrBGColor[0] = 255\r\naCrBGColor[1] = 255.000000\r\n");
    PresetRecord r;
    ReadPresetSection(p, "P", r);
    // The text is matched case-sensitively, so the upper-case word reads as 0.
    EXPECT_EQ(r.eFoFlow, 0);
    // A float field accepts the integer form, while a colour below does not.
    EXPECT_EQ(r.fTransitionTime, 2.0f);
    // An integer field accepts the float form and drops the fraction: 55.9 becomes 55, not 56.
    EXPECT_EQ(r.nShapeSize, 55);
    EXPECT_EQ(r.aCrBGColor[0], 0u);  // integer form is not a double
    EXPECT_EQ(r.aCrBGColor[1], 255u);
}

TEST(PresetText, CountsOutsideTheArraysAreHeldToThem) {
    YProfile p;
    Load(p, "[P]\r\nnShapeCnt = 5000\r\nnBgCnt = -3\r\naStrShape[127] = last.bmp\r\n");
    PresetRecord r;
    ReadPresetSection(p, "P", r);
    // 5000 is cut to the 128 slots of the array and -3 is raised to 0, so loops that run up to a
    // count stay inside it.
    EXPECT_EQ(r.nShapeCnt, 128);
    EXPECT_EQ(r.aStrShape[127], "last.bmp");
    EXPECT_EQ(r.nBgCnt, 0);
    YProfile out;
    r.nShapeCnt = 999;  // a count set past the array writes only what exists
    WritePresetSection(out, "P", r);
    EXPECT_EQ(out.GetText("P", "aStrShape[127]"), "last.bmp");
    // This overload reports whether the key exists, which tells a missing key from one with an
    // empty value.
    std::string missing;
    EXPECT_FALSE(out.GetText("P", "aStrShape[128]", missing));
}

TEST(PresetText, ColoursBeyondThirtyTwoBitsKeepTheEntry) {
    YProfile p;
    Load(p,
         "[P]\r\nnColorCnt = 4\r\naCrBGColor[0] = 16444444444444444777215.000000\r\n"
         "aCrBGColor[1] = -1.000000\r\naCrBGColor[2] = 4294967295.000000\r\n"
         "aCrBGColor[3] = -99999999999.000000\r\n");
    PresetRecord r;
    // Marks the two entries whose values are out of range, so that keeping them can be told from
    // writing 0.
    r.aCrBGColor[0] = 0x123456;
    r.aCrBGColor[3] = 0x654321;
    ReadPresetSection(p, "P", r);
    EXPECT_EQ(r.aCrBGColor[0], 0x123456u);
    // Negative values that fit wrap around: -1 gives the same bits as 4294967295. The values at
    // index 0 and 3 do not fit in 32 bits and leave the entry alone.
    EXPECT_EQ(r.aCrBGColor[1], 0xFFFFFFFFu);
    EXPECT_EQ(r.aCrBGColor[2], 0xFFFFFFFFu);
    EXPECT_EQ(r.aCrBGColor[3], 0x654321u);
}
