#include "platform/sound/PulseStream.h"

#include <pulse/pulseaudio.h>

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "platform/sound/PulseWait.h"
#include "platform/sound/SoundSystemInternal.h"
#include "platform/sys/Trace.h"

namespace vtn::sound::detail {

namespace {

struct Server {
    std::mutex mutex;  // guards the first connecting, once
    bool tried{false};
    std::string error;  // why the first connecting failed: the program's sound goes another way
    pa_threaded_mainloop* loop{};
    // The rest with the loop's lock held.
    pa_context* context{};
    bool wasReady{};  // the current context got ready once
    bool lost{};      // the server went away and the user was told; not back yet
    pa_time_event* retry{};
    pa_usec_t connectAskedUs{};  // when the current context began to connect
    pa_operation* look{};        // a look at the server while a stream is not made
    pa_usec_t lookAskedUs{};
    std::vector<PulseStream*> waiting;  // streams asked for while there was no server
};

// The context lives as long as the process: streams of buffers that are never released may use
// it until the end.
Server& Shared() {
    static Server* server = new Server;
    return *server;
}

// How long a server that went away is left before it is asked again, while streams wait for it.
constexpr pa_usec_t kRetryUs = 500 * PA_USEC_PER_MSEC;

void Connect(Server& s);

void OnRetry(pa_mainloop_api* api, pa_time_event* event, const struct timeval*, void*) {
    Server& s = Shared();
    api->time_free(event);
    s.retry = nullptr;
    if (!s.waiting.empty()) Connect(s);
}

void RetryLater(Server& s) {
    if (s.retry || s.waiting.empty()) return;
    s.retry = pa_context_rttime_new(s.context, pa_rtclock_now() + kRetryUs, &OnRetry, nullptr);
}

void OnContextState(pa_context* context, void*) {
    Server& s = Shared();
    pa_threaded_mainloop_signal(s.loop, 0);
    if (context != s.context) return;
    const pa_context_state_t state = pa_context_get_state(context);
    if (state == PA_CONTEXT_READY) {
        s.wasReady = true;
        if (s.lost) {
            s.lost = false;
            sys::DebugTrace("sound: the PulseAudio server is back\n");
            ServerPresence(true);
        }
        PulseStream::ConnectWaiting();
    } else if (!PA_CONTEXT_IS_GOOD(state)) {
        if (s.wasReady && !s.lost) {
            s.lost = true;
            std::fprintf(stderr, "sound: the PulseAudio server went away; connecting again\n");
            ServerPresence(false);
        }
        s.wasReady = false;
        RetryLater(s);
    }
}

// A new context in place of one that failed; its state says when it is ready.
void Connect(Server& s) {
    if (s.context) {
        const pa_context_state_t state = pa_context_get_state(s.context);
        if (PA_CONTEXT_IS_GOOD(state)) return;  // ready or on its way
        if (s.retry) {
            pa_threaded_mainloop_get_api(s.loop)->time_free(s.retry);
            s.retry = nullptr;
        }
        if (s.look) {
            pa_operation_cancel(s.look);
            pa_operation_unref(s.look);
            s.look = nullptr;
        }
        pa_context_set_state_callback(s.context, nullptr, nullptr);
        pa_context_disconnect(s.context);
        pa_context_unref(s.context);  // the streams made on it hold it until they go
    }
    s.wasReady = false;
    s.connectAskedUs = pa_rtclock_now();
    s.context = pa_context_new(pa_threaded_mainloop_get_api(s.loop), "vtn_voice");
    pa_context_set_state_callback(s.context, &OnContextState, nullptr);
    if (pa_context_connect(s.context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) RetryLater(s);
}

bool ContextReady(const Server& s) {
    return s.context && pa_context_get_state(s.context) == PA_CONTEXT_READY;
}

void OnLooked(pa_context*, const pa_server_info*, void*) {
    Server& s = Shared();
    if (!s.look) return;
    pa_operation_unref(s.look);
    s.look = nullptr;
}

// Asks the server for its name, which one that is not stuck answers at once, unless a look is
// out already.
void LookAtServer(Server& s) {
    if (s.look) {
        if (pa_operation_get_state(s.look) == PA_OPERATION_RUNNING) return;
        pa_operation_unref(s.look);  // cancelled with its context
        s.look = nullptr;
    }
    if (!ContextReady(s)) return;
    s.look = pa_context_get_server_info(s.context, &OnLooked, nullptr);
    s.lookAskedUs = pa_rtclock_now();
}

// Since when the server has left a question unanswered; 0 when it owes none.
pa_usec_t UnansweredSince(const Server& s) {
    if (!ContextReady(s)) return s.connectAskedUs;
    if (s.look && pa_operation_get_state(s.look) == PA_OPERATION_RUNNING) return s.lookAskedUs;
    return 0;
}

// How long a stream that was let go stays on its sink, silent. A sink that no stream asks a pace
// of may fall to the slowest it knows (a null sink, as on a desktop without a sound card, then
// renders seconds at a time), and the next stream is heard only once that block is out: seconds
// of silence between two songs. A stream staying on past the start of the next keeps the sink at
// the pace the program asked.
constexpr pa_usec_t kLingerUs = 3 * PA_USEC_PER_SEC;

void Disconnect(pa_stream* stream) {
    pa_stream_disconnect(stream);
    pa_stream_unref(stream);
}

void OnLingered(pa_mainloop_api* api, pa_time_event* event, const struct timeval*, void* stream) {
    api->time_free(event);
    Disconnect(static_cast<pa_stream*>(stream));
}

// A stream let go before the server made it: removed as soon as the server has, or said no.
void OnUnwantedState(pa_stream* stream, void*) {
    const pa_stream_state_t state = pa_stream_get_state(stream);
    if (state == PA_STREAM_CREATING) return;
    pa_stream_set_state_callback(stream, nullptr, nullptr);
    Disconnect(stream);
}

}  // namespace

bool PulseServerAnswers(std::string& error) {
    Server& s = Shared();
    std::lock_guard lock(s.mutex);
    if (!s.tried) {
        s.tried = true;
        s.loop = pa_threaded_mainloop_new();
        if (s.loop) s.context = pa_context_new(pa_threaded_mainloop_get_api(s.loop), "vtn_voice");
        s.connectAskedUs = pa_rtclock_now();
        if (!s.context) {
            s.error = "cannot create a PulseAudio context";
        } else {
            pa_context_set_state_callback(s.context, &OnContextState, nullptr);
            if (pa_context_connect(s.context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0 ||
                pa_threaded_mainloop_start(s.loop) < 0) {
                s.error = "no PulseAudio server answers";
            } else {
                // Made once at the start, before any window shows: a busy desktop's server that
                // answers late would otherwise lose the program's sound for the whole run.
                pa_threaded_mainloop_lock(s.loop);
                WaitOnLoop(s.loop, s.context, kServerConnectMs, [&] {
                    const pa_context_state_t state = pa_context_get_state(s.context);
                    return state == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(state);
                });
                // One still connecting is a slow server (stopped, busy): kept, and followed as
                // one that went away is. Only one that refused or failed is left alone, and
                // playback goes another way: the synthesizer's own driver and SDL's would wait on
                // a slow server without a limit, and never follow it.
                const bool failed = !PA_CONTEXT_IS_GOOD(pa_context_get_state(s.context));
                if (failed) {
                    pa_context_set_state_callback(s.context, nullptr, nullptr);
                    pa_context_disconnect(s.context);
                    pa_context_unref(s.context);
                    s.context = nullptr;
                } else if (!ContextReady(s)) {
                    sys::DebugTrace("sound: the PulseAudio server has not answered yet\n");
                }
                pa_threaded_mainloop_unlock(s.loop);
                if (failed) s.error = "no PulseAudio server answers";
            }
        }
    }
    error = s.error;
    return s.error.empty();
}

LoopLock::LoopLock(bool held) : m_held(held && Shared().loop) {
    if (m_held) pa_threaded_mainloop_lock(Shared().loop);
}

LoopLock::~LoopLock() {
    if (m_held) pa_threaded_mainloop_unlock(Shared().loop);
}

std::unique_ptr<PulseStream> PulseStream::Open(const PcmFormat& format, int64_t queueNs, Feed feed,
                                               void* owner, std::string& error) {
    std::unique_ptr<PulseStream> self(new PulseStream(format, feed, nullptr, owner));
    self->m_queueNs = queueNs;
    return Start(std::move(self), error);
}

std::unique_ptr<PulseStream> PulseStream::OpenRecord(const PcmFormat& format, int64_t fragmentNs,
                                                     Take take, void* owner, std::string& error) {
    std::unique_ptr<PulseStream> self(new PulseStream(format, nullptr, take, owner));
    self->m_fragmentNs = fragmentNs;
    return Start(std::move(self), error);
}

std::unique_ptr<PulseStream> PulseStream::Start(std::unique_ptr<PulseStream> self,
                                                std::string& error) {
    Server& s = Shared();
    if (!s.context) {
        error = "no PulseAudio server answers";
        return nullptr;
    }
    if (ContextReady(s)) {
        if (!self->connect(error)) return nullptr;
        return self;
    }
    // The server went away, or has not answered since the start: the stream is asked for once
    // it does. One that never answered is told as a server that does not answer, as a stream it
    // does not make is; one that went away was told already.
    s.waiting.push_back(self.get());
    if (!s.lost) self->ArmAnswerTimer();
    Connect(s);
    return self;
}

void PulseStream::ConnectWaiting() {
    Server& s = Shared();
    const std::vector<PulseStream*> waiting = std::move(s.waiting);
    s.waiting.clear();
    for (PulseStream* stream : waiting) {
        std::string error;
        if (!stream->connect(error)) sys::DebugTrace("sound: %s\n", error.c_str());
    }
}

bool PulseStream::connect(std::string& error) {
    Server& s = Shared();
    const bool record = m_take != nullptr;
    pa_sample_spec spec{};
    spec.format = m_format.bits == 8 ? PA_SAMPLE_U8 : PA_SAMPLE_S16LE;
    spec.rate = m_format.rate;
    spec.channels = static_cast<uint8_t>(m_format.channels);
    m_stream = pa_stream_new(s.context, record ? "capture" : "playback", &spec, nullptr);
    if (!m_stream) {
        error = std::string("no PulseAudio stream: ") + pa_strerror(pa_context_errno(s.context));
        return false;
    }
    pa_buffer_attr attr{};
    attr.maxlength = static_cast<uint32_t>(-1);
    // The whole latency asked of the server, its sink's part included; how often it asks for
    // more and how much it waits for before it starts (or starts again after running dry) are
    // the server's choice for that latency.
    attr.tlength = record ? static_cast<uint32_t>(-1) : m_format.bytesForNs(m_queueNs);
    attr.minreq = static_cast<uint32_t>(-1);
    attr.prebuf = static_cast<uint32_t>(-1);
    attr.fragsize = record ? m_format.bytesForNs(m_fragmentNs) : static_cast<uint32_t>(-1);
    pa_stream_set_state_callback(m_stream, &PulseStream::OnState, this);
    const auto flags = static_cast<pa_stream_flags_t>(
        PA_STREAM_INTERPOLATE_TIMING | PA_STREAM_AUTO_TIMING_UPDATE | PA_STREAM_ADJUST_LATENCY);
    int connected = 0;
    if (record) {
        pa_stream_set_read_callback(m_stream, &PulseStream::OnRead, this);
        connected = pa_stream_connect_record(m_stream, nullptr, &attr, flags);
    } else {
        pa_stream_set_write_callback(m_stream, &PulseStream::OnWrite, this);
        connected = pa_stream_connect_playback(m_stream, nullptr, &attr, flags, nullptr, nullptr);
    }
    if (connected < 0) {
        error = std::string("no PulseAudio stream: ") + pa_strerror(pa_context_errno(s.context));
        pa_stream_set_state_callback(m_stream, nullptr, nullptr);
        pa_stream_unref(m_stream);
        m_stream = nullptr;
        return false;
    }
    ArmAnswerTimer();
    return true;
}

void PulseStream::ArmAnswerTimer() {
    // The stream still plays once the server makes it after it was told. One armed while the
    // stream waited goes on.
    if (m_answerTimer) return;
    m_askedUs = pa_rtclock_now();
    m_answerTimer = pa_context_rttime_new(
        Shared().context, m_askedUs + static_cast<pa_usec_t>(kServerAnswerMs) * PA_USEC_PER_MSEC,
        &PulseStream::OnAnswerLate, this);
}

void PulseStream::OnAnswerLate(pa_mainloop_api* api, pa_time_event* event, const struct timeval*,
                               void* self) {
    auto* stream = static_cast<PulseStream*>(self);
    Server& s = Shared();
    const pa_usec_t now = pa_rtclock_now();
    const pa_usec_t unanswered = UnansweredSince(s);
    if ((unanswered != 0 &&
         now - unanswered >= static_cast<pa_usec_t>(kServerSilentMs) * PA_USEC_PER_MSEC) ||
        now - stream->m_askedUs >= static_cast<pa_usec_t>(kStreamMadeMs) * PA_USEC_PER_MSEC) {
        api->time_free(event);
        stream->m_answerTimer = nullptr;
        ServerAnswered(false);
        return;
    }
    LookAtServer(s);
    pa_context_rttime_restart(s.context, event,
                              now + static_cast<pa_usec_t>(kServerAnswerMs) * PA_USEC_PER_MSEC);
}

PulseStream::~PulseStream() {
    Server& s = Shared();
    std::erase(s.waiting, this);
    if (m_answerTimer) pa_threaded_mainloop_get_api(s.loop)->time_free(m_answerTimer);
    if (!m_stream) return;
    if (m_drain) {
        pa_operation_cancel(m_drain);
        pa_operation_unref(m_drain);
    }
    pa_stream_set_write_callback(m_stream, nullptr, nullptr);
    pa_stream_set_read_callback(m_stream, nullptr, nullptr);
    pa_stream_set_state_callback(m_stream, nullptr, nullptr);
    const pa_stream_state_t state = pa_stream_get_state(m_stream);
    if (state == PA_STREAM_CREATING) {
        pa_stream_set_state_callback(m_stream, &OnUnwantedState, nullptr);
        return;
    }
    // Dropping the queue before the stream goes lets nothing more of it be heard.
    if (state == PA_STREAM_READY && m_feed != nullptr) {
        if (pa_operation* op = pa_stream_flush(m_stream, nullptr, nullptr)) pa_operation_unref(op);
        if (pa_context_rttime_new(pa_stream_get_context(m_stream), pa_rtclock_now() + kLingerUs,
                                  &OnLingered, m_stream))
            return;
    }
    Disconnect(m_stream);
}

uint64_t PulseStream::heardBytes() const {
    pa_usec_t usec = 0;
    if (!ready() || pa_stream_get_time(m_stream, &usec) < 0) return 0;  // nothing timed yet
    return m_format.bytesForNs(static_cast<int64_t>(usec) * 1000);
}

bool PulseStream::ready() const {
    return m_stream && pa_stream_get_state(m_stream) == PA_STREAM_READY;
}

bool PulseStream::failed() const {
    return m_stream && !PA_STREAM_IS_GOOD(pa_stream_get_state(m_stream));
}

void PulseStream::OnDrained(pa_stream*, int, void* self) {
    static_cast<PulseStream*>(self)->m_drained = true;
}

void PulseStream::OnState(pa_stream* stream, void* context) {
    auto* self = static_cast<PulseStream*>(context);
    const pa_stream_state_t state = pa_stream_get_state(stream);
    if (state == PA_STREAM_CREATING) return;
    if (self->m_answerTimer) {
        pa_threaded_mainloop_get_api(Shared().loop)->time_free(self->m_answerTimer);
        self->m_answerTimer = nullptr;
    }
    if (state != PA_STREAM_READY) return;
    ServerAnswered(true);
    // What the server granted is what the stream works with.
    if (const pa_buffer_attr* granted = pa_stream_get_buffer_attr(stream)) {
        self->m_queueBytes = granted->tlength;
        self->m_maxBytes = granted->maxlength;
    }
    if (self->m_feed || !self->m_take)
        sys::DebugTrace("sound: playback stream keeps %.1f ms queued (asked %.1f ms)\n",
                        static_cast<double>(self->m_format.nsForBytes(self->m_queueBytes)) / 1e6,
                        static_cast<double>(self->m_queueNs) / 1e6);
}

bool PulseStream::write(const void* data, size_t bytes) {
    if (!ready()) return false;
    return pa_stream_write(m_stream, data, bytes, nullptr, 0, PA_SEEK_RELATIVE) == 0;
}

void PulseStream::OnWrite(pa_stream* stream, size_t bytes, void* context) {
    auto* self = static_cast<PulseStream*>(context);
    if (self->m_ended || !self->m_feed) return;
    const size_t frame = self->m_format.blockAlign();
    bytes -= bytes % frame;
    self->m_scratch.resize(bytes);
    const size_t got = std::min(bytes, self->m_feed(self->m_owner, self->m_scratch.data(), bytes));
    if (got > 0) pa_stream_write(stream, self->m_scratch.data(), got, nullptr, 0, PA_SEEK_RELATIVE);
    if (got < bytes) {
        // The sound ended: play out what is queued, however little.
        self->m_ended = true;
        self->m_drain = pa_stream_drain(stream, &PulseStream::OnDrained, self);
    }
}

void PulseStream::OnRead(pa_stream* stream, size_t, void* context) {
    auto* self = static_cast<PulseStream*>(context);
    const void* data = nullptr;
    size_t bytes = 0;
    while (pa_stream_readable_size(stream) > 0 && pa_stream_peek(stream, &data, &bytes) == 0 &&
           bytes > 0) {
        bytes -= bytes % self->m_format.blockAlign();
        if (data) {
            self->m_take(self->m_owner, static_cast<const uint8_t*>(data), bytes);
        } else {
            // A hole in what the server recorded is heard as silence.
            self->m_scratch.assign(bytes, self->m_format.silenceByte());
            self->m_take(self->m_owner, self->m_scratch.data(), bytes);
        }
        pa_stream_drop(stream);
    }
}

}  // namespace vtn::sound::detail
