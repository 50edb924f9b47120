/*
 * Checks which host calls and global changes SongPresetMap makes when a song's presets are
 * selected. The fixture registers a recording host; a test stores a group with SetGroup, calls
 * SelectPresetsForSong, then compares the recorded calls with list positions and with the header
 * values that Group filled in. The last test covers searching, removing and clearing groups
 * instead.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "visual/preset/PresetServices.h"
#include "visual/sequencer/SongPresetMap.h"

namespace {

// A preset list of (item index, name) pairs by position.
class ListHost : public PresetHost {
public:
    int ListCount() override { return static_cast<int>(items.size()); }
    int ListItemIndex(int position) override { return items[position].first; }
    // The argument is compared with the stored item index rather than used as a position; an index
    // not in the list gives an empty string.
    std::string ListItemName(int index) override {
        for (const auto& [i, name] : items)
            if (i == index) return name;
        return {};
    }
    void ListClearSelection() override { selected.clear(); }
    void ListSelect(int position) override { selected.push_back(position); }
    void ListShowPage(int page) override { pages.push_back(page); }
    void ListApplyItem(int position) override { appliedPositions.push_back(position); }
    void SetTransitionSlider(float seconds) override { transitionSlider = seconds; }
    void SetByTimeSlider(int32_t v) override { byTime = v; }
    void SetByVolumeSlider(int32_t v) override { byVolume = v; }
    void SetSavedAutoPresetMode(uint32_t mode) override { savedMode = mode; }
    void EnableAutoPreset(int on) override { autoPreset.push_back(on); }

    std::vector<std::pair<int, std::string>> items;
    // The 99 stands for an earlier selection: finding it afterwards proves that ListClearSelection
    // was not called.
    std::vector<int> selected{99};
    std::vector<int> pages;
    std::vector<int> appliedPositions;
    float transitionSlider{-1};
    int32_t byTime{-1};
    int32_t byVolume{-1};
    uint32_t savedMode{};
    std::vector<int> autoPreset;
};

class SongMap : public ::testing::Test {
protected:
    SongMap() {
        SetPresetHost(&host);
        for (int i = 0; i < 20; ++i) host.items.emplace_back(i, "Preset" + std::to_string(i + 1));
        // This global outlives the fixture, so a 3.5 left by an earlier test would spoil the check
        // for an untouched delay.
        g_transitionDelay = 0;
    }
    // The host dies with the fixture, so the registered pointer is dropped first.
    ~SongMap() override { SetPresetHost(nullptr); }

    SongPresetGroup Group(std::vector<std::string> presets) {
        SongPresetGroup g;
        g.name = "/music/song.PSL";
        g.header.magic = kPresetListMagic;
        g.header.transitionDelay = 3.5f;
        g.header.autoPresetMode = 0x14;
        g.header.byTimeValue = 30;
        g.header.byVolumeValue = 400;
        g.presets.assign(presets.begin(), presets.end());
        return g;
    }

    ListHost host;
    SongPresetMap map;
};

TEST_F(SongMap, ASongWithoutAGroupSelectsNothing) {
    EXPECT_FALSE(map.SelectPresetsForSong("/music/none.wav"));
    EXPECT_TRUE(map.Selected().empty());
    EXPECT_EQ(map.GetGroup("/music/none.wav").name, "NODATA");
}

// Both names are in the host's list, at positions 0 and 1, yet are skipped. The call still returns
// true because the song has a group.
TEST_F(SongMap, BuiltInPresetsAreNeverSelected) {
    map.SetGroup("/music/a.wav", Group({"Preset1", "Preset2"}));
    EXPECT_TRUE(map.SelectPresetsForSong("/music/a.wav"));
    EXPECT_TRUE(map.Selected().empty());
    EXPECT_EQ(host.selected, std::vector<int>{99});
    EXPECT_TRUE(host.appliedPositions.empty());
    EXPECT_FLOAT_EQ(g_transitionDelay, 0.0f);
}

// Position 20 follows the twenty built-in items. With a single match byTime keeps its initial -1
// and EnableAutoPreset is not called.
TEST_F(SongMap, OneMatchRestoresTheTransitionOnlyAndAppliesIt) {
    host.items.emplace_back(20, "/p/mine.PS2");
    map.SetGroup("/music/a.wav", Group({"/p/mine.PS2"}));
    EXPECT_TRUE(map.SelectPresetsForSong("/music/a.wav"));
    EXPECT_EQ(host.selected, std::vector<int>{20});
    EXPECT_EQ(host.pages, std::vector<int>{1});
    EXPECT_EQ(host.appliedPositions, std::vector<int>{20});
    EXPECT_FLOAT_EQ(g_transitionDelay, 3.5f);
    EXPECT_FLOAT_EQ(g_currentPreset.fTransitionTime, 3.5f);
    EXPECT_FLOAT_EQ(host.transitionSlider, 3.5f);
    EXPECT_EQ(host.byTime, -1);
    EXPECT_TRUE(host.autoPreset.empty());
    EXPECT_TRUE(map.IsSelected("/p/mine.PS2"));
}

// Group order comes first, list order second: b gives 21, then a gives 20 and 22 because its name
// is listed twice. Only 21 is applied.
TEST_F(SongMap, SeveralMatchesRestoreTheAutomaticSettings) {
    host.items.emplace_back(20, "/p/a.PS2");
    host.items.emplace_back(21, "/p/b.PS2");
    host.items.emplace_back(22, "/p/a.PS2");
    map.SetGroup("/music/a.wav", Group({"/p/b.PS2", "/p/a.PS2"}));
    EXPECT_TRUE(map.SelectPresetsForSong("/music/a.wav"));
    EXPECT_EQ(host.selected, (std::vector<int>{21, 20, 22}));
    EXPECT_EQ(host.appliedPositions, std::vector<int>{21});
    EXPECT_EQ(host.byTime, 30);
    EXPECT_EQ(host.byVolume, 400);
    EXPECT_EQ(host.savedMode, 0x14u);
    EXPECT_EQ(host.autoPreset, std::vector<int>{1});
}

// The group of a.wav is stored second but found first, so the search follows song order, not
// insertion order. Preset names are compared with case.
TEST_F(SongMap, GroupsAreFoundRemovedAndCleared) {
    map.SetGroup("/music/b.wav", Group({"/p/x.PS2"}));
    map.SetGroup("/music/a.wav", Group({"/p/y.PS2", "/p/x.PS2"}));
    SongPresetGroup found;
    ASSERT_TRUE(map.FindGroupContaining("/p/x.PS2", &found));
    EXPECT_EQ(found.presets.front(), "/p/y.PS2");  // the first song in order
    EXPECT_EQ(map.IsPresetUsed("/p/X.PS2"), 0);
    map.Remove("/music/a.wav");
    ASSERT_TRUE(map.FindGroupContaining("/p/x.PS2", &found));
    EXPECT_EQ(found.presets.size(), 1u);
    map.Clear();
    EXPECT_EQ(map.IsPresetUsed("/p/x.PS2"), 0);
}

}  // namespace
