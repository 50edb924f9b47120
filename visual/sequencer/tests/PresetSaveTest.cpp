/*
 * Saves presets and preset lists into package files, then reads them back to check headers,
 * records, add-on blocks and embedded images. The Saving fixture redirects TMPDIR and the working
 * directory into a temporary folder and fills the global live preset, the add-on settings and a
 * texture cache. SaveHost stands in for the user interface: it supplies names, song, slider values
 * and dialog answers, and records messages and music folders. Because PresetSave reads this global
 * state, each test adjusts the host or the globals before it saves.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/pack/nPackFile.h"
#include "visual/d3d/TextureCache.h"
#include "visual/preset/PresetFile.h"
#include "visual/preset/PresetTable.h"
#include "visual/preset/tests/PresetFileTestSupport.h"
#include "visual/sequencer/PresetSave.h"
#include "visual/sequencer/PresetSequencer.h"

using namespace presettest;

namespace {

// The fixed answers of this host, such as 0x12, 45 and 300, differ from one another, so the list
// test would notice two header fields being swapped.
class SaveHost : public PresetHost {
public:
    // An index outside names, such as -1 for the live preset, falls back to presetName. With names
    // left empty that holds for 3 as well.
    std::string ListItemName(int index) override {
        return index >= 0 && index < static_cast<int>(names.size()) ? names[index] : presetName;
    }
    std::string ListItemDescription(int index) override { return "item " + std::to_string(index); }
    const YDibDC* ListThumbnail(int) override { return &thumb; }
    bool IsBuiltInImage(const std::string& name) override { return name.rfind("BasicNew", 0) == 0; }
    std::string CurrentSongPath() override { return song; }
    bool PlayerExists() override { return true; }
    void AddMusicFolder(const std::string& folder) override { musicFolders.push_back(folder); }
    uint32_t AutoPresetMode() override { return 0x12; }
    int32_t ByTimeValue() override { return 45; }
    int32_t ByVolumeValue() override { return 300; }
    void ShowMessage(const std::string& text) override { messages.push_back(text); }
    bool RunSaveDialog(SavePresetDialog& d) override {
        // Kept before the cancel check, so the filter of a cancelled dialog is recorded too.
        filter = d.filter;
        // An empty dialogPath plays the user cancelling; d is then left as it came.
        if (dialogPath.empty()) return false;
        d.path = dialogPath;
        // For "dialog.PS2" this gives "PS2". A path without a dot would give the whole path, since
        // npos + 1 wraps to 0.
        d.extension = dialogPath.substr(dialogPath.rfind('.') + 1);
        d.description = "from the dialog";
        d.autoInput = 2;
        return true;
    }
    std::unique_ptr<YDibDC> CaptureCurrentPicture() override {
        return MakeImage(160, 120, 32, 0x00808080);
    }

    std::string presetName;
    std::vector<std::string> names;
    YDibDC thumb;
    std::string song;
    std::vector<std::string> musicFolders;
    std::vector<std::string> messages;
    std::string dialogPath;
    std::string filter;
};

// Gives an empty vector when the entry does not exist, which the tests use to show that an image
// was left out of the package.
std::vector<uint8_t> EntryBytes(nPackFile& package, const char* name) {
    nPackStream* s = package.OpenEntry(name);
    if (s == nullptr) return {};
    std::vector<uint8_t> bytes(s->GetSize());
    s->Read(bytes.data(), static_cast<unsigned>(bytes.size()));
    package.CloseEntry(s);
    return bytes;
}

class Saving : public ::testing::Test {
protected:
    Saving() {
        std::filesystem::create_directory(dir / "tmp");
        std::filesystem::create_directory(dir / "cwd");
        const char* old = std::getenv("TMPDIR");
        // getenv returns null for an unset variable, and a std::string must not be built from
        // null.
        oldTmp = old ? old : "";
        setenv("TMPDIR", (dir / "tmp").c_str(), 1);
        oldCwd = std::filesystem::current_path();
        // Relative paths now resolve inside cwd, so a working file written without a folder would
        // land on the two files below and change their bytes.
        std::filesystem::current_path(dir / "cwd");
        // Files of the user's that share the working files' names.
        WriteBytes("PresetData", {1, 2, 3});
        WriteBytes("my_star.bmp", {4, 5, 6});

        host.thumb.Create(74, 54, 32);
        host.presetName = dir / "my.PS2";
        SetPresetHost(&host);
        file.SetTextureCache(&cache);
        // The image is cached under the preset's name plus its own file name, so a test that
        // changes host.presetName has to add it again under the new name.
        cache.AddFile(host.presetName, "star.bmp",
                      std::make_unique<YMemBlock>(StarBytes().data(), StarBytes().size()), 74, 54);
        g_currentPreset = PresetEntry();
        // The cast assigns just the PresetRecord part; what PresetEntry adds to it keeps the fresh
        // values from the line above.
        static_cast<PresetRecord&>(g_currentPreset) = SampleEntry();
        g_currentAddonSettings = AddonSettings();
        g_currentAddonSettings.nColorHue = 33;
    }
    ~Saving() override {
        // The host is a member of this fixture, so the global pointer to it is cleared before the
        // member is destroyed.
        SetPresetHost(nullptr);
        // Leaves the temporary folder before dir is destroyed, so the process does not stay in a
        // folder that may be gone.
        std::filesystem::current_path(oldCwd);
        if (oldTmp.empty())
            unsetenv("TMPDIR");
        else
            setenv("TMPDIR", oldTmp.c_str(), 1);
    }
    static const std::vector<uint8_t>& StarBytes() {
        // Encoded once and shared, so the bytes put into the cache and those expected from the
        // package are the same.
        static const std::vector<uint8_t> bytes = MakeImage(8, 8, 24, 0xFF)->ToBmpBlob()->bytes;
        return bytes;
    }
    // Fills the first of the four image slots and leaves the other three null; a save given four
    // null slots fails, as FailedWritesAreReportedAndCleanedUp shows.
    std::array<std::unique_ptr<YDibDC>, 4> Thumb() {
        std::array<std::unique_ptr<YDibDC>, 4> images;
        images[0] = MakeImage(74, 54, 32, 0x00102030);
        return images;
    }
    // Holds after successful and failed saves alike: the temporary folder is empty again and the
    // user's two files still have their original bytes.
    void ExpectNoWorkingFilesLeft() {
        EXPECT_TRUE(std::filesystem::is_empty(dir / "tmp"));
        EXPECT_EQ(ReadBytes(dir / "cwd/PresetData"), (std::vector<uint8_t>{1, 2, 3}));
        EXPECT_EQ(ReadBytes(dir / "cwd/my_star.bmp"), (std::vector<uint8_t>{4, 5, 6}));
    }

    TempFolder dir;
    std::string oldTmp;
    std::filesystem::path oldCwd;
    SaveHost host;
    TextureCache cache;
    PresetFile file;
    // Built from file, and members are constructed in declaration order, so it has to stay below
    // file.
    PresetSave save{file};
};

TEST_F(Saving, ALivePresetIsSavedWithItsIncludedImagesUnderTheirNewNames) {
    const std::string path = dir / "out.PS2";
    ASSERT_EQ(save.Save(path, 1, 0, "mine", Thumb(), -1), 1) << file.GetErrorText();
    ExpectNoWorkingFilesLeft();

    nPackFile package;
    ASSERT_TRUE(package.Open(path.c_str()));
    // The new name is the preset's file name up to the dot, an underscore and the image name:
    // "my.PS2" and "star.bmp" give "my_star.bmp".
    EXPECT_EQ(EntryBytes(package, "my_star.bmp"), StarBytes());
    EXPECT_TRUE(EntryBytes(package, "sky.bmp").empty());  // backgrounds not included
    PresetFile back;
    ASSERT_EQ(back.ReadPresetData(package, "PresetData"), 1) << back.GetErrorText();
    EXPECT_EQ(back.Header().magic, kPresetMagic20);
    EXPECT_EQ(back.Header().shapesIncluded, 1u);
    EXPECT_EQ(back.Header().backgroundsIncluded, 1u);
    EXPECT_STREQ(back.Header().description, "mine");
    EXPECT_EQ(back.Body().bUserPreset, 1);
    EXPECT_EQ(FieldText(back.Body().presetFileName, 200), path);
    // The record must carry the new name too, in the shape and the shape box fields, or it would
    // not match the entry stored in the package.
    EXPECT_STREQ(back.Body().aStrShape[1], "my_star.bmp");
    EXPECT_STREQ(back.Body().aStrShapeBox[20], "my_star.bmp");
    // An image that is not included keeps its old name in the record.
    EXPECT_STREQ(back.Body().aStrBg[0], "sky.bmp");
    EXPECT_EQ(back.Addon().nColorHue, 33);
    EXPECT_NE(back.GetImage(0), nullptr);
}

// A ".PS" path selects the older format, whose magic is kPresetMagic17. The live hue of 33 is not
// carried over: reading back gives hue 0 and main axis 5.
TEST_F(Saving, AVersionOneFileReadsBackWithTheDefaultBlock) {
    const std::string path = dir / "old.PS";
    ASSERT_EQ(save.Save(path, 0, 0, "", Thumb(), -1), 1) << file.GetErrorText();
    nPackFile package;
    ASSERT_TRUE(package.Open(path.c_str()));
    PresetFile back;
    ASSERT_EQ(back.ReadPresetData(package, "PresetData"), 1);
    EXPECT_EQ(back.Header().magic, kPresetMagic17);
    EXPECT_EQ(back.Addon().nColorHue, 0);
    EXPECT_EQ(back.Addon().nMainAxisNumber, 5);
    EXPECT_TRUE(EntryBytes(package, "my_star.bmp").empty());
}

TEST_F(Saving, APresetNamedWithoutADotStoresItsImagesUnderAnUnderscore) {
    host.presetName = "Preset1";
    cache.AddFile("Preset1", "star.bmp",
                  std::make_unique<YMemBlock>(StarBytes().data(), StarBytes().size()), 74, 54);
    const std::string path = dir / "p1.PS2";
    ASSERT_EQ(save.Save(path, 1, 1, "", Thumb(), -1), 1) << file.GetErrorText();
    nPackFile package;
    ASSERT_TRUE(package.Open(path.c_str()));
    // "Preset1" has no dot, so nothing of it goes before the underscore.
    EXPECT_EQ(EntryBytes(package, "_star.bmp"), StarBytes());
}

TEST_F(Saving, FailedWritesAreReportedAndCleanedUp) {
    // The target folder does not exist, so the package itself cannot be written.
    EXPECT_EQ(save.Save(dir / "no-such-folder/x.PS2", 1, 1, "", Thumb(), -1), 0);
    ExpectNoWorkingFilesLeft();
    EXPECT_EQ(save.Save(dir / "nothumb.PS2", 1, 1, "", {}, -1), 0);
    // A save refused for want of a thumbnail must not leave a partial package at the target path.
    EXPECT_FALSE(std::filesystem::exists(dir / "nothumb.PS2"));
    ExpectNoWorkingFilesLeft();
}

TEST_F(Saving, APresetListHoldsItsHeaderAndOneStreamPerPreset) {
    host.names = {"zero", "one", "two"};
    // The list is saved by index, so the names the host reports have to exist in the preset table
    // as well.
    for (const auto& name : host.names) ThePresetTable().Add(name, SampleEntry());
    host.song = "/music/album/song.ogg";
    g_transitionDelay = 2.5f;
    const std::string path = dir / "list.PSL";
    ASSERT_EQ(save.WritePresetList(path, {0, 1, 2}, 0, 1), 1) << file.GetErrorText();
    ExpectNoWorkingFilesLeft();
    // The song's path is split: "/music/album" goes to the host as a music folder, "song.ogg" into
    // the header.
    EXPECT_EQ(host.musicFolders, std::vector<std::string>{"/music/album"});

    nPackFile package;
    ASSERT_TRUE(package.Open(path.c_str()));
    const std::vector<uint8_t> head = EntryBytes(package, "PresetListData");
    // Must stop the test on a mismatch, because the memcpy below reads a full header from these
    // bytes.
    ASSERT_EQ(head.size(), kPresetListHeaderSize);
    PresetListHeader h;
    std::memcpy(&h, head.data(), sizeof h);
    EXPECT_EQ(h.magic, kPresetListMagic);
    EXPECT_FLOAT_EQ(h.transitionDelay, 2.5f);
    EXPECT_EQ(h.autoPresetMode, 0x12u);
    EXPECT_EQ(h.byTimeValue, 45);
    EXPECT_EQ(h.byVolumeValue, 300);
    EXPECT_STREQ(h.songName, "song.ogg");
    EXPECT_EQ(h.presetCount, 3u);
    EXPECT_EQ(h.shapesIncluded, 0u);
    EXPECT_EQ(h.backgroundsIncluded, 1u);
    for (int i = 0; i < 3; ++i) {
        // Entries are numbered from 0, in the order of the indices given: PresetData0,
        // PresetData1, PresetData2.
        const std::string entry = "PresetData" + std::to_string(i);
        PresetFile back;
        ASSERT_EQ(back.ReadPresetData(package, entry.c_str()), 1) << entry;
        EXPECT_EQ(back.Header().magic, kPresetMagic20);
        EXPECT_EQ(back.Header().backgroundsIncluded, 1u);
        EXPECT_EQ(FieldText(back.Header().description, 100), "item " + std::to_string(i));
    }
}

TEST_F(Saving, TheDialogSavesTheLivePresetWithAThumbnailOrReportsFailure) {
    std::string out;
    host.song = "/music/song.wav";
    EXPECT_FALSE(save.SaveWithDialog(-1, &out));  // cancelled
    host.dialogPath = dir / "dialog.PS2";
    EXPECT_TRUE(save.SaveWithDialog(-1, &out));
    EXPECT_EQ(out, host.dialogPath);
    EXPECT_TRUE(std::filesystem::exists(host.dialogPath));
    // The dialog's choice is written to the live add-on settings, not just to the file.
    EXPECT_EQ(g_currentAddonSettings.nAutoInput, 2);
    EXPECT_TRUE(host.messages.empty());
    EXPECT_NE(host.filter.find("*.PSL"), std::string::npos);

    out.clear();
    host.dialogPath = dir / "missing/dialog.PS2";
    // True says that the dialog was confirmed, not that the file was written. The failure shows in
    // the empty out and in the message.
    EXPECT_TRUE(save.SaveWithDialog(3, &out));
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(host.messages, std::vector<std::string>{"Fail to save preset."});
    // The list format is offered for the live preset (-1) above but not for list item 3.
    EXPECT_EQ(host.filter.find("*.PSL"), std::string::npos);
}

}  // namespace
