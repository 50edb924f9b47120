#pragma once
// Plays a synthesizer through the program's own sound device: a looping ring of 16-bit stereo that
// a thread keeps rendered a little ahead of the play cursor. The file sound backend then writes
// the synthesizer's sound to the playback file, as it does every other sound of the program.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "platform/sys/Event.h"

namespace vtn::sound {
class PlaybackDevice;
class SecondaryBuffer;
}  // namespace vtn::sound

namespace vtn::midi {

// Thread: made and destroyed on one thread; the feeding thread alone renders and writes the ring.
class SynthFeeder {
public:
    // Fills `frames` frames of interleaved 16-bit stereo; false when nothing could be rendered.
    using Render = std::function<bool(int16_t* interleaved, int frames)>;

    // Starts playing; null with the reason when the device or its buffer cannot be had.
    static std::unique_ptr<SynthFeeder> Start(Render render, uint32_t sampleRate,
                                              std::string* error);
    // Stops the thread, then the buffer, and lets the buffer and device go.
    ~SynthFeeder();

    SynthFeeder(const SynthFeeder&) = delete;
    SynthFeeder& operator=(const SynthFeeder&) = delete;

private:
    explicit SynthFeeder(Render render) : m_render(std::move(render)) {}
    void Run();
    // Renders what the play cursor has freed up to the lead; false when the buffer fails.
    bool Feed();

    Render m_render;
    sound::PlaybackDevice* m_device{};
    sound::SecondaryBuffer* m_buffer{};
    sys::Event m_stop;
    std::thread m_thread;
    // The feeding thread's own: where the next frame goes, and the bytes played and written
    // since the start, whose difference is what lies rendered ahead of the play cursor.
    uint32_t m_write{};
    uint32_t m_lastPlay{};
    uint64_t m_played{};
    uint64_t m_written{};
};

}  // namespace vtn::midi
