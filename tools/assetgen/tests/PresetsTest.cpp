#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>

#include "tools/assetgen/Generator.h"
#include "tools/assetgen/Presets.h"
#include "tools/assetgen/ShapeArt.h"
#include "tools/assetgen/Writers.h"

using namespace vtn::assetgen;

namespace {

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

Profile WrittenTable(const std::vector<PresetSource>& presets) {
    Profile table;
    WritePresetTable(presets, table);
    Profile back;
    EXPECT_TRUE(ParseProfileText(ProfileBytes(table), back));
    return back;
}

}  // namespace

TEST(Presets, TwentyPresetsUseAllEightEngines) {
    const auto presets = BuiltIn();
    ASSERT_EQ(presets.size(), 20u);
    std::set<std::string> engines, looks;
    for (const auto& p : presets) {
        engines.insert(p.record.at("strEqualizer"));
        looks.insert(p.record.at("strEqualizer") + "/" + p.record.at("nBgType") + "/" +
                     p.record.at("nBgRed") + "/" + p.record.at("aStrBg") + "/" +
                     p.record.at("aStrShape"));
        EXPECT_FALSE(p.description.empty()) << p.name;
    }
    EXPECT_EQ(engines, (std::set<std::string>{"Original", "StarGate", "Ameba", "SonicRadar",
                                              "ColorStove", "Laser", "Cosmos", "Spread"}));
    // Stepping through them shows a different picture every time.
    EXPECT_EQ(looks.size(), presets.size());
}

TEST(Presets, TableReadsBackWithEveryKeyInItsForm) {
    const auto presets = BuiltIn();
    const Profile table = WrittenTable(presets);
    EXPECT_EQ(*table.Find("Base", "nValidCnt"), "20");
    for (std::size_t i = 0; i < presets.size(); ++i) {
        const std::string name = "Preset" + std::to_string(i + 1);
        EXPECT_EQ(*table.Find("Base", "strValid[" + std::to_string(i) + "]"), name);
        ASSERT_NE(table.Find("Description", "strContent[" + std::to_string(i) + "]"), nullptr);
        for (const char* key : {"strEqualizer",     "bMixShape",
                                "bInvertColor",     "nRotateScr",
                                "nWidth",           "nHeight",
                                "nShapeSize",       "nShapeNumber",
                                "nSizeContrast",    "fTransitionTime",
                                "bImageShape",      "bAnimateShape",
                                "bRandomShape",     "nShapeChangeSpeed",
                                "nRespSensitivity", "fRespFreqMax",
                                "fRespFreqMin",     "nFoStartValue",
                                "nFoEndValue",      "fFoTime",
                                "eFoFlow",          "eDelayMode",
                                "nFoSpeed",         "bUserPreset",
                                "presetFileName",   "nPanningx",
                                "nPanningy",        "bAlphaBlend",
                                "nShapeIndex",      "nShapeCnt",
                                "StrShapeDir",      "nBgType",
                                "nBgIndex",         "nBgCnt",
                                "nColorCnt",        "nColorIndex",
                                "nBgRed",           "nBgGreen",
                                "nBgBlue",          "nShapeRootBoxCnt",
                                "nShapeBoxIndex",   "nShapeBoxCnt",
                                "StrShapeBoxDir",   "nBgBoxIndex",
                                "nBgBoxCnt"})
            EXPECT_NE(table.Find(name, key), nullptr) << name << "/" << key;
        // Floats carry their f, colours are doubles, counts match the lists.
        EXPECT_EQ(table.Find(name, "fFoTime")->back(), 'f');
        const int colours = std::stoi(*table.Find(name, "nColorCnt"));
        for (int c = 0; c < colours; ++c) {
            const std::string* v = table.Find(name, "aCrBGColor[" + std::to_string(c) + "]");
            ASSERT_NE(v, nullptr);
            EXPECT_NE(v->find('.'), std::string::npos) << *v;
            EXPECT_NE(v->back(), 'f');
        }
        const int shapes = std::stoi(*table.Find(name, "nShapeCnt"));
        EXPECT_NE(table.Find(name, "aStrShape[" + std::to_string(shapes - 1) + "]"), nullptr);
        EXPECT_EQ(table.Find(name, "aStrShape[" + std::to_string(shapes) + "]"), nullptr);
    }
    // White is written in the double form the reader takes.
    PresetSource white = presets[0];
    white.record["aCrBGColor"] = "#FFFFFF, #FF0000";
    const Profile one = WrittenTable({white});
    EXPECT_EQ(*one.Find("Preset1", "aCrBGColor[0]"), "16777215.000000");
    EXPECT_EQ(*one.Find("Preset1", "aCrBGColor[1]"), "255.000000");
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
    Profile table;
    WriteAddonTable(presets, table);
    EXPECT_EQ(*table.Find("Base", "nValidCnt"), "20");
    for (const auto& [section, entries] : table.Sections()) {
        if (section != "Base") {
            EXPECT_EQ(entries.size(), 15u) << section;
        }
    }
    EXPECT_EQ(*table.Find("Preset9", "waveType"), "0");
    EXPECT_EQ(table.Find("Preset1", "fFadeInTime")->back(), 'f');
}

TEST(Presets, BadSourcesAreRefusedWithAReason) {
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
