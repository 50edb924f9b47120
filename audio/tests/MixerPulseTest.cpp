// The program's recording sources on the private PulseAudio server of tests/with-services.sh: a
// null sink (its monitor is what the machine plays) and a null source as the microphone.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "audio/Mixer.h"
#include "tests/Services.h"

namespace {

const int kWindow = 0;

// The server's default source as pactl, a user's own tool, reports it.
std::string DefaultSourceByPactl() {
    FILE* pipe = popen("pactl get-default-source 2>/dev/null", "r");
    if (pipe == nullptr) return {};
    char line[256] = {};
    const bool read = std::fgets(line, sizeof(line), pipe) != nullptr;
    pclose(pipe);
    std::string name = read ? line : "";
    while (!name.empty() && (name.back() == '\n' || name.back() == ' ')) name.pop_back();
    return name;
}

TEST(MixerOnPulse, SourcesSwitchTheServersRecordingInput) {
    vtn::mixer::SetBackendForTesting(vtn::mixer::Backend::Pulse);
    std::string error;
    auto server = vtn::mixer::OpenMixer(&error);
    if (!server) VTN_WITHOUT_SERVICE("pulse") << "no PulseAudio server: " << error;
    // As a user's machine has it: the microphone is the default recording input.
    ASSERT_TRUE(server->SelectRecordingInput("vtn_mic"));

    CMixerSource mic, line, wave;
    mic.Init(MIXERLINE_COMPONENTTYPE_DST_WAVEIN, MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE,
             MIXERCONTROL_CONTROLTYPE_MUX, &kWindow, "Microphone");
    line.Init(MIXERLINE_COMPONENTTYPE_DST_WAVEIN, MIXERLINE_COMPONENTTYPE_SRC_LINE,
              MIXERCONTROL_CONTROLTYPE_MUX, &kWindow, "Analog Mix (Line/CD/Aux/TAD/PC)");
    wave.Init(MIXERLINE_COMPONENTTYPE_DST_WAVEIN, kWaveOutSource, MIXERCONTROL_CONTROLTYPE_MUX,
              &kWindow, "Wave/MP3");

    EXPECT_EQ(wave.Select(1), 1);
    EXPECT_EQ(DefaultSourceByPactl(), "vtn_null.monitor");
    EXPECT_EQ(mic.Select(1), 1);
    EXPECT_EQ(DefaultSourceByPactl(), "vtn_mic");
    // No input of this server has a line port: the switch fails and changes nothing.
    EXPECT_EQ(line.Select(1), 0);
    EXPECT_EQ(DefaultSourceByPactl(), "vtn_mic");
    vtn::mixer::SetBackendForTesting(std::nullopt);
}

}  // namespace
