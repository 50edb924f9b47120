/*
 * Checks WaveCodec with WAV fixtures that Split takes apart into the format record for Open and
 * the sample data for Convert. The tests compare the decoded PCM with the uncompressed original,
 * pieces with a single call, and the size estimates with real or requested sizes. The last one
 * feeds hand-made records that Open must refuse.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/media/WaveCodec.h"
#include "tests/TestPaths.h"

using namespace vtn::media;

namespace {

const std::string kFixtures = VTN_FIXTURE_DIR;

struct WaveParts {
    std::vector<uint8_t> format;
    std::vector<uint8_t> data;
};

// Finds the "fmt " and "data" chunks of a well-formed test file.
WaveParts Split(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> b{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    WaveParts parts;
    // The first 12 bytes are the RIFF mark, the file size and the WAVE mark; the chunks follow.
    size_t at = 12;
    while (at + 8 <= b.size()) {
        uint32_t size;
        std::memcpy(&size, &b[at + 4], 4);
        // A chunk size that points past the end of the file is cut to the bytes that are there.
        size_t end = std::min(b.size(), at + 8 + size);
        if (std::memcmp(&b[at], "fmt ", 4) == 0)
            parts.format.assign(b.begin() + at + 8, b.begin() + end);
        if (std::memcmp(&b[at], "data", 4) == 0)
            parts.data.assign(b.begin() + at + 8, b.begin() + end);
        // RIFF chunks are padded to an even length that their size field leaves out: a chunk of 5
        // bytes takes 8 + 5 + 1 = 14.
        at += 8 + size + (size & 1);
    }
    return parts;
}

std::vector<int16_t> Samples(const std::vector<uint8_t>& pcm) {
    // The copy avoids reading bytes through an int16_t pointer; an odd last byte is dropped.
    std::vector<int16_t> s(pcm.size() / 2);
    std::memcpy(s.data(), pcm.data(), s.size() * 2);
    return s;
}

}  // namespace

TEST(WaveCodec, ConvertsCompressedWaveFormatsCloseToTheOriginal) {
    std::vector<int16_t> original = Samples(Split(kFixtures + "/sweep.wav").data);
    struct Case {
        const char* file;
        double maxRelativeError;  // RMS error against the original, relative to its RMS
    };
    const Case cases[] = {
        {"mulaw.wav", 0.05}, {"alaw.wav", 0.05}, {"ima_adpcm.wav", 0.1}, {"ms_adpcm.wav", 0.1}};
    for (const Case& c : cases) {
        WaveParts parts = Split(kFixtures + "/" + c.file);
        WaveCodec codec;
        ASSERT_TRUE(codec.Open(parts.format.data(), parts.format.size()))
            << c.file << codec.error();
        EXPECT_EQ(codec.output().sampleRate, 44100);
        EXPECT_EQ(codec.output().channels, 2);
        std::vector<uint8_t> pcm;
        ASSERT_TRUE(codec.Convert(parts.data.data(), parts.data.size(), pcm));
        std::vector<int16_t> s = Samples(pcm);
        size_t n = std::min(s.size(), original.size());
        // At least nine tenths of the original must come back, or a short but accurate output
        // would pass.
        ASSERT_GT(n, original.size() * 9 / 10) << c.file;
        double err = 0, ref = 0;
        for (size_t i = 0; i < n; ++i) {
            err += std::pow(double(s[i]) - original[i], 2);
            ref += double(original[i]) * original[i];
        }
        // Both sums run over the same n samples, so n cancels out and this is the RMS error
        // relative to the RMS of the original.
        EXPECT_LT(std::sqrt(err / ref), c.maxRelativeError) << c.file;
        uint64_t estimate = codec.OutputSizeForSource(parts.data.size());
        // The estimate may differ from the real output by 2 percent.
        EXPECT_NEAR(double(estimate), double(pcm.size()), double(pcm.size()) * 0.02) << c.file;
    }
}

TEST(WaveCodec, PiecewiseConversionEqualsOneShot) {
    for (const char* file :
         {"ima_adpcm.wav", "ms_adpcm.wav", "gsm.wav", "mulaw.wav", "mp3_in.wav"}) {
        WaveParts parts = Split(kFixtures + "/" + file);
        WaveCodec oneShot, pieces;
        ASSERT_TRUE(oneShot.Open(parts.format.data(), parts.format.size()))
            << file << oneShot.error();
        ASSERT_TRUE(pieces.Open(parts.format.data(), parts.format.size()));
        std::vector<uint8_t> a, b;
        ASSERT_TRUE(oneShot.Convert(parts.data.data(), parts.data.size(), a));
        // 777 is odd and no multiple of 512, so pieces end inside blocks and frames. With 512-byte
        // blocks the first call leaves 265 bytes to carry, and losing or repeating any would
        // change the output.
        for (size_t at = 0; at < parts.data.size(); at += 777) {
            ASSERT_TRUE(pieces.Convert(parts.data.data() + at,
                                       std::min<size_t>(777, parts.data.size() - at), b));
        }
        // Two empty results would also be equal, so a real amount of output is required.
        EXPECT_GT(a.size(), 1000u) << file;
        EXPECT_EQ(a, b) << file;
    }
}

TEST(WaveCodec, SourceEstimateCoversTheOutputAskedFor) {
    WaveParts parts = Split(kFixtures + "/ima_adpcm.wav");
    WaveCodec codec;
    ASSERT_TRUE(codec.Open(parts.format.data(), parts.format.size()));
    for (uint64_t want : {1ull, 4096ull, 100000ull}) {
        uint64_t src = codec.SourceSizeForOutput(want);
        // The fixture has blocks of 512 bytes, and the estimate must be a whole number of them,
        // even for a single output byte.
        EXPECT_EQ(src % 512, 0u);
        // Going there and back must not fall short: one function rounds up to blocks and the other
        // counts whole blocks.
        EXPECT_GE(codec.OutputSizeForSource(src), want);
    }
}

TEST(WaveCodec, RefusesUnknownAndShortFormats) {
    // Little-endian fields: tag 0x1234, 2 channels, 44100 Hz, 176400 bytes a second, blocks of 4
    // bytes, 16 bits and no extra bytes. All but the tag are plausible, so the tag alone causes
    // the refusal.
    const uint8_t unknown[18] = {0x34, 0x12, 2, 0, 0x44, 0xAC, 0, 0, 0x10,
                                 0xB1, 2,    0, 4, 0,    16,   0, 0, 0};
    WaveCodec codec;
    EXPECT_FALSE(codec.Open(unknown, sizeof unknown));
    EXPECT_FALSE(codec.error().empty());
    // Ten bytes are fewer than the 16 that the shortest record needs.
    EXPECT_FALSE(codec.Open(unknown, 10));
    uint8_t zeroChannels[18];
    std::memcpy(zeroChannels, unknown, 18);
    // Tag 7 is mu-law, which the codec knows, so this refusal comes from the channel count of 0.
    zeroChannels[0] = 7;
    zeroChannels[1] = 0;
    zeroChannels[2] = 0;
    EXPECT_FALSE(codec.Open(zeroChannels, sizeof zeroChannels));
    EXPECT_FALSE(codec.IsOpen());
}
