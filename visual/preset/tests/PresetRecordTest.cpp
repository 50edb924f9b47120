/*
 * Checks how a PresetRecord behaves as a plain value: its empty start, whole-record copies,
 * assignment into a derived type, and the conversion of its flow and delay values to and from
 * text. The last test covers the AddonSettings defaults worked out from a record. Nothing is
 * shared between the tests, and no profile or file is needed.
 */
#include <gtest/gtest.h>

#include "visual/preset/PresetRecord.h"

TEST(PresetRecord, NewRecordIsEmpty) {
    PresetRecord r;
    EXPECT_EQ(r.nShapeSize, 0);
    EXPECT_EQ(r.fFoTime, 0.0f);
    EXPECT_TRUE(r.strEqualizer.empty());
    for (const auto& name : r.aStrShapeBox) EXPECT_TRUE(name.empty());
    for (uint32_t c : r.aCrBGColor) EXPECT_EQ(c, 0u);
}

TEST(PresetRecord, CopyTakesEverySlotWhateverTheCounts) {
    PresetRecord a;
    // The count stays at 3 while slots 100 and 127 are filled, so a copy that stopped at the
    // counts would lose them.
    a.nShapeCnt = 3;
    a.aStrShape[100] = "beyond-count.bmp";
    a.aCrBGColor[127] = 0x00FFFFFF;
    a.strEqualizer = "Cosmos";
    a.fTransitionTime = 2.5f;
    a.eDelayMode = kDelayFlow;
    PresetRecord b;
    b = a;
    EXPECT_EQ(b.aStrShape[100], "beyond-count.bmp");
    EXPECT_EQ(b.aCrBGColor[127], 0x00FFFFFFu);
    EXPECT_EQ(b.strEqualizer, "Cosmos");
    EXPECT_EQ(b.fTransitionTime, 2.5f);
    EXPECT_EQ(b.eDelayMode, kDelayFlow);
    // Self-assignment through a second name must leave the strings as they were.
    const PresetRecord& alias = b;
    b = alias;
    EXPECT_EQ(b.strEqualizer, "Cosmos");
}

TEST(PresetRecord, CopyLeavesTheMembersOfADerivedEntry) {
    struct Entry : PresetRecord {
        std::string name;
    };
    Entry target;
    target.name = "kept";
    PresetRecord source;
    source.nWidth = 77;
    // The cast picks the base assignment, so only the PresetRecord part is written.
    // PresetSequencer::ApplyPreset uses the same form to keep an entry's other members.
    static_cast<PresetRecord&>(target) = source;
    EXPECT_EQ(target.nWidth, 77);
    EXPECT_EQ(target.name, "kept");
}

TEST(PresetRecord, EnumerationTexts) {
    struct Case {
        int value;
        const char* flow;
        const char* delay;
    };
    // Texts exist for 1 to 4 only. Zero, 7 and -1 all give an empty string rather than a null
    // pointer.
    const Case cases[] = {{0, "", ""},
                          {1, "e_dt_left", "e_stay"},
                          {2, "e_dt_up", "e_zoomin"},
                          {3, "e_dt_right", "e_zoomout"},
                          {4, "e_dt_down", "e_flow"},
                          {7, "", ""},
                          {-1, "", ""}};
    for (const Case& c : cases) {
        EXPECT_STREQ(FlowText(c.value), c.flow) << c.value;
        EXPECT_STREQ(DelayModeText(c.value), c.delay) << c.value;
    }
    EXPECT_EQ(FlowFromText("e_dt_up"), 2);
    // Matching is case-sensitive, and a text that is not known reads as 0, the same as an empty
    // one.
    EXPECT_EQ(FlowFromText("E_DT_UP"), 0);
    EXPECT_EQ(DelayModeFromText(""), 0);
    EXPECT_EQ(DelayModeFromText("e_zoomout"), 3);
}

TEST(AddonSettings, BlockOfAPresetWithoutOne) {
    PresetRecord plain;
    PresetRecord images;
    images.bImageShape = 1;
    const AddonSettings a = AddonSettings::DefaultsFor(plain);
    EXPECT_EQ(a.nMainAxisNumber, 5);
    EXPECT_EQ(a.nTotalShapeNumber, 100);
    EXPECT_EQ(a.nAxisInternalNumber, 1);
    EXPECT_EQ(a.bSmoothLine, 1);
    EXPECT_FLOAT_EQ(a.fFadeInTime, 0.1f);
    EXPECT_EQ(a.nWaveMode, 0);
    EXPECT_EQ(a.bMainTone, 0);
    // Setting bImageShape alone moves the wave mode default from 0 to -1.
    EXPECT_EQ(AddonSettings::DefaultsFor(images).nWaveMode, -1);
}
