#pragma once
// What the player tests share: a temporary folder, small song files written on the spot (a sine
// WAV, a one-note MIDI file) and the generated fixtures of the build.
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace playertest {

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

// A 16-bit stereo 44.1 kHz sine.
inline void WriteSineWav(const std::string& path, double seconds, double hz = 440,
                         double amplitude = 0.5) {
    const uint32_t rate = 44100;
    const uint32_t frames = static_cast<uint32_t>(seconds * rate);
    std::string data;
    data.reserve(frames * 4);
    for (uint32_t i = 0; i < frames; ++i) {
        const auto v = static_cast<int16_t>(amplitude * 32767 * std::sin(2 * M_PI * hz * i / rate));
        Put16(data, static_cast<uint16_t>(v));
        Put16(data, static_cast<uint16_t>(v));
    }
    std::string file = "RIFF";
    Put32(file, 36 + static_cast<uint32_t>(data.size()));
    file += "WAVEfmt ";
    Put32(file, 16);
    Put16(file, 1);
    Put16(file, 2);
    Put32(file, rate);
    Put32(file, rate * 4);
    Put16(file, 4);
    Put16(file, 16);
    file += "data";
    Put32(file, static_cast<uint32_t>(data.size()));
    file += data;
    std::ofstream(path, std::ios::binary) << file;
}

// A format-0 MIDI file: `notes` quarter notes at 120 beats a minute (0.5 s each).
inline void WriteMidi(const std::string& path, int notes) {
    std::string track;
    for (int n = 0; n < notes; ++n) {
        track += std::string("\x00\x90\x3C\x64", 4);
        track += std::string("\x83\x60\x80\x3C\x00", 5);  // 480 ticks later
    }
    track += std::string("\x00\xFF\x2F\x00", 4);
    std::string file = "MThd";
    file += std::string("\x00\x00\x00\x06\x00\x00\x00\x01\x01\xE0", 10);
    file += "MTrk";
    const uint32_t n = static_cast<uint32_t>(track.size());
    file += static_cast<char>(n >> 24);
    file += static_cast<char>(n >> 16);
    file += static_cast<char>(n >> 8);
    file += static_cast<char>(n);
    file += track;
    std::ofstream(path, std::ios::binary) << file;
}

#ifdef VTN_FIXTURE_DIR
inline std::string Fixture(const std::string& name) {
    return std::string(VTN_FIXTURE_DIR) + "/" + name;
}
#endif

}  // namespace playertest
