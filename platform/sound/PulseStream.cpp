#include "platform/sound/PulseStream.h"

#include <pulse/pulseaudio.h>

#include <algorithm>
#include <mutex>
#include <string>

#include "platform/sound/PulseWait.h"
#include "platform/sound/SoundSystemInternal.h"
#include "platform/sys/Trace.h"

namespace vtn::sound::detail {

namespace {

struct Server {
    std::mutex mutex;  // guards the connecting, once
    bool tried{false};
    std::string error;
    pa_threaded_mainloop* loop{};
    pa_context* context{};
};

// The context lives as long as the process: streams of buffers that are never released may use
// it until the end.
Server& Shared() {
    static Server* server = new Server;
    return *server;
}

void OnContextState(pa_context*, void* loop) {
    pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop*>(loop), 0);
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

}  // namespace

bool PulseServerAnswers(std::string& error) {
    Server& s = Shared();
    std::lock_guard lock(s.mutex);
    if (!s.tried) {
        s.tried = true;
        s.loop = pa_threaded_mainloop_new();
        if (s.loop) s.context = pa_context_new(pa_threaded_mainloop_get_api(s.loop), "vtn_voice");
        if (!s.context) {
            s.error = "cannot create a PulseAudio context";
        } else {
            pa_context_set_state_callback(s.context, &OnContextState, s.loop);
            if (pa_context_connect(s.context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0 ||
                pa_threaded_mainloop_start(s.loop) < 0) {
                s.error = "no PulseAudio server answers";
            } else {
                pa_threaded_mainloop_lock(s.loop);
                WaitOnLoop(s.loop, s.context, kServerConnectMs, [&] {
                    const pa_context_state_t state = pa_context_get_state(s.context);
                    return state == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(state);
                });
                const bool ready = pa_context_get_state(s.context) == PA_CONTEXT_READY;
                // One that does not answer in time is left alone: playback goes another way.
                if (!ready) pa_context_disconnect(s.context);
                pa_threaded_mainloop_unlock(s.loop);
                if (!ready) s.error = "no PulseAudio server answers";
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
    Server& s = Shared();
    if (!s.context || pa_context_get_state(s.context) != PA_CONTEXT_READY) {
        error = "the PulseAudio server went away";
        return nullptr;
    }
    pa_sample_spec spec{};
    spec.format = format.bits == 8 ? PA_SAMPLE_U8 : PA_SAMPLE_S16LE;
    spec.rate = format.rate;
    spec.channels = static_cast<uint8_t>(format.channels);
    std::unique_ptr<PulseStream> self(new PulseStream(format, feed, owner));
    self->m_stream = pa_stream_new(s.context, "playback", &spec, nullptr);
    if (!self->m_stream) {
        error = std::string("no PulseAudio stream: ") + pa_strerror(pa_context_errno(s.context));
        return nullptr;
    }
    pa_buffer_attr attr{};
    attr.maxlength = static_cast<uint32_t>(-1);
    // The whole latency asked of the server, its sink's part included; how often it asks for
    // more and how much it waits for before it starts (or starts again after running dry) are
    // the server's choice for that latency.
    attr.tlength = format.bytesForNs(queueNs);
    attr.minreq = static_cast<uint32_t>(-1);
    attr.prebuf = static_cast<uint32_t>(-1);
    attr.fragsize = static_cast<uint32_t>(-1);
    pa_stream_set_state_callback(self->m_stream, &PulseStream::OnState, s.loop);
    pa_stream_set_write_callback(self->m_stream, &PulseStream::OnWrite, self.get());
    const auto flags = static_cast<pa_stream_flags_t>(
        PA_STREAM_INTERPOLATE_TIMING | PA_STREAM_AUTO_TIMING_UPDATE | PA_STREAM_ADJUST_LATENCY);
    if (pa_stream_connect_playback(self->m_stream, nullptr, &attr, flags, nullptr, nullptr) < 0) {
        error = std::string("no PulseAudio stream: ") + pa_strerror(pa_context_errno(s.context));
        return nullptr;
    }
    const bool answered = WaitOnLoop(s.loop, s.context, kServerAnswerMs, [&] {
        const pa_stream_state_t state = pa_stream_get_state(self->m_stream);
        return state == PA_STREAM_READY || !PA_STREAM_IS_GOOD(state);
    });
    ServerAnswered(answered);
    if (!answered) {
        error = "the PulseAudio server did not answer within " + std::to_string(kServerAnswerMs) +
                " ms";
        return nullptr;
    }
    if (pa_stream_get_state(self->m_stream) != PA_STREAM_READY) {
        error = std::string("no PulseAudio stream: ") + pa_strerror(pa_context_errno(s.context));
        return nullptr;
    }
    // What the server granted is what the stream works with.
    if (const pa_buffer_attr* granted = pa_stream_get_buffer_attr(self->m_stream)) {
        self->m_queueBytes = granted->tlength;
        self->m_maxBytes = granted->maxlength;
    }
    sys::DebugTrace("sound: playback stream keeps %.1f ms queued (asked %.1f ms)\n",
                    static_cast<double>(format.nsForBytes(self->m_queueBytes)) / 1e6,
                    static_cast<double>(queueNs) / 1e6);
    return self;
}

PulseStream::~PulseStream() {
    if (!m_stream) return;
    if (m_drain) {
        pa_operation_cancel(m_drain);
        pa_operation_unref(m_drain);
    }
    pa_stream_set_write_callback(m_stream, nullptr, nullptr);
    pa_stream_set_state_callback(m_stream, nullptr, nullptr);
    // Dropping the queue before the stream goes lets nothing more of it be heard.
    if (pa_stream_get_state(m_stream) == PA_STREAM_READY) {
        if (pa_operation* op = pa_stream_flush(m_stream, nullptr, nullptr)) pa_operation_unref(op);
        Server& s = Shared();
        if (pa_context_rttime_new(s.context, pa_rtclock_now() + kLingerUs, &OnLingered, m_stream))
            return;
    }
    Disconnect(m_stream);
}

uint64_t PulseStream::heardBytes() const {
    pa_usec_t usec = 0;
    if (pa_stream_get_time(m_stream, &usec) < 0) return 0;  // nothing timed yet
    return m_format.bytesForNs(static_cast<int64_t>(usec) * 1000);
}

bool PulseStream::failed() const {
    return !PA_STREAM_IS_GOOD(pa_stream_get_state(m_stream));
}

void PulseStream::OnDrained(pa_stream*, int, void* self) {
    static_cast<PulseStream*>(self)->m_drained = true;
}

void PulseStream::OnState(pa_stream*, void* loop) {
    pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop*>(loop), 0);
}

bool PulseStream::write(const void* data, size_t bytes) {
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

}  // namespace vtn::sound::detail
