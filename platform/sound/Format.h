#pragma once
// The PCM format of a sound buffer.
#include <cstdint>

namespace vtn::sound {

struct PcmFormat {
    uint16_t channels{2};
    uint32_t rate{44100};
    uint16_t bits{16};

    uint16_t blockAlign() const { return static_cast<uint16_t>(channels * bits / 8); }
    uint32_t bytesPerSecond() const { return rate * blockAlign(); }
    // The byte that fills a buffer with silence: 8-bit samples are unsigned, centred on 0x80.
    uint8_t silenceByte() const { return bits == 8 ? 0x80 : 0x00; }
    // Whole sample frames only, as the hardware moves.
    uint32_t bytesForNs(int64_t ns) const {
        if (ns <= 0) return 0;
        const int64_t frames =
            static_cast<int64_t>((static_cast<__int128>(ns) * rate) / 1000000000);
        return static_cast<uint32_t>(frames * blockAlign());
    }
    int64_t nsForBytes(uint64_t bytes) const {
        return static_cast<int64_t>((static_cast<__int128>(bytes) * 1000000000) / bytesPerSecond());
    }
    // What this layer plays and records: 8- or 16-bit PCM, 1 to 8 channels.
    bool isValid() const {
        return channels >= 1 && channels <= 8 && (bits == 8 || bits == 16) && rate >= 100 &&
               rate <= 384000;
    }
    bool operator==(const PcmFormat&) const = default;
};

}  // namespace vtn::sound
