// The main program's playing road end to end: a WAV file read by the WAV reader module, played by
// the output engine through the device module, heard in the playback file.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "platform/sound/Clock.h"
#include "platform/sound/SoundSystem.h"
#include "platform/sound/WavFile.h"
#include "platform/sound/tests/TestFolder.h"
#include "tolva/common/tests/ModuleHost.h"

namespace {

using tolva::uint;
using tolva::testing::ModuleHost;

class EndWindow final : public tolva::IMessageTarget {
public:
    bool postMessage(uint32_t message, uintptr_t, intptr_t) override {
        if (message == tolva::WM_AUDIOOUT_END) ++ends;
        return true;
    }
    std::atomic<int> ends{0};
};

TEST(WavPlayback, TheReadersSoundReachesThePlaybackFile) {
    const std::string dir = vtn::sound::testing::TestFolder();
    const std::string source = dir + "playback_tone.wav", played = dir + "playback_heard.wav";
    std::filesystem::remove(played);
    const std::string make =
        "sox -n -r 44100 -c 2 -b 16 '" + source + "' synth 2.5 sine 440 vol 0.5";
    ASSERT_EQ(std::system(make.c_str()), 0);
    ::setenv("VTN_PLAYBACK_FILE", played.c_str(), 1);
    vtn::sound::ManualClock clock;
    vtn::sound::UseClock(&clock);
    vtn::sound::SelectBackend(vtn::sound::Backend::File);
    {
        ModuleHost dsound("tolva_dsound"), audioout("tolva_audioout");
        // The reader stays loaded: unloading it would unload its codec libraries, whose own
        // start-up allocations would then look leaked.
        static ModuleHost* const reader_module = new ModuleHost("tolva_wav");
        ModuleHost& wav = *reader_module;
        const char* kinds[] = {"IAudioOutObject", "IAudioOutPBuffer", "IAudioOutSBuffer",
                               "IAudioOut3DBuffer"};
        void* objects[4];
        for (int i = 0; i < 4; ++i) objects[i] = dsound.create(kinds[i]);
        void* reader = wav.create("IManageFile");
        ASSERT_TRUE(static_cast<vorn::IManageFile*>(reader)->openFile(source.c_str()));
        auto* engine = static_cast<tolva::IAudioOut*>(audioout.create("IAudioOut"));
        engine->setAudioOutObject(static_cast<vorn::IAudioOutObject*>(objects[0]));
        engine->setAudioOutPBuffer(static_cast<vorn::IAudioOutPBuffer*>(objects[1]));
        engine->setAudioOutSBuffer(static_cast<vorn::IAudioOutSBuffer*>(objects[2]));
        engine->setAudioOut3DBuffer(static_cast<vorn::IAudioOut3DBuffer*>(objects[3]));
        EndWindow window;
        ASSERT_TRUE(engine->create(&window));
        engine->setDataBuffer(static_cast<vorn::IManageFile*>(reader));
        ASSERT_TRUE(engine->init(false));
        ASSERT_TRUE(engine->start());
        for (int t = 0; t < 4000 && window.ends.load() == 0; t += 50) {
            clock.advanceMs(50);
            clock.idle(300);
        }
        EXPECT_EQ(window.ends.load(), 1);
        engine->stop();
        audioout.release("IAudioOut", engine);
        wav.release("IManageFile", reader);
        for (int i = 0; i < 4; ++i) dsound.release(kinds[i], objects[i]);
    }
    vtn::sound::UseClock(nullptr);
    vtn::sound::WavData in, out;
    std::string error;
    ASSERT_TRUE(vtn::sound::ReadWav(source, in, error)) << error;
    ASSERT_TRUE(vtn::sound::ReadWav(played, out, error)) << error;
    ASSERT_GE(out.samples.size(), in.samples.size());
    // Played at -14 dB: every sample is the source's scaled by the gain.
    const float gain = std::pow(10.0f, -1400 / 2000.0f);
    const auto* a = reinterpret_cast<const int16_t*>(in.samples.data());
    const auto* b = reinterpret_cast<const int16_t*>(out.samples.data());
    size_t off = 0;
    for (size_t i = 0; i < in.samples.size() / 2; ++i)
        if (std::abs(std::lround(a[i] * gain) - b[i]) > 1) ++off;
    EXPECT_EQ(off, 0u);
    ::unsetenv("VTN_PLAYBACK_FILE");
}

}  // namespace
