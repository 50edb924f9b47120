#pragma once
// What the player tests share: a temporary folder, small song files written on the spot (a sine
// WAV, a one-note MIDI file) and the generated fixtures of the build.
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "audio/AudioStartup.h"
#include "audio/Mixer.h"
#include "audio/ModuleDiscovery.h"
#include "platform/mixer/FakeMixer.h"
#include "platform/ui/Application.h"
#include "platform/ui/Shell.h"
#include "tests/TestPaths.h"

namespace playertest {

// Serves the window messages until the condition holds or the time is up.
template <class Condition>
bool PumpUntil(Condition condition, int timeoutMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) return false;
        vtn::ui::PumpMessages(10);
    }
    return true;
}

// The texts of the message boxes the code under test showed; none of them waits for a user.
inline std::vector<std::string> g_messages;

// The program folder's sound modules on the file backend (playback into playbackFile), the
// output engine's notices going to target, and a fake mixer with a microphone and a line input.
inline bool StartPlayerAudio(tolva::IMessageTarget* target, const std::string& playbackFile) {
    ::setenv("VTN_SOUND", "file", 1);
    ::setenv("VTN_PLAYBACK_FILE", playbackFile.c_str(), 1);
    ::setenv("VTN_MIDI", "null", 1);
    vtn::audio::SetModuleFolderForTesting(VTN_BIN_DIR);
    if (!vtn::audio::InitAudio(0, std::string(VTN_BIN_DIR) + "/notecast.so")) return false;
    if (g_currentAudioOut == nullptr || !g_currentAudioOut->create(target)) return false;
    vtn::mixer::FakeMixer::State().inputs = {{"mic", "Mic", vtn::mixer::LineType::Microphone},
                                             {"line", "Line", vtn::mixer::LineType::Line}};
    vtn::audio::InitMixer(nullptr);
    vtn::ui::SetMessageBoxAnswerer([](const std::string& text, const std::string&, unsigned) {
        g_messages.push_back(text);
        return vtn::ui::IDOK;
    });
    return true;
}

inline void StopPlayerAudio() {
    vtn::ui::SetMessageBoxAnswerer(nullptr);
    vtn::audio::DestroyAudioModules();
    vtn::audio::SetModuleFolderForTesting({});
}

class TempFolder {
public:
    TempFolder() {
        char pattern[] = "/tmp/vtn_player_XXXXXX";
        m_path = ::mkdtemp(pattern);
    }
    ~TempFolder() { std::system(("rm -rf '" + m_path + "'").c_str()); }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    std::string File(const std::string& name) const { return m_path + "/" + name; }
    const std::string& path() const { return m_path; }

private:
    std::string m_path;
};

inline void Put16(std::string& s, uint32_t v) {
    s += static_cast<char>(v & 0xFF);
    s += static_cast<char>((v >> 8) & 0xFF);
}
inline void Put32(std::string& s, uint32_t v) {
    Put16(s, v & 0xFFFF);
    Put16(s, v >> 16);
}

// A 16-bit sine (stereo 44.1 kHz unless said).
inline void WriteSineWav(const std::string& path, double seconds, double hz = 440,
                         double amplitude = 0.5, uint32_t rate = 44100, uint16_t channels = 2) {
    const uint32_t frames = static_cast<uint32_t>(seconds * rate);
    std::string data;
    data.reserve(frames * 2 * channels);
    for (uint32_t i = 0; i < frames; ++i) {
        const auto v = static_cast<int16_t>(amplitude * 32767 * std::sin(2 * M_PI * hz * i / rate));
        for (uint16_t c = 0; c < channels; ++c) Put16(data, static_cast<uint16_t>(v));
    }
    std::string file = "RIFF";
    Put32(file, 36 + static_cast<uint32_t>(data.size()));
    file += "WAVEfmt ";
    Put32(file, 16);
    Put16(file, 1);
    Put16(file, channels);
    Put32(file, rate);
    Put32(file, rate * 2 * channels);
    Put16(file, static_cast<uint16_t>(2 * channels));
    Put16(file, 16);
    file += "data";
    Put32(file, static_cast<uint32_t>(data.size()));
    file += data;
    std::ofstream(path, std::ios::binary) << file;
}

// A format-0 MIDI file of 480 ticks a quarter note holding one track (its end event included).
inline void WriteMidiTrack(const std::string& path, std::string track) {
    track += std::string("\x00\xFF\x2F\x00", 4);
    std::string file = "MThd";
    file += std::string("\x00\x00\x00\x06\x00\x00\x00\x01\x01\xE0", 10);
    file += "MTrk";
    const uint32_t n = static_cast<uint32_t>(track.size());
    for (int shift : {24, 16, 8, 0}) file += static_cast<char>(n >> shift);
    file += track;
    std::ofstream(path, std::ios::binary) << file;
}

// A format-0 MIDI file: `notes` quarter notes at 120 beats a minute (0.5 s each).
inline void WriteMidi(const std::string& path, int notes) {
    std::string track("\x00\xFF\x51\x03\x07\xA1\x20", 7);  // 500000 us a quarter note
    for (int n = 0; n < notes; ++n) {
        track += std::string("\x00\x90\x3C\x64", 4);
        track += std::string("\x83\x60\x80\x3C\x00", 5);  // 480 ticks later
    }
    WriteMidiTrack(path, track);
}

#ifdef VTN_FIXTURE_DIR
inline std::string Fixture(const std::string& name) {
    return std::string(VTN_FIXTURE_DIR) + "/" + name;
}
#endif

}  // namespace playertest
