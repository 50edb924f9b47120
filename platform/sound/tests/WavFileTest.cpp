/*
 * Checks the WAV reader and writer, mostly on small files built byte by byte. Wave lays out a RIFF
 * image, which the parsing tests hand straight to ParseWav and the size limit test first writes to
 * disk for ReadWav. The remaining tests cover the writer, whose file is read back while it is
 * still open, and paths that name no ordinary file. What goes to disk lives in this process's
 * TestFolder, each test using names of its own.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "platform/sound/WavFile.h"
#include "platform/sound/tests/TestFolder.h"

namespace vtn::sound {
namespace {

// Lays out 12 bytes of RIFF header, 24 of format chunk unless withFormat is false, 8 of data chunk
// header, then the data as given. The RIFF size stays zero, so the tests that expect success on
// this output also require the reader to accept that.
std::vector<uint8_t> Wave(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits,
                          std::vector<uint8_t> data, bool withFormat = true) {
    std::vector<uint8_t> out = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'};
    auto put16 = [&](uint16_t v) {
        out.push_back(v & 0xFF);
        out.push_back(v >> 8);
    };
    auto put32 = [&](uint32_t v) {
        put16(v & 0xFFFF);
        put16(v >> 16);
    };
    if (withFormat) {
        out.insert(out.end(), {'f', 'm', 't', ' '});
        put32(16);
        put16(tag);
        put16(channels);
        put32(rate);
        // Bytes a second, then bytes a frame: 44100 Hz with 2 channels of 16 bits gives 176400 and
        // 4.
        put32(rate * channels * bits / 8);
        put16(static_cast<uint16_t>(channels * bits / 8));
        put16(bits);
    }
    out.insert(out.end(), {'d', 'a', 't', 'a'});
    put32(static_cast<uint32_t>(data.size()));
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

TEST(WavFile, ReadsPcmAndRefusesWhatItCannotPlay) {
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        bool ok;
        const char* error;
    };
    const Case cases[] = {
        {"stereo16", Wave(1, 2, 44100, 16, {1, 2, 3, 4, 5, 6, 7, 8}), true, ""},
        {"not riff", {'R', 'I', 'F', 'X', 0, 0, 0, 0, 'W', 'A', 'V', 'E'}, false, "not a RIFF"},
        {"adpcm", Wave(2, 1, 8000, 4, {1, 2}), false, "not PCM"},
        {"24 bit", Wave(1, 1, 8000, 24, {1, 2, 3}), false, "unsupported"},
        {"no format", Wave(1, 1, 8000, 16, {1, 2}, false), false, "data before format"},
        {"empty", {}, false, "not a RIFF"},
    };
    for (const Case& c : cases) {
        WavData wav;
        std::string error;
        EXPECT_EQ(ParseWav(c.bytes.data(), c.bytes.size(), wav, error), c.ok) << c.name;
        EXPECT_NE(error.find(c.error), std::string::npos) << c.name << ": " << error;
    }
}

TEST(WavFile, ACutDataChunkKeepsItsWholeSamples) {
    auto bytes = Wave(1, 2, 44100, 16, {1, 2, 3, 4, 5, 6, 7, 8});
    bytes.resize(bytes.size() - 3);  // the file ends inside the second sample frame
    WavData wav;
    std::string error;
    ASSERT_TRUE(ParseWav(bytes.data(), bytes.size(), wav, error)) << error;
    // Of 44 + 8 bytes 49 are left, so 5 of sample data; at 4 bytes a frame one whole frame stays
    // and the odd byte is dropped.
    EXPECT_EQ(wav.samples.size(), 4u);
}

TEST(WavFile, WriterKeepsTheHeaderValidAfterEveryAppend) {
    const std::string path = vtn::sound::testing::TestFolder() + "writer.wav";
    WavWriter writer;
    const PcmFormat format{2, 22050, 16};
    ASSERT_TRUE(writer.open(path, format));
    const uint8_t data[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    writer.append(data, 8);
    WavData wav;
    std::string error;
    ASSERT_TRUE(ReadWav(path, wav, error)) << error;  // read while still open
    EXPECT_EQ(wav.format, format);
    EXPECT_EQ(wav.samples, std::vector<uint8_t>(data, data + 8));
}

// A folder or a FIFO in place of a sound file is an error to report, not an exception that ends
// the program or an open that waits for a writer.
TEST(WavFile, AFileOverTheLimitIsRefusedUnread) {
    const std::string path = vtn::sound::testing::TestFolder() + "long.wav";
    const std::vector<uint8_t> bytes = Wave(1, 2, 44100, 16, {1, 0, 2, 0});
    {
        // The inner scope closes the stream, so the bytes are in the file before truncate
        // lengthens it.
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    ASSERT_EQ(::truncate(path.c_str(), 1 << 20), 0);  // sparse; the chunk sizes ignore the tail
    WavData wav;
    std::string error;
    // The limit is inclusive: a file of 1048576 bytes is refused at 1048575 and read at 1048576.
    EXPECT_FALSE(ReadWav(path, wav, error, (1 << 20) - 1));
    EXPECT_NE(error.find("(too large)"), std::string::npos) << error;
    EXPECT_TRUE(ReadWav(path, wav, error, 1 << 20)) << error;
    EXPECT_EQ(wav.samples.size(), 4u);
}

TEST(WavFile, ANonFileInItsPlaceIsAnErrorNotACrashOrAHang) {
    const std::string folder = vtn::sound::testing::TestFolder();
    const std::string dir = folder + "dir.wav";
    const std::string fifo = folder + "fifo.wav";
    std::filesystem::create_directories(dir);
    // mkfifo fails on a name that already exists.
    std::filesystem::remove(fifo);
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& path : {dir, fifo, folder + "missing.wav"}) {
        WavData wav;
        std::string error;
        // Nothing opens the FIFO for writing, so a plain blocking open would hang here.
        EXPECT_FALSE(ReadWav(path, wav, error)) << path;
        EXPECT_NE(error.find(path), std::string::npos) << error;
    }
    std::filesystem::remove(fifo);
}

}  // namespace
}  // namespace vtn::sound
