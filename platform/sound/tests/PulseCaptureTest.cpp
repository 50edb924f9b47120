// The real capture backend on the private PulseAudio server that tests/with-services.sh starts:
// SDL opens the server's null source with the short capture period, and the read cursor moves.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "platform/sound/SoundDevice.h"
#include "tests/Services.h"

namespace vtn::sound {
namespace {

TEST(PulseCapture, CapturesInShortPeriods) {
    if (std::getenv("PULSE_RUNTIME_PATH") == nullptr)
        VTN_WITHOUT_SERVICE("pulse")
            << "no private PulseAudio server (run under tests/with-services.sh)";
    ::setenv("SDL_AUDIODRIVER", "pulseaudio", 1);
    SelectBackend(Backend::Sdl);
    std::string error;
    CaptureDevice* device = CaptureDevice::Create(&error);
    ASSERT_NE(device, nullptr);
    if (device->backend() != Backend::Sdl) {
        device->release();
        VTN_WITHOUT_SERVICE("pulse") << "SDL cannot reach the server: " << error;
    }
    const PcmFormat format{};  // 44100 Hz, stereo, 16 bit
    auto* buffer = static_cast<CaptureBuffer*>(device->createCaptureBuffer(5 * 176400, &format));
    ASSERT_NE(buffer, nullptr) << BackendNotice();
    ASSERT_TRUE(buffer->start(true));
    // The capture cursor runs one device period ahead of the read cursor: 512 frames.
    uint32_t capture = 0, read = 0;
    ASSERT_TRUE(buffer->getCurrentPosition(&capture, &read));
    EXPECT_EQ(capture - read, 512u * format.blockAlign());
    bool moved = false;
    for (int i = 0; i < 200 && !moved; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        buffer->getCurrentPosition(&capture, &read);
        moved = read != 0;
    }
    EXPECT_TRUE(moved) << "nothing was captured in two seconds";
    buffer->stop();
    buffer->release();
    device->release();
    ::unsetenv("SDL_AUDIODRIVER");
}

}  // namespace
}  // namespace vtn::sound
