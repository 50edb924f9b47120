// A PulseAudio server of this test's own that stops answering, as a hung or busy server does:
// the mixer's changes return at once, the window's thread being among its callers, and the server
// applies the last of them once it answers again.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/mixer/PulseMixer.h"
#include "platform/sound/tests/PrivateServer.h"

namespace vtn::mixer {
namespace {

void SleepMs(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

double MsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

class StoppedServer : public ::testing::Test {
protected:
    static void SetUpTestSuite() { s_server.Start(); }
    static void TearDownTestSuite() { s_server.Kill(); }
    void SetUp() override {
        std::string error;
        m_mixer = OpenPulseMixer(&error);
        if (!m_mixer) GTEST_SKIP() << "no PulseAudio server of the test's own: " << error;
    }
    void TearDown() override { ::kill(s_server.pid(), SIGCONT); }

    // What the server itself reports, through a mixer connected afresh; waits up to 5 s for
    // `settled` to hold.
    template <class Settled>
    static bool ServerReports(Settled settled) {
        for (int i = 0; i < 50; ++i) {
            std::string error;
            auto fresh = OpenPulseMixer(&error);
            if (fresh && settled(*fresh)) return true;
            SleepMs(100);
        }
        return false;
    }

    static inline sound::testing::PrivateServer s_server{"vtn_stopped"};
    std::unique_ptr<Mixer> m_mixer;
};

// The longest a change may take with the server stopped: before, each waited for the server's
// answer until it gave up, 150 ms and more, and then failed; now 0.01-1.4 ms in 12 runs on two
// cores beside stress-ng --cpu 8 at a load of 32.
constexpr double kChangeMs = 100;

TEST_F(StoppedServer, VolumeChangesReturnAtOnceAndTheLastIsAppliedOnceItAnswers) {
    const auto before = m_mixer->MasterVolume();
    ASSERT_TRUE(before.has_value());
    const uint32_t maximum = m_mixer->MasterMaximum();
    ASSERT_EQ(::kill(s_server.pid(), SIGSTOP), 0);
    // A slider dragged: many changes, of which only the last counts.
    double worstMs = 0;
    std::vector<uint32_t> last;
    for (const uint32_t percent : {20u, 35u, 50u, 65u}) {
        last.assign(before->size(), maximum * percent / 100);
        const auto asked = std::chrono::steady_clock::now();
        EXPECT_TRUE(m_mixer->SetMasterVolume(last)) << percent << " %";
        worstMs = std::max(worstMs, MsSince(asked));
    }
    const auto asked = std::chrono::steady_clock::now();
    const auto shown = m_mixer->MasterVolume();
    worstMs = std::max(worstMs, MsSince(asked));
    EXPECT_EQ(shown, last) << "the volume read back is not the one last set";
    SleepMs(300);  // past the time the server is given to answer
    ::kill(s_server.pid(), SIGCONT);
    std::printf("the longest volume change or read: %.2f ms\n", worstMs);
    EXPECT_LT(worstMs, kChangeMs);
    EXPECT_TRUE(ServerReports([&](Mixer& fresh) { return fresh.MasterVolume() == last; }))
        << "the server did not apply the last volume once it answered";
    m_mixer->SetMasterVolume(*before);
}

TEST_F(StoppedServer, ARecordingInputSelectedReturnsAtOnceAndIsSelectedOnceItAnswers) {
    const auto inputs = m_mixer->RecordingInputs();
    ASSERT_TRUE(inputs.has_value());
    std::string other;
    for (const RecordingInput& input : *inputs)
        if (input.id != m_mixer->SelectedRecordingInput()) other = input.id;
    ASSERT_FALSE(other.empty()) << "the server has one recording input only";
    ASSERT_EQ(::kill(s_server.pid(), SIGSTOP), 0);
    const auto asked = std::chrono::steady_clock::now();
    const bool selected = m_mixer->SelectRecordingInput(other);
    const bool unknownRefused = !m_mixer->SelectRecordingInput("vtn_no_such_source");
    const std::string shown = m_mixer->SelectedRecordingInput();
    const double ms = MsSince(asked);
    ::kill(s_server.pid(), SIGCONT);
    std::printf("the selection and its reads: %.2f ms\n", ms);
    EXPECT_TRUE(selected);
    EXPECT_TRUE(unknownRefused);
    EXPECT_EQ(shown, other);
    EXPECT_LT(ms, kChangeMs);
    EXPECT_TRUE(ServerReports([&](Mixer& fresh) {
        return fresh.SelectedRecordingInput() == other;
    })) << "the server did not select the input once it answered";
}

// A server stopped while the program starts: the mixer that waited for it is there all the same,
// reads nothing until the server answers and then as any other; the openings after it do not
// wait for that server again.
TEST_F(StoppedServer, AMixerOpenedWhileTheServerIsStoppedFollowsItOnceItAnswers) {
    ASSERT_EQ(::kill(s_server.pid(), SIGSTOP), 0);
    std::string error, secondError;
    auto late = OpenPulseMixer(&error);
    const auto asked = std::chrono::steady_clock::now();
    auto second = OpenPulseMixer(&secondError);
    const double secondMs = MsSince(asked);
    const bool readWhileStopped = late && late->RecordingInputs().has_value();
    ::kill(s_server.pid(), SIGCONT);
    ASSERT_NE(late, nullptr) << error;
    ASSERT_NE(second, nullptr) << secondError;
    EXPECT_FALSE(error.empty()) << "the late server was not told";
    EXPECT_FALSE(readWhileStopped);
    std::printf("the second opening: %.2f ms\n", secondMs);
    // Before, it waited the start's 2 s again (the two openings took 4.0 s); now 3 ms, and
    // 400 ms once on two cores beside a second test run and stress-ng --hdd 2 --iomix 2 (1-568 ms
    // in ten runs there; 1-630 ms beside the stress-ng alone). Apart from the changes' limit:
    // there 100 ms failed it, though a second wait of 2 s is the fault.
    constexpr double kSecondOpeningMs = 1000;
    EXPECT_LT(secondMs, kSecondOpeningMs);
    // Polled, as a user's next use asks: the mixer never waits. Before, there was no mixer.
    std::optional<std::vector<RecordingInput>> inputs;
    for (int i = 0; i < 50 && !(inputs && second->MasterVolume()); ++i, SleepMs(100))
        inputs = late->RecordingInputs();
    ASSERT_TRUE(inputs.has_value()) << "the mixer did not read the inputs once the server answered";
    ASSERT_FALSE(inputs->empty());
    EXPECT_TRUE(late->SelectRecordingInput(inputs->front().id));
    EXPECT_TRUE(ServerReports([&](Mixer& fresh) {
        return fresh.SelectedRecordingInput() == inputs->front().id;
    })) << "the server did not select the input";
}

}  // namespace
}  // namespace vtn::mixer
