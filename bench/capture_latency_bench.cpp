// How long a captured sample takes to reach getFrame: from the moment the capture device has
// heard it (its place in the stream, on the device's clock) to the moment the input engine
// hands it out. Null backend, real time; prints the median and the worst of 1,000 frames.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/library/Library.h"
#include "platform/sound/Clock.h"
#include "platform/sound/SoundSystem.h"
#include "platform/sys/Event.h"
#include "tests/TestPaths.h"
#include "tolva/common/Interfaces.h"

int main() {
    using tolva::uint;
    vtn::sound::SelectBackend(vtn::sound::Backend::Null);
    vtn::lib::Library dsound, audioin;
    const std::string folder = VTN_BIN_DIR;
    if (!dsound.Load(folder + "/tolva_dsound.so") || !audioin.Load(folder + "/tolva_audioin.so")) {
        std::fprintf(stderr, "cannot load the modules: %s%s\n", dsound.error().c_str(),
                     audioin.error().c_str());
        return 1;
    }
    auto create = [](vtn::lib::Library& lib, const char* name) {
        return lib.ResolveAs<tolva::CreateObjectFn>(name)();
    };
    void* device = create(dsound, "IAudioInObject_createObject");
    void* buffer = create(dsound, "IAudioInSBuffer_createObject");
    auto* engine = static_cast<tolva::IAudioIn*>(create(audioin, "IAudioIn_createObject"));
    engine->setAudioInObject(static_cast<vorn::IAudioInObject*>(device));
    engine->setAudioInBuffer(static_cast<vorn::IAudioInSBuffer*>(buffer));
    if (!engine->create() || !engine->init(nullptr)) return 1;
    vtn::sound::Clock& clock = vtn::sound::CurrentClock();
    const int64_t started = clock.nowNs();
    if (!engine->start()) return 1;
    tolva::WAVEFORMATEX* format = nullptr;
    engine->getFormat(&format);
    const double bytesPerNs = format->nAvgBytesPerSec / 1e9;

    constexpr int kFrames = 1000;
    std::vector<double> latencyMs;
    std::vector<uint8_t> frame(4096);
    uint lastTotal = 0;
    while (static_cast<int>(latencyMs.size()) < kFrames) {
        uint delivered = 0, total = 0;
        engine->getFrame(frame.data(), static_cast<uint>(frame.size()), &delivered);
        const int64_t now = clock.nowNs();
        engine->getPos(&total);
        if (delivered > 0 && total != lastTotal) {
            // The newest byte of the frame was heard when the stream reached it.
            const double heardNs = static_cast<double>(started) + total / bytesPerNs;
            latencyMs.push_back((static_cast<double>(now) - heardNs) / 1e6);
            lastTotal = total;
        }
        vtn::sys::Sleep(1);
    }
    engine->stop();
    std::sort(latencyMs.begin(), latencyMs.end());
    std::printf(
        "capture to getFrame latency over %d frames (null backend): median %.3f ms, "
        "worst %.3f ms\n",
        kFrames, latencyMs[latencyMs.size() / 2], latencyMs.back());
    return 0;
}
