// The sound server killed, as a crash or a desktop's restart of it does, and the same started
// again (a server of this test's own): a song playing through it goes on by the clock while the
// server is away and is heard on the new one from where it has come to; a song started while the
// server is away is not told as one whose server does not answer, the user having been told that
// it went away. The same server stopped for a while, as a busy machine holds it back, is not told
// as one that does not answer; stopped for good, it is.
#include <gtest/gtest.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "platform/sound/PulseWait.h"
#include "platform/sound/SoundDevice.h"
#include "platform/sound/SoundSystem.h"
#include "platform/sound/tests/NullSink.h"
#include "platform/sound/tests/PrivateServer.h"

namespace vtn::sound {
namespace {

const PcmFormat kFormat{};  // 44100 Hz, stereo, 16 bit

using Clock = std::chrono::steady_clock;

void SleepMs(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// The indices of the song's frames in a raw recording of 16-bit stereo; silence is none.
std::vector<uint32_t> HeardFrames(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)),
                                  std::istreambuf_iterator<char>());
    std::vector<uint32_t> frames;
    for (size_t at = 0; at + 4 <= bytes.size(); at += 4) {
        const auto sample = [&](size_t i) {
            return static_cast<uint16_t>(static_cast<uint8_t>(bytes[i]) |
                                         static_cast<uint8_t>(bytes[i + 1]) << 8);
        };
        const uint16_t left = sample(at), right = sample(at + 2);
        if ((left & 0x8000) == 0 && (right & 0xC000) == 0x4000)
            frames.push_back(static_cast<uint32_t>(right & 0x3FFF) << 15 | left);
    }
    return frames;
}

class RestartedServer : public ::testing::Test {
protected:
    static void SetUpTestSuite() { StartServer(); }
    static void TearDownTestSuite() {
        testing::EndProcess(s_keeper);
        s_server.Kill();
    }
    // A null sink left without a stream renders in blocks of seconds, which no sound card does:
    // a stream of silence keeps it at a card's steady pace.
    static bool StartServer() {
        testing::EndProcess(s_keeper);
        if (!s_server.Start()) return false;
        s_keeper = testing::SpawnShell(
            "exec pacat --raw --format=s16le --rate=44100 --channels=2 "
            "--latency-msec=20 -d " +
                s_server.name() + " < /dev/zero",
            "/dev/null");
        SleepMs(500);
        return true;
    }

    void SetUp() override {
        if (s_server.pid() <= 0 || testing::RunTool({"parec", "--version"}) != 0)
            GTEST_SKIP() << "needs pulseaudio and parec";
        SelectBackend(Backend::Sdl, true);
        m_device = PlaybackDevice::Create();
        ASSERT_TRUE(m_device->pulse()) << "the server did not answer: " << BackendNotice();
        SetServerSilentListener([this] { ++m_silent; });
        SetServerPresenceListener([this](bool present) { ++(present ? m_back : m_gone); });
    }
    void TearDown() override {
        SetServerSilentListener({});
        SetServerPresenceListener({});
        if (m_buffer) m_buffer->release();
        if (m_device) m_device->release();
        if (s_server.pid() <= 0) StartServer();
    }

    // A song of `seconds`, each frame its index.
    void MakeSong(int seconds) {
        const uint32_t bytes = static_cast<uint32_t>(seconds) * kFormat.bytesPerSecond();
        m_buffer = static_cast<SecondaryBuffer*>(m_device->createBuffer(0, bytes, &kFormat));
        ASSERT_NE(m_buffer, nullptr);
        void* data = nullptr;
        uint32_t size = 0;
        ASSERT_TRUE(m_buffer->lock(0, 0, &data, &size, nullptr, nullptr, true));
        auto* samples = static_cast<int16_t*>(data);
        for (uint32_t i = 0; i < size / 4; ++i) testing::IndexFrame(i, samples + 2 * i);
        m_buffer->unlock(data, size, nullptr, 0);
    }
    // Plays on for `ms`, the cursor asked for every 20 ms as the output engine asks it; where it
    // is then.
    double PlayOn(int ms) {
        for (const auto end = Clock::now() + std::chrono::milliseconds(ms); Clock::now() < end;)
            PlayedSeconds(), SleepMs(20);
        return PlayedSeconds();
    }
    double PlayedSeconds() {
        uint32_t play = 0;
        EXPECT_TRUE(m_buffer->getCurrentPosition(&play, nullptr));
        return double(play) / kFormat.bytesPerSecond();
    }
    static bool WaitFor(const std::atomic<int>& count, int ms) {
        for (int waited = 0; count == 0 && waited < ms; waited += 10) SleepMs(10);
        return count > 0;
    }

    static inline testing::PrivateServer s_server{"vtn_restart"};
    static inline pid_t s_keeper{};
    PlaybackDevice* m_device{};
    SecondaryBuffer* m_buffer{};
    std::atomic<int> m_silent{0}, m_gone{0}, m_back{0};
};

// How far the play cursor may lie from the time the song has played, and what is heard from it:
// the cursor counts what was heard, some tens of milliseconds behind the clock.
constexpr double kCursorSlackS = 0.25;
// How long the server stays away.
constexpr int kAwayMs = 500;

TEST_F(RestartedServer, ASongPlayingThroughARestartGoesOnFromItsPlace) {
    MakeSong(20);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(m_buffer->play(false));
    const double killedAt = PlayOn(1500);
    s_server.Kill();
    ASSERT_TRUE(WaitFor(m_gone, 2000)) << "the server's going was not told";
    // While the server is away the song goes on by the clock.
    const double awayAt = PlayOn(kAwayMs);
    EXPECT_NEAR(awayAt - killedAt, kAwayMs / 1000.0, kCursorSlackS)
        << "the song did not go on while the server was away";

    ASSERT_TRUE(StartServer());
    const std::string raw = testing::TestFolder() + "restart_monitor.raw";
    pid_t recorder = testing::SpawnShell(
        "exec parec --raw --format=s16le --rate=44100 --channels=2 --latency-msec=20 -d " +
            s_server.name() + ".monitor",
        raw);
    ASSERT_TRUE(testing::RecordingBegun(raw, 10000)) << "the recorder did not connect";
    const double backAt = PlayOn(1500);
    testing::EndProcess(recorder);
    ASSERT_TRUE(m_buffer->stop());
    EXPECT_EQ(m_back, 1) << "the server's return was not told";
    const std::vector<uint32_t> heard = HeardFrames(raw);
    ASSERT_FALSE(heard.empty()) << "the song was not heard on the new server";
    const double firstHeard = double(heard.front()) / kFormat.rate;
    std::printf(
        "killed at %.3f s of the song, %.3f s after; heard on the new server from %.3f s; "
        "at %.3f s in the end\n",
        killedAt, awayAt, firstHeard, backAt);
    // From where it had come to while the server was away, not from its start nor from where
    // the server went.
    EXPECT_GT(firstHeard, awayAt - kCursorSlackS);
    EXPECT_LT(firstHeard, backAt);
    EXPECT_GT(backAt, firstHeard) << "the song did not go on from there";
    EXPECT_EQ(m_silent, 0);
}

TEST_F(RestartedServer, ASongStartedWhileTheServerIsAwayIsNotToldAsUnanswered) {
    MakeSong(5);
    if (HasFatalFailure()) return;
    // A stream made first, so that the server's going is noticed and told.
    ASSERT_TRUE(m_buffer->play(true));
    SleepMs(500);
    ASSERT_TRUE(m_buffer->stop());
    s_server.Kill();
    ASSERT_TRUE(WaitFor(m_gone, 2000)) << "the server's going was not told";
    ASSERT_TRUE(m_buffer->play(true));
    // Well past the time after which a server that never answered is told so.
    SleepMs(detail::kServerSilentMs + 4 * detail::kServerAnswerMs);
    EXPECT_EQ(m_silent, 0) << "told as a server that does not answer, after it was told gone";
    ASSERT_TRUE(StartServer());
    ASSERT_TRUE(WaitFor(m_back, 5000)) << "the server's return was not told";
    SleepMs(detail::kServerSilentMs + 4 * detail::kServerAnswerMs);
    EXPECT_EQ(m_silent, 0);
    EXPECT_TRUE(m_buffer->isPlaying());
    ASSERT_TRUE(m_buffer->stop());
}

// A song started while the server is stopped: for 0.6 s, as a busy machine holds a server back
// (before, a stream not made within 150 ms was told as one whose server does not answer, and a
// box said so at a load of 20 while the server answered a look in 37 ms), or for good. The song
// is heard once the server goes on, told or not.
TEST_F(RestartedServer, AServerThatAnswersLateIsNotToldAsOneThatDoesNotAnswer) {
    const struct Case {
        const char* name;
        int stoppedMs;  // -1: until the look is over
        bool told;
    } cases[] = {
        {"stopped for 0.6 s", 600, false},
        {"stopped for good", -1, true},
    };
    // Past the time after which a stopped server is told.
    constexpr int kLookMs = detail::kServerSilentMs + 1000;
    MakeSong(30);
    if (HasFatalFailure()) return;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_silent = 0;
        ASSERT_EQ(::kill(s_server.pid(), SIGSTOP), 0);
        ASSERT_TRUE(m_buffer->play(true));
        if (c.stoppedMs >= 0) {
            SleepMs(c.stoppedMs);
            ::kill(s_server.pid(), SIGCONT);
        }
        WaitFor(m_silent, kLookMs);
        ::kill(s_server.pid(), SIGCONT);
        EXPECT_EQ(m_silent, c.told ? 1 : 0);
        const double at = PlayedSeconds();
        EXPECT_GT(PlayOn(1000), at + 0.5) << "the song does not play once the server goes on";
        ASSERT_TRUE(m_buffer->stop());
    }
}

}  // namespace
}  // namespace vtn::sound
