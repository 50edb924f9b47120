#pragma once
// The shutter click of a picture capture: read once from a WAV file, played from memory on the
// sound service without waiting. Where the file or the output device is missing nothing sounds.
// UI thread only.
#include <string>

#include "platform/sound/WavFile.h"

namespace vtn::sound {
class PlaybackDevice;
class SecondaryBuffer;
}  // namespace vtn::sound

namespace vtn::app {

class ClickSound {
public:
    ClickSound() = default;
    ClickSound(const ClickSound&) = delete;
    ClickSound& operator=(const ClickSound&) = delete;
    ~ClickSound();

    // false (and silence later) when the file cannot be read; the reason goes to the trace.
    bool Load(const std::string& path);
    // The last Load refused a file larger than kMaxBytes unread.
    bool TooLarge() const { return m_tooLarge; }
    // Far above any click; a larger file would hold the start.
    static constexpr size_t kMaxBytes = size_t{16} << 20;
    // From the start, also when the previous click still sounds.
    void Play();
    bool IsPlaying();
    // Gives the device back; the next Play opens it again.
    void Release();

private:
    sound::WavData m_wav;
    sound::PlaybackDevice* m_device{};
    sound::SecondaryBuffer* m_buffer{};
    bool m_tooLarge{};
};

}  // namespace vtn::app
