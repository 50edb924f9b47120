/*
 * Finds the format record and the sample data of a WAVE file through the caller's read function,
 * without loading the samples. ParseWave checks the 12-byte file header, then has FindChunk search
 * twice from the first chunk, once for the format and once for the data, so the two may come in
 * either order. The layout is filled step by step and the first error ends the work, so it is
 * complete only when WaveError::None comes back.
 */
#include "tolva/tolva_wav/dll/RiffChunks.h"

#include <algorithm>

namespace tolva::wav {

namespace {

constexpr size_t kChunkHeaderSize = 8;
constexpr size_t kPcmFormatSize = 16;
constexpr size_t kExtendedFormatSize = 18;

uint32_t Le32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

struct Chunk {
    uint64_t dataOffset{};
    uint32_t size{};
};

// Steps from header to header without reading the contents between them. A 5-byte chunk at offset
// 12 puts the next header at 12 + 8 + 5 + 1 = 26. The first match wins, and its size is given as
// stored, so the caller must clamp it.
bool FindChunk(const ReadAt& read, uint64_t start, uint64_t end, uint32_t id, Chunk* found) {
    uint64_t at = start;
    while (at + kChunkHeaderSize <= end) {
        uint8_t header[kChunkHeaderSize];
        if (read(at, header, sizeof header) != sizeof header) return false;
        uint32_t size = Le32(header + 4);
        if (Le32(header) == id) {
            *found = {at + kChunkHeaderSize, size};
            return true;
        }
        // Chunks are padded to an even size.
        at += kChunkHeaderSize + static_cast<uint64_t>(size) + (size & 1u);
    }
    return false;
}

}  // namespace

// Packs the first letter into the lowest byte, the order Le32 reads, so an id compares as one
// number: "RIFF" is 0x46464952 on both sides.
uint32_t FourCC(const char (&id)[5]) {
    return static_cast<uint32_t>(static_cast<uint8_t>(id[0])) |
           (static_cast<uint32_t>(static_cast<uint8_t>(id[1])) << 8) |
           (static_cast<uint32_t>(static_cast<uint8_t>(id[2])) << 16) |
           (static_cast<uint32_t>(static_cast<uint8_t>(id[3])) << 24);
}

WaveError ParseWave(const ReadAt& read, uint64_t fileSize, WaveLayout* layout) {
    uint8_t header[12];
    if (fileSize < sizeof header || read(0, header, sizeof header) != sizeof header ||
        Le32(header) != FourCC("RIFF") || Le32(header + 8) != FourCC("WAVE")) {
        return WaveError::NotRiffWave;
    }
    // The stored RIFF size leaves out the first 8 bytes, hence the addition. Bytes after that end
    // are not searched for chunks.
    const uint64_t riffEnd = std::min<uint64_t>(fileSize, kChunkHeaderSize + Le32(header + 4));
    layout->riffDataOffset = kChunkHeaderSize;

    Chunk fmt;
    if (!FindChunk(read, 12, riffEnd, FourCC("fmt "), &fmt)) return WaveError::NoFormat;
    const uint64_t fmtAvailable =
        std::min<uint64_t>(fmt.size, fileSize - std::min(fileSize, fmt.dataOffset));
    if (fmt.size < kPcmFormatSize || fmtAvailable < kPcmFormatSize)
        return WaveError::FormatTooShort;
    layout->format.resize(kPcmFormatSize);
    if (read(fmt.dataOffset, layout->format.data(), kPcmFormatSize) != kPcmFormatSize) {
        return WaveError::FormatTooShort;
    }
    const uint16_t tag = static_cast<uint16_t>(layout->format[0] | (layout->format[1] << 8));
    if (tag != 1) {
        // Compressed formats need the extended record and all of its extra bytes.
        if (fmtAvailable < kExtendedFormatSize) return WaveError::FormatTooShort;
        uint8_t extra[2];
        if (read(fmt.dataOffset + kPcmFormatSize, extra, 2) != 2) return WaveError::FormatTooShort;
        const size_t extraSize = static_cast<size_t>(extra[0] | (extra[1] << 8));
        // An extra size of 32 makes a record of 18 + 32 = 50 bytes; 16 are held already, so the
        // read below fetches the other 34.
        if (kExtendedFormatSize + extraSize > fmtAvailable) return WaveError::FormatTooShort;
        layout->format.resize(kExtendedFormatSize + extraSize);
        if (read(fmt.dataOffset + kPcmFormatSize, layout->format.data() + kPcmFormatSize,
                 2 + extraSize) != 2 + extraSize) {
            return WaveError::FormatTooShort;
        }
    }

    Chunk data;
    if (!FindChunk(read, 12, riffEnd, FourCC("data"), &data)) return WaveError::NoData;
    layout->dataOffset = data.dataOffset;
    // Data at offset 44 claiming 5000 bytes in a 1000-byte file is cut to 956.
    const uint64_t available = fileSize - std::min(fileSize, data.dataOffset);
    layout->dataSize = static_cast<uint32_t>(std::min<uint64_t>(data.size, available));
    return WaveError::None;
}

const char* WaveErrorText(WaveError error) {
    switch (error) {
        case WaveError::None:
            return "no error";
        case WaveError::NotRiffWave:
            return "not a RIFF WAVE file";
        case WaveError::NoFormat:
            return "no format chunk";
        case WaveError::FormatTooShort:
            return "format chunk too short";
        case WaveError::NoData:
            return "no data chunk";
    }
    // Reached only by a value outside the enum.
    return "unknown error";
}

}  // namespace tolva::wav
