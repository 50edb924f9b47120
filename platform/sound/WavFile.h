#pragma once
// The small WAV reading and writing the file backend needs: PCM in, PCM out.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/sound/Format.h"

namespace vtn::sound {

struct WavData {
    PcmFormat format;
    std::vector<uint8_t> samples;
};

// Reads a PCM WAV file (8 or 16 bit); on failure returns false and says why in `error`. A file
// larger than maxBytes is refused before a byte of it is read, with the reason "too large".
bool ReadWav(const std::string& path, WavData& out, std::string& error, size_t maxBytes = SIZE_MAX);
// The same from bytes in memory.
bool ParseWav(const uint8_t* data, size_t size, WavData& out, std::string& error);

// A WAV file that grows as sound is appended; its header is kept valid after every append.
class WavWriter {
public:
    WavWriter() = default;
    WavWriter(const WavWriter&) = delete;
    WavWriter& operator=(const WavWriter&) = delete;
    ~WavWriter() { close(); }

    bool open(const std::string& path, const PcmFormat& format);
    bool isOpen() const { return m_file != nullptr; }
    const PcmFormat& format() const { return m_format; }
    uint32_t dataBytes() const { return m_dataBytes; }
    bool append(const void* data, size_t bytes);
    void close();

private:
    void writeSizes();

    std::FILE* m_file{};
    PcmFormat m_format;
    uint32_t m_dataBytes{};
};

}  // namespace vtn::sound
