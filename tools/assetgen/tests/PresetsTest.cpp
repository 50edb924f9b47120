/*
 * Checks the path from the preset source text in the assets folder to the two tables the generator
 * writes from it. BuiltIn parses the real presets for each test that needs them, WrittenTable
 * sends them through serialised text and back, and the tests compare the outcome with the parsed
 * source. The detour through text matters because the spelling of a value decides its kind when it
 * is read. The remaining tests cover image names, malformed input and independence from the
 * locale.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>

#include "foundation/profile/YProfile.h"
#include "tests/LocaleScope.h"
#include "tests/TestPaths.h"
#include "tools/assetgen/Generator.h"
#include "tools/assetgen/Presets.h"
#include "tools/assetgen/ShapeArt.h"
#include "tools/assetgen/Writers.h"
#include "visual/preset/PresetRecord.h"
#include "visual/preset/PresetText.h"

using namespace vtn::assetgen;

namespace {

// Uses EXPECT because the function returns a value and a fatal assertion may only return void. A
// failed load is therefore recorded, but the caller still runs with whatever was parsed.
std::vector<PresetSource> BuiltIn() {
    std::ifstream in(std::string(VTN_SOURCE_DIR) + "/assets/presets/presets.ini", std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    const std::string text = s.str();
    std::vector<PresetSource> presets;
    std::string error;
    EXPECT_TRUE(LoadPresetSources(Bytes(text.begin(), text.end()), presets, error)) << error;
    return presets;
}

// The table as the program loads it from its text.
void WrittenTable(const std::vector<PresetSource>& presets, YProfile& back) {
    // Values set in memory are not inspected directly. They are turned into bytes and parsed
    // again, so a value the writer spells wrongly shows up in what the tests read.
    YProfile table;
    WritePresetTable(presets, table);
    EXPECT_TRUE(LoadProfileText(ProfileBytes(table), back));
}

}  // namespace

TEST(Presets, TwentyPresetsUseAllEightEngines) {
    const auto presets = BuiltIn();
    ASSERT_EQ(presets.size(), 20u);
    std::set<std::string> engines, looks;
    for (const auto& p : presets) {
        engines.insert(p.record.at("strEqualizer"));
        // Two presets count as the same picture only when all five of these fields agree. A
        // missing key makes at() throw, which fails the test as well.
        looks.insert(p.record.at("strEqualizer") + "/" + p.record.at("nBgType") + "/" +
                     p.record.at("nBgRed") + "/" + p.record.at("aStrBg") + "/" +
                     p.record.at("aStrShape"));
        EXPECT_FALSE(p.description.empty()) << p.name;
    }
    // Comparing sets ignores order and repeats, yet fails on a missing engine as well as on an
    // unexpected one.
    EXPECT_EQ(engines, (std::set<std::string>{"Original", "StarGate", "Ameba", "SonicRadar",
                                              "ColorStove", "Laser", "Cosmos", "Spread"}));
    // Stepping through them shows a different picture every time.
    EXPECT_EQ(looks.size(), presets.size());
}

TEST(Presets, TableReadsBackIntoTheRecordsTheSourceDescribes) {
    const auto presets = BuiltIn();
    YProfile table;
    WrittenTable(presets, table);
    int count = 0;
    ASSERT_TRUE(table.GetInt("Base", "nValidCnt", count));
    EXPECT_EQ(count, 20);
    for (std::size_t i = 0; i < presets.size(); ++i) {
        // Names count from 1 while the indexed keys count from 0: for i = 10 the key strValid[10]
        // holds "Preset11".
        const std::string name = "Preset" + std::to_string(i + 1);
        const std::string index = std::to_string(i);
        EXPECT_EQ(table.GetText("Base", ("strValid[" + index + "]").c_str()), name);
        EXPECT_EQ(table.GetText("Description", ("strContent[" + index + "]").c_str()),
                  presets[i].description);
        PresetRecord r;
        ReadPresetSection(table, name.c_str(), r);
        const auto& src = presets[i].record;
        EXPECT_EQ(r.strEqualizer, src.at("strEqualizer"));
        EXPECT_EQ(r.nShapeSize, std::stoi(src.at("nShapeSize")));
        EXPECT_FLOAT_EQ(r.fFoTime, std::stof(src.at("fFoTime")));
        const auto shapes = SplitCommaList(src.at("aStrShape"));
        // Fatal, because the loop below indexes aStrShape by the source's count.
        ASSERT_EQ(r.nShapeCnt, static_cast<int>(shapes.size()));
        for (std::size_t k = 0; k < shapes.size(); ++k) EXPECT_EQ(r.aStrShape[k], shapes[k]);
        EXPECT_EQ(r.nBgBoxCnt, static_cast<int>(SplitCommaList(src.at("aStrBgBox")).size()));
        EXPECT_EQ(r.nColorCnt, static_cast<int>(SplitCommaList(src.at("aCrBGColor")).size()));
        // Floats carry their f and colours are doubles, or the reader would type them as 0.
        EXPECT_EQ(table.GetValue(name.c_str(), "fFoTime").GetKind(), YV_FLOAT);
        EXPECT_EQ(table.GetValue(name.c_str(), "aCrBGColor[0]").GetKind(), YV_DOUBLE);
    }
    // The loop above takes its expected values from the parsed source. Fixed values for one preset
    // also catch a fault that source and table would share.
    PresetRecord hearts;
    ReadPresetSection(table, "Preset11", hearts);
    EXPECT_EQ(hearts.eDelayMode, kDelayFlow);
    EXPECT_EQ(hearts.eFoFlow, kFlowUp);
    EXPECT_EQ(hearts.aCrBGColor[0], 0x12021Au);  // #1a0212 as 0x00BBGGRR
    // White is written in the double form the reader takes.
    PresetSource white = presets[0];
    // Only the colours of the copy change. White is 0xFFFFFF, that is 16777215; #FF0000 has its
    // red in the low byte of 0x00BBGGRR and so becomes 255.
    white.record["aCrBGColor"] = "#FFFFFF, #FF0000";
    YProfile one;
    WrittenTable({white}, one);
    EXPECT_EQ(one.GetText("Preset1", "aCrBGColor[0]"), "16777215.000000");
    EXPECT_EQ(one.GetText("Preset1", "aCrBGColor[1]"), "255.000000");
}

TEST(Presets, NameOnlyImagesTheShapePackagesHold) {
    std::set<std::string> drawn;
    for (const auto& n : ShapeImageNames()) drawn.insert(n);
    for (const auto& n : BackgroundImageNames()) drawn.insert(n);
    for (const auto& p : BuiltIn())
        for (const auto& name : PresetImageNames(p))
            EXPECT_TRUE(drawn.count(name)) << p.name << " " << name;
}

TEST(Presets, AddonTableHoldsFifteenKeysAPreset) {
    const auto presets = BuiltIn();
    YProfile written, table;
    WriteAddonTable(presets, written);
    ASSERT_TRUE(LoadProfileText(ProfileBytes(written), table));
    EXPECT_EQ(table.GetText("Base", "nValidCnt"), "20");
    for (const auto& p : presets)
        for (const char* key :
             {"bMainTone", "nMainAxis", "nTotalShape", "nAxisInternal", "bSameFreq", "freqMode",
              "color", "colorPercent", "bSizeFreeze", "waveType", "bFillInside", "bSmoothOutline",
              "fFadeInTime", "cFadeSize", "nSoundSource"})
            EXPECT_FALSE(table.GetText(p.name.c_str(), key).empty()) << p.name << " " << key;
    // A zero is written out as the text 0, so the emptiness check above tells an absent key from
    // one that holds zero.
    EXPECT_EQ(table.GetText("Preset9", "waveType"), "0");
    EXPECT_EQ(table.GetValue("Preset1", "fFadeInTime").GetKind(), YV_FLOAT);
}

TEST(Presets, BadSourcesAreRefusedWithAReason) {
    // Each text holds one fault, and reason is only a fragment of the expected message. #12345 has
    // five hex digits instead of six, and the accented letter in the bitmap name is two bytes
    // outside ASCII.
    const struct {
        const char* text;
        const char* reason;
    } cases[] = {
        {"[Preset1]\nnShapeSize = big\n", "whole number"},
        {"[Preset1]\nbogusKey = 1\n", "unknown key"},
        {"[Preset1]\naCrBGColor = #12345\n", "bad entry"},
        {"[Preset1]\naStrShape = caf\xc3\xa9.bmp\n", "bad entry"},
        {"[Preset1]\neFoFlow = sideways\n", "eFoFlow"},
        {"[Other]\nx = 1\n", "no presets"},
    };
    for (const auto& c : cases) {
        std::vector<PresetSource> out;
        std::string error;
        const std::string text = c.text;
        EXPECT_FALSE(LoadPresetSources(Bytes(text.begin(), text.end()), out, error)) << c.text;
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
}

// The tables are generated at build time, in whatever language the building desktop has.
TEST(Presets, TablesAreTheSameInEveryLocale) {
    const auto presets = BuiltIn();
    auto tables = [&presets] {
        YProfile records, addons;
        WritePresetTable(presets, records);
        WriteAddonTable(presets, addons);
        Bytes bytes = ProfileBytes(records);
        const Bytes more = ProfileBytes(addons);
        bytes.insert(bytes.end(), more.begin(), more.end());
        return bytes;
    };
    // The reference is built before a locale scope is entered. The two text checks below pin its
    // decimal points, since comparing tables with each other would also succeed if all of them
    // were spelled wrongly in the same way.
    const Bytes inC = tables();
    const std::string text(inC.begin(), inC.end());
    EXPECT_NE(text.find("fFoTime = 1.500000f"), std::string::npos);
    EXPECT_NE(text.find("fFadeInTime = 0.100000f"), std::string::npos);
    for (const std::string& name : vtn::testsupport::TestLocales()) {
        vtn::testsupport::LocaleScope locale(name);
        // If the locale could not be set, equal tables would prove nothing, so the test stops
        // here.
        ASSERT_TRUE(locale.Ok()) << name;
        EXPECT_TRUE(tables() == inC) << name;
    }
}
