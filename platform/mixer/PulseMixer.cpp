#include "platform/mixer/PulseMixer.h"

#include <pulse/pulseaudio.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "platform/sound/PulseWait.h"

namespace vtn::mixer {

namespace {

// Everything runs under the threaded main loop's lock; callbacks signal the waiting caller.
class PulseMixer : public Mixer {
public:
    ~PulseMixer() override {
        if (m_loop == nullptr) return;
        pa_threaded_mainloop_stop(m_loop);
        if (m_context != nullptr) {
            pa_context_disconnect(m_context);
            pa_context_unref(m_context);
        }
        pa_threaded_mainloop_free(m_loop);
    }

    bool Connect(std::string* error) {
        m_loop = pa_threaded_mainloop_new();
        if (m_loop == nullptr) return Fail(error, "cannot create the PulseAudio main loop");
        m_context = pa_context_new(pa_threaded_mainloop_get_api(m_loop), "vtn_voice");
        if (m_context == nullptr) return Fail(error, "cannot create a PulseAudio context");
        pa_context_set_state_callback(m_context, &PulseMixer::OnState, this);
        if (pa_context_connect(m_context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
            return Fail(error, pa_strerror(pa_context_errno(m_context)));
        if (pa_threaded_mainloop_start(m_loop) < 0)
            return Fail(error, "cannot start the PulseAudio main loop");
        pa_threaded_mainloop_lock(m_loop);
        sound::detail::WaitOnLoop(m_loop, m_context, sound::detail::kServerConnectMs, [&] {
            const pa_context_state_t state = pa_context_get_state(m_context);
            return state == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(state);
        });
        const bool ready = pa_context_get_state(m_context) == PA_CONTEXT_READY;
        pa_threaded_mainloop_unlock(m_loop);
        if (!ready) return Fail(error, "no PulseAudio server answers");
        return true;
    }

    std::optional<std::vector<RecordingInput>> RecordingInputs() override {
        const Defaults defaults = ServerDefaults();
        const std::string monitor = MonitorOf(defaults.sink);
        struct Ctx {
            PulseMixer* self;
            std::vector<RecordingInput> inputs;
        } ctx{this, {}};
        auto cb = [](pa_context*, const pa_source_info* info, int eol, void* ud) {
            auto* c = static_cast<Ctx*>(ud);
            if (eol == 0 && info != nullptr) c->inputs.push_back(Describe(*info));
            if (eol != 0) pa_threaded_mainloop_signal(c->self->m_loop, 0);
        };
        if (!Run([&] { return pa_context_get_source_info_list(m_context, cb, &ctx); }))
            return std::nullopt;
        for (RecordingInput& input : ctx.inputs) {
            input.isDefault = input.id == defaults.source;
            input.ofDefaultOutput = input.type == LineType::Monitor && input.id == monitor;
        }
        return ctx.inputs;
    }

    bool SelectRecordingInput(const std::string& id) override {
        return RunSuccess(
            [&] { return pa_context_set_default_source(m_context, id.c_str(), &OnSuccess, this); });
    }

    std::string SelectedRecordingInput() override { return ServerDefaults().source; }

    std::optional<std::vector<uint32_t>> MasterVolume() override {
        const std::string sink = ServerDefaults().sink;
        if (sink.empty()) return std::nullopt;
        struct Ctx {
            PulseMixer* self;
            std::optional<std::vector<uint32_t>> volume;
        } ctx{this, std::nullopt};
        auto cb = [](pa_context*, const pa_sink_info* info, int eol, void* ud) {
            auto* c = static_cast<Ctx*>(ud);
            if (eol == 0 && info != nullptr)
                c->volume = std::vector<uint32_t>(info->volume.values,
                                                  info->volume.values + info->volume.channels);
            if (eol != 0) pa_threaded_mainloop_signal(c->self->m_loop, 0);
        };
        if (!Run([&] {
                return pa_context_get_sink_info_by_name(m_context, sink.c_str(), cb, &ctx);
            }))
            return std::nullopt;
        return ctx.volume;
    }

    bool SetMasterVolume(const std::vector<uint32_t>& perChannel) override {
        if (perChannel.empty() || perChannel.size() > PA_CHANNELS_MAX) return false;
        const std::string sink = ServerDefaults().sink;
        if (sink.empty()) return false;
        pa_cvolume volume;
        pa_cvolume_init(&volume);
        volume.channels = static_cast<uint8_t>(perChannel.size());
        for (size_t i = 0; i < perChannel.size(); ++i)
            volume.values[i] = std::min<uint32_t>(perChannel[i], PA_VOLUME_MAX);
        return RunSuccess([&] {
            return pa_context_set_sink_volume_by_name(m_context, sink.c_str(), &volume, &OnSuccess,
                                                      this);
        });
    }

    uint32_t MasterMaximum() const override { return PA_VOLUME_NORM; }

private:
    static bool Fail(std::string* error, const std::string& text) {
        if (error) *error = text;
        return false;
    }

    static RecordingInput Describe(const pa_source_info& info) {
        RecordingInput input;
        input.id = info.name ? info.name : "";
        input.name = info.description ? info.description : input.id;
        if (info.monitor_of_sink != PA_INVALID_INDEX) {
            input.type = LineType::Monitor;
            return input;
        }
        if (info.active_port != nullptr) {
            switch (info.active_port->type) {
                case PA_DEVICE_PORT_TYPE_MIC:
                case PA_DEVICE_PORT_TYPE_HEADSET:
                case PA_DEVICE_PORT_TYPE_HANDSET:
                case PA_DEVICE_PORT_TYPE_HANDSFREE:
                    input.type = LineType::Microphone;
                    return input;
                case PA_DEVICE_PORT_TYPE_LINE:
                case PA_DEVICE_PORT_TYPE_AUX:
                    input.type = LineType::Line;
                    return input;
                default:
                    break;
            }
        }
        // Older servers and some drivers leave the port type unknown; the names still tell.
        std::string hint = info.active_port && info.active_port->name ? info.active_port->name : "";
        const char* form = pa_proplist_gets(info.proplist, PA_PROP_DEVICE_FORM_FACTOR);
        if (form) hint += std::string(" ") + form;
        if (hint.find("mic") != std::string::npos || hint.find("headset") != std::string::npos ||
            hint.find("webcam") != std::string::npos)
            input.type = LineType::Microphone;
        else if (hint.find("line") != std::string::npos)
            input.type = LineType::Line;
        return input;
    }

    static void OnState(pa_context*, void* ud) {
        pa_threaded_mainloop_signal(static_cast<PulseMixer*>(ud)->m_loop, 0);
    }
    static void OnSuccess(pa_context*, int success, void* ud) {
        auto* self = static_cast<PulseMixer*>(ud);
        self->m_lastSuccess = success != 0;
        pa_threaded_mainloop_signal(self->m_loop, 0);
    }

    // Starts an operation under the loop's lock and waits for it a short time; false when it
    // could not run or the server did not answer. A server that left a call unanswered a moment
    // ago is not waited for again at once: a slider's drag makes many calls.
    // The server went away: a new context connects without being waited for, and the calls
    // after it has are answered by the server that is there then. Loop lock held.
    bool ReadyOrReconnect() {
        const pa_context_state_t state = pa_context_get_state(m_context);
        if (state == PA_CONTEXT_READY) return true;
        if (PA_CONTEXT_IS_GOOD(state)) return false;  // on its way
        pa_context_set_state_callback(m_context, nullptr, nullptr);
        pa_context_disconnect(m_context);
        pa_context_unref(m_context);
        m_context = pa_context_new(pa_threaded_mainloop_get_api(m_loop), "vtn_voice");
        pa_context_set_state_callback(m_context, &PulseMixer::OnState, this);
        if (pa_context_connect(m_context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
            std::fprintf(stderr, "mixer: %s\n", pa_strerror(pa_context_errno(m_context)));
        return false;
    }

    template <class Start>
    bool Run(Start start) {
        pa_threaded_mainloop_lock(m_loop);
        const auto now = std::chrono::steady_clock::now();
        pa_operation* op = now < m_quietUntil || !ReadyOrReconnect() ? nullptr : start();
        if (op == nullptr) {
            pa_threaded_mainloop_unlock(m_loop);
            return false;
        }
        sound::detail::WaitOnLoop(m_loop, m_context, sound::detail::kServerAnswerMs, [&] {
            return pa_operation_get_state(op) != PA_OPERATION_RUNNING;
        });
        if (pa_operation_get_state(op) == PA_OPERATION_RUNNING) {
            // Its callback, which points into the caller's frame, is never called now.
            pa_operation_cancel(op);
            m_quietUntil = std::chrono::steady_clock::now() + kQuietAfterNoAnswer;
            std::fprintf(stderr, "mixer: the PulseAudio server did not answer within %d ms\n",
                         sound::detail::kServerAnswerMs);
        }
        const bool done = pa_operation_get_state(op) == PA_OPERATION_DONE;
        pa_operation_unref(op);
        pa_threaded_mainloop_unlock(m_loop);
        return done;
    }
    template <class Start>
    bool RunSuccess(Start start) {
        m_lastSuccess = false;
        return Run(start) && m_lastSuccess;
    }

    struct Defaults {
        std::string sink;
        std::string source;
    };
    Defaults ServerDefaults() {
        struct Ctx {
            PulseMixer* self;
            Defaults names;
        } ctx{this, {}};
        auto cb = [](pa_context*, const pa_server_info* info, void* ud) {
            auto* c = static_cast<Ctx*>(ud);
            if (info != nullptr && info->default_sink_name != nullptr)
                c->names.sink = info->default_sink_name;
            if (info != nullptr && info->default_source_name != nullptr)
                c->names.source = info->default_source_name;
            pa_threaded_mainloop_signal(c->self->m_loop, 0);
        };
        if (!Run([&] { return pa_context_get_server_info(m_context, cb, &ctx); })) return {};
        return ctx.names;
    }

    // The source that records what the sink plays; empty when there is none.
    std::string MonitorOf(const std::string& sink) {
        if (sink.empty()) return {};
        struct Ctx {
            PulseMixer* self;
            std::string monitor;
        } ctx{this, {}};
        auto cb = [](pa_context*, const pa_sink_info* info, int eol, void* ud) {
            auto* c = static_cast<Ctx*>(ud);
            if (eol == 0 && info != nullptr && info->monitor_source_name != nullptr)
                c->monitor = info->monitor_source_name;
            if (eol != 0) pa_threaded_mainloop_signal(c->self->m_loop, 0);
        };
        if (!Run([&] {
                return pa_context_get_sink_info_by_name(m_context, sink.c_str(), cb, &ctx);
            }))
            return {};
        return ctx.monitor;
    }

    static constexpr std::chrono::seconds kQuietAfterNoAnswer{1};

    pa_threaded_mainloop* m_loop{};
    pa_context* m_context{};
    bool m_lastSuccess{};
    std::chrono::steady_clock::time_point m_quietUntil{};  // loop lock held
};

}  // namespace

std::unique_ptr<Mixer> OpenPulseMixer(std::string* error) {
    auto mixer = std::make_unique<PulseMixer>();
    if (!mixer->Connect(error)) return nullptr;
    return mixer;
}

}  // namespace vtn::mixer
