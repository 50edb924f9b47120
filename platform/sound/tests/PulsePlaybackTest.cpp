// Playback through a PulseAudio stream of its own, on a null sink of the private server that
// tests/with-services.sh starts.
// The server keeps a deep queue, yet the play cursor counts only what was heard: a pause drops
// the rest, and playback resumes from there.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/sound/SoundDevice.h"
#include "platform/sound/tests/NullSink.h"

namespace vtn::sound {
namespace {

constexpr int kRate = 44100;
const PcmFormat kFormat{};  // 44100 Hz, stereo, 16 bit

using Clock = std::chrono::steady_clock;

void SleepMs(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

double SecondsSince(Clock::time_point from) {
    return std::chrono::duration<double>(Clock::now() - from).count();
}

class PulsePlayback : public ::testing::Test {
protected:
    static void SetUpTestSuite() { s_sink.Load("vtn_playback_"); }
    static void TearDownTestSuite() { s_sink.Unload(); }

    void SetUp() override {
        if (s_sink.name().empty())
            GTEST_SKIP() << "needs the PulseAudio server of tests/with-services.sh and pactl";
        SelectBackend(Backend::Sdl, true);
        m_device = PlaybackDevice::Create();
        ASSERT_TRUE(m_device->pulse()) << "the server did not answer: " << BackendNotice();
    }
    void TearDown() override {
        if (m_buffer) m_buffer->release();
        if (m_device) m_device->release();
    }

    // A buffer of `seconds` of the sound `frame` gives for each frame index.
    template <class Frame>
    void MakeBuffer(uint32_t flags, int seconds, Frame frame) {
        const uint32_t bytes = static_cast<uint32_t>(seconds) * kFormat.bytesPerSecond();
        m_buffer = static_cast<SecondaryBuffer*>(m_device->createBuffer(flags, bytes, &kFormat));
        ASSERT_NE(m_buffer, nullptr);
        void* data = nullptr;
        uint32_t size = 0;
        ASSERT_TRUE(m_buffer->lock(0, 0, &data, &size, nullptr, nullptr, true));
        auto* samples = static_cast<int16_t*>(data);
        for (uint32_t i = 0; i < size / 4; ++i) frame(i, samples + 2 * i);
        m_buffer->unlock(data, size, nullptr, 0);
    }

    static inline testing::NullSink s_sink;
    PlaybackDevice* m_device{};
    SecondaryBuffer* m_buffer{};
};

// Each frame carries its own index, so the recording says which frames were heard.
void IndexFrame(uint32_t i, int16_t* frame) {
    frame[0] = static_cast<int16_t>(i & 0x7FFF);
    frame[1] = static_cast<int16_t>(0x4000 | (i >> 15));
}

TEST_F(PulsePlayback, APauseCountsOnlyWhatWasHeardAndPlayResumesThere) {
    MakeBuffer(0, 10, IndexFrame);
    const Clock::time_point start = Clock::now();
    ASSERT_TRUE(m_buffer->play(true));
    SleepMs(700);
    ASSERT_TRUE(m_buffer->stop());
    const double playedFor = SecondsSince(start);
    uint32_t play = 0, write = 0;
    ASSERT_TRUE(m_buffer->getCurrentPosition(&play, &write));
    const double paused = double(play) / kFormat.bytesPerSecond();
    std::printf("paused at %.3f s after %.3f s\n", paused, playedFor);
    // The server was handed a deep queue more than it played; only what it played counts.
    EXPECT_GT(paused, 0.0);
    EXPECT_LE(paused, playedFor + 0.03);
    EXPECT_EQ(write, play);
    SleepMs(200);
    uint32_t still = 0;
    ASSERT_TRUE(m_buffer->getCurrentPosition(&still, nullptr));
    EXPECT_EQ(still, play) << "the cursor moved while paused";

    // Played again, the cursor moves on from where it stopped, at the pace of the sound.
    const Clock::time_point resumed = Clock::now();
    ASSERT_TRUE(m_buffer->play(true));
    uint32_t first = 0;
    ASSERT_TRUE(m_buffer->getCurrentPosition(&first, nullptr));
    EXPECT_GE(first, play);
    EXPECT_LE(first, play + kFormat.bytesForNs(30000000));
    SleepMs(400);
    uint32_t later = 0;
    ASSERT_TRUE(m_buffer->getCurrentPosition(&later, nullptr));
    const double moved = double(later - play) / kFormat.bytesPerSecond();
    EXPECT_GT(moved, 0.0);
    EXPECT_LE(moved, SecondsSince(resumed) + 0.03);
    ASSERT_TRUE(m_buffer->stop());
}

TEST_F(PulsePlayback, AVolumeChangeKeepsThePlaceAndTheSoundPlaying) {
    MakeBuffer(BufferFlags::CtrlVolume, 5, IndexFrame);
    const Clock::time_point start = Clock::now();
    ASSERT_TRUE(m_buffer->play(true));
    SleepMs(500);
    // The server's queue is played again at the new volume: from where the sound was heard.
    ASSERT_TRUE(m_buffer->setVolume(-2000));
    EXPECT_EQ(m_buffer->volume(), -2000);
    uint32_t play = 0;
    ASSERT_TRUE(m_buffer->getCurrentPosition(&play, nullptr));
    EXPECT_LE(double(play) / kFormat.bytesPerSecond(), SecondsSince(start) + 0.03);
    EXPECT_TRUE(m_buffer->isPlaying());
    SleepMs(300);
    uint32_t later = 0;
    ASSERT_TRUE(m_buffer->getCurrentPosition(&later, nullptr));
    EXPECT_GT(later, play) << "the sound stopped at the volume change";
    EXPECT_LE(double(later) / kFormat.bytesPerSecond(), SecondsSince(start) + 0.03);
    ASSERT_TRUE(m_buffer->stop());
}

TEST_F(PulsePlayback, ASoundThatDoesNotLoopEndsWhenItHasBeenHeard) {
    MakeBuffer(0, 1, IndexFrame);
    const Clock::time_point start = Clock::now();
    ASSERT_TRUE(m_buffer->play(false));
    while (m_buffer->isPlaying() && SecondsSince(start) < 5) SleepMs(5);
    const double ended = SecondsSince(start);
    EXPECT_GE(ended, 0.99);
    EXPECT_LT(ended, 2.0);
    uint32_t play = 1, write = 1;
    ASSERT_TRUE(m_buffer->getCurrentPosition(&play, &write));
    EXPECT_EQ(play, 0u);
}

}  // namespace
}  // namespace vtn::sound
