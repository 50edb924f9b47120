#pragma once
// Byte blocks of the generated files and little-endian appends.
#include <cstdint>
#include <vector>

namespace vtn::assetgen {

using Bytes = std::vector<std::uint8_t>;

void PutU16(Bytes& out, std::uint32_t value);
void PutU32(Bytes& out, std::uint32_t value);
// Appends the characters of text (without its terminating NUL).
void PutChars(Bytes& out, const char* text);

}  // namespace vtn::assetgen
