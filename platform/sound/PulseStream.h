#pragma once
// A stream of the program's own on the PulseAudio server: file playback can keep a deep queue on
// the server (a busy desktop holds a player's thread back for a tenth of a second and more) and
// still answer a pause, a seek or a volume change at once, because the queue goes with the
// stream; capture reads what the server records. Every stream shares one context and one
// threaded main loop; callers take LoopLock before touching a stream, and never hold their own
// lock while taking it (the feed runs on the loop's thread, with the loop's lock held, and takes
// the caller's lock). Nothing here waits on the server after the first connection: a stream
// opens at once and is made when the server answers; a server that went away is connected to
// again while streams wait for it.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/sound/Format.h"

struct pa_stream;
struct pa_operation;
struct pa_time_event;
struct pa_mainloop_api;

namespace vtn::sound::detail {

// What file playback and the synthesizer ask the server to keep queued: on a desktop as busy as a
// build beside a browser the server needs some 0.4 s to never run dry.
constexpr int64_t kPlaybackQueueNs = 400000000;

// True when the program's sound goes through a PulseAudio server: the process's context connects
// on the first call, which waits for it; later calls never wait, and stay true when that server
// goes away (it is connected to again) or had not answered by the end of that wait (it is
// followed until it does). False only when no server was there, or it refused.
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
    // Takes `bytes` of recorded sound, whole frames.
    using Take = void (*)(void* owner, const uint8_t* in, size_t bytes);

    // A playback stream that starts playing as soon as the feed gave it sound, asking the server
    // to keep `queueNs` queued. Null, with the reason, when the server refuses. Loop lock held.
    // Without a feed the owner writes the sound itself (write) as far ahead as it wants, up to
    // maxBytes.
    static std::unique_ptr<PulseStream> Open(const PcmFormat& format, int64_t queueNs, Feed feed,
                                             void* owner, std::string& error);
    // A record stream of the default source, handing `take` what it records every `fragmentNs`.
    static std::unique_ptr<PulseStream> OpenRecord(const PcmFormat& format, int64_t fragmentNs,
                                                   Take take, void* owner, std::string& error);
    // Ends the stream; what the server still had queued is dropped unheard, and one the server
    // has not made yet is removed when it does. Loop lock held.
    ~PulseStream();
    PulseStream(const PulseStream&) = delete;
    PulseStream& operator=(const PulseStream&) = delete;

    // The bytes heard since the stream was made (the server's play position less its own
    // latency), whole frames. Loop lock held.
    uint64_t heardBytes() const;
    // How much the server agreed to keep queued, and the most it holds when handed more (what
    // goes past that is lost); known once ready.
    uint32_t queueBytes() const { return m_queueBytes; }
    uint32_t maxBytes() const { return m_maxBytes; }
    // The feed ran out and the server played everything it was handed. Loop lock held.
    bool drained() const { return m_drained; }
    // The server made the stream: sound goes to it from now on. Loop lock held.
    bool ready() const;
    // The server went away or ended the stream: nothing more is heard; a new stream waits for
    // the server. Loop lock held.
    bool failed() const;
    // Without a feed, once ready: hands the server sound, whole frames; false when it refused.
    // Loop lock held.
    bool write(const void* data, size_t bytes);

    // The server's context got ready: the streams waiting for it are asked for. Loop lock held.
    static void ConnectWaiting();

private:
    PulseStream(const PcmFormat& format, Feed feed, Take take, void* owner)
        : m_format(format), m_feed(feed), m_take(take), m_owner(owner) {}
    static std::unique_ptr<PulseStream> Start(std::unique_ptr<PulseStream> self,
                                              std::string& error);
    // Asks the server for the stream; false when the context refused.
    bool connect(std::string& error);
    // From now, the server is looked at while it has not made the stream, and told as one that
    // does not answer when it leaves the look or the stream too long (PulseWait.h).
    void ArmAnswerTimer();
    static void OnAnswerLate(pa_mainloop_api* api, pa_time_event* event, const struct timeval*,
                             void* self);
    static void OnState(pa_stream* stream, void* self);
    static void OnWrite(pa_stream* stream, size_t bytes, void* self);
    static void OnRead(pa_stream* stream, size_t bytes, void* self);
    static void OnDrained(pa_stream* stream, int success, void* self);

    PcmFormat m_format;
    Feed m_feed;
    Take m_take;
    void* m_owner;
    int64_t m_queueNs{};     // playback: the queue asked for
    int64_t m_fragmentNs{};  // record: how often sound is handed over
    pa_stream* m_stream{};   // null while waiting for a server
    pa_time_event* m_answerTimer{};
    uint64_t m_askedUs{};  // when the timer was armed, in microseconds of the loop's clock
    uint32_t m_queueBytes{};
    uint32_t m_maxBytes{};
    bool m_ended{};  // the feed ran out: the rest is played without waiting for a full start
    bool m_drained{};
    pa_operation* m_drain{};
    std::vector<uint8_t> m_scratch;
};

}  // namespace vtn::sound::detail
