/*
 * Keeps one atomic byte of flags per virtual key, which the event tracking writes and the queries
 * read from any thread without a lock.
 */
#include "platform/ui/Input.h"

#include <array>
#include <atomic>

namespace vtn::ui {
namespace {

constexpr std::uint8_t kDown = 1;
constexpr std::uint8_t kPressedSince = 2;
std::array<std::atomic<std::uint8_t>, 256> g_keys{};

}  // namespace

std::int16_t GetAsyncKeyState(int vk) {
    if (vk < 0 || vk > 255) return 0;
    // Reads and clears in one atomic step, so a press noted meanwhile by another thread is kept
    // for the next query.
    const std::uint8_t s = g_keys[vk].fetch_and(static_cast<std::uint8_t>(~kPressedSince));
    std::uint16_t r = 0;
    if (s & kDown) r |= 0x8000;
    if (s & kPressedSince) r |= 0x0001;
    return static_cast<std::int16_t>(r);
}

bool IsKeyDown(int vk) {
    return vk >= 0 && vk <= 255 && (g_keys[vk].load() & kDown);
}

void NoteKeyState(int vk, bool down) {
    if (vk < 0 || vk > 255) return;
    if (down)
        g_keys[vk].fetch_or(kDown | kPressedSince);
    else
        g_keys[vk].fetch_and(static_cast<std::uint8_t>(~kDown));
}

void ClearKeyState() {
    for (auto& k : g_keys) k.store(0);
}

}  // namespace vtn::ui
