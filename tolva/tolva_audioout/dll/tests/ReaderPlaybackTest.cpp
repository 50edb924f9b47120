// Every source reader played through the output engine and the device module into the playback
// file: what is heard is what the reader decodes, at the engine's volume.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <atomic>
#include <cmath>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/cdrip/tests/CdImage.h"
#include "platform/sound/Clock.h"
#include "platform/sound/SoundSystem.h"
#include "platform/sound/WavFile.h"
#include "platform/sound/tests/TestFolder.h"
#include "tests/TestPaths.h"
#include "tolva/common/tests/ModuleHost.h"

namespace {

using tolva::uint;
using tolva::testing::ModuleHost;

const std::string kFixtures = VTN_FIXTURE_DIR;

class EndWindow final : public tolva::IMessageTarget {
public:
    bool postMessage(uint32_t message, uintptr_t, intptr_t) override {
        if (message == tolva::WM_AUDIOOUT_END) ++ends;
        return true;
    }
    std::atomic<int> ends{0};
};

struct ReaderCase {
    const char* module;
    const char* prefix;  // IManageFile or IManageCD
    std::string path;
};

// Reader modules stay loaded for the whole test program, as they do in the main program.
ModuleHost& Reader(const std::string& module) {
    static auto* const hosts = new std::map<std::string, ModuleHost*>;
    auto& host = (*hosts)[module];
    if (!host) host = new ModuleHost(module);
    return *host;
}

vorn::IManageSource* OpenSource(const ReaderCase& c, void* object) {
    if (std::string(c.prefix) == "IManageCD") {
        auto* cd = static_cast<vorn::IManageCD*>(object);
        return cd->openFile(c.path.c_str()) ? cd : nullptr;
    }
    auto* file = static_cast<vorn::IManageFile*>(object);
    return file->openFile(c.path.c_str()) ? file : nullptr;
}

// What the reader delivers, read to its end.
std::vector<int16_t> Decode(const ReaderCase& c) {
    ModuleHost& host = Reader(c.module);
    void* object = host.create(c.prefix);
    std::vector<int16_t> samples;
    vorn::IManageSource* source = OpenSource(c, object);
    if (source) {
        std::vector<uint8_t> buffer(32768);
        while (!source->isEof()) {
            uint got = 0;
            if (!source->read(buffer.data(), static_cast<uint>(buffer.size()), &got)) break;
            const auto* s = reinterpret_cast<const int16_t*>(buffer.data());
            samples.insert(samples.end(), s, s + got / 2);
            if (got == 0) break;
        }
    }
    host.release(c.prefix, object);
    return samples;
}

std::vector<int16_t> Heard(const std::string& heard) {
    vtn::sound::WavData out;
    std::string error;
    if (!std::filesystem::exists(heard)) return {};
    EXPECT_TRUE(vtn::sound::ReadWav(heard, out, error)) << error;
    const auto* s = reinterpret_cast<const int16_t*>(out.samples.data());
    return {s, s + out.samples.size() / 2};
}

// Plays the source through the engine and returns what it added to the playback file (one file
// a process: the device appends to it).
std::vector<int16_t> Play(const ReaderCase& c, const std::string& heard) {
    const size_t before = Heard(heard).size();
    ::setenv("VTN_PLAYBACK_FILE", heard.c_str(), 1);
    vtn::sound::ManualClock clock;
    vtn::sound::UseClock(&clock);
    vtn::sound::SelectBackend(vtn::sound::Backend::File);
    {
        ModuleHost dsound("tolva_dsound"), audioout("tolva_audioout");
        ModuleHost& reader = Reader(c.module);
        const char* kinds[] = {"IAudioOutObject", "IAudioOutPBuffer", "IAudioOutSBuffer",
                               "IAudioOut3DBuffer"};
        void* objects[4];
        for (int i = 0; i < 4; ++i) objects[i] = dsound.create(kinds[i]);
        void* object = reader.create(c.prefix);
        vorn::IManageSource* source = OpenSource(c, object);
        EXPECT_NE(source, nullptr) << c.path;
        auto* engine = static_cast<tolva::IAudioOut*>(audioout.create("IAudioOut"));
        engine->setAudioOutObject(static_cast<vorn::IAudioOutObject*>(objects[0]));
        engine->setAudioOutPBuffer(static_cast<vorn::IAudioOutPBuffer*>(objects[1]));
        engine->setAudioOutSBuffer(static_cast<vorn::IAudioOutSBuffer*>(objects[2]));
        engine->setAudioOut3DBuffer(static_cast<vorn::IAudioOut3DBuffer*>(objects[3]));
        EndWindow window;
        EXPECT_TRUE(engine->create(&window));
        engine->setDataBuffer(source);
        EXPECT_TRUE(engine->init(false));
        EXPECT_TRUE(engine->start());
        for (int t = 0; t < 12000 && window.ends.load() == 0; t += 50) {
            clock.advanceMs(50);
            clock.idle(300);
        }
        EXPECT_EQ(window.ends.load(), 1) << c.path;
        engine->stop();
        engine->setDataBuffer(nullptr);
        audioout.release("IAudioOut", engine);
        reader.release(c.prefix, object);
        for (int i = 0; i < 4; ++i) dsound.release(kinds[i], objects[i]);
    }
    vtn::sound::UseClock(nullptr);
    std::vector<int16_t> all = Heard(heard);
    return {all.begin() + static_cast<std::ptrdiff_t>(std::min(before, all.size())), all.end()};
}

}  // namespace

TEST(ReaderPlayback, EveryReaderIsHeardThroughTheOutputEngine) {
    const std::string dir = vtn::sound::testing::TestFolder();
    const std::string cdFolder = vtn::cdrip::fixtures::MakeTempFolder();
    const std::string cue = vtn::cdrip::fixtures::WriteCdImage(cdFolder, {150, 150});
    ::setenv("VTN_CDROM", cue.c_str(), 1);
    const ReaderCase cases[] = {
        {"tolva_wav", "IManageFile", kFixtures + "/sweep.wav"},
        {"tolva_wav", "IManageFile", kFixtures + "/ima_adpcm.wav"},
        {"tolva_ogg", "IManageFile", kFixtures + "/sweep.ogg"},
        {"tolva_wma", "IManageFile", kFixtures + "/sweep.mp3"},
        {"tolva_wma", "IManageFile", kFixtures + "/sweep.wma"},
        {"tolva_cda", "IManageCD", cdFolder + "/Track02.cda"},
    };
    const float gain = std::pow(10.0f, -1400 / 2000.0f);  // the engine plays at -14 dB
    for (const ReaderCase& c : cases) {
        std::vector<int16_t> decoded = Decode(c);
        ASSERT_GT(decoded.size(), 44100u) << c.path;
        std::vector<int16_t> heard = Play(c, dir + "heard.wav");
        ASSERT_GE(heard.size(), decoded.size()) << c.path;
        size_t off = 0;
        for (size_t i = 0; i < decoded.size(); ++i) {
            if (std::abs(std::lround(decoded[i] * gain) - heard[i]) > 1) ++off;
        }
        EXPECT_EQ(off, 0u) << c.path;
    }
    ::unsetenv("VTN_CDROM");
    std::filesystem::remove_all(cdFolder);
}
