#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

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

// A slider dragged: each change the server answers brings its change notice, whose report comes
// while the next change is still unanswered. The volume read back is the last one set every time,
// never the server's older one.
TEST(PulseMixer, WhileAVolumeChangeIsUnansweredTheServersReportDoesNotUndoIt) {
    std::string error;
    auto mixer = vtn::mixer::OpenPulseMixer(&error);
    if (!mixer) VTN_WITHOUT_SERVICE("pulse") << "no PulseAudio server: " << error;
    const auto before = mixer->MasterVolume();
    ASSERT_TRUE(before.has_value());
    const uint32_t maximum = mixer->MasterMaximum();
    int undone = 0;
    std::vector<uint32_t> last;
    for (int i = 0; i < 1000; ++i) {
        last.assign(before->size(), maximum / 4 + maximum / 2 * static_cast<uint32_t>(i % 2));
        ASSERT_TRUE(mixer->SetMasterVolume(last));
        // Time for the server's answers and reports to come in.
        std::this_thread::sleep_for(std::chrono::microseconds(100 * (i % 16)));
        undone += mixer->MasterVolume() != last;
    }
    // With the report taken over the unanswered change, 24-59 of the 1000 reads.
    EXPECT_EQ(undone, 0) << "the volume read back was the server's older one";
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
