/*
 * Turns WAV bytes into a format and samples, and writes PCM out as a WAV file. ReadWav loads a
 * file and passes its bytes to ParseWav, which walks the chunks and returns at the first data
 * chunk after a format chunk. WavWriter must be opened before it appends; append adds samples at
 * the end, then writeSizes patches the header's two length fields.
 */
#include "platform/sound/WavFile.h"

#include <cstring>

#include "platform/sys/SafeFile.h"

namespace vtn::sound {

namespace {

// Each byte is widened to unsigned before the shift; as an int, a top byte of 0x80 or more would
// not fit when shifted by 24.
uint32_t Le32(const uint8_t* p) {
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}
uint16_t Le16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}
void Put32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
void Put16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

}  // namespace

// `out.format` is filled in before it is checked, so a failed parse may leave it changed.
bool ParseWav(const uint8_t* data, size_t size, WavData& out, std::string& error) {
    if (size < 12 || std::memcmp(data, "RIFF", 4) != 0 || std::memcmp(data + 8, "WAVE", 4) != 0) {
        error = "not a RIFF WAVE file";
        return false;
    }
    bool haveFormat = false;
    size_t pos = 12;
    while (pos + 8 <= size) {
        const uint8_t* chunk = data + pos;
        const uint32_t length = Le32(chunk + 4);
        const size_t body = pos + 8;
        const size_t available = size - body;
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            // The declared length and the bytes really there are both checked, since a cut file
            // can promise more than it holds.
            if (length < 16 || available < 16) {
                error = "format chunk too short";
                return false;
            }
            const uint8_t* f = data + body;
            if (Le16(f) != 1) {
                error = "not PCM";
                return false;
            }
            out.format.channels = Le16(f + 2);
            out.format.rate = Le32(f + 4);
            out.format.bits = Le16(f + 14);
            if (!out.format.isValid()) {
                error = "unsupported PCM format";
                return false;
            }
            haveFormat = true;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            if (!haveFormat) {
                error = "data before format";
                return false;
            }
            size_t bytes = length < available ? length : available;  // a cut file keeps its start
            // Keeps whole frames only: with 4-byte frames, 10 bytes become 8.
            bytes -= bytes % out.format.blockAlign();
            out.samples.assign(data + body, data + body + bytes);
            return true;
        }
        if (length > available) break;
        // Chunks start on even offsets: a body at 20 with length 5 is followed by the next chunk
        // at 26, not 25.
        pos = body + length + (length & 1);
    }
    error = haveFormat ? "no data chunk" : "no format chunk";
    return false;
}

bool ReadWav(const std::string& path, WavData& out, std::string& error, size_t maxBytes) {
    const sys::ReadResult file = sys::ReadFileSafely(path, {.maxBytes = maxBytes});
    if (!file) {
        error = "cannot read " + path + " (" + file.Describe() + ")";
        return false;
    }
    const auto* bytes = reinterpret_cast<const uint8_t*>(file.bytes.data());
    if (!ParseWav(bytes, file.bytes.size(), out, error)) {
        error = path + ": " + error;
        return false;
    }
    return true;
}

bool WavWriter::open(const std::string& path, const PcmFormat& format) {
    // Lets one writer be reused for another file.
    close();
    m_file = std::fopen(path.c_str(), "wb");
    if (!m_file) return false;
    m_format = format;
    m_dataBytes = 0;
    uint8_t header[44] = {};
    std::memcpy(header, "RIFF", 4);
    std::memcpy(header + 8, "WAVEfmt ", 8);
    Put32(header + 16, 16);
    Put16(header + 20, 1);
    Put16(header + 22, format.channels);
    Put32(header + 24, format.rate);
    Put32(header + 28, format.bytesPerSecond());
    Put16(header + 32, format.blockAlign());
    Put16(header + 34, format.bits);
    std::memcpy(header + 36, "data", 4);
    if (std::fwrite(header, 1, sizeof header, m_file) != sizeof header) {
        close();
        return false;
    }
    writeSizes();
    return true;
}

bool WavWriter::append(const void* data, size_t bytes) {
    if (!m_file) return false;
    if (bytes == 0) return true;
    if (std::fwrite(data, 1, bytes, m_file) != bytes) return false;
    m_dataBytes += static_cast<uint32_t>(bytes);
    writeSizes();
    return true;
}

void WavWriter::writeSizes() {
    uint8_t size[4];
    const long end = std::ftell(m_file);
    // The RIFF length leaves out its own first 8 bytes, so it is the 44-byte header less 8, plus
    // the samples: 100 bytes of sound give 136 here and 100 at offset 40.
    Put32(size, 36 + m_dataBytes);
    std::fseek(m_file, 4, SEEK_SET);
    std::fwrite(size, 1, 4, m_file);
    Put32(size, m_dataBytes);
    std::fseek(m_file, 40, SEEK_SET);
    std::fwrite(size, 1, 4, m_file);
    // The next append writes at the current position, so it must be back at the end or it would
    // overwrite the header.
    std::fseek(m_file, end, SEEK_SET);
    std::fflush(m_file);
}

void WavWriter::close() {
    if (!m_file) return;
    std::fclose(m_file);
    // Makes a second close do nothing and append return false; the format and byte count stay
    // readable until the next open.
    m_file = nullptr;
}

}  // namespace vtn::sound
