#pragma once
// Plays a synthesizer through a PulseAudio stream of the program's own, rendered by a thread of
// ours a second ahead of what is heard: the server keeps the queue file playback asks for and
// holds the rest in the stream's buffer, so a busy desktop can hold the thread back for more than
// half a second unheard. The notes stay on time however deep the queue: whoever
// plays the synthesizer runs a tick before each block of frames and reads the song's clock from
// the frames rendered, so every note is rendered at its own sample. Dropping what is not heard
// yet (a pause, a seek) ends the stream; the next rendering opens a new one.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/sys/Event.h"

namespace vtn::sound::detail {
class PulseStream;
}

namespace vtn::midi {

// Thread: made and destroyed on one thread; the rendering thread alone renders and runs the tick;
// the other operations from any thread, but never from the tick itself.
class SynthStream {
public:
    // Fills `frames` frames of interleaved 16-bit stereo; false when nothing could be rendered.
    using Render = std::function<bool(int16_t* interleaved, int frames)>;
    using Tick = std::function<void()>;

    // Starts playing; null with the reason when no PulseAudio server takes the stream.
    static std::unique_ptr<SynthStream> Start(Render render, uint32_t sampleRate,
                                              std::string* error);
    // Stops the thread; what the server still holds is dropped unheard.
    ~SynthStream();
    SynthStream(const SynthStream&) = delete;
    SynthStream& operator=(const SynthStream&) = delete;

    // Runs `tick` before each block rendered from now on; none (empty) stops the ticks, and no
    // tick runs once this returns.
    void SetTick(Tick tick);
    // Frames rendered since the start: the clock of the ticks.
    int64_t RenderedFrames() const { return m_rendered.load(); }
    // Of those, the frames heard so far (the ones dropped count as heard).
    int64_t HeardFrames() const;
    // Drops what was rendered but is not heard yet.
    void DropUnheard();

private:
    SynthStream(Render render, uint32_t sampleRate);
    void Run();
    enum class Round {
        Heard,    // rendered what the server takes now, a round at most
        Waiting,  // the server has not made the stream within its time
        Failed,   // the server went away or refused the stream
    };
    Round RenderRound(bool* more);
    // Once the song plays unheard: a stream the server has made is played again from the clock's
    // frame; a failed one is replaced by one that waits for the server. Whether it is heard now.
    bool HeardAgain();
    // Rendered ahead of what is heard, at most. Stream lock and loop lock held, stream ready.
    int64_t AheadFramesLocked() const;
    // Opens a stream when there is none, its first frame the clock's `start`; false with the
    // reason (traced when `error` is null). Stream lock and loop lock held.
    bool OpenLocked(int64_t start, std::string* error = nullptr);
    int64_t HeardLocked() const;
    // Runs the tick and renders one block into `out`.
    void RenderBlock(int16_t* out);

    Render m_render;
    uint32_t m_sampleRate;
    std::thread m_thread;
    sys::Event m_stop;
    std::mutex m_tickMutex;  // held while a tick runs
    Tick m_tick;
    std::atomic<int64_t> m_rendered{0};
    std::vector<int16_t> m_block;  // the rendering thread's own

    mutable std::mutex m_streamMutex;  // taken before the loop lock
    std::unique_ptr<sound::detail::PulseStream> m_stream;
    int64_t m_streamStart{};    // the frame of the clock the stream's first frame is
    int64_t m_streamWritten{};  // frames handed to the stream
    int64_t m_heardBefore{};    // frames heard or dropped before the stream
    int64_t m_aheadFrames{};    // rendered ahead of what is heard, at most
    int64_t m_openedNs{};       // when the stream was asked for
    int64_t m_heldFrames{};     // rendered into m_block for a stream not made yet
    bool m_unheard{false};      // the server failed: the rest plays unheard
    int64_t m_unheardFrames{};  // rendered since, the rendering thread's own
};

}  // namespace vtn::midi
