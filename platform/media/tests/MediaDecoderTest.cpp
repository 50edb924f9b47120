/*
 * Checks MediaDecoder against small fixture files: decoding, exact seeking, refusal of bad input
 * and the time limits on damaged files. Most tests open a fixture, collect its PCM with DecodeAll
 * and compare the length, loudness or bytes. Each test makes its own decoders, so no state passes
 * between them; files they create go to the process's temporary folder.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <future>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "platform/media/MediaDecoder.h"
#include "tests/ProcessTempFolder.h"
#include "tests/TestPaths.h"

using namespace vtn::media;

namespace {

const std::string kFixtures = VTN_FIXTURE_DIR;

// Stops at the first result other than Ok, so the end of the stream and an error look the same to
// the caller.
std::vector<uint8_t> DecodeAll(MediaDecoder& d) {
    std::vector<uint8_t> all, chunk;
    int64_t t = 0, dur = 0;
    while (d.NextSample(chunk, &t, &dur) == SampleResult::Ok)
        all.insert(all.end(), chunk.begin(), chunk.end());
    return all;
}

std::vector<uint8_t> FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The root mean square of the 16-bit samples, as a measure of loudness: silence gives 0 and a
// full-scale sine about 23170. Empty input gives 0 instead of a division by zero.
double Rms(const std::vector<uint8_t>& pcm) {
    const auto* s = reinterpret_cast<const int16_t*>(pcm.data());
    size_t n = pcm.size() / 2;
    double sum = 0;
    for (size_t i = 0; i < n; ++i) sum += double(s[i]) * s[i];
    return n ? std::sqrt(sum / n) : 0.0;
}

}  // namespace

TEST(MediaDecoder, DecodesEachFormatToStereo44100) {
    struct Case {
        const char* file;
        double seconds;
    };
    const Case cases[] = {
        {"sweep.mp3", 4.0}, {"sweep.mp2", 4.0}, {"sweep.wma", 4.0}, {"mono22k.mp3", 0.31}};
    for (const Case& c : cases) {
        MediaDecoder d;
        ASSERT_TRUE(d.OpenFile(kFixtures + "/" + c.file, PcmFormat{44100, 2}))
            << c.file << d.error();
        EXPECT_NEAR(d.DurationSeconds(), c.seconds, 0.1) << c.file;
        std::vector<uint8_t> pcm = DecodeAll(d);
        // A stereo frame of 16-bit samples has 4 bytes, so 4 seconds at 44100 Hz are 705600 bytes.
        double decoded = double(pcm.size()) / 4 / 44100;
        EXPECT_NEAR(decoded, c.seconds, 0.1) << c.file;
        // The right length alone would also pass for silence; the loudness shows that real sound
        // was decoded.
        EXPECT_GT(Rms(pcm), 3000.0) << c.file;
    }
}

TEST(MediaDecoder, SeekIsSampleExact) {
    for (const char* file : {"sweep.mp3", "sweep.mp2", "sweep.wma"}) {
        MediaDecoder whole;
        ASSERT_TRUE(whole.OpenFile(kFixtures + "/" + file, PcmFormat{}));
        // The whole file decoded without a seek is the reference that the chunk after the seek
        // must match.
        std::vector<uint8_t> all = DecodeAll(whole);

        MediaDecoder d;
        ASSERT_TRUE(d.OpenFile(kFixtures + "/" + file, PcmFormat{}));
        const int64_t targetSample = 54321;
        // The division rounds down to 12317687, just before sample 54321, so 1 is added to land
        // just after its start. One sample lasts about 227 of these 100 ns units, so the extra
        // unit cannot reach the next sample.
        ASSERT_TRUE(d.SetRange(targetSample * 10'000'000 / 44100 + 1));
        std::vector<uint8_t> chunk;
        int64_t t = 0, dur = 0;
        ASSERT_EQ(d.NextSample(chunk, &t, &dur), SampleResult::Ok);
        // Adding half the divisor rounds to the nearest sample: a time of 12317688 gives 54321
        // again.
        int64_t firstSample = (t * 44100 + 5'000'000) / 10'000'000;
        EXPECT_NEAR(double(firstSample), double(targetSample), 1.0) << file;
        size_t offset = size_t(firstSample) * 4;
        // Keeps the comparison below inside the reference.
        ASSERT_LT(offset + chunk.size(), all.size());
        // At most 4000 bytes, or 1000 stereo frames, are compared. They must match exactly, so
        // even an offset of one sample would show in a changing signal.
        size_t n = std::min<size_t>(chunk.size(), 4000);
        EXPECT_TRUE(std::equal(chunk.begin(), chunk.begin() + n, all.begin() + offset)) << file;
    }
}

// A seek whose reading runs out of time before its target fails and says why; the song is not
// taken for ended, and a later seek that succeeds plays from its own place.
TEST(MediaDecoder, ASeekThatRunsOutOfTimeFailsAndALaterSeekRecovers) {
    MediaDecoder d;
    ASSERT_TRUE(d.OpenFile(kFixtures + "/sweep.mp3", PcmFormat{}));
    // With no time allowed, the seek fails as soon as it has to read on, on a machine of any
    // speed.
    d.SetSeekLimitForTesting(0);
    EXPECT_FALSE(d.SetRange(35'000'000));  // 3.5 s, past what the first read holds
    EXPECT_NE(d.error().find("took longer"), std::string::npos) << d.error();
    std::vector<uint8_t> chunk;
    int64_t t = 0, dur = 0;
    // It must be Error: NoMoreSamples would let a player treat the failed seek as the end of the
    // song.
    EXPECT_EQ(d.NextSample(chunk, &t, &dur), SampleResult::Error);
    EXPECT_TRUE(chunk.empty());

    d.SetSeekLimitForTesting(5000);
    ASSERT_TRUE(d.SetRange(10'000'000)) << d.error();
    ASSERT_EQ(d.NextSample(chunk, &t, &dur), SampleResult::Ok);
    // The tolerance of 1000 units is 0.1 ms, between 4 and 5 samples.
    EXPECT_NEAR(double(t), 10'000'000.0, 1000.0);
}

TEST(MediaDecoder, MemoryBlockDecodesLikeTheFile) {
    MediaDecoder fromFile, fromMemory;
    ASSERT_TRUE(fromFile.OpenFile(kFixtures + "/sweep.mp3", PcmFormat{}));
    std::vector<uint8_t> bytes = FileBytes(kFixtures + "/sweep.mp3");
    ASSERT_TRUE(fromMemory.OpenMemory(bytes.data(), bytes.size(), PcmFormat{}));
    bytes.assign(bytes.size(), 0);  // the decoder keeps its own copy
    EXPECT_EQ(DecodeAll(fromFile), DecodeAll(fromMemory));
}

TEST(MediaDecoder, RefusesWhatIsNotAudio) {
    const std::string playlist = vtn::testsupport::ProcessTempFolder() + "/list.asx";
    std::ofstream(playlist) << "<ASX version=\"3.0\"><Entry><Ref href=\"a.wma\"/></Entry></ASX>\n";
    // Four ways to fail: data that is no audio, a playlist that only names another file, a missing
    // file and an empty path. Each must leave a message and a closed decoder.
    for (const std::string& path :
         {kFixtures + "/garbage.mp3", playlist, kFixtures + "/missing.mp3", std::string()}) {
        MediaDecoder d;
        EXPECT_FALSE(d.OpenFile(path, PcmFormat{})) << path;
        EXPECT_FALSE(d.error().empty());
        EXPECT_FALSE(d.IsOpen());
    }
    MediaDecoder d;
    EXPECT_FALSE(d.OpenMemory(nullptr, 0, PcmFormat{}));
}

TEST(MediaDecoder, AHugeFileOfNothingAfterAValidStartIsRefusedOrCutOff) {
    // The first 4 KB of an MP3, then zeros up to 64 GB (sparse): the demuxer scans them all for
    // a frame, in the stream analysis or before giving the next chunk. 200 MB took 1.0 s on a
    // fast quiet machine and 6-7 s on a busy one, unbounded: no machine gets through 64 GB within
    // a step's limit, so the step is cut off however fast the machine is.
    constexpr off_t kHugeBytes = off_t{64} << 30;
    const std::string path = vtn::testsupport::ProcessTempFolder() + "/damaged.mp3";
    std::vector<uint8_t> head = FileBytes(kFixtures + "/sweep.mp3");
    // Makes sure that the fixed write of 4096 bytes below stays inside head.
    ASSERT_GT(head.size(), 4096u);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(head.data()), 4096);
    // Extending a file with truncate fills it with zeros that take up almost no disk space.
    ASSERT_EQ(::truncate(path.c_str(), kHugeBytes), 0);
    // On a thread of its own: a reader that is not cut off would hold the test for minutes.
    std::promise<std::string> error;
    std::future<std::string> done = error.get_future();
    // The thread may outlive the test once detached, so it takes a copy of the path and the
    // promise itself and refers to no local variable. The lambda is mutable because set_value
    // changes the promise.
    std::thread([path, error = std::move(error)]() mutable {
        MediaDecoder d;
        if (d.OpenFile(path, PcmFormat{})) {
            std::vector<uint8_t> chunk;
            SampleResult r = SampleResult::Ok;
            while (r == SampleResult::Ok) r = d.NextSample(chunk, nullptr, nullptr);
            // Reaching a normal end would mean that the reading was not limited. The text set here
            // lacks the words checked below, so the test fails.
            if (r != SampleResult::Error) {
                error.set_value("the file was read through");
                return;
            }
        }
        // Serves both outcomes: the open was refused, or a later chunk ended in Error. Either must
        // name the time limit.
        error.set_value(d.error());
    }).detach();
    // A future made from a promise does not wait in its destructor, so the test can fail and
    // return here while the thread still reads.
    ASSERT_EQ(done.wait_for(std::chrono::seconds(60)), std::future_status::ready)
        << "still reading after 60 s: nothing cut the reading off";
    const std::string why = done.get();
    EXPECT_NE(why.find("took longer"), std::string::npos) << why;
}

TEST(MediaDecoder, TruncatedFileEndsEarlyWithoutError) {
    MediaDecoder d;
    ASSERT_TRUE(d.OpenFile(kFixtures + "/truncated.mp3", PcmFormat{}));
    std::vector<uint8_t> pcm = DecodeAll(d);
    // The limit is 176400 bytes, one second of 16-bit stereo at 44100 Hz.
    EXPECT_LT(pcm.size(), size_t(44100 * 4));
}

TEST(MediaDecoder, OpensOnlyTheContainersItWasGiven) {
    struct Case {
        const char* file;
        bool opens;
    };
    // FFmpeg's mp3 demuxer also reads MP2, and WMA files use the ASF container, so two names cover
    // the first three files.
    const Case cases[] = {
        {"sweep.mp3", true},  {"sweep.mp2", true},  {"sweep.wma", true},
        {"sweep.ogg", false}, {"sweep.wav", false},
    };
    for (const Case& c : cases) {
        MediaDecoder d;
        d.SetContainers("asf,mp3");
        EXPECT_EQ(d.OpenFile(kFixtures + "/" + c.file, PcmFormat{}), c.opens) << c.file;
        const std::vector<uint8_t> bytes = FileBytes(kFixtures + "/" + c.file);
        // The same list has to hold for memory as well, since it is set once on the decoder and
        // passed with each open.
        EXPECT_EQ(d.OpenMemory(bytes.data(), bytes.size(), PcmFormat{}), c.opens) << c.file;
        MediaDecoder any;
        // A decoder without a list opens every one of these files, which shows that the refusals
        // above come from the list and not from bad fixtures.
        EXPECT_TRUE(any.OpenFile(kFixtures + "/" + c.file, PcmFormat{})) << c.file;
    }
}
