/*
 * Checks preset streams from bytes to imported preset. Most tests start from SampleStream, which
 * turns the sample entry into a valid stream, then patch single bytes by offset and look at what
 * PresetFile accepts, keeps or refuses. The import tests go further and wrap the stream in a
 * package, then look for its traces in the preset table, the texture cache and the host's list.
 * The table and the host pointer are shared by the whole process, so the import tests use paths in
 * a fresh temporary folder and clear the host when done.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <functional>

#include "foundation/pack/nPackFile.h"
#include "platform/sys/tests/FileSizeLimit.h"
#include "tests/TestPaths.h"
#include "visual/d3d/TextureCache.h"
#include "visual/preset/PresetFile.h"
#include "visual/preset/PresetTable.h"
#include "visual/preset/tests/PresetFileTestSupport.h"

using namespace presettest;

namespace {

// A version 2.0 stream of the sample preset with a thumbnail and a third image.
std::vector<uint8_t> SampleStream(uint32_t magic = kPresetMagic20) {
    // Image slot 1 stays empty on purpose, so that readers have to cope with a gap between images
    // 0 and 2. The add-on values 7 and 0.5 differ from the defaults that the version one test
    // expects, which shows whether the block was really carried.
    PresetFile file;
    file.FromEntry(SampleEntry());
    file.Addon().nMainAxisNumber = 7;
    file.Addon().fFadeInTime = 0.5f;
    file.SetImage(0, MakeImage(74, 54, 32, 0x00336699));
    file.SetImage(2, MakeImage(3, 2, 24, 0x00FF0000));
    return file.BuildStream(magic);
}

// Copies the value in the machine's own byte order; memcpy is used because the offset need not be
// a multiple of four. The offset is not checked, so the four bytes must lie inside the vector.
void PutU32(std::vector<uint8_t>& bytes, size_t offset, uint32_t value) {
    std::memcpy(bytes.data() + offset, &value, 4);
}

// Turns an offsetof within PresetDataBody into a position in the stream, where the body starts
// right after the header.
size_t BodyOffset(size_t field) {
    return kPresetHeaderSize + field;
}

TEST(PresetFile, VersionTwoStreamRoundTripsByteForByteThroughAPackage) {
    TempFolder dir;
    const std::vector<uint8_t> stream = SampleStream();
    // Each image takes 10 bytes of head and then its pixels without row padding: 74 * 54 * 4 =
    // 15984 bytes for the thumbnail, and 3 * 2 * 3 = 18 for the small one, whose 9-byte rows are
    // not filled up to 12.
    ASSERT_EQ(stream.size(), kPresetHeaderSize + kPresetBodySize + kPresetAddonSize +
                                 (10 + 74 * 54 * 4) + (10 + 3 * 2 * 3));
    // An alpha byte of 0 in a 32-bit block must survive too.
    std::vector<uint8_t> original = stream;
    // Skips the 10-byte image head and lands on the fourth byte of the first pixel.
    original[kPresetHeaderSize + kPresetBodySize + kPresetAddonSize + 10 + 3] = 0;
    ASSERT_TRUE(WritePackage(dir / "a.PS2", {{"PresetData", original}}));

    nPackFile package;
    ASSERT_TRUE(package.Open((dir / "a.PS2").c_str()));
    PresetFile file;
    ASSERT_EQ(file.ReadPresetData(package, "PresetData"), 1) << file.GetErrorText();
    EXPECT_EQ(file.Addon().nMainAxisNumber, 7);
    ASSERT_NE(file.GetImage(0), nullptr);
    EXPECT_EQ(file.GetImage(1), nullptr);
    ASSERT_NE(file.GetImage(2), nullptr);
    EXPECT_EQ(file.GetImage(4), nullptr);
    // Only images that are present count, so the empty slot 1 leaves the number at 2 although the
    // highest used slot is 2.
    EXPECT_EQ(file.Header().imageCount, 2u);

    // The flags and the description are passed in by the caller, so they are taken from the header
    // just read; other values would change header bytes and spoil the comparison below.
    ASSERT_EQ(file.WritePresetData(dir / "copy.PS2", file.Header().shapesIncluded,
                                   file.Header().backgroundsIncluded,
                                   FieldText(file.Header().description, 100)),
              1);
    // The ending is cut from the path before writing, so "copy.PS2" produces a file called "copy".
    // It holds the bare stream, without the package that the original was read from.
    EXPECT_FALSE(std::filesystem::exists(dir / "copy.PS2"));
    EXPECT_EQ(ReadBytes(dir / "copy"), original);
}

// The older format drops the add-on block, so the 7 set in SampleStream cannot come back. Reading
// has to fill the block with defaults instead, and writing with the old magic has to give the same
// bytes again.
TEST(PresetFile, VersionOneStreamHasNoAddonBlockAndReadsTheDefaultBlock) {
    const std::vector<uint8_t> stream = SampleStream(kPresetMagic17);
    // The closing 28 bytes are the small image: a head of 10 and 18 bytes of pixels.
    ASSERT_EQ(stream.size(), kPresetHeaderSize + kPresetBodySize + (10 + 74 * 54 * 4) + 28);
    // The thumbnail follows the body directly.
    int32_t width = 0;
    // If an add-on block were still written, these four bytes would belong to it and not to the
    // thumbnail's width.
    std::memcpy(&width, stream.data() + kPresetHeaderSize + kPresetBodySize, 4);
    EXPECT_EQ(width, 74);
    PresetFile file;
    ASSERT_EQ(file.ReadPresetBytes(stream.data(), stream.size()), 1) << file.GetErrorText();
    EXPECT_EQ(file.Addon().nMainAxisNumber, 5);
    EXPECT_EQ(file.Addon().nTotalShapeNumber, 100);
    EXPECT_EQ(file.Addon().nAxisInternalNumber, 1);
    EXPECT_EQ(file.Addon().bSmoothLine, 1);
    EXPECT_FLOAT_EQ(file.Addon().fFadeInTime, 0.1f);
    EXPECT_EQ(file.Addon().nWaveMode, -1);  // the sample draws image shapes
    EXPECT_EQ(file.BuildStream(kPresetMagic17), stream);
}

// Each refused call lacks just one thing: first the thumbnail, then the capital ending, then an
// existing folder. The last call has all three and must succeed.
TEST(PresetFile, WritingNeedsAThumbnailAndACapitalEnding) {
    TempFolder dir;
    PresetFile file;
    file.FromEntry(SampleEntry());
    EXPECT_EQ(file.WritePresetData(dir / "x.PS2", 1, 1, "d"), 0);
    // Looks for "x" rather than "x.PS2", since the written file loses its ending.
    EXPECT_FALSE(std::filesystem::exists(dir / "x"));
    file.SetImage(0, MakeImage(74, 54, 32, 0));
    EXPECT_EQ(file.WritePresetData(dir / "x.ps2", 1, 1, "d"), 0);
    EXPECT_EQ(file.WritePresetData(dir / "no-such-folder/x.PS2", 1, 1, "d"), 0);
    EXPECT_EQ(file.WritePresetData(dir / "x.PS", 1, 0, std::string(300, 'x')), 1);
    const auto bytes = ReadBytes(dir / "x");
    ASSERT_GT(bytes.size(), kPresetHeaderSize);
    // The description starts at byte 36 and has 100 bytes. Of the 300 characters given, 99 fit, so
    // index 98 holds the last one and index 99 the closing zero.
    EXPECT_EQ(bytes[36 + 98], 'x');
    EXPECT_EQ(bytes[36 + 99], 0);  // the description is cut to keep its end
}

// Fails a write halfway and expects the file of the earlier write to be intact, which rules out
// truncating the target before the new bytes are complete.
TEST(PresetFile, AWriteThatCannotFinishKeepsTheOlderPresetWhole) {
    TempFolder dir;
    PresetFile file;
    file.FromEntry(SampleEntry());
    file.SetImage(0, MakeImage(74, 54, 32, 0));
    ASSERT_EQ(file.WritePresetData(dir / "x.PS", 1, 0, "first"), 1);
    const auto older = ReadBytes(dir / "x");
    // The description has a fixed field, so the second stream is as long as the first, and half
    // that length is certain to stop it partway.
    vtn::sys::testing::ScopedFileSizeLimit full(older.size() / 2);
    EXPECT_EQ(file.WritePresetData(dir / "x.PS", 1, 0, "second"), 0);
    full.Lift();
    EXPECT_EQ(ReadBytes(dir / "x"), older);
}

// Goes from entry to body and back. The first half has a plain background colour and image shapes;
// the second switches both off and drops the background index.
TEST(PresetFile, ConversionsKeepTheFieldsTheStreamCarries) {
    PresetFile file;
    PresetEntry entry = SampleEntry();
    entry.nBgType = 0;
    entry.nBgRed = 1;
    entry.nBgGreen = 2;
    entry.nBgBlue = 3;
    entry.presetFileName = std::string(250, 'n');
    file.FromEntry(entry);
    const PresetDataBody& b = file.Body();
    EXPECT_EQ(b.nColorCnt, 1);
    // Red is the lowest byte: 1 + (2 << 8) + (3 << 16) = 0x00030201.
    EXPECT_EQ(b.aCrBGColor[0], 0x00030201u);
    // The conversion adds a used shape to the box when it is missing there. BasicNew01.bmp is
    // already listed, so only star.bmp is appended, at index 20.
    EXPECT_EQ(b.nShapeBoxCnt, 21);  // star.bmp is not among the first 20 box names
    EXPECT_STREQ(b.aStrShapeBox[20], "star.bmp");
    // The sample puts sky.bmp only in the background list; the conversion places it in the
    // background box as well.
    EXPECT_EQ(b.nBgBoxCnt, 1);
    EXPECT_STREQ(b.aStrBgBox[0], "sky.bmp");

    auto back = file.ToEntry();
    EXPECT_EQ(back->strEqualizer, "Spread");
    // The text field has 200 bytes including its closing zero, so 199 of the 250 characters come
    // back.
    EXPECT_EQ(back->presetFileName, std::string(199, 'n'));
    EXPECT_EQ(back->aStrShape[1], "star.bmp");
    EXPECT_EQ(back->aStrShapeRootBox[0], "root.bmp");
    EXPECT_FLOAT_EQ(back->fRespFreqMax, 4000.5f);
    EXPECT_EQ(back->eDelayMode, 4);

    // With all three parts at 0 the body carries no colour at all, so black is expressed by a
    // colour count of 0 rather than by an entry of value 0.
    entry.nBgRed = entry.nBgGreen = entry.nBgBlue = 0;
    entry.bImageShape = 0;
    entry.nBgIndex = -1;
    file.FromEntry(entry);
    EXPECT_EQ(file.Body().nColorCnt, 0);
    EXPECT_EQ(file.Body().nShapeCnt, 2);
    // With image shapes off the count stays 2 but star.bmp is gone, leaving an empty second name.
    // Code that walks the list by its count has to accept empty names.
    EXPECT_STREQ(file.Body().aStrShape[0], "BasicNew01.bmp");
    EXPECT_STREQ(file.Body().aStrShape[1], "");
    EXPECT_EQ(file.Body().nBgBoxIndex, -1);
    EXPECT_EQ(file.Body().nBgCnt, 0);
}

// A shape list may still name an image in the older style, such as "Basic03.bmp". Reading copies
// that name into the shape box at the box count plus the shape's own index: 20 + 2 = 22 in the
// first case, 20 + 0 = 20 in the second.
TEST(PresetFile, OldDefaultShapesMoveIntoTheShapeBox) {
    struct Case {
        int index;
        int boxEntry;
        int count;
    };
    for (const Case c : {Case{2, 22, 20}, Case{0, 20, 21}}) {
        std::vector<uint8_t> stream = SampleStream();
        // Overlays the body structure on the stream's bytes, so the assignments below edit the
        // stream in place.
        auto* body = reinterpret_cast<PresetDataBody*>(stream.data() + kPresetHeaderSize);
        body->nShapeCnt = 3;
        std::memset(body->aStrShape[c.index], 0, kPresetTextField);
        std::strcpy(body->aStrShape[c.index], "Basic03.bmp");
        // Building the sample had appended star.bmp at slot 20 and raised the count to 21. Both
        // are undone, so that the box starts with exactly the twenty default names.
        body->nShapeBoxCnt = 20;
        std::memset(body->aStrShapeBox[20], 0, kPresetTextField);
        PresetFile file;
        ASSERT_EQ(file.ReadPresetBytes(stream.data(), stream.size()), 1) << file.GetErrorText();
        EXPECT_STREQ(file.Body().aStrShapeBox[0], "BasicNew01.bmp");
        EXPECT_STREQ(file.Body().aStrShapeBox[19], "BasicNew20.bmp");
        EXPECT_STREQ(file.Body().aStrShapeBox[c.boxEntry], "Basic03.bmp");
        EXPECT_EQ(file.Body().nShapeBoxCnt, c.count);
    }
}

// Every case damages one thing in a copy of a good stream. A refusal must return 0, give an error
// text and leave the object as it was, so reading has to check the whole stream before taking over
// any of it.
TEST(PresetFile, DamagedStreamsAreRefusedAndChangeNothing) {
    const std::vector<uint8_t> good = SampleStream();
    const size_t image1 = kPresetHeaderSize + kPresetBodySize + kPresetAddonSize;
    // Clears the whole field before copying, because memcpy brings no closing zero; the refusal
    // then comes from the name itself and not from a missing end.
    const auto text = [](std::vector<uint8_t>& s, size_t field, const char* value) {
        std::memset(s.data() + BodyOffset(field), 0, kPresetTextField);
        std::memcpy(s.data() + BodyOffset(field), value, std::strlen(value));
    };
    // Positions used below: the magic is at byte 0, the body size at 4 and the first image's size
    // at 12. Inside an image block the width is at 0 and the depth at 8.
    const std::vector<std::pair<const char*, std::function<void(std::vector<uint8_t>&)>>> cases = {
        {"truncated body", [](auto& s) { s.resize(kPresetHeaderSize + 1000); }},
        {"truncated image", [](auto& s) { s.resize(s.size() - 5); }},
        {"no add-on block", [](auto& s) { s.resize(kPresetHeaderSize + kPresetBodySize + 10); }},
        {"wrong magic", [](auto& s) { PutU32(s, 0, kPresetListMagic); }},
        {"lying body size", [](auto& s) { PutU32(s, 4, 129477); }},
        {"image size past the end", [](auto& s) { PutU32(s, 12, 0x7FFFFFF0); }},
        {"image size not its pixels", [&](auto& s) { PutU32(s, image1, 75); }},
        {"image depth not its size", [&](auto& s) { s[image1 + 8] = 24; }},
        {"zero image width", [&](auto& s) { PutU32(s, image1, 0); }},
        {"shape count over 128",
         [](auto& s) { PutU32(s, BodyOffset(offsetof(PresetDataBody, nShapeCnt)), 129); }},
        {"negative background count",
         [](auto& s) { PutU32(s, BodyOffset(offsetof(PresetDataBody, nBgCnt)), 0xFFFFFFFF); }},
        {"colour count over 128",
         [](auto& s) { PutU32(s, BodyOffset(offsetof(PresetDataBody, nColorCnt)), 1000); }},
        {"parent folder image name",
         [&](auto& s) { text(s, offsetof(PresetDataBody, aStrShape) + 200, "../x"); }},
        {"dot dot image name", [&](auto& s) { text(s, offsetof(PresetDataBody, aStrBg), ".."); }},
        {"absolute image name",
         [&](auto& s) { text(s, offsetof(PresetDataBody, aStrBgBox), "/etc/passwd"); }},
        {"backslash folder in a name",
         [&](auto& s) { text(s, offsetof(PresetDataBody, aStrShapeBox), "a\\b.bmp"); }},
        {"text without an end",
         [](auto& s) {
             // Overwrites all 200 bytes of the field, its closing zero included.
             std::memset(s.data() + BodyOffset(offsetof(PresetDataBody, strEqualizer)), 'A', 200);
         }},
        {"unused slot without an end",
         [](auto& s) {
             // Slot 127 is the last of the array, far beyond the sample's single background. The
             // refusal shows that slots past the count are checked too.
             std::memset(s.data() + BodyOffset(offsetof(PresetDataBody, aStrBg) + 200 * 127), 'A',
                         200);
         }},
        {"description without an end", [](auto& s) { std::memset(s.data() + 36, 'D', 100); }},
        {"shape box index past the array",
         [&](auto& s) {
             // The count 127 is valid by itself. It is the old-style name in shape slot 1 that
             // would go to box slot 127 + 1 = 128, one past the last.
             PutU32(s, BodyOffset(offsetof(PresetDataBody, nShapeBoxCnt)), 127);
             text(s, offsetof(PresetDataBody, aStrShape) + 200, "Basic01.bmp");
         }},
    };
    for (const auto& [name, damage] : cases) {
        std::vector<uint8_t> bad = good;
        damage(bad);
        PresetFile file;
        // The object starts with content unlike the damaged stream's: another thumbnail colour, no
        // third image and no add-on value of 7. A partial takeover would therefore show in the
        // rebuilt stream.
        file.FromEntry(SampleEntry());
        file.SetImage(0, MakeImage(74, 54, 32, 0x00112233));
        const std::vector<uint8_t> before = file.BuildStream(kPresetMagic20);
        EXPECT_EQ(file.ReadPresetBytes(bad.data(), bad.size()), 0) << name;
        EXPECT_FALSE(file.GetErrorText().empty()) << name;
        EXPECT_EQ(file.BuildStream(kPresetMagic20), before) << name;
    }
}

// Separates two failures: a package that opens but lacks the entry asked for, and a path where
// there is no package.
TEST(PresetFile, MissingEntryOrPackageReadsNothing) {
    TempFolder dir;
    ASSERT_TRUE(WritePackage(dir / "a.PS2", {{"Other", {1, 2, 3}}}));
    nPackFile package;
    ASSERT_TRUE(package.Open((dir / "a.PS2").c_str()));
    PresetFile file;
    EXPECT_EQ(file.ReadPresetData(package, "PresetData"), 0);
    EXPECT_EQ(file.Import(dir / "missing.PS2"), 0);
}

// Stands in for the program's preset list. It claims to contain just the path in listed, and keeps
// the inserted paths in order so that a test can see both what was added and how often.
class RecordingHost : public PresetHost {
public:
    bool ListHasItemNamed(const std::string& name) override { return name == listed; }
    void ListInsertItem(const std::string& path) override { inserted.push_back(path); }
    std::string listed;
    std::vector<std::string> inserted;
};

TEST(PresetFile, ImportAddsThePresetItsBlockItsThumbnailAndItsImages) {
    TempFolder dir;
    RecordingHost host;
    SetPresetHost(&host);
    TextureCache cache;
    PresetFile file;
    file.SetTextureCache(&cache);
    const std::vector<uint8_t> star = MakeImage(8, 8, 24, 0x0000FFFF)->ToBmpBlob()->bytes;
    const std::vector<uint8_t> sky = MakeImage(16, 9, 24, 0x00FF8000)->ToBmpBlob()->bytes;
    const std::string path = dir / "mine.PS2";
    // The package carries only star.bmp and sky.bmp. The sample also names BasicNew01.bmp and
    // root.bmp, and the import has to succeed without them.
    ASSERT_TRUE(
        WritePackage(path, {{"PresetData", SampleStream()}, {"star.bmp", star}, {"sky.bmp", sky}}));

    ASSERT_EQ(file.Import(path), 1) << file.GetErrorText();
    // An imported preset is filed under the full path of its package, and the same path replaces
    // the "sample.PS2" that the stream carried as its file name.
    PresetEntry* entry = ThePresetTable().Find(path);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->presetFileName, path);
    EXPECT_EQ(FindPresetAddonBlock(path).nMainAxisNumber, 7);
    // In the cache the package path acts as the folder and the image name as the file in it. The
    // thumbnail uses the path for both.
    ASSERT_NE(cache.FindFileBytes(path, "star.bmp"), nullptr);
    EXPECT_EQ(cache.FindFileBytes(path, "star.bmp")->bytes, star);
    ASSERT_NE(cache.FindFileBytes(path, "sky.bmp"), nullptr);
    EXPECT_NE(cache.FindEntry(path, path), nullptr);
    EXPECT_EQ(host.inserted, std::vector<std::string>{path});
    EXPECT_EQ(file.GetImage(0), nullptr);  // released after the import

    // Already listed: nothing more happens.
    host.listed = path;
    EXPECT_EQ(file.Import(path), 1);
    EXPECT_EQ(host.inserted.size(), 1u);
    // The host is a local variable, so the shared pointer to it is cleared before it goes out of
    // scope.
    SetPresetHost(nullptr);
}

// Where an image the preset names but does not carry is looked for: the program's own images,
// never a file of that name in the folder the program was started in.
struct MissingImageCase {
    // Names both the test case and the preset file. It has to be unique and made of letters,
    // digits or underscores, as the test framework demands of case names.
    const char* what;
    bool ownPackageHasIt;         // the program's shape or skin package holds the name
    bool cacheHasItElsewhere;     // the texture cache holds it under another folder
    const char* inWorkingFolder;  // "", "file", "dir" or "fifo" named like the image
    // The expected outcome, which also selects the set of checks made after the import.
    bool imported;
};

class ImageLookupHost : public RecordingHost {
public:
    std::unique_ptr<YMemBlock> ReadOwnImage(const std::string& name) override {
        asked.push_back(name);
        // Has only sky.bmp to offer, and only once a case has filled own; for other names it
        // reports that the program holds no such image.
        if (own.empty() || name != "sky.bmp") return nullptr;
        return std::make_unique<YMemBlock>(own.data(), own.size());
    }
    std::vector<uint8_t> own;
    std::vector<std::string> asked;
};

class PresetFileImageLookupTest : public ::testing::TestWithParam<MissingImageCase> {};

// Leaves sky.bmp out of the package, offers it in the places the case names, and imports. A
// refusal must leave no entry, texture record, cache folder or list item behind.
TEST_P(PresetFileImageLookupTest, FindsTheProgramsOwnImagesAndRefusesWithoutATrace) {
    const MissingImageCase& c = GetParam();
    TempFolder dir;
    ImageLookupHost host;
    SetPresetHost(&host);
    TextureCache cache;
    PresetFile file;
    file.SetTextureCache(&cache);
    const std::vector<uint8_t> star = MakeImage(8, 8, 24, 0x0000FFFF)->ToBmpBlob()->bytes;
    const std::vector<uint8_t> sky = MakeImage(16, 9, 24, 0x00FF8000)->ToBmpBlob()->bytes;
    if (c.ownPackageHasIt) host.own = sky;
    if (c.cacheHasItElsewhere)
        cache.AddFile("Library", "sky.bmp", std::make_unique<YMemBlock>(sky.data(), sky.size()), 74,
                      54);
    // The preset carries its shape image but not its background "sky.bmp".
    const std::string path = dir / (std::string(c.what) + ".PS2");
    ASSERT_TRUE(WritePackage(path, {{"PresetData", SampleStream()}, {"star.bmp", star}}));
    const std::string work = dir / "work";
    std::filesystem::create_directory(work);
    const std::string odd = work + "/sky.bmp";
    if (std::string(c.inWorkingFolder) == "file") WriteBytes(odd, sky);
    if (std::string(c.inWorkingFolder) == "dir") std::filesystem::create_directory(odd);
    // Opening a pipe that has no writer blocks, so an import that tried this name would hang
    // instead of merely failing.
    if (std::string(c.inWorkingFolder) == "fifo") ASSERT_EQ(::mkfifo(odd.c_str(), 0600), 0);
    const std::filesystem::path before = std::filesystem::current_path();
    // From here on the bare name "sky.bmp" means the item just made, which is what an import
    // looking in the working folder would find.
    std::filesystem::current_path(work);

    const int result = file.Import(path);
    // The working folder and the host are put back before any check, since a failed assertion
    // leaves the test at once and the temporary folder is deleted on the way out.
    std::filesystem::current_path(before);
    SetPresetHost(nullptr);

    EXPECT_EQ(result, c.imported ? 1 : 0) << file.GetErrorText();
    if (c.imported) {
        EXPECT_NE(ThePresetTable().Find(path), nullptr);
        ASSERT_NE(cache.FindFileBytes(path, "sky.bmp"), nullptr);
        EXPECT_EQ(cache.FindFileBytes(path, "sky.bmp")->bytes, sky);
        EXPECT_EQ(host.inserted, std::vector<std::string>{path});
    } else {
        EXPECT_NE(file.GetErrorText().find("sky.bmp"), std::string::npos) << file.GetErrorText();
        // Find adds an empty slot for an unknown name, so a null result means that there is no
        // entry, not that the name is absent from the table.
        EXPECT_EQ(ThePresetTable().Find(path), nullptr);
        EXPECT_FALSE(g_textureInfoMap.count(path));
        EXPECT_FALSE(cache.HasFolder(path));
        EXPECT_TRUE(host.inserted.empty());
    }
}

// The first three rows offer the image in a permitted place and import; the last four offer it
// nowhere or only in the working folder and are refused.
INSTANTIATE_TEST_SUITE_P(
    Places, PresetFileImageLookupTest,
    ::testing::Values(MissingImageCase{"OwnPackage", true, false, "", true},
                      MissingImageCase{"OwnPackageBeforeAFileHere", true, false, "file", true},
                      MissingImageCase{"AnotherCacheFolder", false, true, "", true},
                      MissingImageCase{"Nowhere", false, false, "", false},
                      MissingImageCase{"OnlyAFileHere", false, false, "file", false},
                      MissingImageCase{"OnlyAFolderHere", false, false, "dir", false},
                      MissingImageCase{"OnlyAFifoHere", false, false, "fifo", false}),
    [](const auto& info) { return std::string(info.param.what); });

}  // namespace

namespace {

// Ties the stored fuzzing seeds to the format. The two valid ones must be accepted and rebuilt
// byte for byte with their own magic, so a change of the layout shows up here and calls for new
// seeds.
TEST(PresetFile, TheFuzzSeedsAreReadAsTheyShouldBe) {
    const std::string seeds = std::string(VTN_SOURCE_DIR) + "/tests/fuzz-seeds/preset_file_fuzzer/";
    for (const char* name : {"version17.PS", "version20.PS2"}) {
        const std::vector<uint8_t> bytes = ReadBytes(seeds + name);
        PresetFile file;
        ASSERT_EQ(file.ReadPresetBytes(bytes.data(), bytes.size()), 1)
            << name << file.GetErrorText();
        EXPECT_EQ(file.BuildStream(file.Header().magic), bytes) << name;
    }
    const std::vector<uint8_t> cut = ReadBytes(seeds + "truncated");
    PresetFile file;
    EXPECT_EQ(file.ReadPresetBytes(cut.data(), cut.size()), 0);
}

}  // namespace
