// A PulseAudio server of this test's own killed, as a crash or a desktop's restart of it does, and
// the same started again: the new server knows nothing of the user's recording input or volume,
// so the mixer makes them there, chosen before the server went away or while it was away.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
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

// What the server itself reports, through a mixer connected afresh; waits up to `ms` for
// `settled` to hold.
template <class Settled>
bool ServerReports(int ms, Settled settled) {
    for (int waited = 0; waited < ms; waited += 100, SleepMs(100)) {
        std::string error;
        auto fresh = OpenPulseMixer(&error);
        if (fresh && settled(*fresh)) return true;
    }
    return false;
}

// From the kill to the choice made on the new server: 0.5-0.8 s (the mixer asks again every
// half second); before, never.
constexpr int kMadeAgainMs = 5000;

TEST(RestartedServer, TheUsersInputAndVolumeAreMadeOnTheServerThatComesBack) {
    sound::testing::PrivateServer server("vtn_restarted");
    if (!server.Start()) GTEST_SKIP() << "no PulseAudio server of the test's own";
    enum class When {
        Before,      // the input chosen and answered before the server went away
        JustBefore,  // the volume sent to a server that died before it answered
        WhileAway,   // both chosen while no server was there
    };
    const struct {
        const char* name;
        When when;
    } cases[] = {{"chosen before", When::Before},
                 {"a volume sent just before", When::JustBefore},
                 {"chosen while away", When::WhileAway}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        auto mixer = OpenPulseMixer(&error);
        ASSERT_NE(mixer, nullptr) << error;
        const auto inputs = mixer->RecordingInputs();
        ASSERT_TRUE(inputs.has_value());
        const auto monitor = std::find_if(inputs->begin(), inputs->end(), [](const auto& in) {
            return in.type == LineType::Monitor;
        });
        ASSERT_NE(monitor, inputs->end());
        const std::string chosen = monitor->id;
        const auto volume = mixer->MasterVolume();
        ASSERT_TRUE(volume.has_value());
        const std::vector<uint32_t> quiet(volume->size(), mixer->MasterMaximum() / 4);

        if (c.when != When::WhileAway) ASSERT_TRUE(mixer->SelectRecordingInput(chosen));
        if (c.when == When::JustBefore) {
            // Held, so that the volume is sent and never answered; killed as it is held.
            ASSERT_TRUE(ServerReports(kMadeAgainMs, [&](Mixer& fresh) {
                return fresh.SelectedRecordingInput() == chosen;
            }));
            ASSERT_EQ(::kill(server.pid(), SIGSTOP), 0);
            SleepMs(100);
            EXPECT_TRUE(mixer->SetMasterVolume(quiet));
            ASSERT_EQ(::kill(server.pid(), SIGKILL), 0);
        }
        server.Kill();
        if (c.when == When::WhileAway) {
            EXPECT_TRUE(mixer->SelectRecordingInput(chosen)) << "refused while the server is away";
            EXPECT_FALSE(mixer->SelectRecordingInput("vtn_no_such_source"));
            EXPECT_EQ(mixer->SelectedRecordingInput(), chosen);
            EXPECT_TRUE(mixer->SetMasterVolume(quiet)) << "refused while the server is away";
            EXPECT_EQ(mixer->MasterVolume(), quiet);
        }
        ASSERT_TRUE(server.Start());
        // A server that just started records its own source.
        EXPECT_TRUE(ServerReports(kMadeAgainMs, [&](Mixer& fresh) {
            return fresh.SelectedRecordingInput() == chosen;
        })) << "the input chosen is not selected on the new server";
        if (c.when != When::Before)
            EXPECT_TRUE(ServerReports(kMadeAgainMs, [&](Mixer& fresh) {
                return fresh.MasterVolume() == quiet;
            })) << "the volume the user set last is not the new server's";
        EXPECT_EQ(mixer->SelectedRecordingInput(), chosen);
        // The mixer answers as any other on the new server.
        EXPECT_TRUE(mixer->SelectRecordingInput(server.name() + "_mic"));
        EXPECT_TRUE(ServerReports(kMadeAgainMs, [&](Mixer& fresh) {
            return fresh.SelectedRecordingInput() == server.name() + "_mic";
        }));
    }
}

}  // namespace
}  // namespace vtn::mixer
