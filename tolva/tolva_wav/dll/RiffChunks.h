#pragma once
// Walks the chunks of a RIFF WAVE file. Every size is checked against the bytes the file has,
// so a damaged or lying header is refused or clamped, never followed past the end.
#include <cstdint>
#include <functional>
#include <vector>

namespace tolva::wav {

// Reads up to n bytes at an offset into destination; returns the bytes read.
using ReadAt = std::function<size_t(uint64_t offset, void* destination, size_t n)>;

struct WaveLayout {
    std::vector<uint8_t> format;  // the "fmt " chunk's bytes (at least 16)
    uint64_t riffDataOffset{};    // just after "RIFF" and its size
    uint64_t dataOffset{};        // first byte of the "data" chunk's contents
    uint32_t dataSize{};          // clamped to the bytes the file really has
};

enum class WaveError {
    None,
    NotRiffWave,     // no "RIFF" ... "WAVE" header
    NoFormat,        // no "fmt " chunk
    FormatTooShort,  // a "fmt " chunk under 16 bytes, or an extended one cut short
    NoData,          // no "data" chunk
};

WaveError ParseWave(const ReadAt& read, uint64_t fileSize, WaveLayout* layout);
const char* WaveErrorText(WaveError error);

uint32_t FourCC(const char (&id)[5]);

}  // namespace tolva::wav
