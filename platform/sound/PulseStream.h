#pragma once
// A playback stream of the program's own on the PulseAudio server: file playback can keep a deep
// queue on the server (a busy desktop holds a player's thread back for a tenth of a second and
// more) and still answer a pause, a seek or a volume change at once, because the queue goes
// with the stream. Every stream shares one context and one threaded main loop; callers take
// LoopLock before touching a stream, and never hold their own lock while taking it (the feed
// runs on the loop's thread, with the loop's lock held, and takes the caller's lock).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/sound/Format.h"

struct pa_stream;
struct pa_operation;

namespace vtn::sound::detail {

// What file playback and the synthesizer ask the server to keep queued: on a desktop as busy as a
// build beside a browser the server needs some 0.4 s to never run dry.
constexpr int64_t kPlaybackQueueNs = 400000000;

// True when a PulseAudio server answers; the process's context connects on the first call.
bool PulseServerAnswers(std::string& error);

// Holds the shared main loop's lock while `held`.
class LoopLock {
public:
    explicit LoopLock(bool held);
    ~LoopLock();
    LoopLock(const LoopLock&) = delete;
    LoopLock& operator=(const LoopLock&) = delete;

private:
    bool m_held;
};

class PulseStream {
public:
    // Fills `out` with up to `bytes` of sound, whole frames; fewer once the sound has ended.
    using Feed = size_t (*)(void* owner, uint8_t* out, size_t bytes);

    // A stream that starts playing as soon as the feed gave it sound, asking the server to keep
    // `queueNs` queued. Null, with the reason, when the server refuses. Loop lock held. Without
    // a feed the owner writes the sound itself (write) as far ahead as it wants, up to
    // maxBytes.
    static std::unique_ptr<PulseStream> Open(const PcmFormat& format, int64_t queueNs, Feed feed,
                                             void* owner, std::string& error);
    // Ends the stream; what the server still had queued is dropped unheard. Loop lock held.
    ~PulseStream();
    PulseStream(const PulseStream&) = delete;
    PulseStream& operator=(const PulseStream&) = delete;

    // The bytes heard since the stream opened (the server's play position less its own
    // latency), whole frames. Loop lock held.
    uint64_t heardBytes() const;
    // How much the server agreed to keep queued, and the most it holds when handed more (what
    // goes past that is lost).
    uint32_t queueBytes() const { return m_queueBytes; }
    uint32_t maxBytes() const { return m_maxBytes; }
    // The feed ran out and the server played everything it was handed. Loop lock held.
    bool drained() const { return m_drained; }
    // The server went away or ended the stream: nothing more is heard. Loop lock held.
    bool failed() const;
    // Without a feed: hands the server sound, whole frames; false when it refused. Loop lock
    // held.
    bool write(const void* data, size_t bytes);

private:
    PulseStream(const PcmFormat& format, Feed feed, void* owner)
        : m_format(format), m_feed(feed), m_owner(owner) {}
    static void OnState(pa_stream* stream, void* self);
    static void OnWrite(pa_stream* stream, size_t bytes, void* self);
    static void OnDrained(pa_stream* stream, int success, void* self);

    PcmFormat m_format;
    Feed m_feed;
    void* m_owner;
    pa_stream* m_stream{};
    uint32_t m_queueBytes{};
    uint32_t m_maxBytes{};
    bool m_ended{};  // the feed ran out: the rest is played without waiting for a full start
    bool m_drained{};
    pa_operation* m_drain{};
    std::vector<uint8_t> m_scratch;
};

}  // namespace vtn::sound::detail
