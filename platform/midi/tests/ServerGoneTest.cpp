// A PulseAudio server of this test's own that stops answering (stopped, as a hung or busy
// server is) and then goes away: whoever asks it for a stream never waits on it and is told so in
// a short time, the stream is made once the server answers, and a MIDI song that was playing
// through it plays on unheard, in time, so that it still ends.
#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/midi/FluidSynthOutput.h"
#include "platform/midi/SynthStream.h"
#include "platform/midi/tests/SilentStream.h"
#include "platform/sound/PulseStream.h"
#include "platform/sound/PulseWait.h"
#include "platform/sound/SoundSystem.h"
#include "platform/sound/tests/NullSink.h"
#include "platform/sound/tests/TestFolder.h"

namespace vtn::midi {
namespace {

constexpr int kRate = 44100;

void SleepMs(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// How long this process's threads have waited for a CPU, summed (the kernel's schedstat): what a
// busy machine adds to a call, which a wait on the server does not.
double CpuWaitMs() {
    double ns = 0;
    if (DIR* tasks = ::opendir("/proc/self/task")) {
        while (const dirent* task = ::readdir(tasks)) {
            if (task->d_name[0] == '.') continue;
            std::ifstream stat(std::string("/proc/self/task/") + task->d_name + "/schedstat");
            double onCpu = 0, waiting = 0;
            if (stat >> onCpu >> waiting) ns += waiting;
        }
        ::closedir(tasks);
    }
    return ns / 1e6;
}

class ServerGone : public ::testing::Test {
protected:
    // A server on the test's socket; the socket left by one that was killed goes first.
    static pid_t StartServer() {
        const std::string dir = sound::testing::TestFolder() + "pulse";
        ::mkdir(dir.c_str(), 0700);
        const std::string socket = dir + "/native";
        ::unlink(socket.c_str());
        const pid_t server = ::fork();
        if (server == 0) {
            ::setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
            ::setenv("PULSE_RUNTIME_PATH", (dir + "/run").c_str(), 1);
            ::setenv("HOME", dir.c_str(), 1);
            const std::string protocol = "module-native-protocol-unix socket=" + socket;
            ::execlp("pulseaudio", "pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1",
                     "--system=false", "-L", "module-null-sink sink_name=vtn_gone", "-L",
                     protocol.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        struct stat st {};
        for (int i = 0; i < 200 && ::stat(socket.c_str(), &st) != 0; ++i) SleepMs(50);
        ::setenv("PULSE_SERVER", ("unix:" + socket).c_str(), 1);
        return ::stat(socket.c_str(), &st) == 0 ? server : -1;
    }
    static void SetUpTestSuite() {
        s_server = StartServer();
        std::string error;
        s_answers = s_server > 0 && sound::detail::PulseServerAnswers(error);
    }
    static void StopServer() {
        ::kill(s_server, SIGCONT);
        ::kill(s_server, SIGKILL);
        ::waitpid(s_server, nullptr, 0);
        s_server = -1;
    }
    // The streams of the program on the server now.
    static int Streams() {
        std::string out;
        if (sound::testing::RunTool({"pactl", "list", "short", "sink-inputs"}, &out) != 0) return 0;
        return static_cast<int>(std::count(out.begin(), out.end(), '\n'));
    }
    static void TearDownTestSuite() {
        if (s_server > 0) StopServer();
    }
    void SetUp() override {
        if (!s_answers) GTEST_SKIP() << "no PulseAudio server of the test's own started";
    }

    static inline pid_t s_server = -1;
    static inline bool s_answers = false;
};

TEST_F(ServerGone, AStoppedServerIsToldAsSilentAndMakesTheStreamOnceItAnswers) {
    ASSERT_EQ(::kill(s_server, SIGSTOP), 0);
    std::string error;
    std::unique_ptr<sound::detail::PulseStream> stream;
    const double cpuWaitBefore = CpuWaitMs();
    const auto asked = std::chrono::steady_clock::now();
    {
        sound::detail::LoopLock loop(true);
        stream = sound::detail::PulseStream::Open({2, kRate, 16}, sound::detail::kPlaybackQueueNs,
                                                  nullptr, nullptr, error);
    }
    const auto openMs =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - asked).count();
    const double cpuWaitMs = CpuWaitMs() - cpuWaitBefore;
    ASSERT_NE(stream, nullptr) << error;
    std::printf("the stream opened in %.2f ms, its threads waiting %.2f ms for a CPU\n", openMs,
                cpuWaitMs);
    // Told once the server has left a look at it unanswered for kServerSilentMs.
    for (int i = 0; i < (sound::detail::kServerSilentMs + 2000) / 10 && !sound::ServerSilent(); ++i)
        SleepMs(10);
    const bool toldSilent = sound::ServerSilent();
    ::kill(s_server, SIGCONT);
    // Asking waits on nothing: the window's thread may ask. An opening that waits for the
    // server's answer: 151-160 ms, of which 0.1-9 ms waiting for a CPU. Fixed, on two cores
    // beside stress-ng --cpu 8 (load 32): 0.1-0.9 ms, once 7.3 ms of which 6.2 ms waiting for a
    // CPU (without that counted, up to 31 ms in another 12 runs).
    EXPECT_LT(openMs, 50 + cpuWaitMs);
    EXPECT_TRUE(toldSilent);
    bool ready = false;
    for (int i = 0; i < 500 && !ready; ++i) {
        SleepMs(10);
        sound::detail::LoopLock loop(true);
        ready = stream->ready();
    }
    EXPECT_TRUE(ready) << "the stream was not made once the server answered";
    EXPECT_FALSE(sound::ServerSilent());
    sound::detail::LoopLock loop(true);
    stream.reset();
}

// The synthesizer's own drivers would ask the stopped server again and wait on it for ever; its
// stream of the program's own waits on nothing.
TEST_F(ServerGone, ASynthesizerOpenedOnAStoppedServerPlaysWithoutWaitingOnIt) {
    sound::SelectBackend(sound::Backend::Sdl, true);
    ASSERT_EQ(::kill(s_server, SIGSTOP), 0);
    auto opened = std::async(std::launch::async, [] {
        std::string error;
        FluidSynthOutput::Options options;
        auto synth = FluidSynthOutput::Create(options, &error);
        return std::make_pair(synth != nullptr, synth && synth->HasAudioDevice());
    });
    const bool returned = opened.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    ::kill(s_server, SIGCONT);  // lets a waiting open go, so the test ends either way
    EXPECT_TRUE(returned) << "the synthesizer's opening waited on the stopped server";
    const auto [made, heard] = opened.get();
    EXPECT_TRUE(made);
    EXPECT_TRUE(heard) << "the synthesizer has no stream for when the server answers";
}

TEST_F(ServerGone, AMidiSongWhoseServerGoesAwayPlaysOnUnheardInTime) {
    std::string error;
    std::unique_ptr<SynthStream> stream = testing::StartSilentStream(kRate, &error);
    ASSERT_NE(stream, nullptr) << error;
    for (int i = 0; i < 1000 && stream->HeardFrames() < kRate / 2; ++i) SleepMs(10);
    ASSERT_GE(stream->HeardFrames(), kRate / 2) << "the stream was never heard";
    StopServer();
    const int64_t goneAt = stream->HeardFrames();
    // The song's clock goes on: two seconds more pass as they would have been heard.
    for (int i = 0; i < 1000 && stream->HeardFrames() < goneAt + 2 * kRate; ++i) SleepMs(10);
    EXPECT_GE(stream->HeardFrames(), goneAt + 2 * kRate) << "the song's clock stood still";
}

// The server killed and started again, as a desktop restarts it: the synthesizer of a MIDI song
// that plays on is heard on the new server, without anyone asking.
TEST_F(ServerGone, AMidiSongWhoseServerIsStartedAgainIsHeardOnTheNewOne) {
    if (s_server <= 0) s_server = StartServer();
    ASSERT_GT(s_server, 0);
    std::string error;
    std::unique_ptr<SynthStream> stream = testing::StartSilentStream(kRate, &error);
    ASSERT_NE(stream, nullptr) << error;
    for (int i = 0; i < 500 && Streams() < 1; ++i) SleepMs(10);
    ASSERT_GE(Streams(), 1) << "the synthesizer was never on the server";
    StopServer();
    SleepMs(200);
    s_server = StartServer();
    ASSERT_GT(s_server, 0);
    for (int i = 0; i < 500 && Streams() < 1; ++i) SleepMs(10);
    EXPECT_GE(Streams(), 1) << "the synthesizer is not on the new server";
}

}  // namespace
}  // namespace vtn::midi
