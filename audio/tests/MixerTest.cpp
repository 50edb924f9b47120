/*
 * Recording sources and volume faders are bound to a fake mixer whose whole state the tests set
 * and inspect directly. Init ties a CMixerSource to one of the inputs offered, by port type, by
 * flags or at last by name, and Select then makes that input the recorded one; a CMixerFader reads
 * and writes the channels of the master volume. Both return 1 for success and 0 for failure, and a
 * failure must leave the mixer unchanged. The last tests do the same with the program's global
 * objects, which InitMixer binds.
 */
#include <gtest/gtest.h>

#include "audio/Mixer.h"
#include "platform/mixer/FakeMixer.h"

namespace {

using vtn::mixer::FakeMixer;
using vtn::mixer::LineType;

const int kWindow = 0;
// The address merely has to be non-null, since a fader's Init refuses a null window.
const MixerWindow window = &kWindow;

class MixerTest : public ::testing::Test {
protected:
    // The fake's state is shared by all tests, so it is reset on both sides of each one. A changed
    // input list or refusal flag would otherwise leak into the next test.
    void SetUp() override {
        vtn::mixer::SetBackendForTesting(vtn::mixer::Backend::Null);
        FakeMixer::Reset();
    }
    void TearDown() override {
        FakeMixer::Reset();
        vtn::mixer::SetBackendForTesting(std::nullopt);
    }
    // The recording destination and the multiplexer control are the same for every source here;
    // only the line type and the fallback name differ.
    static void InitSource(CMixerSource& s, uint32_t type, const char* name) {
        s.Init(MIXERLINE_COMPONENTTYPE_DST_WAVEIN, type, MIXERCONTROL_CONTROLTYPE_MUX, window,
               name);
    }
};

TEST_F(MixerTest, SourcesAreFoundByLineTypeWhateverTheirNames) {
    // An input is listed as id, display name and type, optionally followed by two flags: whether
    // it is the default input and whether it belongs to the default output. The state's selected
    // field holds the id, not the name.
    FakeMixer::State().inputs = {{"in.line", "Line In", LineType::Line},
                                 {"in.mic", "Front Mic", LineType::Microphone}};
    CMixerSource mic, line;
    InitSource(mic, MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE, "Microphone");
    InitSource(line, MIXERLINE_COMPONENTTYPE_SRC_LINE, "Analog Mix (Line/CD/Aux/TAD/PC)");
    EXPECT_EQ(mic.Select(1), 1);
    EXPECT_EQ(FakeMixer::State().selected, "in.mic");
    EXPECT_EQ(line.Select(1), 1);
    EXPECT_EQ(FakeMixer::State().selected, "in.line");
}

// A sound server names no multiplexer items: each source is the input that plays its part there.
TEST_F(MixerTest, SourcesMapOntoWhatASoundServerOffers) {
    // The id doubles as the display name. None of these ids equals a source's name, so a match can
    // come only from the type and the flags.
    auto input = [](const char* id, LineType type, bool isDefault = false,
                    bool ofDefaultOutput = false) {
        return vtn::mixer::RecordingInput{id, id, type, isDefault, ofDefaultOutput};
    };
    // The last flag is all that tells this monitor from the HDMI one: it belongs to the output
    // that is playing.
    const auto speakers = input("speakers.monitor", LineType::Monitor, false, true);
    const auto other = input("hdmi.monitor", LineType::Monitor);
    const auto virt = input("virtual", LineType::Other, true);
    const auto mic = input("usb.mic", LineType::Microphone);
    const auto line = input("card.line", LineType::Line);
    struct Case {
        const char* what;
        std::vector<vtn::mixer::RecordingInput> inputs;
        const char* microphone;  // "" when no input plays that part
        const char* analogMix;
        const char* wave;
    };
    // The microphone is the default input unless that is a monitor; then an input with a
    // microphone port is taken, and failing that the default monitor itself. A monitor that is not
    // the default never stands in for it, as the fourth case shows. The analog mix needs a line
    // port, and the wave source needs the monitor of the default output.
    const Case cases[] = {
        {"the default capture device is the microphone, whatever its port",
         {other, speakers, mic, virt, line},
         "virtual",
         "card.line",
         "speakers.monitor"},
        {"a monitor as default gives way to a microphone port",
         {input("speakers.monitor", LineType::Monitor, true, true), line, mic},
         "usb.mic",
         "card.line",
         "speakers.monitor"},
        {"only another output's monitor: no wave source", {other, mic}, "usb.mic", "", ""},
        {"nothing but a monitor", {speakers}, "", "", "speakers.monitor"},
        {"no microphone, another output's monitor recorded: the start's source",
         {speakers, input("hdmi.monitor", LineType::Monitor, true), line},
         "hdmi.monitor",
         "card.line",
         "speakers.monitor"},
        {"no microphone, what the speakers play recorded: that source for both",
         {input("speakers.monitor", LineType::Monitor, true, true)},
         "speakers.monitor",
         "",
         "speakers.monitor"},
    };
    for (const Case& c : cases) {
        FakeMixer::State().inputs = c.inputs;
        // New sources for each case, so that Init binds them to this case's inputs and no earlier
        // binding carries over.
        CMixerSource sources[3];
        const uint32_t types[3] = {MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE,
                                   MIXERLINE_COMPONENTTYPE_SRC_LINE, kWaveOutSource};
        const char* names[3] = {"Microphone", "Analog Mix (Line/CD/Aux/TAD/PC)", "Wave/MP3"};
        const char* expected[3] = {c.microphone, c.analogMix, c.wave};
        for (int i = 0; i < 3; ++i) {
            InitSource(sources[i], types[i], names[i]);
            // The marker is written before each Select. It shows that a failed switch wrote
            // nothing, and it keeps the previous source's selection from passing for this one's.
            FakeMixer::State().selected = "before";
            const bool matched = *expected[i] != '\0';
            EXPECT_EQ(sources[i].Select(1), matched ? 1 : 0) << c.what << ": " << names[i];
            EXPECT_EQ(FakeMixer::State().selected, matched ? expected[i] : "before")
                << c.what << ": " << names[i];
        }
    }
}

TEST_F(MixerTest, UntypedInputsFallBackToTheExactNames) {
    // All three inputs have type Other and none is the default, so only the names can decide. The
    // order differs from that of the sources below, which makes the expected indexes 1, 2 and 0
    // positions in this list.
    FakeMixer::State().inputs = {{"a", "Wave/MP3", LineType::Other},
                                 {"b", "Microphone", LineType::Other},
                                 {"c", "Analog Mix (Line/CD/Aux/TAD/PC)", LineType::Other}};
    CMixerSource mic, line, wave;
    InitSource(mic, MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE, "Microphone");
    InitSource(line, MIXERLINE_COMPONENTTYPE_SRC_LINE, "Analog Mix (Line/CD/Aux/TAD/PC)");
    InitSource(wave, 7, "Wave/MP3");
    EXPECT_EQ(mic.selectedIndex(), 1);
    EXPECT_EQ(line.selectedIndex(), 2);
    EXPECT_EQ(wave.selectedIndex(), 0);
    CMixerSource lower;
    InitSource(lower, 7, "wave/mp3");  // names compare exactly, case included
    // An index of -1 means that no input was found.
    EXPECT_EQ(lower.selectedIndex(), -1);
}

TEST_F(MixerTest, NoMatchLeavesTheSourceAsItIsAndFails) {
    FakeMixer::State().inputs = {{"a", "Line In", LineType::Line}};
    FakeMixer::State().selected = "a";
    CMixerSource mic;
    InitSource(mic, MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE, "Microphone");
    // Being ready says that the mixer is there, not that an input matched: this source is ready
    // and still cannot be selected.
    EXPECT_TRUE(mic.ready());
    EXPECT_EQ(mic.Select(1), 0);
    EXPECT_EQ(FakeMixer::State().selected, "a");
    // The selected id alone would not reveal that "a" had been selected a second time; the count
    // does.
    EXPECT_EQ(FakeMixer::State().selections, 0);
}

// Whether the mixer records a source, before a switch, tells a switch that changes nothing.
TEST_F(MixerTest, ASourceTellsWhetherItIsRecorded) {
    FakeMixer::State().inputs = {{"mic", "Mic", LineType::Microphone},
                                 {"out.monitor", "Monitor", LineType::Monitor, false, true}};
    CMixerSource mic, wave, line;
    InitSource(mic, MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE, "Microphone");
    InitSource(wave, kWaveOutSource, "Wave/MP3");
    InitSource(line, MIXERLINE_COMPONENTTYPE_SRC_LINE, "Analog Mix (Line/CD/Aux/TAD/PC)");
    FakeMixer::State().selected = "mic";
    EXPECT_TRUE(mic.Recorded());
    EXPECT_FALSE(wave.Recorded());
    EXPECT_FALSE(line.Recorded());  // no such input
    EXPECT_EQ(wave.Select(1), 1);
    EXPECT_TRUE(wave.Recorded());
    // The answer comes from the mixer's present state, not from a flag in the source: selecting
    // wave turns it false for mic, though mic itself was not touched.
    EXPECT_FALSE(mic.Recorded());
}

TEST_F(MixerTest, MissingMixerOrRefusalFailsWithoutChange) {
    FakeMixer::State().present = false;
    CMixerSource mic;
    InitSource(mic, MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE, "Microphone");
    EXPECT_FALSE(mic.ready());
    EXPECT_EQ(mic.Select(1), 0);
    CMixerFader fader;
    EXPECT_EQ(fader.Init(MIXERLINE_COMPONENTTYPE_DST_SPEAKERS, kNoSourceLine,
                         MIXERCONTROL_CONTROLTYPE_VOLUME, CMixerFader::kMain, window),
              0);
    // A fader whose Init failed may still be used; its calls just return 0.
    EXPECT_EQ(fader.SetFaderValue(100.0f), 0);

    FakeMixer::State().present = true;
    FakeMixer::State().inputs = {{"m", "Mic", LineType::Microphone}};
    FakeMixer::State().refuseChanges = true;
    // The same object may be initialised again once the mixer is present. It now finds its input,
    // so the 0 that follows comes from the refused change and not from a missing match.
    InitSource(mic, MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE, "Microphone");
    EXPECT_EQ(mic.Select(1), 0);
}

TEST_F(MixerTest, FaderWritesBothChannelsOfTheMasterVolume) {
    CMixerFader fader;
    ASSERT_EQ(fader.Init(MIXERLINE_COMPONENTTYPE_DST_SPEAKERS, kNoSourceLine,
                         MIXERCONTROL_CONTROLTYPE_VOLUME, CMixerFader::kMain, window),
              1);
    EXPECT_EQ(fader.GetMaximum(), 65536.0);
    // The fraction is cut off, not rounded: 32767.9 is written as 32767, to both channels.
    EXPECT_EQ(fader.SetFaderValue(32767.9f), 1);
    EXPECT_EQ(FakeMixer::State().master, (std::vector<uint32_t>{32767, 32767}));
    EXPECT_EQ(fader.GetFaderValue(), 32767.0);
    FakeMixer::State().master = {100, 200};
    // The channels were changed behind the fader's back, and GetDetails reads them anew. With 100
    // and 200 the main fader then reports 200, not the mean of 150.
    ASSERT_EQ(fader.GetDetails(), 1);
    EXPECT_EQ(fader.GetFaderValue(), 200.0);
}

TEST_F(MixerTest, FaderSubTypes) {
    struct Case {
        int subType;
        std::vector<uint32_t> after;
    };
    // Left and right each write 500 to their own channel and leave the other alone. Balance does
    // not take 500 as a volume: both channels end at 200, the level of the louder one.
    const Case cases[] = {{CMixerFader::kLeft, {500, 200}},
                          {CMixerFader::kRight, {100, 500}},
                          {CMixerFader::kBalance, {200, 200}}};
    for (const Case& c : cases) {
        // The volumes are set again before each Init, because the case before has written to them.
        FakeMixer::State().master = {100, 200};
        CMixerFader fader;
        ASSERT_EQ(fader.Init(MIXERLINE_COMPONENTTYPE_DST_SPEAKERS, kNoSourceLine,
                             MIXERCONTROL_CONTROLTYPE_VOLUME, c.subType, window),
                  1);
        EXPECT_EQ(fader.SetFaderValue(500.0f), 1);
        EXPECT_EQ(FakeMixer::State().master, c.after) << c.subType;
    }
}

TEST_F(MixerTest, FaderRefusesBadArguments) {
    struct Case {
        uint32_t control;
        int subType;
        MixerWindow w;
    };
    // Each entry has one fault: no window, a control that is not a volume, or a sub-type outside
    // the defined ones on either side.
    const Case cases[] = {{MIXERCONTROL_CONTROLTYPE_VOLUME, CMixerFader::kMain, nullptr},
                          {MIXERCONTROL_CONTROLTYPE_MUX, CMixerFader::kMain, window},
                          {MIXERCONTROL_CONTROLTYPE_VOLUME, 4, window},
                          {MIXERCONTROL_CONTROLTYPE_VOLUME, -1, window}};
    for (const Case& c : cases) {
        CMixerFader fader;
        EXPECT_EQ(fader.Init(MIXERLINE_COMPONENTTYPE_DST_SPEAKERS, kNoSourceLine, c.control,
                             c.subType, c.w),
                  0);
    }
    // With a single channel there is no left side to set, so Init already fails and not only the
    // later write.
    FakeMixer::State().master = {100};  // a mono line takes only the main sub-type
    CMixerFader left;
    EXPECT_EQ(left.Init(MIXERLINE_COMPONENTTYPE_DST_SPEAKERS, kNoSourceLine,
                        MIXERCONTROL_CONTROLTYPE_VOLUME, CMixerFader::kLeft, window),
              0);
}

TEST_F(MixerTest, StartUpStepBindsTheProgramsMixerObjects) {
    FakeMixer::State().inputs = {{"mic", "Mic", LineType::Microphone},
                                 {"line", "Line", LineType::Line}};
    vtn::audio::InitMixer(window);
    EXPECT_EQ(g_micSource.Select(1), 1);
    EXPECT_EQ(FakeMixer::State().selected, "mic");
    EXPECT_EQ(g_lineSource.Select(1), 1);
    // Neither input is a monitor, so nothing can play the wave part and the selection stays on the
    // line input.
    EXPECT_EQ(g_waveSource.Select(1), 0);
    EXPECT_EQ(g_mixerFader.SetFaderValue(1000.0f), 1);
}

// A sound server that answers only after the start: the program's mixer objects bind at their
// first use after it has, each source as the inputs were when it answered, whichever is used
// first.
TEST_F(MixerTest, ObjectsWhoseServerAnswersLateBindAtTheirFirstUseAfter) {
    // Unlike an absent mixer, a silent one may be bound later without another InitMixer call.
    FakeMixer::State().answering = false;
    // This input has neither a microphone port nor a matching name. Only its default flag makes it
    // the microphone, which is what the change of flags further down relies on.
    FakeMixer::State().inputs = {{"mic", "Built-in", LineType::Other, true},
                                 {"out.monitor", "Monitor", LineType::Monitor, false, true}};
    vtn::audio::InitMixer(window);
    EXPECT_EQ(g_waveSource.Select(1), 0);
    EXPECT_EQ(g_mixerFader.SetFaderValue(1000.0f), 0);
    EXPECT_EQ(FakeMixer::State().selections, 0);

    FakeMixer::State().answering = true;
    // The first use after the server answers binds the other sources as well, not just this one.
    EXPECT_EQ(g_waveSource.Select(1), 1);
    EXPECT_EQ(FakeMixer::State().selected, "out.monitor");
    // As a server tells it then: the monitor is the default input now.
    FakeMixer::State().inputs[0].isDefault = false;
    // Were the microphone bound only now, it would find a monitor as default and no microphone
    // port, and so take "out.monitor". Getting "mic" below proves that it was bound earlier, when
    // wave was first used.
    FakeMixer::State().inputs[1].isDefault = true;
    EXPECT_EQ(g_micSource.Select(1), 1);
    EXPECT_EQ(FakeMixer::State().selected, "mic");
    // The fader recovers in the same way, although its earlier call had failed.
    EXPECT_EQ(g_mixerFader.SetFaderValue(1000.0f), 1);
    EXPECT_EQ(FakeMixer::State().master, (std::vector<uint32_t>{1000, 1000}));
}

}  // namespace
