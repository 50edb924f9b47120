#include "platform/midi/Backend.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace vtn::midi {

namespace {
// -1: follow the environment; otherwise a Backend value.
std::atomic<int> g_override{-1};
}  // namespace

Backend CurrentBackend() {
    const int forced = g_override.load();
    if (forced >= 0) return static_cast<Backend>(forced);
    const char* env = std::getenv("VTN_MIDI");
    if (env && std::strcmp(env, "null") == 0) return Backend::Null;
    return Backend::RtMidi;
}

void SetBackendForTesting(std::optional<Backend> backend) {
    g_override = backend ? static_cast<int>(*backend) : -1;
}

int ShortMessageLength(uint8_t status) {
    if (status < 0x80) return 0;
    if (status < 0xF0) {
        const uint8_t kind = status & 0xF0;
        return (kind == 0xC0 || kind == 0xD0) ? 2 : 3;
    }
    switch (status) {
        case 0xF1:  // time code quarter frame
        case 0xF3:  // song select
            return 2;
        case 0xF2:  // song position
            return 3;
        case 0xF6:  // tune request
        case 0xF8:
        case 0xFA:
        case 0xFB:
        case 0xFC:
        case 0xFE:
        case 0xFF:  // real-time messages
            return 1;
        default:  // system exclusive and the undefined F4, F5, F9, FD
            return 0;
    }
}

std::optional<uint32_t> PackWireBytes(const uint8_t* bytes, size_t count) {
    if (count == 0) return std::nullopt;
    const int length = ShortMessageLength(bytes[0]);
    if (length == 0 || count != static_cast<size_t>(length)) return std::nullopt;
    for (int i = 1; i < length; ++i)
        if (bytes[i] >= 0x80) return std::nullopt;
    return PackShortMessage(bytes[0], length > 1 ? bytes[1] : 0, length > 2 ? bytes[2] : 0);
}

int UnpackShortMessage(uint32_t message, uint8_t bytes[3]) {
    const int length = ShortMessageLength(static_cast<uint8_t>(message & 0xFF));
    for (int i = 0; i < length; ++i) bytes[i] = static_cast<uint8_t>((message >> (8 * i)) & 0xFF);
    // Data bytes keep their seven bits, whatever the caller packed above them.
    for (int i = 1; i < length; ++i) bytes[i] &= 0x7F;
    return length;
}

}  // namespace vtn::midi
