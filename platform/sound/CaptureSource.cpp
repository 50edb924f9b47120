/*
 * Delivers a loaded sound in the capture format, a piece at a time. When the formats match, Read
 * copies straight from the samples; otherwise it draws from an SDL stream and calls Feed whenever
 * that runs dry. m_position marks the place in the file's own bytes on both paths, and whatever
 * the file cannot fill becomes silence.
 */
#include "platform/sound/CaptureSource.h"

#include <algorithm>
#include <cstring>

namespace vtn::sound {

namespace {

constexpr size_t kFeedBytes = 8192;  // of the file's bytes per step of the converter

SDL_AudioFormat SdlFormat(const PcmFormat& f) {
    return f.bits == 8 ? AUDIO_U8 : AUDIO_S16LSB;
}

}  // namespace

// Finds out by making a converter and discarding it again.
bool CaptureSource::CanConvert(const PcmFormat& from, const PcmFormat& to) {
    if (from == to) return true;
    SDL_AudioStream* stream = SDL_NewAudioStream(
        SdlFormat(from), static_cast<Uint8>(from.channels), static_cast<int>(from.rate),
        SdlFormat(to), static_cast<Uint8>(to.channels), static_cast<int>(to.rate));
    if (!stream) return false;
    SDL_FreeAudioStream(stream);
    return true;
}

CaptureSource::CaptureSource(WavData wav, const PcmFormat& to, bool loop)
    : m_wav(std::move(wav)), m_to(to), m_loop(loop) {
    // Drops an incomplete last frame, so a loop starts again on a frame boundary: 1003 bytes in
    // blocks of 4 become 1000.
    m_wav.samples.resize(m_wav.samples.size() - m_wav.samples.size() % m_wav.format.blockAlign());
    if (!m_wav.samples.empty() && !(m_wav.format == to)) {
        m_stream =
            SDL_NewAudioStream(SdlFormat(m_wav.format), static_cast<Uint8>(m_wav.format.channels),
                               static_cast<int>(m_wav.format.rate), SdlFormat(to),
                               static_cast<Uint8>(to.channels), static_cast<int>(to.rate));
        if (!m_stream) m_wav.samples.clear();  // checked when the file was loaded; silence
    }
}

CaptureSource::~CaptureSource() {
    if (m_stream) SDL_FreeAudioStream(m_stream);
}

// Needs m_stream, so Read calls it only on the converting path. The flush returns true because it
// may release held frames; the call after it returns false.
bool CaptureSource::Feed() {
    const size_t size = m_wav.samples.size();
    if (m_position >= size) {
        if (!m_loop || size == 0) {
            if (m_flushed) return false;
            // The converter holds back a few frames for its filter until told the end came.
            SDL_AudioStreamFlush(m_stream);
            m_flushed = true;
            return true;
        }
        m_position = 0;
    }
    const size_t block = m_wav.format.blockAlign();
    // Whole frames only: blocks of 6 bytes give pieces of 8190, not 8192.
    const size_t chunk = std::min(size - m_position, kFeedBytes - kFeedBytes % block);
    if (SDL_AudioStreamPut(m_stream, m_wav.samples.data() + m_position, static_cast<int>(chunk)) !=
        0)
        return false;
    m_position += chunk;
    return true;
}

void CaptureSource::Read(uint8_t* out, size_t bytes) {
    const size_t size = m_wav.samples.size();
    const size_t frame = m_to.blockAlign();
    while (bytes > 0) {
        if (size == 0) break;
        if (!m_stream) {
            if (m_position >= size) {
                if (!m_loop) break;
                m_position = 0;
            }
            const size_t part = std::min(size - m_position, bytes);
            std::memcpy(out, m_wav.samples.data() + m_position, part);
            m_position += part;
            out += part;
            bytes -= part;
            continue;
        }
        const size_t available =
            static_cast<size_t>(std::max(0, SDL_AudioStreamAvailable(m_stream)));
        const size_t wanted = std::min(available, bytes - bytes % frame);
        // Either the converter has nothing ready, which Feed may change, or less than one frame is
        // asked for, which ends the loop.
        if (wanted == 0) {
            if (bytes < frame || !Feed()) break;
            continue;
        }
        const int got = SDL_AudioStreamGet(m_stream, out, static_cast<int>(wanted));
        if (got <= 0) break;
        out += got;
        bytes -= static_cast<size_t>(got);
    }
    // out and bytes have moved along with the data, so only the unfilled rest is written.
    std::memset(out, m_to.silenceByte(), bytes);  // after the end of the file
}

void CaptureSource::Skip(uint64_t bytes) {
    if (!m_stream) {
        const size_t size = m_wav.samples.size();
        // Without a loop the position may pass the end, which Read takes as finished. With one it
        // wraps: 900 + 350 in 1000 bytes gives 250.
        m_position += static_cast<size_t>(bytes);
        if (m_loop && size > 0) m_position %= size;
        return;
    }
    // Converted sound is read and thrown away, so the converter and the file position advance just
    // as in a real read.
    m_scratch.resize(64 * 1024);
    while (bytes > 0) {
        const size_t part = static_cast<size_t>(std::min<uint64_t>(bytes, m_scratch.size()));
        Read(m_scratch.data(), part);
        bytes -= part;
    }
}

}  // namespace vtn::sound
