/*
 * Exercises PresetTable on small profile texts held in memory: loading the presets listed under
 * [Base], looking them up, adding or replacing entries, and loading again. The later tests feed it
 * lists with gaps, badly written indices or an oversized count, and check which names can be found
 * afterwards. Each test builds its own table, so no state passes between them.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "visual/preset/PresetTable.h"

namespace {

const std::string kTwoPresets =
    "[Base]\r\nnValidCnt=2\r\nstrValid[0]=Preset1\r\nstrValid[1]=Preset2\r\n"
    "[Preset1]\r\nstrEqualizer=Original\r\nnWidth=40\r\n"
    "[Preset2]\r\nstrEqualizer=Laser\r\nnWidth=70\r\n";

// Passes the length explicitly, so the text does not depend on a terminator.
int Load(PresetTable& t, const std::string& text) {
    return t.Load(text.data(), static_cast<unsigned>(text.size()));
}

TEST(PresetTable, LoadsEveryListedPresetAndLooksNamesUpCaseSensitively) {
    PresetTable table;
    ASSERT_EQ(Load(table, kTwoPresets), 1);
    PresetEntry* first = table.Find("Preset1");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->strEqualizer, "Original");
    EXPECT_EQ(first->nWidth, 40);
    EXPECT_EQ(first->name, "Preset1");
    ASSERT_NE(table.Find("Preset2"), nullptr);
    EXPECT_EQ(table.Find("Preset2")->strEqualizer, "Laser");
    EXPECT_EQ(table.Find("preset1"), nullptr);
}

TEST(PresetTable, WithoutBaseTheTableIsEmpty) {
    PresetTable table;
    // A load without [Base] still returns 1, so that result does not promise that the table holds
    // an entry.
    EXPECT_EQ(Load(table, "[Other]\r\nx=1\r\n"), 1);
    EXPECT_EQ(table.Find("Preset1"), nullptr);
}

TEST(PresetTable, AddReportsNewOrReplacedAndStoresTheTextForm) {
    PresetTable table;
    ASSERT_EQ(Load(table, kTwoPresets), 1);
    EXPECT_EQ(table.Find("Mine"), nullptr);  // remembered without an entry
    PresetEntry entry;
    entry.strEqualizer = "Spread";
    entry.fTransitionTime = 1.25f;
    entry.nShapeCnt = 1;
    entry.aStrShape[0] = "star.bmp";
    // Slot 5 lies beyond the count of 1. Add keeps only what the text form carries, so this name
    // is gone when the entry is read back below.
    entry.aStrShape[5] = "past the count";
    // The result is 1 for a new entry, although Find has already been asked for this name, and 2
    // when an entry is replaced.
    EXPECT_EQ(table.Add("Mine", entry), 1);
    PresetEntry* stored = table.Find("Mine");
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->strEqualizer, "Spread");
    EXPECT_FLOAT_EQ(stored->fTransitionTime, 1.25f);
    EXPECT_EQ(stored->aStrShape[0], "star.bmp");
    EXPECT_EQ(stored->aStrShape[5], "");
    // An added entry has an empty name member, unlike a loaded one, which carries its section
    // name.
    EXPECT_EQ(stored->name, "");

    entry.nWidth = 99;
    EXPECT_EQ(table.Add("Preset2", entry), 2);
    EXPECT_EQ(table.Find("Preset2")->nWidth, 99);

    // The name list is not changed: loading the text again forgets the added preset.
    ASSERT_EQ(Load(table, kTwoPresets), 1);
    EXPECT_EQ(table.Find("Mine"), nullptr);
    EXPECT_EQ(table.Find("Preset2")->nWidth, 70);
}

TEST(PresetTable, MissingNameKeyReadsThePreviousSectionAgain) {
    PresetTable table;
    // The count says 2 but only index 0 has a key. Index 1 falls back to the name before it,
    // Preset1, and the load neither fails nor loses the entry.
    const std::string text =
        "[Base]\r\nnValidCnt=2\r\nstrValid[0]=Preset1\r\n[Preset1]\r\nnWidth=5\r\n";
    ASSERT_EQ(Load(table, text), 1);
    ASSERT_NE(table.Find("Preset1"), nullptr);
    EXPECT_EQ(table.Find("Preset1")->nWidth, 5);
}

TEST(PresetTable, AHugeCountReadsOnlyTheNamesListedBelowIt) {
    // A damaged count must not make the start walk two thousand million indices.
    struct Case {
        const char* text;
        std::vector<std::string> found;
        std::vector<std::string> missing;
    };
    // In the first case only indices 0 and 7 are listed out of 2147483647, and no unnamed entry
    // appears because index 0 has a name. In the second the count of 3 allows indices 0 to 2, so
    // strValid[3] is out, and forms such as [01], [+2] or [] do not count as indices.
    const Case cases[] = {
        {"[Base]\r\nnValidCnt=2147483647\r\nstrValid[0]=A\r\nstrValid[7]=B\r\n"
         "[A]\r\nnWidth=1\r\n[B]\r\nnWidth=2\r\n",
         {"A", "B"},
         {""}},
        // Beyond the count, or not written as the list writes it: not a listed name.
        {"[Base]\r\nnValidCnt=3\r\nstrValid[0]=A\r\nstrValid[3]=B\r\nstrValid[01]=C\r\n"
         "strValid[-1]=D\r\nstrValid[+2]=E\r\nstrValid[]=F\r\n",
         {"A"},
         {"B", "C", "D", "E", "F"}},
        // No name at index 0: the first index reads the section without a name.
        {"[Base]\r\nnValidCnt=4\r\nstrValid[2]=B\r\n", {"", "B"}, {}},
    };
    for (const Case& c : cases) {
        PresetTable table;
        ASSERT_EQ(Load(table, c.text), 1) << c.text;
        // An empty string is a real lookup key here: it stands for the section without a name.
        for (const auto& name : c.found) EXPECT_NE(table.Find(name), nullptr) << name;
        for (const auto& name : c.missing) EXPECT_EQ(table.Find(name), nullptr) << name;
    }
}

}  // namespace
