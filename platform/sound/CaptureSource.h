#pragma once
// What the file backend's capture device hears: the capture file in its own format, converted to
// the capture format only as the clock delivers it. Starting a capture thus costs the same for
// a long file as for a short one, and the first period is heard right after the file was read.
// Threads: used under its capture buffer's mutex only.
#include <SDL2/SDL_audio.h>

#include <cstdint>
#include <vector>

#include "platform/sound/Format.h"
#include "platform/sound/WavFile.h"

namespace vtn::sound {

class CaptureSource {
public:
    CaptureSource() = default;  // silence
    // `wav` played once and then silence, or again and again when `loop`.
    CaptureSource(WavData wav, const PcmFormat& to, bool loop);
    ~CaptureSource();
    CaptureSource(const CaptureSource&) = delete;
    CaptureSource& operator=(const CaptureSource&) = delete;

    // False when the file's format cannot be converted to the capture format.
    static bool CanConvert(const PcmFormat& from, const PcmFormat& to);

    // The next `bytes` of what is heard, in the capture format.
    void Read(uint8_t* out, size_t bytes);
    // Passes over `bytes` of what is heard.
    void Skip(uint64_t bytes);

private:
    // Feeds the converter; false when the file has nothing more to give.
    bool Feed();

    WavData m_wav;
    PcmFormat m_to;
    bool m_loop{};
    size_t m_position{};          // in the file's own bytes
    SDL_AudioStream* m_stream{};  // null when the file already has the capture format
    bool m_flushed{};
    std::vector<uint8_t> m_scratch;
};

}  // namespace vtn::sound
