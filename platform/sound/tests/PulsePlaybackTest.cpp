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

// Runs a command, its output into `out`; its exit status.
int RunTool(const std::vector<std::string>& args, std::string* out = nullptr) {
    int fds[2];
    if (::pipe(fds) != 0) return -1;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(fds[1], 1);
        ::close(fds[0]);
        std::vector<char*> argv;
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(fds[1]);
    char chunk[256];
    ssize_t n;
    while ((n = ::read(fds[0], chunk, sizeof chunk)) > 0)
        if (out) out->append(chunk, static_cast<size_t>(n));
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class PulsePlayback : public ::testing::Test {
protected:
    // Starts a command with its output into `path`; its process.
    static pid_t Spawn(const std::string& command, const std::string& path) {
        const pid_t pid = ::fork();
        if (pid == 0) {
            const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            ::dup2(fd, 1);
            ::execlp("sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        return pid;
    }
    static void End(pid_t& pid) {
        if (pid <= 0) return;
        ::kill(pid, SIGINT);
        ::waitpid(pid, nullptr, 0);
        pid = 0;
    }

    // One null sink for the whole suite: the process's stream context reads PULSE_SINK once.
    static void SetUpTestSuite() {
        if (std::getenv("PULSE_RUNTIME_PATH") == nullptr) return;
        s_sink = "vtn_playback_" + std::to_string(::getpid());
        std::string module;
        if (RunTool({"pactl", "load-module", "module-null-sink", "sink_name=" + s_sink,
                     "rate=44100", "channels=2", "format=s16le"},
                    &module) != 0) {
            s_sink.clear();
            return;
        }
        s_module = module.substr(0, module.find_first_of("\r\n"));
        ::setenv("PULSE_SINK", s_sink.c_str(), 1);
        // A null sink left without a stream renders in blocks of seconds, which no sound card
        // does: a stream of silence keeps it at a card's steady pace once its first block ends.
        s_keeper = Spawn(
            "exec pacat --raw --format=s16le --rate=44100 --channels=2 "
            "--latency-msec=20 -d " +
                s_sink + " < /dev/zero",
            "/dev/null");
        SleepMs(2500);
    }
    static void TearDownTestSuite() {
        End(s_keeper);
        if (!s_module.empty()) RunTool({"pactl", "unload-module", s_module});
    }

    void SetUp() override {
        if (s_sink.empty())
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

    static inline std::string s_sink, s_module;
    static inline pid_t s_keeper{};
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
