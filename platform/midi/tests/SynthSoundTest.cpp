// The synthesizer heard through the program's own sound device: with the file backend what it
// plays reaches the playback file, paced by the sound clock.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "platform/midi/Backend.h"
#include "platform/midi/FluidSynthOutput.h"
#include "platform/midi/MidiOut.h"
#include "platform/midi/SynthFeeder.h"
#include "platform/sound/Clock.h"
#include "platform/sound/SoundSystem.h"
#include "platform/sound/WavFile.h"
#include "platform/sound/tests/TestFolder.h"

using namespace vtn::midi;

namespace {

constexpr uint32_t kRate = 44100;
constexpr int kBytesPerFrame = 4;

// The file backend on a clock the test moves, writing into this process's own folder.
class SynthSoundTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ::setenv("VTN_PLAYBACK_FILE", PlaybackFile().c_str(), 1);
        vtn::sound::SelectBackend(vtn::sound::Backend::File);
    }
    static std::string PlaybackFile() { return vtn::sound::testing::TestFolder() + "played.wav"; }

    void SetUp() override { vtn::sound::UseClock(&clock); }
    void TearDown() override { vtn::sound::UseClock(nullptr); }

    // Moves the clock in feeding-sized steps, letting every sleeper catch up after each.
    void Advance(int milliseconds) {
        for (int t = 0; t < milliseconds; t += 5) {
            clock.advanceMs(5);
            ASSERT_TRUE(clock.idle());
        }
    }

    // The 16-bit samples the playback file holds; the process shares one file, so each test
    // reads what came after the samples there when it began.
    static std::vector<int16_t> Played() {
        vtn::sound::WavData wav;
        std::string error;
        if (!vtn::sound::ReadWav(PlaybackFile(), wav, error)) return {};
        EXPECT_EQ(wav.format, (vtn::sound::PcmFormat{2, kRate, 16}));
        std::vector<int16_t> samples(wav.samples.size() / 2);
        std::memcpy(samples.data(), wav.samples.data(), samples.size() * 2);
        return samples;
    }

    vtn::sound::ManualClock clock;
};

double Rms(const std::vector<int16_t>& samples, size_t from) {
    if (samples.size() <= from) return 0;
    double sum = 0;
    for (size_t i = from; i < samples.size(); ++i) sum += double(samples[i]) * samples[i];
    return std::sqrt(sum / double(samples.size() - from));
}

}  // namespace

TEST_F(SynthSoundTest, FeederPlaysEveryRenderedFrameOnceAndInOrder) {
    const size_t before = Played().size();
    int16_t next = 0;
    {
        std::string error;
        auto feeder = SynthFeeder::Start(
            [&next](int16_t* interleaved, int frames) {
                for (int i = 0; i < frames; ++i, ++next)
                    interleaved[2 * i] = interleaved[2 * i + 1] = next;
                return true;
            },
            kRate, &error);
        ASSERT_TRUE(feeder) << error;
        Advance(1000);
    }
    const std::vector<int16_t> played = Played();
    ASSERT_GE(played.size(), before + 2 * kRate * 99 / 100);
    int16_t expected = 0;
    for (size_t i = before; i < played.size(); i += 2, ++expected) {
        ASSERT_EQ(played[i], expected) << "frame " << (i - before) / 2;
        ASSERT_EQ(played[i + 1], expected);
    }
}

TEST_F(SynthSoundTest, TheDefaultOutputsNotesReachThePlaybackFile) {
    const struct {
        const char* name;
        bool note;
    } cases[] = {{"a held note sounds", true}, {"no note is silence", false}};
    SetBackendForTesting(Backend::RtMidi);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t before = Played().size();
        {
            std::string error;
            auto output = OpenMidiOutput(kMidiMapper, &error);
            ASSERT_TRUE(output) << error;
            if (c.note) {
                ASSERT_TRUE(output->Send(PackShortMessage(0xC0, 0)));
                ASSERT_TRUE(output->Send(PackShortMessage(0x90, 60, 110)));
            }
            Advance(500);
        }
        const std::vector<int16_t> played = Played();
        // Half a second of the clock is half a second of sound, less what was still ahead.
        EXPECT_GE(played.size(), before + 2 * kRate * 45 / 100);
        if (c.note) {
            EXPECT_GT(Rms(played, before), 100.0);
        } else {
            EXPECT_LT(Rms(played, before), 2.0);  // dither only
        }
    }
    SetBackendForTesting(std::nullopt);
}
