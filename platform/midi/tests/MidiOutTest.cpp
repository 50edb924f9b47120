/*
 * Checks what reaches a MIDI output and what FluidSynthOutput makes of it. With the null backend a
 * shared log shows the messages and resets that went through; the synthesizer is created without
 * an audio device, so Render fills a buffer whose loudness the tests measure. The backend choice
 * and the log are shared, so the log is cleared before use and the backend is put back at the end.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/midi/Backend.h"
#include "platform/midi/FluidSynthOutput.h"
#include "platform/midi/MidiOut.h"
#include "platform/midi/RecordingMidiOutput.h"

using namespace vtn::midi;

TEST(MidiOut, NullBackendRecordsWhatEveryDeviceIsSent) {
    SetBackendForTesting(Backend::Null);
    RecordingMidiOutput::ClearLog();
    EXPECT_EQ(MidiOutputDeviceCount(), 1u);
    std::string error;
    auto mapper = OpenMidiOutput(kMidiMapper, &error);
    ASSERT_TRUE(mapper) << error;
    EXPECT_TRUE(mapper->Send(0x643C90));
    EXPECT_FALSE(mapper->Send(0xF0));  // not a short message
    EXPECT_TRUE(mapper->Reset());
    auto log = RecordingMidiOutput::Log();
    // Three calls leave two entries, because the refused 0xF0 is not logged.
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].message, 0x643C90u);
    EXPECT_TRUE(log[1].reset);
    EXPECT_LE(log[0].counterNs, log[1].counterNs);

    // With a count of one, index 0 is the last that opens and 1 must fail with a reason.
    EXPECT_TRUE(OpenMidiOutput(0, &error));
    EXPECT_FALSE(OpenMidiOutput(1, &error));
    EXPECT_FALSE(error.empty());
    SetBackendForTesting(std::nullopt);
}

TEST(MidiOut, RealBackendOffersTheSynthesizerFirst) {
    SetBackendForTesting(Backend::RtMidi);
    const auto names = MidiOutputDeviceNames();
    ASSERT_FALSE(names.empty());
    EXPECT_EQ(names[0], kSynthDeviceName);
    SetBackendForTesting(std::nullopt);
}

namespace {
// Root mean square over both interleaved channels together: {3, -3} gives 3. The samples must not
// be empty, since the sum is divided by their number.
double Rms(const std::vector<int16_t>& samples) {
    double sum = 0;
    for (int16_t s : samples) sum += double(s) * s;
    return std::sqrt(sum / samples.size());
}
}  // namespace

TEST(FluidSynthOutput, RendersANoteAudiblyIntoABuffer) {
    std::string error;
    FluidSynthOutput::Options options;
    options.audioDevice = false;
    auto synth = FluidSynthOutput::Create(options, &error);
    ASSERT_TRUE(synth) << error;
    EXPECT_FALSE(synth->HasAudioDevice());

    // Interleaved stereo takes two samples a frame, so 4410 frames need 8820.
    std::vector<int16_t> silence(2 * 4410);
    ASSERT_TRUE(synth->Render(silence.data(), 4410));
    EXPECT_LT(Rms(silence), 2.0);  // dither only

    ASSERT_TRUE(synth->Send(PackShortMessage(0xC0, 0)));
    ASSERT_TRUE(synth->Send(PackShortMessage(0x90, 60, 110)));
    std::vector<int16_t> sound(2 * 4410);
    ASSERT_TRUE(synth->Render(sound.data(), 4410));
    EXPECT_GT(Rms(sound), 100.0);

    ASSERT_TRUE(synth->Reset());
    // This long stretch is rendered but not measured: it gives the note time to die away before
    // the level is checked.
    std::vector<int16_t> tail(2 * 44100);
    ASSERT_TRUE(synth->Render(tail.data(), 44100));
    std::vector<int16_t> after(2 * 4410);
    ASSERT_TRUE(synth->Render(after.data(), 4410));
    EXPECT_LT(Rms(after), 2.0);
}

TEST(FluidSynthOutput, AMissingSoundFontIsAClearError) {
    std::string error;
    FluidSynthOutput::Options options;
    options.audioDevice = false;
    options.soundFont = "/nonexistent/none.sf2";
    EXPECT_FALSE(FluidSynthOutput::Create(options, &error));
    EXPECT_NE(error.find("/nonexistent/none.sf2"), std::string::npos);
}
