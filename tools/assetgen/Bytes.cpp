/*
 * Builds file contents by appending bytes, low byte first whatever the host's own order: PutU32 of
 * 0x01020304 adds 04 03 02 01.
 */
#include "tools/assetgen/Bytes.h"

namespace vtn::assetgen {

void PutU16(Bytes& out, std::uint32_t value) {
    out.push_back(static_cast<std::uint8_t>(value & 0xFF));
    out.push_back(static_cast<std::uint8_t>((value >> 8) & 0xFF));
}

void PutU32(Bytes& out, std::uint32_t value) {
    PutU16(out, value & 0xFFFF);
    PutU16(out, value >> 16);
}

void PutChars(Bytes& out, const char* text) {
    for (; *text; ++text) out.push_back(static_cast<std::uint8_t>(*text));
}

}  // namespace vtn::assetgen
