/*
 * Builds RIFF images byte by byte in memory and checks what ParseWave makes of them: the error it
 * returns and, on success, the data size and format bytes. A chained builder writes the chunks,
 * and a bounded read callback hands them to the parser together with their true length. One table
 * covers accepted and refused layouts, while a separate test covers a format with extra bytes.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tolva/tolva_wav/dll/RiffChunks.h"

using namespace tolva::wav;

namespace {

// Built in a string: g++ 12 warns falsely on growing small byte vectors.
struct Bytes {
    std::string b;
    // Takes exactly four characters, so the trailing space in "fmt " counts and no terminator is
    // written.
    Bytes& Id(const char* id) {
        b.append(id, 4);
        return *this;
    }
    // Low byte first, as RIFF stores numbers: 44100 (0xAC44) becomes 44 AC 00 00.
    Bytes& U32(uint32_t v) {
        for (int i = 0; i < 4; ++i) b.push_back(static_cast<char>(v >> (8 * i)));
        return *this;
    }
    Bytes& U16(uint16_t v) {
        b.push_back(static_cast<char>(v));
        b.push_back(static_cast<char>(v >> 8));
        return *this;
    }
    Bytes& Fill(size_t n, uint8_t v = 0) {
        b.append(n, static_cast<char>(v));
        return *this;
    }
    // Writes 24 bytes, an 8-byte chunk header and a 16-byte body, which is the 24 in the RIFF
    // sizes below. Two channels of 16 bits make 4-byte blocks, and 44100 * 4 gives the 176400.
    Bytes& PcmFormat() {
        return Id("fmt ").U32(16).U16(1).U16(2).U32(44100).U32(176400).U16(4).U16(16);
    }
};

WaveError Parse(const std::string& b, WaveLayout* layout) {
    auto read = [&b](uint64_t offset, void* dst, size_t n) -> size_t {
        if (offset >= b.size()) return 0;
        size_t k = std::min<size_t>(n, b.size() - offset);
        std::memcpy(dst, b.data() + offset, k);
        return k;
    };
    return ParseWave(read, b.size(), layout);
}

}  // namespace

TEST(RiffChunks, ParsesLayoutsAndRefusesDamagedHeaders) {
    struct Case {
        const char* name;
        Bytes bytes;
        WaveError expected;
        uint32_t dataSize;
    };
    std::vector<Case> cases;
    cases.push_back(
        {"minimal",
         Bytes{}.Id("RIFF").U32(4 + 24 + 12).Id("WAVE").PcmFormat().Id("data").U32(4).Fill(4),
         WaveError::None, 4});
    // LIST states 1 byte but takes up 2, since RIFF chunks start on even offsets: 8 + 1 + 1 gives
    // the 10 in the RIFF size. Skipping only the stated byte would look for fmt one byte early.
    cases.push_back({"odd chunk before fmt is padded",
                     Bytes{}
                         .Id("RIFF")
                         .U32(4 + 10 + 24 + 12)
                         .Id("WAVE")
                         .Id("LIST")
                         .U32(1)
                         .Fill(2)
                         .PcmFormat()
                         .Id("data")
                         .U32(4)
                         .Fill(4),
                     WaveError::None, 4});
    cases.push_back(
        {"data size beyond the file is clamped",
         Bytes{}.Id("RIFF").U32(1000).Id("WAVE").PcmFormat().Id("data").U32(100000).Fill(10),
         WaveError::None, 10});
    cases.push_back({"not RIFF", Bytes{}.Id("RIFX").U32(4).Id("WAVE"), WaveError::NotRiffWave, 0});
    cases.push_back({"not WAVE", Bytes{}.Id("RIFF").U32(4).Id("AVI "), WaveError::NotRiffWave, 0});
    cases.push_back({"too short for a header", Bytes{}.Id("RIFF"), WaveError::NotRiffWave, 0});
    cases.push_back({"no fmt", Bytes{}.Id("RIFF").U32(16).Id("WAVE").Id("data").U32(0),
                     WaveError::NoFormat, 0});
    cases.push_back(
        {"fmt under 16 bytes",
         Bytes{}.Id("RIFF").U32(30).Id("WAVE").Id("fmt ").U32(14).Fill(14).Id("data").U32(0),
         WaveError::FormatTooShort, 0});
    cases.push_back({"fmt cut by the end of the file",
                     Bytes{}.Id("RIFF").U32(30).Id("WAVE").Id("fmt ").U32(16).Fill(6),
                     WaveError::FormatTooShort, 0});
    // The 20-byte body holds 18 fixed bytes, the last two of which state 200 extra bytes, but only
    // 2 follow.
    cases.push_back({"compressed fmt whose extra bytes lie",
                     Bytes{}
                         .Id("RIFF")
                         .U32(100)
                         .Id("WAVE")
                         .Id("fmt ")
                         .U32(20)
                         .U16(0x11)
                         .U16(2)
                         .U32(44100)
                         .U32(44100)
                         .U16(512)
                         .U16(4)
                         .U16(200)
                         .U16(505)
                         .Id("data")
                         .U32(0),
                     WaveError::FormatTooShort, 0});
    cases.push_back(
        {"no data", Bytes{}.Id("RIFF").U32(4 + 24).Id("WAVE").PcmFormat(), WaveError::NoData, 0});
    // Padded to an even size in 32 bits, 0xFFFFFFFF becomes 0, and the walk would land on the fmt
    // chunk right behind this header. NoFormat shows that the chunk was taken to reach past the
    // end.
    cases.push_back(
        {"chunk size that would wrap",
         Bytes{}.Id("RIFF").U32(0xFFFFFFFF).Id("WAVE").Id("junk").U32(0xFFFFFFFF).PcmFormat(),
         WaveError::NoFormat, 0});
    for (const Case& c : cases) {
        WaveLayout layout;
        EXPECT_EQ(Parse(c.bytes.b, &layout), c.expected) << c.name;
        if (c.expected == WaveError::None) {
            EXPECT_EQ(layout.dataSize, c.dataSize) << c.name;
            EXPECT_EQ(layout.format.size(), 16u) << c.name;
        }
    }
}

TEST(RiffChunks, CompressedFormatKeepsItsExtraBytes) {
    Bytes b;
    b.Id("RIFF")
        .U32(4 + 30 + 8)
        .Id("WAVE")
        .Id("fmt ")
        .U32(22)
        .U16(0x11)
        .U16(2)
        .U32(44100)
        .U32(44359)
        .U16(2048)
        .U16(4)
        .U16(4)
        .U16(4089)
        .U16(7)
        .Id("data")
        .U32(0);
    WaveLayout layout;
    ASSERT_EQ(Parse(b.b, &layout), WaveError::None);
    ASSERT_EQ(layout.format.size(), 22u);
    // The 22-byte body is 16 common bytes, a 2-byte count of 4, and the 4 extra bytes, so the
    // first extra value starts at byte 18. The empty data chunk is no reason to refuse the file.
    EXPECT_EQ(layout.format[18] | (layout.format[19] << 8), 4089);
}
