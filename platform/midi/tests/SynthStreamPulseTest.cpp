// The synthesizer's stream of its own on a null sink of the private PulseAudio server that
// tests/with-services.sh starts, its monitor recorded: a busy desktop holds the rendering thread
// back now and then, and what the server already holds must carry the sound over that; yet what
// lies rendered ahead is dropped at once when it is not to be heard.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "platform/midi/SynthStream.h"
#include "platform/midi/tests/SilentStream.h"
#include "platform/sound/tests/NullSink.h"
#include "platform/sound/tests/TestFolder.h"
#include "tests/Services.h"

namespace vtn::midi {
namespace {

constexpr int kRate = 44100;

using sound::testing::NullSink;

void SleepMs(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

class SynthStreamPulse : public ::testing::Test {
protected:
    static void SetUpTestSuite() { s_sink.Load("vtn_synth_"); }
    static void TearDownTestSuite() { s_sink.Unload(); }

    void SetUp() override {
        if (s_sink.name().empty() || sound::testing::RunTool({"parec", "--version"}) != 0)
            VTN_WITHOUT_SERVICE("pulse")
                << "needs the PulseAudio server of tests/with-services.sh, pactl, parec";
    }
    void StartRecording() {
        ASSERT_TRUE(
            m_recording.Start(s_sink.name(), sound::testing::TestFolder() + "synth_monitor.raw"))
            << "the recorder did not connect";
    }
    using Heard = sound::testing::MonitorRecording::Heard;
    Heard Recorded() { return m_recording.Stop(); }

    static inline NullSink s_sink;
    sound::testing::MonitorRecording m_recording;
};

// A steady tone; once the sound has played a second, the tick holds the rendering thread for
// `holdMs` once, as a busy desktop does (0.2-0.7 s were seen), and the sound plays on for two
// more seconds.
TEST_F(SynthStreamPulse, TheRenderingThreadHeldBackForHalfASecondIsNotHeard) {
    ASSERT_NO_FATAL_FAILURE(StartRecording());
    int64_t frame = 0;
    auto render = [&frame](int16_t* out, int frames) {
        for (int i = 0; i < frames; ++i, ++frame)
            out[2 * i] = out[2 * i + 1] = static_cast<int16_t>(frame % 100 < 50 ? 3000 : -3000);
        return true;
    };
    std::string error;
    std::unique_ptr<SynthStream> stream = SynthStream::Start(render, kRate, &error);
    ASSERT_NE(stream, nullptr) << error;
    std::atomic<bool> hold{false}, held{false};
    constexpr int holdMs = 600;
    stream->SetTick([&] {
        if (hold.exchange(false)) {
            SleepMs(holdMs);
            held = true;
        }
    });
    const auto waitHeard = [&](double seconds) {
        for (int i = 0; i < 1000 && stream->HeardFrames() < seconds * kRate; ++i) SleepMs(10);
    };
    waitHeard(1.0);
    hold = true;
    for (int i = 0; i < 500 && !held; ++i) SleepMs(10);
    ASSERT_TRUE(held) << "the tick never ran";
    const int64_t heldAt = stream->HeardFrames();
    waitHeard(double(heldAt) / kRate + 2.0);
    stream.reset();
    const Heard heard = Recorded();
    EXPECT_GT(heard.seconds, 1.0) << "less than a second of the stream was recorded";
    EXPECT_LT(heard.longestGap, 0.010);
}

// However far ahead the sound was rendered, what was not heard yet is dropped at once (a pause,
// a seek): the recording ends where the stream said it was heard.
TEST_F(SynthStreamPulse, WhatIsNotHeardYetIsDroppedAtOnce) {
    ASSERT_NO_FATAL_FAILURE(StartRecording());
    std::atomic<bool> quiet{false};
    int64_t frame = 0;
    auto render = [&](int16_t* out, int frames) {
        for (int i = 0; i < frames; ++i, ++frame) {
            const bool high = frame % 100 < 50;
            out[2 * i] = out[2 * i + 1] = quiet ? 0 : static_cast<int16_t>(high ? 3000 : -3000);
        }
        return true;
    };
    std::string error;
    std::unique_ptr<SynthStream> stream = SynthStream::Start(render, kRate, &error);
    ASSERT_NE(stream, nullptr) << error;
    for (int i = 0; i < 1000 && stream->HeardFrames() < kRate; ++i) SleepMs(10);
    const int64_t ahead = stream->RenderedFrames() - stream->HeardFrames();
    std::printf("rendered %.0f ms ahead of what was heard\n", 1000.0 * ahead / kRate);
    // What was dropped counts as heard from then on: the place before the drop is the one.
    const double heardAtDrop = double(stream->HeardFrames()) / kRate;
    quiet = true;
    stream->DropUnheard();
    SleepMs(1500);
    stream.reset();
    const Heard heard = Recorded();
    EXPECT_GT(heard.seconds, heardAtDrop - 0.1);
    EXPECT_LT(heard.seconds, heardAtDrop + 0.25) << "what was rendered ahead was heard";
}

// After a drop (a pause, a seek) the stream renders as far ahead as before, counted from the
// drop: what it renders further is what the next drop loses.
TEST_F(SynthStreamPulse, AfterADropItRendersNoFurtherAheadThanBefore) {
    std::string error;
    std::unique_ptr<SynthStream> stream = testing::StartSilentStream(kRate, &error);
    ASSERT_NE(stream, nullptr) << error;
    const auto ahead = [&] {
        return double(stream->RenderedFrames() - stream->HeardFrames()) / kRate;
    };
    for (int i = 0; i < 1000 && stream->HeardFrames() < kRate; ++i) SleepMs(10);
    const double before = ahead();
    stream->DropUnheard();
    const int64_t dropped = stream->RenderedFrames();
    for (int i = 0; i < 1000 && stream->HeardFrames() < dropped + kRate / 2; ++i) SleepMs(10);
    const double after = ahead();
    std::printf("rendered %.2f s ahead before the drop, %.2f s after\n", before, after);
    // A second ahead at most, and a round of rendering.
    EXPECT_LT(before, 1.1);
    EXPECT_LT(after, 1.1);
}

}  // namespace
}  // namespace vtn::midi
