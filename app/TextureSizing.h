#pragma once
// Render texture sizes and the video memory a display mode needs.
#include <cstdint>

namespace vtn::app {

constexpr uint32_t kVideoMemoryBase = 3000000;
constexpr float kMinTextureSize = 512.0f;

// The smallest power of two not below x's integer part; 1 stays 1, 0 gives 2^32.
float NextPowerOfTwo(float x);

// Rounds both sizes up to powers of two, clamps them to the device's maximum, then raises them
// to at least 512 where the device allows that much. True when only the rounding changed them.
bool FitTextureSize(float* width, float* height, uint32_t maxWidth, uint32_t maxHeight);

// Bytes needed by one view with fitted textures of w x h.
uint64_t VideoMemoryForOneView(float w, float h);
// Bytes needed by the preview (w0 x h0) and the second display (w1 x h1) together.
uint64_t VideoMemoryForTwoViews(float w0, float h0, float w1, float h1);

}  // namespace vtn::app
