#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "platform/mixer/PulseMixer.h"
#include "tests/Services.h"

namespace {

TEST(PulseMixer, ListsSelectsAndSetsTheMasterVolume) {
    std::string error;
    auto mixer = vtn::mixer::OpenPulseMixer(&error);
    if (!mixer) VTN_WITHOUT_SERVICE("pulse") << "no PulseAudio server: " << error;
    const auto inputs = mixer->RecordingInputs();
    ASSERT_TRUE(inputs.has_value());
    ASSERT_FALSE(inputs->empty());
    // The null sink's monitor is what the speakers play.
    const auto monitor = std::find_if(inputs->begin(), inputs->end(), [](const auto& i) {
        return i.type == vtn::mixer::LineType::Monitor;
    });
    ASSERT_NE(monitor, inputs->end());
    EXPECT_TRUE(monitor->ofDefaultOutput);
    EXPECT_TRUE(mixer->SelectRecordingInput(monitor->id));
    EXPECT_EQ(mixer->SelectedRecordingInput(), monitor->id);
    EXPECT_FALSE(mixer->SelectRecordingInput("no-such-source"));

    const auto before = mixer->MasterVolume();
    ASSERT_TRUE(before.has_value());
    std::vector<uint32_t> half(before->size(), mixer->MasterMaximum() / 2);
    ASSERT_TRUE(mixer->SetMasterVolume(half));
    const auto after = mixer->MasterVolume();
    ASSERT_TRUE(after.has_value());
    EXPECT_EQ(*after, half);
    mixer->SetMasterVolume(*before);
}

TEST(PulseMixer, NoServerIsAClearError) {
    const char* old = std::getenv("PULSE_SERVER");
    const std::string saved = old ? old : "";
    ::setenv("PULSE_SERVER", "unix:/nonexistent/vtn-no-server", 1);
    std::string error;
    auto mixer = vtn::mixer::OpenPulseMixer(&error);
    EXPECT_EQ(mixer, nullptr);
    EXPECT_FALSE(error.empty());
    if (old)
        ::setenv("PULSE_SERVER", saved.c_str(), 1);
    else
        ::unsetenv("PULSE_SERVER");
}

}  // namespace
