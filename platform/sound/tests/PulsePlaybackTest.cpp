// Playback through a PulseAudio stream of its own, on a null sink of the private server that
// tests/with-services.sh starts.
// The server keeps a deep queue, yet the play cursor counts only what was heard: a pause drops
// the rest, and playback resumes from there. What was written ahead carries the sound over the
// feeding threads held back, as a busy desktop holds them.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/sound/PulseStream.h"
#include "platform/sound/SoundDevice.h"
#include "platform/sound/tests/NullSink.h"
#include "platform/sound/tests/TestFolder.h"
#include "tests/Services.h"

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
            VTN_WITHOUT_SERVICE("pulse")
                << "needs the PulseAudio server of tests/with-services.sh and pactl";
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

using testing::IndexFrame;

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

// Where playback has streams of its own, capture does too: the default source recorded in
// periods of 10 ms, the read cursor moving.
TEST_F(PulsePlayback, TheCaptureRecordsThroughAStreamOfItsOwnInShortPeriods) {
    CaptureDevice* device = CaptureDevice::Create();
    ASSERT_TRUE(device->pulse()) << BackendNotice();
    auto* buffer = static_cast<CaptureBuffer*>(device->createCaptureBuffer(5 * 176400, &kFormat));
    ASSERT_NE(buffer, nullptr) << BackendNotice();
    ASSERT_TRUE(buffer->start(true));
    uint32_t capture = 0, read = 0;
    ASSERT_TRUE(buffer->getCurrentPosition(&capture, &read));
    EXPECT_EQ(capture - read, 441u * kFormat.blockAlign());
    for (int i = 0; i < 200 && read == 0; ++i) {
        SleepMs(10);
        buffer->getCurrentPosition(&capture, &read);
    }
    EXPECT_NE(read, 0u) << "nothing was captured in two seconds";
    buffer->release();
    device->release();
}

// Writes a steady tone into a looping ring as the output engine does: in pieces of 0.1 s,
// `seconds` ahead of the play cursor, on a thread of its own. The rest of the ring stays silent.
class ToneWriter {
public:
    ToneWriter(SecondaryBuffer* buffer, double seconds)
        : m_buffer(buffer), m_ahead(kFormat.bytesForNs(int64_t(seconds * 1e9))) {
        while (m_written < m_ahead) WriteNext();
    }
    ~ToneWriter() { Join(); }
    void Start() {
        m_thread = std::thread([this] {
            uint32_t last = 0;
            while (!m_stop) {
                uint32_t play = 0;
                if (!m_buffer->getCurrentPosition(&play, nullptr)) return;
                m_played += (play + m_buffer->size() - last) % m_buffer->size();
                last = play;
                while (m_written - m_played < m_ahead) WriteNext();
                SleepMs(20);
            }
        });
    }
    void Join() {
        m_stop = true;
        if (m_thread.joinable()) m_thread.join();
    }

private:
    void WriteNext() {
        const uint32_t piece = kFormat.bytesPerSecond() / 10;
        void *data1 = nullptr, *data2 = nullptr;
        uint32_t bytes1 = 0, bytes2 = 0;
        const auto at = static_cast<uint32_t>(m_written % m_buffer->size());
        if (!m_buffer->lock(at, piece, &data1, &bytes1, &data2, &bytes2)) return;
        for (uint32_t i = 0; i < piece / 4; ++i) {
            const uint64_t frame = m_written / 4 + i;
            auto* out = static_cast<int16_t*>(i < bytes1 / 4 ? data1 : data2) +
                        2 * (i < bytes1 / 4 ? i : i - bytes1 / 4);
            out[0] = out[1] = static_cast<int16_t>(frame % 100 < 50 ? 3000 : -3000);
        }
        m_buffer->unlock(data1, bytes1, data2, bytes2);
        m_written += piece;
    }

    SecondaryBuffer* m_buffer;
    uint64_t m_ahead;
    uint64_t m_written{}, m_played{};
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

class PulsePlaybackHeard : public PulsePlayback {
protected:
    void SetUp() override {
        PulsePlayback::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        if (testing::RunTool({"parec", "--version"}) != 0)
            VTN_WITHOUT_SERVICE("pulse") << "needs parec";
    }
    // A fresh silent ring of 4 s, and the recording of the sink started.
    void Begin() {
        if (m_buffer) m_buffer->release();
        m_buffer = static_cast<SecondaryBuffer*>(
            m_device->createBuffer(0, 4 * kFormat.bytesPerSecond(), &kFormat));
        ASSERT_NE(m_buffer, nullptr);
        ASSERT_TRUE(
            m_recording.Start(s_sink.name(), testing::TestFolder() + "playback_monitor.raw"))
            << "the recorder did not connect";
    }

    testing::MonitorRecording m_recording;
};

// Once the tone has played a while, the threads that feed the server (its loop's, and the
// writer's, which waits on it) may be held back; the tone plays on unbroken. Only what was
// written is handed ahead: a writer close to the play cursor is not overtaken by the silence
// past what it wrote. A sound freshly started, its cursor put back to where it already was
// before the play (as the output engine starts every song), holds its queue from its start.
TEST_F(PulsePlaybackHeard, TheToneWrittenAheadPlaysOnUnbroken) {
    const struct {
        double writtenAhead;
        int holdAtMs, holdMs;
        bool rewound;
    } cases[] = {{2.0, 1000, 600, false}, {0.5, 1000, 0, false}, {2.0, 300, 600, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << c.writtenAhead << " s written ahead, held for " << c.holdMs << " ms after "
                     << c.holdAtMs << " ms" << (c.rewound ? ", rewound" : ""));
        ASSERT_NO_FATAL_FAILURE(Begin());
        ToneWriter writer(m_buffer, c.writtenAhead);
        if (c.rewound) ASSERT_TRUE(m_buffer->setCurrentPosition(0));
        ASSERT_TRUE(m_buffer->play(true));
        writer.Start();
        SleepMs(c.holdAtMs);
        {
            detail::LoopLock held(true);
            SleepMs(c.holdMs);
        }
        SleepMs(2500 - c.holdAtMs);
        writer.Join();
        ASSERT_TRUE(m_buffer->stop());
        const testing::MonitorRecording::Heard heard = m_recording.Stop();
        EXPECT_GT(heard.seconds, 2.0) << "the tone was not heard throughout";
        EXPECT_LT(heard.longestGap, 0.010);
    }
}

// However far ahead the server was handed the tone, a stop (as a pause or a seek makes) is heard
// at once: the recording ends where the play cursor says it was heard.
TEST_F(PulsePlaybackHeard, WhatWasHandedAheadIsDroppedAtOnceOnAStop) {
    ASSERT_NO_FATAL_FAILURE(Begin());
    ToneWriter writer(m_buffer, 2.0);
    ASSERT_TRUE(m_buffer->play(true));
    writer.Start();
    SleepMs(1500);
    writer.Join();
    ASSERT_TRUE(m_buffer->stop());
    uint32_t play = 0;
    ASSERT_TRUE(m_buffer->getCurrentPosition(&play, nullptr));
    const double stoppedAt = double(play) / kFormat.bytesPerSecond();
    SleepMs(1000);
    const testing::MonitorRecording::Heard heard = m_recording.Stop();
    // A cursor that told what was handed to the server, not what was heard, runs up to the
    // 0.4 s queued ahead of the sound, and what was handed ahead and heard adds as much. The
    // recording fell 0.12 s short of the cursor on two cores beside a second test run.
    EXPECT_GT(heard.seconds, stoppedAt - 0.25) << "the play cursor ran ahead of the sound";
    EXPECT_LT(heard.seconds, stoppedAt + 0.25) << "what was handed ahead was heard";
}

// The server may be handed more than the writer has finished (its own requests take what the
// ring holds); whoever calls the buffer then hands it nothing more until the writer has caught
// up: the sound left in the ring from its previous pass is never queued ahead of the writer.
TEST_F(PulsePlaybackHeard, SoundLeftFromThePreviousPassIsNotHandedAheadOfTheWriter) {
    ASSERT_NO_FATAL_FAILURE(Begin());
    const uint32_t second = kFormat.bytesPerSecond();
    const auto fill = [&](uint32_t at, uint32_t bytes, bool entire, int16_t level) {
        void *data1 = nullptr, *data2 = nullptr;
        uint32_t bytes1 = 0, bytes2 = 0;
        ASSERT_TRUE(m_buffer->lock(at, bytes, &data1, &bytes1, &data2, &bytes2, entire));
        const auto tone = [level](void* data, uint32_t bytes) {
            for (uint32_t i = 0; i < bytes / 2; ++i)
                static_cast<int16_t*>(data)[i] =
                    static_cast<int16_t>(i / 2 % 100 < 50 ? level : -level);
        };
        tone(data1, bytes1);
        if (data2) tone(data2, bytes2);
        m_buffer->unlock(data1, bytes1, data2, bytes2);
    };
    // The previous pass: a loud tone all round the ring; the cursor then moved on, so none of it
    // lies ahead any more.
    fill(0, 0, true, 3000);
    ASSERT_TRUE(m_buffer->setCurrentPosition(second));
    // The writer's first region: 0.6 s of silence in one piece, which it may still rewrite.
    const uint32_t ahead = second * 6 / 10, piece = second / 10;
    fill(second, ahead, false, 0);
    ASSERT_TRUE(m_buffer->play(true));
    // Held back at first, as a busy desktop holds it, while the cursor is asked for (the server
    // meanwhile takes more than the writer has finished, but no more than it wrote); then the
    // writer goes on with silence, a tenth of a second at a time, 0.6 s ahead.
    const auto started = Clock::now();
    uint64_t written = ahead, played = 0;
    uint32_t last = second;
    for (const auto end = started + std::chrono::seconds(2); Clock::now() < end;) {
        uint32_t play = 0;
        ASSERT_TRUE(m_buffer->getCurrentPosition(&play, nullptr));
        played += (play + m_buffer->size() - last) % m_buffer->size();
        last = play;
        const bool heldBack = Clock::now() < started + std::chrono::milliseconds(250);
        for (; !heldBack && written - played < ahead; written += piece)
            fill(static_cast<uint32_t>((second + written) % m_buffer->size()), piece, false, 0);
        SleepMs(20);
    }
    ASSERT_TRUE(m_buffer->stop());
    EXPECT_EQ(m_recording.Stop().seconds, 0) << "the previous pass was heard";
}

}  // namespace
}  // namespace vtn::sound
