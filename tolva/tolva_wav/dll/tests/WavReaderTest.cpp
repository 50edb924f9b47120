/*
 * Drives the WAV reader through the shared FileReaderTest fixture, which supplies the calls in m
 * and the object they act on. Plain PCM output is compared byte for byte with the data in the
 * fixture file. Compressed files are checked by output format and length, and a seek by comparing
 * it with an earlier full read. Several tests open more than one file on the same object, so state
 * left over from the previous file would show.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/TestPaths.h"
#include "tolva/common/tests/FileReaderHost.h"

using tolva::uint;
using tolva::WAVEFORMATEX;

namespace {

const std::string kFixtures = VTN_FIXTURE_DIR;

// The data chunk of a plain test file (44-byte header).
std::vector<uint8_t> PcmData(const std::string& path) {
    // Holds only for files whose sound starts at byte 44 and runs to the end of the file. A file
    // under 44 bytes would put the two iterators out of order.
    std::vector<uint8_t> b = tolva::testing::FileBytes(path);
    return {b.begin() + 44, b.end()};
}

using WavReader = tolva::testing::FileReaderTest;

}  // namespace

TEST_F(WavReader, IdentifiesItself) {
    EXPECT_STREQ(m.getFilterString(object), "Windows Waveform Files (*.wav)|*.wav|");
    EXPECT_TRUE(m.isSignature(object, &tolva::SIG_IManageFile));
    EXPECT_FALSE(m.isSignature(object, &tolva::SIG_IManageCD));
    EXPECT_EQ(std::memcmp(m.getMajorType(object), &tolva::MAJOR_ManageFile, 16), 0);
    EXPECT_FALSE(m.isValid(object));
    uint size = 0;
    EXPECT_FALSE(m.getDataSize(object, &size));
    EXPECT_FALSE(m.openBuffer(object, "RIFF", 4));
}

TEST_F(WavReader, ReadsAnOddSizedPcmFileToItsLastByte) {
    ASSERT_TRUE(m.openFile(object, (kFixtures + "/odd_mono.wav").c_str()));
    WAVEFORMATEX* f = nullptr;
    ASSERT_TRUE(m.getFormat(object, &f));
    EXPECT_EQ(f->wFormatTag, 1);
    EXPECT_EQ(f->nChannels, 1);
    EXPECT_EQ(f->nSamplesPerSec, 22050u);
    EXPECT_EQ(f->nBlockAlign, 2);
    const std::vector<uint8_t> data = PcmData(kFixtures + "/odd_mono.wav");
    // A size that is a multiple of 4096 would leave no short last read, which the count of reads
    // below relies on.
    ASSERT_NE(data.size() % 4096, 0u);
    uint size = 0;
    ASSERT_TRUE(m.getDataSize(object, &size));
    EXPECT_EQ(size, data.size());
    int reads = 0;
    std::vector<uint8_t> all = m.ReadAll(object, 4096, &reads);
    EXPECT_EQ(all, data);
    EXPECT_EQ(reads, int(data.size() / 4096 + 1));  // full requests and the short last one
    EXPECT_TRUE(m.isEof(object));
    // Starts at 99 so that the 0 expected below must have been written by read. Reading at the end
    // succeeds with no bytes; it does not fail.
    uint got = 99;
    uint8_t buffer[16];
    EXPECT_TRUE(m.read(object, buffer, sizeof buffer, &got));
    EXPECT_EQ(got, 0u);
}

TEST_F(WavReader, SeekDeliversFromThatOffsetRoundedToWholeFrames) {
    const std::string path = kFixtures + "/sweep.wav";
    std::vector<uint8_t> data = PcmData(path);
    ASSERT_TRUE(m.openFile(object, path.c_str()));
    // 100003 falls inside a frame and goes down to 100000, and getSeek reports the rounded value.
    // Starting inside a frame would mix up the bytes of neighbouring samples.
    ASSERT_TRUE(m.seek(object, 100003));
    uint position = 0;
    ASSERT_TRUE(m.getSeek(object, &position));
    EXPECT_EQ(position, 100000u);
    std::vector<uint8_t> buffer(1000);
    uint got = 0;
    ASSERT_TRUE(m.read(object, buffer.data(), 1000, &got));
    ASSERT_EQ(got, 1000u);
    EXPECT_TRUE(std::equal(buffer.begin(), buffer.end(), data.begin() + 100000));
    // Past the end: clamped, so the next read ends the file.
    ASSERT_TRUE(m.seek(object, 0xFFFFFF00));
    ASSERT_TRUE(m.read(object, buffer.data(), 1000, &got));
    EXPECT_EQ(got, 0u);
    EXPECT_TRUE(m.isEof(object));
    // The reset has to clear the end flag and also return to the first byte, which the comparison
    // with the start of the data proves.
    ASSERT_TRUE(m.reset(object));
    EXPECT_FALSE(m.isEof(object));
    ASSERT_TRUE(m.read(object, buffer.data(), 1000, &got));
    EXPECT_TRUE(std::equal(buffer.begin(), buffer.end(), data.begin()));
}

TEST_F(WavReader, CompressedFilesPlayAsSixteenBitPcm) {
    struct Case {
        const char* file;
        uint rate;
        uint16_t channels;
    };
    // The output keeps the source's rate and channel count: the gsm case, 8000 Hz mono, would
    // catch a reader that converted to a fixed 44100 Hz stereo.
    const Case cases[] = {{"ima_adpcm.wav", 44100, 2}, {"ms_adpcm.wav", 44100, 2},
                          {"mulaw.wav", 44100, 2},     {"alaw.wav", 44100, 2},
                          {"gsm.wav", 8000, 1},        {"mp3_in.wav", 44100, 2}};
    for (const Case& c : cases) {
        ASSERT_TRUE(m.openFile(object, (kFixtures + "/" + c.file).c_str())) << c.file;
        WAVEFORMATEX* f = nullptr;
        ASSERT_TRUE(m.getFormat(object, &f));
        EXPECT_EQ(f->wFormatTag, 1) << c.file;
        EXPECT_EQ(f->wBitsPerSample, 16) << c.file;
        EXPECT_EQ(f->nSamplesPerSec, c.rate) << c.file;
        EXPECT_EQ(f->nChannels, c.channels) << c.file;
        EXPECT_EQ(f->nAvgBytesPerSec, c.rate * c.channels * 2) << c.file;
        uint size = 0;
        ASSERT_TRUE(m.getDataSize(object, &size));
        std::vector<uint8_t> all = m.ReadAll(object, 3000);
        EXPECT_TRUE(m.isEof(object)) << c.file;
        // For compressed sources the stated size need only be near what is delivered. Four seconds
        // at 176400 bytes a second are 705600 bytes, which allows a difference of about 25000.
        EXPECT_NEAR(double(all.size()), double(size), double(size) * 0.03 + 4096) << c.file;
        EXPECT_NEAR(double(all.size()) / f->nAvgBytesPerSec, 4.0, 0.1) << c.file;
    }
}

TEST_F(WavReader, SeekInACompressedFileMatchesReadingFromTheStart) {
    const std::string path = kFixtures + "/ima_adpcm.wav";
    ASSERT_TRUE(m.openFile(object, path.c_str()));
    std::vector<uint8_t> all = m.ReadAll(object, 5000);
    // A multiple of the 4-byte frame, so no rounding moves it and the bytes can be compared at
    // this very offset. The reader has to convert from the start of the block and drop what lies
    // before the offset.
    const uint offset = 333332;  // inside a block
    ASSERT_TRUE(m.seek(object, offset));
    std::vector<uint8_t> buffer(6000);
    uint got = 0;
    ASSERT_TRUE(m.read(object, buffer.data(), 6000, &got));
    ASSERT_EQ(got, 6000u);
    EXPECT_TRUE(std::equal(buffer.begin(), buffer.end(), all.begin() + offset));
}

TEST_F(WavReader, PcmFileAfterACompressedOneIsReadDirectly) {
    ASSERT_TRUE(m.openFile(object, (kFixtures + "/ms_adpcm.wav").c_str()));
    // A small read can leave converted bytes waiting and leaves the converter open. The next open
    // must discard both, or the tone would start with sound from the old file.
    uint got = 0;
    std::vector<uint8_t> buffer(777);
    ASSERT_TRUE(m.read(object, buffer.data(), 777, &got));
    ASSERT_TRUE(m.openFile(object, (kFixtures + "/tone440.wav").c_str()));
    EXPECT_EQ(m.ReadAll(object, 8192), PcmData(kFixtures + "/tone440.wav"));
}

TEST_F(WavReader, BadFilesAreRefusedAndLeaveTheReaderInvalid) {
    // The bare kFixtures is a directory, which Linux lets a program open for reading, so a
    // successful open alone does not make a valid file.
    for (const std::string& path : {kFixtures + "/not_a_wave.wav", kFixtures + "/sweep.mp3",
                                    kFixtures + "/missing.wav", kFixtures, std::string()}) {
        EXPECT_FALSE(m.openFile(object, path.c_str())) << path;
        EXPECT_FALSE(m.isValid(object)) << path;
    }
    EXPECT_FALSE(m.openFile(object, nullptr));
    uint got = 0;
    uint8_t b[4];
    EXPECT_FALSE(m.read(object, b, 4, &got));
}

TEST_F(WavReader, TruncatedDataChunkPlaysWhatIsThere) {
    ASSERT_TRUE(m.openFile(object, (kFixtures + "/truncated.wav").c_str()));
    uint size = 0;
    ASSERT_TRUE(m.getDataSize(object, &size));
    // The size counts the bytes present in the file, so it agrees with what the reads deliver.
    EXPECT_EQ(size, 56u);
    EXPECT_EQ(m.ReadAll(object, 4096).size(), 56u);
}

TEST_F(WavReader, LongPathsAreNotCut) {
    namespace fs = std::filesystem;
    // The two long names alone make 120 + 184 = 304 characters, while each stays under the usual
    // 255-byte limit for a single name. The process id keeps parallel runs apart.
    const fs::path dir = fs::path(::testing::TempDir()) /
                         ("vtn-wav-" + std::to_string(::getpid())) / std::string(120, 'd');
    fs::create_directories(dir);
    const fs::path path = dir / (std::string(180, 'a') + ".wav");
    fs::copy_file(kFixtures + "/tone440.wav", path, fs::copy_options::overwrite_existing);
    ASSERT_GT(path.string().size(), 300u);
    EXPECT_TRUE(m.openFile(object, path.c_str()));
    m.close(object);
    // The parent is the folder named after the process id, so removing it takes the long-named
    // folder along.
    fs::remove_all(dir.parent_path());
}
