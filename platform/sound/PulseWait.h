#pragma once
// Waiting for a PulseAudio server with a bound: a stopped or hung server never answers, and the
// window's thread is among those who ask it.
#include <pulse/pulseaudio.h>

namespace vtn::sound::detail {

// How long a caller waits for the server before it gives up and says so; for a stream, which no
// one waits for, when the server is looked at while it has not made the stream.
constexpr int kServerAnswerMs = 150;
// A stream the server has not made is told as one of a server that does not answer once the
// server has left a question (its connection, a look at it) unanswered this long: a busy
// machine's server may make a stream late yet answer a look at once (a look in 37 ms at a load of
// 20 while the stream took more than 150 ms); a stopped or hung one answers nothing.
constexpr int kServerSilentMs = 2000;
// ... or once the stream is not made in this time, whatever the server answers.
constexpr int kStreamMadeMs = 10000;
// The connection, made once at the start before any window shows, may wait longer: a busy
// desktop's server that answers late would otherwise lose the program's sound for the whole run.
constexpr int kServerConnectMs = 2000;

// Waits on the threaded main loop, its lock held, until `settled` holds or `ms` have passed;
// whether it holds.
template <class Settled>
bool WaitOnLoop(pa_threaded_mainloop* loop, pa_context* context, int ms, Settled settled) {
    struct Deadline {
        pa_threaded_mainloop* loop;
        bool passed{false};
    } deadline{loop};
    auto passed = [](pa_mainloop_api*, pa_time_event*, const struct timeval*, void* d) {
        auto* self = static_cast<Deadline*>(d);
        self->passed = true;
        pa_threaded_mainloop_signal(self->loop, 0);
    };
    pa_time_event* timer = pa_context_rttime_new(
        context, pa_rtclock_now() + static_cast<pa_usec_t>(ms) * PA_USEC_PER_MSEC, passed,
        &deadline);
    while (!settled() && !deadline.passed) pa_threaded_mainloop_wait(loop);
    if (timer) pa_threaded_mainloop_get_api(loop)->time_free(timer);
    return settled();
}

}  // namespace vtn::sound::detail
