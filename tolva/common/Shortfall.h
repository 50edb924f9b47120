#pragma once
// How much of the length a reader stated it makes up with silence when its decoder (or ripper)
// ends early. Decoders end a few frames short of a length taken from a file's header; that much
// is padded, so the song lasts as long as it said. A larger shortfall is damage or a length that
// was only guessed: the song ends where its sound does, and what never decoded is never played
// as silence.
#include <cstdint>

namespace tolva {

constexpr uint64_t kLongestPaddingMs = 100;  // about four MPEG audio frames

// The silence to make up `shortfall` bytes at `bytesPerSecond`: all of it, or none.
inline uint64_t PaddedShortfall(uint64_t shortfall, uint64_t bytesPerSecond) {
    return shortfall <= bytesPerSecond * kLongestPaddingMs / 1000 ? shortfall : 0;
}

}  // namespace tolva
