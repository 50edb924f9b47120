/*
 * Rounds requested texture sizes to powers of two within the device's limits, and works out the
 * video memory that one or two views of such sizes take. FitTextureSize changes both sizes in
 * place, and its steps depend on their order: round, cap, then raise.
 */
#include "app/TextureSizing.h"

#include <bit>
#include <cmath>

namespace vtn::app {

float NextPowerOfTwo(float x) {
    const uint32_t n = x <= 0.0f ? 0u : static_cast<uint32_t>(x);
    if (n == 1) return 1.0f;
    // Taking one off first keeps exact powers: 512 gives bit_width(511) = 9 and stays 512, while
    // 600 gives bit_width(599) = 10 and becomes 1024.
    const int bits = std::bit_width(n - 1u);
    return std::ldexp(1.0f, bits);
}

bool FitTextureSize(float* width, float* height, uint32_t maxWidth, uint32_t maxHeight) {
    bool exact = true;
    *width = NextPowerOfTwo(*width);
    *height = NextPowerOfTwo(*height);
    if (static_cast<float>(maxWidth) < *width) {
        *width = static_cast<float>(maxWidth);
        exact = false;
    }
    if (static_cast<float>(maxHeight) < *height) {
        *height = static_cast<float>(maxHeight);
        exact = false;
    }
    // Never above the device's maximum: a device limited below 512 keeps its maximum.
    const float minWidth = std::fmin(kMinTextureSize, static_cast<float>(maxWidth));
    const float minHeight = std::fmin(kMinTextureSize, static_cast<float>(maxHeight));
    if (*width < minWidth) {
        *width = minWidth;
        exact = false;
    }
    if (*height < minHeight) {
        *height = minHeight;
        exact = false;
    }
    return exact;
}

uint64_t VideoMemoryForOneView(float w, float h) {
    const uint64_t pixels = static_cast<uint64_t>(w) * static_cast<uint64_t>(h);
    // A 1024 x 1024 view gives 12000000 + 2 * (19922944 + 2166784) = 56179456.
    return 4ull * kVideoMemoryBase + 2ull * (19ull * pixels + 2166784ull);
}

uint64_t VideoMemoryForTwoViews(float w0, float h0, float w1, float h1) {
    const uint64_t second = static_cast<uint64_t>(w1) * static_cast<uint64_t>(h1);
    return VideoMemoryForOneView(w0, h0) + 4ull * kVideoMemoryBase +
           2ull * (19ull * second + 2097152ull);
}

}  // namespace vtn::app
