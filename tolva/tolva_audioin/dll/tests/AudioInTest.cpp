#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "platform/sound/Clock.h"
#include "platform/sound/SoundSystem.h"
#include "platform/sound/WavFile.h"
#include "platform/sound/tests/TestFolder.h"
#include "tests/TestPaths.h"
#include "tolva/common/tests/ModuleHost.h"

namespace {

using tolva::uint;
using tolva::testing::ModuleHost;
using vtn::sound::Backend;

constexpr uint kDefaultRing = 5 * 176400;
constexpr uint kPeriod = 1764;  // 10 ms of the default format

// Loads the device module and the input engine, wires a capture device and buffer into a new
// engine, and keeps the sound service on a manual clock.
class AudioInTest : public ::testing::Test {
protected:
    void SetUp() override {
        vtn::sound::UseClock(&clock);
        vtn::sound::SelectBackend(Backend::Null);
        ASSERT_TRUE(dsound.loaded() && audioin.loaded());
        device = dsound.create("IAudioInObject");
        buffer = dsound.create("IAudioInSBuffer");
        handle = audioin.create("IAudioIn");
        ASSERT_TRUE(device && buffer && handle);
        engine = static_cast<tolva::IAudioIn*>(handle);
    }
    void TearDown() override {
        if (handle) audioin.release("IAudioIn", handle);
        if (buffer) dsound.release("IAudioInSBuffer", buffer);
        if (device) dsound.release("IAudioInObject", device);
        vtn::sound::UseClock(nullptr);
        ::unsetenv("VTN_CAPTURE_FILE");
    }
    void wire() {
        engine->setAudioInObject(static_cast<vorn::IAudioInObject*>(device));
        engine->setAudioInBuffer(static_cast<vorn::IAudioInSBuffer*>(buffer));
    }
    void startDefault() {
        wire();
        ASSERT_TRUE(engine->create());
        ASSERT_TRUE(engine->init(nullptr));
        ASSERT_TRUE(engine->start());
    }
    uint ringBytes() {
        void* data = nullptr;
        uint bytes = 0;
        static_cast<vorn::IAudioInSBuffer*>(buffer)->lockentire(&data, &bytes);
        return bytes;
    }

    vtn::sound::ManualClock clock;
    ModuleHost dsound{"tolva_dsound"};
    ModuleHost audioin{"tolva_audioin"};
    void* device{};
    void* buffer{};
    void* handle{};
    tolva::IAudioIn* engine{};
};

TEST_F(AudioInTest, DefaultFormatFillsAFiveSecondRing) {
    startDefault();
    tolva::WAVEFORMATEX* format = nullptr;
    ASSERT_TRUE(engine->getFormat(&format));
    ASSERT_NE(format, nullptr);
    const tolva::WAVEFORMATEX copy = *format;  // packed fields: compare copies, never bind
    EXPECT_EQ(int{copy.wFormatTag}, 1);
    EXPECT_EQ(int{copy.nChannels}, 2);
    EXPECT_EQ(uint{copy.nSamplesPerSec}, 44100u);
    EXPECT_EQ(uint{copy.nAvgBytesPerSec}, 176400u);
    EXPECT_EQ(int{copy.nBlockAlign}, 4);
    EXPECT_EQ(int{copy.wBitsPerSample}, 16);
    EXPECT_EQ(ringBytes(), kDefaultRing);
    EXPECT_TRUE(engine->isStart());
    EXPECT_FALSE(engine->getFormat(nullptr));
}

TEST_F(AudioInTest, NothingWorksBeforeItIsWiredAndInitialised) {
    uint bytes = 0;
    char frame[16];
    EXPECT_FALSE(engine->create());
    EXPECT_FALSE(engine->init(nullptr));
    EXPECT_FALSE(engine->start());
    EXPECT_FALSE(engine->isStart());
    EXPECT_FALSE(engine->getPos(&bytes));
    EXPECT_FALSE(engine->getFrame(frame, sizeof frame, &bytes));
    EXPECT_TRUE(engine->release());
    EXPECT_TRUE(engine->stop());
}

TEST_F(AudioInTest, EqualCursorsGiveNoBytes) {
    startDefault();
    std::vector<uint8_t> frame(4096);
    uint delivered = 99;
    ASSERT_TRUE(engine->getFrame(frame.data(), 4096, &delivered));
    EXPECT_EQ(delivered, 0u);
    clock.advanceMs(20);  // two whole periods: the cursors meet again
    ASSERT_TRUE(engine->getFrame(frame.data(), 4096, &delivered));
    EXPECT_EQ(delivered, 0u);
}

TEST_F(AudioInTest, ARequestBeyondWhatWasCapturedGetsWhatThereIs) {
    startDefault();
    clock.advanceMs(25);
    std::vector<uint8_t> frame(8192);
    uint delivered = 0;
    ASSERT_TRUE(engine->getFrame(frame.data(), 8192, &delivered));
    EXPECT_EQ(delivered, 2 * kPeriod);
    uint total = 0;
    ASSERT_TRUE(engine->getPos(&total));
    EXPECT_EQ(total, 2 * kPeriod);
}

TEST_F(AudioInTest, TheTotalFollowsTheReadCursorAcrossWraps) {
    startDefault();
    uint total = 0;
    for (int second = 1; second <= 12; ++second) {
        clock.advanceMs(1000);
        ASSERT_TRUE(engine->getPos(&total));
        EXPECT_EQ(total, uint(second) * 176400) << second;
    }
}

// A capture file whose every sample frame is different: left and right hold the frame index.
std::vector<uint8_t> CountingWave(const std::string& path, uint frames) {
    std::vector<int16_t> samples(frames * 2);
    for (uint i = 0; i < frames; ++i) {
        samples[2 * i] = static_cast<int16_t>(i & 0xFFFF);
        samples[2 * i + 1] = static_cast<int16_t>(i >> 16);
    }
    vtn::sound::WavWriter writer;
    writer.open(path, vtn::sound::PcmFormat{2, 44100, 16});
    writer.append(samples.data(), samples.size() * 2);
    const auto* bytes = reinterpret_cast<const uint8_t*>(samples.data());
    return {bytes, bytes + samples.size() * 2};
}

TEST_F(AudioInTest, AFrameThatWrapsTheRingArrivesWhole) {
    const std::string path = vtn::sound::testing::TestFolder() + "counting.wav";
    const auto heard = CountingWave(path, 44100 * 7);
    ::setenv("VTN_CAPTURE_FILE", path.c_str(), 1);
    vtn::sound::SelectBackend(Backend::File);
    startDefault();
    uint total = 0;
    clock.advanceMs(2500);  // the total is kept while the cursor moves less than a ring
    ASSERT_TRUE(engine->getPos(&total));
    clock.advanceMs(2510);  // the read cursor is 1764 bytes past the ring's start
    clock.advanceMs(5);     // half a period in flight: the cursors differ
    std::vector<uint8_t> frame(4096);
    uint delivered = 0;
    ASSERT_TRUE(engine->getFrame(frame.data(), 4096, &delivered));
    ASSERT_EQ(delivered, 4096u);
    ASSERT_TRUE(engine->getPos(&total));
    EXPECT_EQ(total, kDefaultRing + kPeriod);
    EXPECT_EQ(std::memcmp(frame.data(), heard.data() + total - 4096, 4096), 0);
}

TEST_F(AudioInTest, BlocksAlignTheWindowStart) {
    startDefault();
    clock.advanceMs(1235);
    std::vector<uint8_t> frame(4096);
    uint delivered = 0, aligned = 1;
    ASSERT_TRUE(engine->getFrameEx(frame.data(), 4096, &delivered, 4, &aligned));
    EXPECT_EQ(aligned % 1024, 0u);
    EXPECT_EQ(delivered, 4096u);
    uint total = 0;
    engine->getPos(&total);
    EXPECT_LE(total - aligned, 4096u + 1024u);
    // More blocks than bytes leaves the start as it is instead of dividing by zero.
    ASSERT_TRUE(engine->getFrameEx(frame.data(), 2, &delivered, 4, &aligned));
    EXPECT_EQ(aligned, total - 2);
}

TEST_F(AudioInTest, StopEndsOnlyTheThreadAndStartRunsANewOne) {
    startDefault();
    ASSERT_TRUE(engine->stop());
    EXPECT_TRUE(engine->isStart());  // the buffer keeps capturing
    clock.advanceMs(100);
    uint total = 0;
    ASSERT_TRUE(engine->getPos(&total));
    EXPECT_EQ(total, 10 * kPeriod);
    ASSERT_TRUE(engine->start());
    EXPECT_TRUE(engine->isStart());
    EXPECT_TRUE(engine->stop());
}

TEST_F(AudioInTest, ThePositionThreadCountsWhileNobodyReads) {
    startDefault();
    // Its wait is half the ring's time; move the clock in steps it wakes to.
    // After each step every sleeper of the clock must be asleep again: a thread still running
    // (not asleep, so not counted as due) would otherwise see two steps at once.
    ASSERT_TRUE(clock.idle());
    int sleeping = clock.sleepers();
    for (auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
         std::chrono::steady_clock::now() < end;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (clock.sleepers() == sleeping) break;
        sleeping = clock.sleepers();
    }
    for (int i = 0; i < 8; ++i) {
        clock.advanceMs(2500);
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while ((clock.sleepers() < sleeping || !clock.idle(50)) &&
               std::chrono::steady_clock::now() < end) {
        }
        ASSERT_GE(clock.sleepers(), sleeping);
        ASSERT_TRUE(clock.idle());
    }
    // 20 seconds passed, four rings: only a thread that updated every 2.5 s keeps the total.
    uint total = 0;
    ASSERT_TRUE(engine->getPos(&total));
    EXPECT_EQ(total, 20u * 176400);
}

TEST_F(AudioInTest, ReleaseForgetsTheDeviceAndBuffer) {
    startDefault();
    ASSERT_TRUE(engine->release());
    EXPECT_FALSE(engine->isStart());
    EXPECT_EQ(static_cast<vorn::IAudioInSBuffer*>(buffer)->isCapturing(), false);
    EXPECT_EQ(static_cast<vorn::IAudioInObject*>(device)->getHandle(), nullptr);
}

// Real time: the file backend paces the spoken file at its own rate, and every frame the engine
// hands out is a stretch of the file's bytes.
TEST(AudioInRealTime, CapturedFramesAreTheSpokenFilesBytes) {
    vtn::sound::UseClock(nullptr);
    vtn::sound::WavData voice;
    std::string error;
    ASSERT_TRUE(vtn::sound::ReadWav(VOICE_WAV, voice, error)) << error;
    ASSERT_EQ(voice.format, (vtn::sound::PcmFormat{2, 44100, 16}));
    ::setenv("VTN_CAPTURE_FILE", VOICE_WAV, 1);
    vtn::sound::SelectBackend(Backend::File);
    ModuleHost dsound("tolva_dsound"), audioin("tolva_audioin");
    void* device = dsound.create("IAudioInObject");
    void* buffer = dsound.create("IAudioInSBuffer");
    void* handle = audioin.create("IAudioIn");
    auto* engine = static_cast<tolva::IAudioIn*>(handle);
    engine->setAudioInObject(static_cast<vorn::IAudioInObject*>(device));
    engine->setAudioInBuffer(static_cast<vorn::IAudioInSBuffer*>(buffer));
    ASSERT_TRUE(engine->create());
    ASSERT_TRUE(engine->init(nullptr));
    ASSERT_TRUE(engine->start());
    std::vector<uint8_t> heard = voice.samples;
    heard.resize(heard.size() + kDefaultRing, 0);  // the file ends in silence
    int matched = 0, voiced = 0;
    long lastOffset = -1;
    for (int i = 0; i < 40; ++i) {
        vtn::sys::Sleep(40);
        std::vector<uint8_t> frame(4096);
        uint delivered = 0;
        ASSERT_TRUE(engine->getFrame(frame.data(), 4096, &delivered));
        if (delivered < 4096) continue;
        if (std::all_of(frame.begin(), frame.end(), [](uint8_t b) { return b == 0; })) continue;
        ++voiced;
        auto at = std::search(heard.begin(), heard.end(), frame.begin(), frame.end());
        ASSERT_NE(at, heard.end()) << "frame " << i << " is not the file's sound";
        const long offset = at - heard.begin();
        EXPECT_EQ(offset % 4, 0);
        EXPECT_GE(offset, lastOffset);
        lastOffset = offset;
        ++matched;
    }
    EXPECT_GT(voiced, 10);
    EXPECT_EQ(matched, voiced);
    engine->stop();
    audioin.release("IAudioIn", handle);
    dsound.release("IAudioInSBuffer", buffer);
    dsound.release("IAudioInObject", device);
    ::unsetenv("VTN_CAPTURE_FILE");
}

}  // namespace
