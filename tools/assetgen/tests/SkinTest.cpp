/*
 * Checks the generated skin: the bitmaps in image.dat, the profiles in config.dat that say where
 * to cut them, and the layout text both come from. The Skin tests share one generated data set
 * through Data and only read it, looking up packages by name and decoding bitmaps with LoadBmp.
 * The SkinLayout tests feed small layout texts to the parser and then the packer, in that order,
 * and look at the error text or the placed rectangles.
 */
#include <gtest/gtest.h>

#include <QSize>
#include <fstream>
#include <map>
#include <sstream>

#include "foundation/profile/YProfile.h"
#include "tests/TestPaths.h"
#include "tools/assetgen/Generator.h"
#include "tools/assetgen/SkinLayout.h"
#include "tools/assetgen/Writers.h"
#include "tools/assetgen/tests/Generated.h"

using namespace vtn::assetgen;

namespace {

// A file that cannot be opened yields an empty string and no error. For the key list this means no
// rows, which the fixed row count in the test then reports.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Generating runs on the first call only; later calls return the same object.
const GeneratedData& Data() {
    return Generated();
}

// A rectangle as the panels read it: a four-integer value, anything else is missing.
bool ReadRect(YProfile& profile, const std::string& section, const std::string& key, Rect& out) {
    const YValue value = profile.GetValue(section.c_str(), key.c_str());
    // On a value of another kind, out keeps what it held, so callers must test the result before
    // using the rectangle.
    if (value.GetKind() != YV_QUAD) return false;
    const auto q = value.AsQuad();
    out = {q[0], q[1], q[2], q[3]};
    return true;
}

// A fatal assertion leaves only this helper, not the test that called it. After a failure the test
// goes on with a profile that was not properly loaded, and its next ReadRect assertion stops it.
void LoadConfigProfile(const std::string& name, YProfile& out) {
    const Bytes* text = Data().packages.at("config.dat").Find(name);
    ASSERT_NE(text, nullptr) << name;
    ASSERT_TRUE(LoadProfileText(*text, out)) << name;
}

// One row of the key list, with source naming the bitmap the key cuts. A source of "-" stands for
// no bitmap to check against.
struct KeyRow {
    std::string profile, section, key, source;
};

std::vector<KeyRow> KeysThePanelsRead() {
    std::vector<KeyRow> rows;
    std::istringstream in(
        ReadFile(std::string(VTN_SOURCE_DIR) + "/tools/assetgen/tests/skin_keys.tsv"));
    std::string line;
    std::getline(in, line);  // header
    while (std::getline(in, line)) {
        std::vector<std::string> cells;
        std::string cell;
        std::istringstream l(line);
        while (std::getline(l, cell, '\t')) cells.push_back(cell);
        // The fourth column is skipped. Splitting yields no cell after a trailing tab, so a row
        // that ends with an empty fifth column has four cells and is dropped; the row count in the
        // test then no longer fits.
        if (cells.size() >= 5) rows.push_back({cells[0], cells[1], cells[2], cells[4]});
    }
    return rows;
}

}  // namespace

TEST(Skin, EveryKeyThePanelsReadResolvesInsideItsImage) {
    const auto rows = KeysThePanelsRead();
    // Pins the length of the list, so a lost or shortened file cannot let the loop below succeed
    // by checking little or nothing.
    ASSERT_EQ(rows.size(), 582u);
    const GeneratedData& data = Data();
    const Package& images = data.packages.at("image.dat");
    std::map<std::string, YProfile> profiles;
    // Many keys cut the same image: each is decoded once.
    std::map<std::string, QSize> sizes;
    for (const auto& row : rows) {
        // Each profile is parsed when the first row names it. The map entry exists from then on,
        // even after a failed load, so loading is not tried again.
        if (!profiles.count(row.profile)) LoadConfigProfile(row.profile, profiles[row.profile]);
        Rect r;
        ASSERT_TRUE(ReadRect(profiles[row.profile], row.section, row.key, r))
            << row.section << "/" << row.key;
        EXPECT_GT(r.Width(), 0) << row.key;
        EXPECT_GT(r.Height(), 0) << row.key;
        // Without a bitmap there are no bounds to compare, so such rows are checked only for being
        // present and having a positive size.
        if (row.source == "-") continue;
        auto size = sizes.find(row.source);
        if (size == sizes.end()) {
            const Bytes* bmp = images.Find(row.source);
            ASSERT_NE(bmp, nullptr) << row.source;
            // emplace returns an iterator and a flag; keeping the iterator lets the bounds checks
            // below serve both fresh and remembered sizes.
            size = sizes.emplace(row.source, LoadBmp(*bmp).size()).first;
        }
        EXPECT_GE(r.left, 0) << row.key;
        EXPECT_GE(r.top, 0) << row.key;
        // The right and bottom edges may equal the image's width and height, as they lie one past
        // the last pixel of the cut.
        EXPECT_LE(r.right, size->second.width()) << row.key;
        EXPECT_LE(r.bottom, size->second.height()) << row.key;
        // Cuts from this sheet must also share one exact size, 74 by 54.
        if (row.source == "uipreset_image.bmp") {
            EXPECT_EQ(r.Width(), 74);
            EXPECT_EQ(r.Height(), 54);
        }
    }
}

TEST(Skin, ButtonFacesMatchTheirWindows) {
    // A button shows its face cut at its own window size: a face smaller than the window would
    // leave part of the button undrawn.
    YProfile layout, faces;
    LoadConfigProfile("UILayOut-config.ini", layout);
    LoadConfigProfile("UIControl-Image-config.ini", faces);
    // The same section name is used in both profiles: window is looked up in the layout, face in
    // the image table.
    const struct {
        const char* section;
        const char* window;
        const char* face;
    } pairs[] = {{"Main", "Voice_StartStop_Btn", "Voice_StartStop_Inact"},
                 {"Control", "MixColor_Btn", "MixColorText_Inact"},
                 {"Control", "RotateScreen_Btn", "RotateScreenText_Act4"},
                 {"Control", "ShapeSize_Pic", "ShapeSizeText_Act"},
                 {"Set", "Del_Btn", "Del_Dis"},
                 {"Prefer", "ByMute_Btn", "ByMute_Act2"}};
    for (const auto& pair : pairs) {
        Rect w, f;
        ASSERT_TRUE(ReadRect(layout, pair.section, pair.window, w));
        ASSERT_TRUE(ReadRect(faces, pair.section, pair.face, f));
        // Equality is asked for, so a face larger than its window, which would be cut off, fails
        // too.
        EXPECT_EQ(w.Width(), f.Width()) << pair.window;
        EXPECT_EQ(w.Height(), f.Height()) << pair.window;
    }
}

TEST(Skin, StartSequenceFindsEveryBitmap) {
    const Package& images = Data().packages.at("image.dat");
    for (const char* name :
         {"uicontrol_image.bmp",  "button.bmp",        "uiaddon_image.bmp", "uipreset_image.bmp",
          "Sndcontrol-image.bmp", "VoiceUI-back.bmp",  "Voice-BG43.bmp",    "Voice_info01.bmp",
          "Voice_info02.bmp",     "Voice_info03.bmp",  "controlWindow.bmp", "addonWindow.bmp",
          "preferWindow.bmp",     "libraryWindow.bmp", "setWindow.bmp",     "infoWindow.bmp",
          "info01.bmp",           "info02_02.bmp",     "info03.bmp",        "info04.bmp"}) {
        const Bytes* bmp = images.Find(name);
        ASSERT_NE(bmp, nullptr) << name;
        // Plain 40-byte header, pixels at offset 54, loaded as the skin reader loads it.
        ASSERT_GT(bmp->size(), 54u);
        // Byte 10 is the low byte of the pixel offset in a BMP file and byte 14 that of the info
        // header's size. The file header takes 14 bytes, and 14 + 40 = 54. The size check above
        // makes both reads valid.
        EXPECT_EQ((*bmp)[10], 54) << name;
        EXPECT_EQ((*bmp)[14], 40) << name;
        EXPECT_FALSE(LoadBmp(*bmp).isNull()) << name;
    }
    // The thumbnail frame the shape resources copy out of the control image.
    const QImage control = LoadBmp(*images.Find("uicontrol_image.bmp"));
    EXPECT_GE(control.width(), 510);
    EXPECT_GE(control.height(), 610);
}

TEST(Skin, TheVoiceFrameIsKeyedOnlyOutsideItsRoundedCorners) {
    // A key-blue pixel inside would punch a hole into the window's shape.
    const QImage image = LoadBmp(*Data().packages.at("image.dat").Find("VoiceUI-back.bmp"));
    constexpr int kCorner = 14;
    int inside = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            // Only the four 14 by 14 corner squares are exempt. A pixel near one edge alone still
            // counts as inside: (5, 100) does in a picture more than 114 pixels high.
            const bool corner = (x < kCorner || x >= image.width() - kCorner) &&
                                (y < kCorner || y >= image.height() - kCorner);
            // The mask drops the alpha byte, so an opaque 0xFF0000FF is recognised as key blue.
            if (!corner && (image.pixel(x, y) & 0xFFFFFFu) == 0x0000FFu) ++inside;
        }
    EXPECT_EQ(inside, 0);
}

TEST(Skin, PanelsAreShapedByTheKeyColour) {
    const Package& images = Data().packages.at("image.dat");
    for (const char* name :
         {"VoiceUI-back.bmp", "controlWindow.bmp", "setWindow.bmp", "preferWindow.bmp"}) {
        const QImage image = LoadBmp(*images.Find(name));
        // Rounded corners lie outside the shape: pure blue there, never inside.
        EXPECT_EQ(image.pixel(0, 0), qRgb(0, 0, 255)) << name;
        EXPECT_NE(image.pixel(image.width() / 2, 30), qRgb(0, 0, 255)) << name;
    }
}

TEST(SkinLayout, ReportsTheLineOfAFault) {
    // Each text has a single fault and the expected message names its line, counted from 1. In the
    // last case the list 1,1 has two entries but only the suffix _a.
    const struct {
        const char* text;
        const char* fault;
    } cases[] = {
        {"sheet a.bmp 10 10\nbogus line", "line 2"},
        {"piece nosheet.bmp S K 4 4 face", "line 1: unknown sheet"},
        {"win S K 1 2 3", "line 1"},
        {"win S K 0 0 1 1\nwin S K 0 0 1 1", "line 2: window key given twice"},
        {"sheet a.bmp 10 10\nslices a.bmp S P thumb 1,1 1 _a", "line 2: one suffix per slice"},
    };
    for (const auto& c : cases) {
        SkinLayout layout;
        std::string error;
        EXPECT_FALSE(ParseSkinLayout(c.text, layout, error)) << c.text;
        EXPECT_NE(error.find(c.fault), std::string::npos) << error;
    }
}

TEST(SkinLayout, PackingFailsWhenASheetIsTooSmall) {
    SkinLayout layout;
    std::string error;
    // The text itself is valid: a piece 30 wide on a sheet 20 wide is refused only when
    // PackSkinLayout tries to place it.
    ASSERT_TRUE(ParseSkinLayout("sheet a.bmp 20 20\npiece a.bmp S K 30 4 grip", layout, error))
        << error;
    EXPECT_FALSE(PackSkinLayout(layout, error));
    EXPECT_NE(error.find("too small"), std::string::npos);
}

TEST(SkinLayout, PackedPiecesNeverOverlap) {
    SkinLayout layout;
    std::string error;
    ASSERT_TRUE(
        ParseSkinLayout("sheet a.bmp 64 64\nreserve a.bmp 10 10 30 30 grip\n"
                        "piece a.bmp S A 12 12 grip\npiece a.bmp S B 12 12 grip\n"
                        "piece a.bmp S C 12 12 grip\npiece a.bmp S D 12 12 grip",
                        layout, error));
    ASSERT_TRUE(PackSkinLayout(layout, error)) << error;
    const auto& pieces = layout.sheets[0].pieces;
    // Starting j at i + 1 visits each pair once and never compares a piece with itself.
    for (std::size_t i = 0; i < pieces.size(); ++i)
        for (std::size_t j = i + 1; j < pieces.size(); ++j) {
            const Rect& a = pieces[i].rect;
            const Rect& b = pieces[j].rect;
            // Two rectangles overlap when their spans cross on both axes. The comparisons are
            // strict, so neighbours may touch: a right edge at 12 and a left edge at 12 do not
            // overlap.
            EXPECT_FALSE(a.left < b.right && b.left < a.right && a.top < b.bottom &&
                         b.top < a.bottom)
                << i << " and " << j;
        }
}

TEST(Skin, HelpAndInfoPagesSayOnlyWhatIsTrue) {
    struct Case {
        const char* picture;
        const char* says;
        const char* never;  // an old untrue text
    };
    const Case cases[] = {
        // H hides the voice texts and the background together.
        {"Voice_info02.bmp", "*H :: voice texts and background on or off",
         "*H :: voice background"},
        // The web site and the sentence about it are the program's to write, and only when a
        // site is set; none is baked in.
        {"info04.bmp", "#On the web", "WEBSITE"},
    };
    for (const Case& c : cases) {
        // Points into the shared generated data, so it stays valid after the search loop.
        const SkinPicture* found = nullptr;
        for (const SkinPicture& p : Data().layout.pictures)
            if (p.name == c.picture) found = &p;
        ASSERT_NE(found, nullptr) << c.picture;
        EXPECT_NE(found->text.find(c.says), std::string::npos) << c.picture << ": " << found->text;
        // Options are joined to the text as key=value, so an unwanted phrase is found even when it
        // sits in an option and not in the wording.
        std::string all = found->text;
        for (const auto& [key, value] : found->options) all += " " + key + "=" + value;
        EXPECT_EQ(all.find(c.never), std::string::npos) << c.picture << ": " << all;
    }
    // The web page shows no link of its own.
    for (const SkinPicture& p : Data().layout.pictures)
        if (p.name == "info04.bmp") EXPECT_EQ(p.options.count("link"), 0u);
}
