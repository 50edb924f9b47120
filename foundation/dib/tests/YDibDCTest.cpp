/*
 * Checks YDibDC through its bytes and pixels: images are painted with known colours, written as
 * raw blocks or BMP files, read back and compared, while damaged copies of good data must be
 * refused and leave no image behind. Offsets and sizes are spelled out as numbers, so a change of
 * format shows up here even when writer and reader still agree with each other. Further tests
 * cover clipping, copying by rows and cutting out a part.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "foundation/dib/YDibDC.h"
#include "platform/ui/tests/UiEnvironment.h"
#include "tests/ProcessTempFolder.h"

using namespace vtn::dib;

namespace {

std::uint32_t U32At(const std::vector<std::uint8_t>& b, std::size_t at) {
    std::uint32_t v;
    // Fields sit at offsets such as 2 and 10, which need not be aligned for a 32-bit read, so the
    // bytes are copied. The value comes out in the machine's own byte order; the expectations
    // assume little-endian.
    std::memcpy(&v, b.data() + at, 4);
    return v;
}

// Gives neighbouring pixels different colours, so that swapped rows or columns show: (1, 0)
// becomes Rgb(40, 0, 7) and (0, 1) becomes Rgb(0, 60, 7). For the largest image here, 5 x 3, the
// values reach 160 and 120 and still fit a byte.
void Paint(YDibDC& d) {
    for (int y = 0; y < d.Height(); ++y)
        for (int x = 0; x < d.Width(); ++x) d.SetPixel(x, y, Rgb(x * 40, y * 60, 7));
}

std::filesystem::path TempFile(const char* name) {
    return std::filesystem::path(vtn::testsupport::ProcessTempFolder()) / name;
}

}  // namespace

TEST(YDibDC, EmptySurfaceReportsFailureEverywhere) {
    YDibDC d;
    EXPECT_FALSE(d.Fill(0));
    EXPECT_EQ(d.Blt(&d, 0, 0), 0);
    EXPECT_FALSE(d.CreateRegion(0, 0));
    EXPECT_FALSE(d.ToBmpBlob());
    EXPECT_EQ(DibWidth(nullptr), 0);
    EXPECT_EQ(DibHeight(&d), 0);
    EXPECT_FALSE(DrawDibText(&d, "x", {0, 0, 5, 5}, 0, "", 400, 0));
}

TEST(YDibDC, RawBlockOfTwoByTwoIsTwentySixBytesAndLoadsBack) {
    YDibDC d;
    ASSERT_TRUE(d.Create(2, 2, 32));
    Paint(d);
    // A 10-byte header and 2 x 2 pixels of 4 bytes make 26.
    ASSERT_EQ(d.GetRawSize(), 26);
    std::vector<std::uint8_t> raw(26);
    ASSERT_TRUE(d.SaveRaw(raw.data(), raw.size()));
    EXPECT_EQ(U32At(raw, 0), 2u);
    EXPECT_EQ(raw[8], 32);
    // The pixels start at offset 10. The one at index 3 is (1, 1), so a raw block holds its top
    // row first, unlike the BMP file below.
    EXPECT_EQ(U32At(raw, 10 + 4 * 3), ToPixel(d.GetPixel(1, 1)));  // colourless byte written as 0
    YDibDC back;
    ASSERT_TRUE(back.LoadRaw(raw.data(), raw.size()));
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x) EXPECT_EQ(back.GetPixel(x, y), d.GetPixel(x, y));
    EXPECT_FALSE(d.SaveRaw(raw.data(), 25));
}

TEST(YDibDC, ShortOrLyingRawBlocksAreRefused) {
    // A valid 2 x 2 block at 32 bits, from which the bad cases are made: width in bytes 0 to 3,
    // height in 4 to 7, depth from 8, lowest byte first.
    std::vector<std::uint8_t> good(26, 0);
    good[0] = 2;
    good[4] = 2;
    good[8] = 32;
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
    };
    std::vector<Case> cases = {{"empty", {}},
                               {"header cut", {good.begin(), good.begin() + 9}},
                               {"pixels cut", {good.begin(), good.end() - 1}}};
    auto lying = good;
    lying[1] = 0x40;  // width 16386
    cases.push_back({"width lies", lying});
    auto huge = good;
    // Both sides become 0x7F000002, so their product times 4 bytes per pixel no longer fits a
    // signed 64-bit number.
    huge[3] = 0x7F;
    huge[7] = 0x7F;
    cases.push_back({"enormous", huge});
    auto zero = good;
    zero[8] = 0;
    cases.push_back({"no depth", zero});
    auto negative = good;
    // The top byte carries the sign: 0xFF000002 read as a signed number is -16777214.
    negative[7] = 0xFF;
    cases.push_back({"negative height", negative});
    for (const auto& c : cases) {
        YDibDC d;
        EXPECT_FALSE(d.LoadRaw(c.bytes.data(), c.bytes.size())) << c.what;
        EXPECT_FALSE(d.HasImage()) << c.what;
    }
}

TEST(YDibDC, BmpCaptureRoundTripsAndOtherReadersAgree) {
    YDibDC d;
    ASSERT_TRUE(d.Create(5, 3, 32));
    Paint(d);
    const auto path = TempFile("capture.bmp");
    ASSERT_TRUE(d.SaveBmpFile(path.string()));
    std::ifstream in(path, std::ios::binary);
    std::vector<std::uint8_t> file((std::istreambuf_iterator<char>(in)), {});
    // The file header of 14 bytes and the info header of 40 make 54. A row of 5 pixels at 4 bytes
    // is 20 bytes and needs no padding.
    ASSERT_EQ(file.size(), 54u + 5 * 3 * 4);
    EXPECT_EQ(file[0], 'B');
    EXPECT_EQ(U32At(file, 2), file.size());
    EXPECT_EQ(U32At(file, 10), 54u);
    EXPECT_EQ(U32At(file, 14), 40u);
    EXPECT_EQ(U32At(file, 54), ToPixel(d.GetPixel(0, 2)));  // bottom row first
    YDibDC back;
    ASSERT_TRUE(back.LoadBmp(file.data(), file.size()));
    // Qt reads the same file, because a mistake shared by SaveBmpFile and LoadBmp would cancel out
    // in the round trip.
    QImage viewer(QString::fromStdString(path.string()));
    ASSERT_FALSE(viewer.isNull());
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) {
            EXPECT_EQ(back.GetPixel(x, y), d.GetPixel(x, y));
            // QRgb keeps alpha in its top byte, which has to be masked off before comparing.
            EXPECT_EQ(viewer.pixel(x, y) & 0xFFFFFF, ToPixel(d.GetPixel(x, y)));
        }
}

TEST(YDibDC, PalettedAndTrueColourFilesKeepTheirDepth) {
    YDibDC eight;
    ASSERT_TRUE(eight.Create(3, 2, 8));
    eight.Surface().SetPalette({0x000000, 0x00FF00});
    eight.Surface().Row(1)[2] = 1;
    auto blob = eight.ToBmpBlob();
    ASSERT_TRUE(blob);
    // The pixels start after 54 header bytes and a palette of 256 entries of 4 bytes, 1078 in all,
    // although just two colours were set.
    EXPECT_EQ(U32At(blob->bytes, 10), 1078u);
    YDibDC back;
    ASSERT_TRUE(back.LoadBmp(*blob));
    EXPECT_EQ(back.BitsPerPixel(), 8);
    EXPECT_EQ(back.GetPixel(2, 1), Rgb(0, 255, 0));

    YDibDC odd;
    // Three pixels of 3 bytes are 9, which a BMP row pads to 12, so a reader that ignores the
    // padding would misplace the rows.
    ASSERT_TRUE(odd.Create(3, 2, 24));
    odd.Surface().Row(0)[2 * 3 + 2] = 200;  // red of the top-right pixel
    // back still holds the 8-bit image here, so loading has to replace the depth along with the
    // pixels.
    ASSERT_TRUE(back.LoadBmp(*odd.ToBmpBlob()));
    EXPECT_EQ(back.BitsPerPixel(), 24);
    EXPECT_EQ(back.GetPixel(2, 0), Rgb(200, 0, 0));
}

TEST(YDibDC, TopDownFilesAreReadTheRightWayUp) {
    YDibDC d;
    ASSERT_TRUE(d.Create(2, 2, 32));
    Paint(d);
    auto blob = d.ToBmpBlob();
    // Turn the file into a top-down one: negative height, rows swapped.
    auto& b = blob->bytes;
    const std::int32_t negative = -2;
    std::memcpy(b.data() + 22, &negative, 4);
    // Each row is 2 x 4 bytes: bytes 54 to 61 trade places with 62 to 69.
    std::swap_ranges(b.begin() + 54, b.begin() + 62, b.begin() + 62);
    YDibDC back;
    ASSERT_TRUE(back.LoadBmp(*blob));
    EXPECT_EQ(back.GetPixel(1, 0), d.GetPixel(1, 0));
    EXPECT_EQ(back.GetPixel(0, 1), d.GetPixel(0, 1));
}

TEST(YDibDC, ShortOrLyingBmpFilesAreRefused) {
    YDibDC d;
    ASSERT_TRUE(d.Create(4, 4, 32));
    const auto good = d.ToBmpBlob()->bytes;
    // Returns a copy of the good file with four bytes replaced at the given offset: 14 is the
    // header size, 18 the width, 22 the height, 28 the depth and 30 the compression.
    auto with = [&](std::size_t at, std::int32_t v) {
        auto b = good;
        std::memcpy(b.data() + at, &v, 4);
        return b;
    };
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
    };
    // The good file has 4 x 4 x 4 = 64 pixel bytes after its headers; five rows or five columns
    // would need 80.
    const std::vector<Case> cases = {
        {"empty", {}},
        {"header cut", {good.begin(), good.begin() + 53}},
        {"last row cut", {good.begin(), good.end() - 1}},
        {"taller than its bytes", with(22, 5)},
        {"wider than its bytes", with(18, 5)},
        {"enormous", with(18, 0x40000000)},
        {"zero height", with(22, 0)},
        {"header size lies", with(14, 0x7FFFFFF0)},
        {"palette too big",
         [&] {
             // The depth field has two bytes, so writing 8 as four also puts zeros in the first
             // half of the compression field. The file stays uncompressed, and the palette count
             // at 46 is what must get it refused.
             auto b = with(28, 8);
             std::int32_t used = 100000;
             std::memcpy(b.data() + 46, &used, 4);
             return b;
         }()},
        {"compressed", with(30, 1)},
    };
    for (const auto& c : cases) {
        YDibDC x;
        EXPECT_FALSE(x.LoadBmp(c.bytes.data(), c.bytes.size())) << c.what;
        EXPECT_FALSE(x.HasImage()) << c.what;
    }
}

TEST(YDibDC, FillBltAndClipArePixelExact) {
    YDibDC src, dst;
    ASSERT_TRUE(src.Create(4, 4, 32));
    ASSERT_TRUE(dst.Create(6, 6, 32));
    src.Fill(Rgb(255, 0, 0));
    src.SetPixel(1, 1, Rgb(1, 2, 3));
    dst.Fill(Rgb(0, 0, 255));
    const Rect part{1, 1, 3, 3};
    // Right and bottom are exclusive, so part is the 2 x 2 block from (1, 1). It lands on (4, 4)
    // to (5, 5), the last corner of dst, and (3, 3) must stay blue.
    EXPECT_EQ(src.Blt(&dst, 4, 4, &part), 1);
    EXPECT_EQ(dst.GetPixel(4, 4), Rgb(1, 2, 3));
    EXPECT_EQ(dst.GetPixel(5, 5), Rgb(255, 0, 0));
    EXPECT_EQ(dst.GetPixel(3, 3), Rgb(0, 0, 255));

    // The clip leaves columns 0 and 1 open, so Fill reaches (1, 5) but not (2, 0).
    dst.SetClipRect(0, 0, 2, 6);
    dst.Fill(Rgb(0, 255, 0));
    EXPECT_EQ(dst.GetPixel(1, 5), Rgb(0, 255, 0));
    EXPECT_EQ(dst.GetPixel(2, 0), Rgb(0, 0, 255));
    dst.ResetClip();
    dst.InvertRect({0, 0, 1, 1});
    EXPECT_EQ(dst.GetPixel(0, 0), Rgb(255, 0, 255));
}

TEST(YDibDC, CopyPixelRowsRoundsThePitchDownToWholeWords) {
    YDibDC d;
    ASSERT_TRUE(d.Create(3, 3, 32));
    std::vector<std::uint32_t> src = {0x111111, 0x222222, 0x333333, 0x444444};
    // A pitch of 9 bytes is 2 whole words, so the second row starts at src[2], which is 0x333333.
    d.CopyPixelRows(1, 1, src.data(), 9, 1, 2);  // pitch 9 counts as 8
    EXPECT_EQ(d.GetPixel(1, 1), ToColorRef(0x111111));
    EXPECT_EQ(d.GetPixel(1, 2), ToColorRef(0x333333));
}

TEST(YDibDC, CreateFromCopiesARectangleAndEmptyRectangleGivesNothing) {
    YDibDC src;
    ASSERT_TRUE(src.Create(4, 4, 32));
    src.SetPixel(2, 3, Rgb(9, 8, 7));
    auto sub = CreateSubDib(&src, {2, 2, 4, 4});
    ASSERT_TRUE(sub);
    EXPECT_EQ(sub->Width(), 2);
    // The cut starts at (2, 2), so the source pixel (2, 3) turns up at (0, 1).
    EXPECT_EQ(sub->GetPixel(0, 1), Rgb(9, 8, 7));
    EXPECT_FALSE(CreateSubDib(&src, {0, 0, 0, 0}));
}
