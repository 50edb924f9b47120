#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/ProcessTempFolder.h"
#include "tests/TestPaths.h"
#include "tolva/common/tests/FileReaderHost.h"

using tolva::uint;
using tolva::WAVEFORMATEX;

namespace {

const std::string kFixtures = VTN_FIXTURE_DIR;

using WmaReader = tolva::testing::FileReaderTest;

}  // namespace

TEST_F(WmaReader, EveryFormatYieldsExactlyItsDataSize) {
    EXPECT_STREQ(m.getFilterString(object),
                 "Mpeg Audio Files (*.mp3; *.mp2)|*.mp3;*.mp2|Windows Media Audio 9 Files (*.asf; "
                 "*.asx; *.wma; *.wmv)|*.asf;*.asx;*.wma;*.wmv|");
    for (const char* file : {"sweep.mp3", "sweep.mp2", "sweep.wma", "mono22k.mp3"}) {
        ASSERT_TRUE(m.openFile(object, (kFixtures + "/" + file).c_str())) << file;
        WAVEFORMATEX* f = nullptr;
        ASSERT_TRUE(m.getFormat(object, &f));
        EXPECT_EQ(f->nSamplesPerSec, 44100u);
        EXPECT_EQ(f->nChannels, 2);
        EXPECT_EQ(f->wBitsPerSample, 16);
        uint size = 0;
        ASSERT_TRUE(m.getDataSize(object, &size));
        EXPECT_EQ(size % 4, 0u) << file;
        std::vector<uint8_t> all = m.ReadAll(object, 10001 * 4);
        EXPECT_EQ(all.size(), size) << file;
        EXPECT_TRUE(m.isEof(object)) << file;
    }
}

TEST_F(WmaReader, SmallReadsKeepTheRestOfADecodedChunk) {
    const std::string path = kFixtures + "/sweep.mp3";
    ASSERT_TRUE(m.openFile(object, path.c_str()));
    std::vector<uint8_t> big = m.ReadAll(object, 65536);
    ASSERT_TRUE(m.openFile(object, path.c_str()));
    std::vector<uint8_t> small = m.ReadAll(object, 100);  // far below one decoded frame
    EXPECT_EQ(small, big);
}

// A decoder that ends short of the length in the file's header: a few frames short, the song is
// padded with silence to that length; further short, it ends where its sound does, and a file
// that decodes nothing delivers nothing (the player tells it as a song that gave no sound).
TEST_F(WmaReader, OnlyAShortfallOfAFewFramesIsPaddedWithSilence) {
    const std::string folder = vtn::testsupport::ProcessTempFolder();
    const std::vector<uint8_t> sweep = tolva::testing::FileBytes(kFixtures + "/sweep.mp3");
    ASSERT_GT(sweep.size(), 20000u);
    constexpr uint kSecond = 176400;
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;  // the file
        bool padded;                 // to the stated length; else ended at the sound's end
        uint mostDelivered;
    };
    // Two 128 kb/s frames (52 ms) off the end; all but the first 3000 bytes (the length in the
    // header stays four seconds); the first 3000 bytes and then 200 kB of zeros.
    std::vector<uint8_t> zeros(sweep.begin(), sweep.begin() + 3000);
    zeros.resize(zeros.size() + 200000, 0);
    // The header of the sweep's first audio frame, then 200 kB of noise: nothing decodes, and
    // the length is guessed from the size (some twelve seconds).
    const uint8_t header[] = {0xFF, 0xFB, 0x90, 0x64};
    std::vector<uint8_t> noise(std::begin(header), std::end(header));
    for (uint32_t i = 0, x = 1; i < 200000; ++i) {
        x = (x * 1103515245u + 12345u) & 0x7FFFFFFFu;
        noise.push_back(static_cast<uint8_t>(x >> 16));
    }
    const Case cases[] = {
        {"two frames short", {sweep.begin(), sweep.end() - 2 * 418}, true, 5 * kSecond},
        {"cut after 3000 bytes", {sweep.begin(), sweep.begin() + 3000}, false, kSecond / 4},
        {"zeros after 3000 bytes", zeros, false, kSecond / 4},
        {"a frame header and noise", noise, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder + "/short.mp3";
        std::ofstream(path, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(c.bytes.data()),
                   static_cast<std::streamsize>(c.bytes.size()));
        ASSERT_TRUE(m.openFile(object, path.c_str()));
        uint size = 0;
        ASSERT_TRUE(m.getDataSize(object, &size));
        const std::vector<uint8_t> all = m.ReadAll(object, 8192);
        EXPECT_TRUE(m.isEof(object));
        EXPECT_LE(all.size(), c.mostDelivered);
        if (c.padded) {
            EXPECT_EQ(all.size(), size);
            EXPECT_EQ(all.back(), 0);
        } else {
            EXPECT_LT(all.size() + kSecond, size) << "padded with silence";
            // What is delivered is sound, not silence.
            const auto silent = std::count(all.begin(), all.end(), 0);
            EXPECT_LT(static_cast<size_t>(silent), all.size() / 2 + 1);
        }
    }
}

TEST_F(WmaReader, ADamagedMp3DeliversWhatDecodedAndThenEnds) {
    // The whole four-second sweep, then a gigabyte of zeros (sparse): more than the decoder
    // scans for its next frame in the time a read may take, on any machine.
    const std::string path = vtn::testsupport::ProcessTempFolder() + "/damaged.mp3";
    std::ofstream(path, std::ios::binary)
        << std::ifstream(kFixtures + "/sweep.mp3", std::ios::binary).rdbuf();
    ASSERT_EQ(::truncate(path.c_str(), 1L << 30), 0);
    ASSERT_TRUE(m.openFile(object, path.c_str()));
    // One read as large as a player's first fill: the sweep comes whole, and the song ends.
    constexpr uint kSecond = 176400;
    std::vector<uint8_t> buffer(10 * kSecond);
    uint got = 0;
    ASSERT_TRUE(m.read(object, buffer.data(), static_cast<uint>(buffer.size()), &got));
    EXPECT_GE(got, 39 * kSecond / 10);
    EXPECT_LE(got, 5 * kSecond);
    EXPECT_TRUE(m.isEof(object));
    EXPECT_NE(static_cast<uint>(std::count(buffer.begin(), buffer.begin() + got, 0)), got)
        << "only silence";
    // Read again from the start in small requests: the same sound, then the end.
    ASSERT_TRUE(m.openFile(object, path.c_str()));
    const std::vector<uint8_t> small = m.ReadAll(object, 8192);
    EXPECT_EQ(small.size(), got);
    EXPECT_TRUE(m.isEof(object));
}

TEST_F(WmaReader, SeekRestartsThePositionAtTheOffset) {
    const std::string path = kFixtures + "/sweep.wma";
    ASSERT_TRUE(m.openFile(object, path.c_str()));
    std::vector<uint8_t> all = m.ReadAll(object, 65536);
    ASSERT_TRUE(m.seek(object, 400000));
    uint position = 0;
    ASSERT_TRUE(m.getSeek(object, &position));
    EXPECT_EQ(position, 400000u);
    std::vector<uint8_t> rest = m.ReadAll(object, 3333 * 4);
    ASSERT_EQ(rest.size(), all.size() - 400000);
    EXPECT_TRUE(std::equal(rest.begin(), rest.begin() + 20000, all.begin() + 400000));
}

TEST_F(WmaReader, MemoryBlockPlaysLikeTheFile) {
    ASSERT_TRUE(m.openFile(object, (kFixtures + "/sweep.mp3").c_str()));
    std::vector<uint8_t> fromFile = m.ReadAll(object, 9000);
    std::vector<uint8_t> bytes = tolva::testing::FileBytes(kFixtures + "/sweep.mp3");
    ASSERT_TRUE(m.openBuffer(object, bytes.data(), static_cast<uint>(bytes.size())));
    EXPECT_EQ(m.ReadAll(object, 9000), fromFile);
}

TEST_F(WmaReader, RefusesNetworkPathsPlayListsAndBadFiles) {
    const std::string playlist = vtn::testsupport::ProcessTempFolder() + "/list.asx";
    std::ofstream(playlist) << "<ASX version=\"3.0\"><Entry><Ref href=\"a.wma\"/></Entry></ASX>\n";
    for (const std::string& path :
         {std::string("http://example.invalid/a.mp3"), std::string("HTTP://example.invalid/a.mp3"),
          std::string("HtTp:x.mp3"), playlist, kFixtures + "/garbage.mp3",
          kFixtures + "/missing.mp3", kFixtures, std::string()}) {
        EXPECT_FALSE(m.openFile(object, path.c_str())) << path;
        EXPECT_FALSE(m.isValid(object)) << path;
    }
    EXPECT_FALSE(m.openBuffer(object, nullptr, 5));
    uint8_t b[8];
    uint got = 0;
    EXPECT_FALSE(m.read(object, b, 8, &got));
    WAVEFORMATEX* f = nullptr;
    EXPECT_FALSE(m.getFormat(object, &f));
}
