#include "platform/mixer/PulseMixer.h"

#include <pulse/pulseaudio.h>

#include <algorithm>
#include <cstring>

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
        pa_context_state_t state;
        while ((state = pa_context_get_state(m_context)) != PA_CONTEXT_READY &&
               PA_CONTEXT_IS_GOOD(state))
            pa_threaded_mainloop_wait(m_loop);
        pa_threaded_mainloop_unlock(m_loop);
        if (state != PA_CONTEXT_READY) return Fail(error, "no PulseAudio server answers");
        return true;
    }

    std::optional<std::vector<RecordingInput>> RecordingInputs() override {
        struct Ctx {
            PulseMixer* self;
            std::vector<RecordingInput> inputs;
        } ctx{this, {}};
        auto cb = [](pa_context*, const pa_source_info* info, int eol, void* ud) {
            auto* c = static_cast<Ctx*>(ud);
            if (eol == 0 && info != nullptr) c->inputs.push_back(Describe(*info));
            if (eol != 0) pa_threaded_mainloop_signal(c->self->m_loop, 0);
        };
        if (!Run(pa_context_get_source_info_list(m_context, cb, &ctx))) return std::nullopt;
        return ctx.inputs;
    }

    bool SelectRecordingInput(const std::string& id) override {
        return RunSuccess(pa_context_set_default_source(m_context, id.c_str(), &OnSuccess, this));
    }

    std::string SelectedRecordingInput() override { return ServerDefault(false); }

    std::optional<std::vector<uint32_t>> MasterVolume() override {
        const std::string sink = ServerDefault(true);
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
        if (!Run(pa_context_get_sink_info_by_name(m_context, sink.c_str(), cb, &ctx)))
            return std::nullopt;
        return ctx.volume;
    }

    bool SetMasterVolume(const std::vector<uint32_t>& perChannel) override {
        if (perChannel.empty() || perChannel.size() > PA_CHANNELS_MAX) return false;
        const std::string sink = ServerDefault(true);
        if (sink.empty()) return false;
        pa_cvolume volume;
        pa_cvolume_init(&volume);
        volume.channels = static_cast<uint8_t>(perChannel.size());
        for (size_t i = 0; i < perChannel.size(); ++i)
            volume.values[i] = std::min<uint32_t>(perChannel[i], PA_VOLUME_MAX);
        return RunSuccess(
            pa_context_set_sink_volume_by_name(m_context, sink.c_str(), &volume, &OnSuccess, this));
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

    // Waits for an operation under the loop's lock; false when it could not run.
    bool Run(pa_operation* op) {
        if (op == nullptr) return false;
        pa_threaded_mainloop_lock(m_loop);
        while (pa_operation_get_state(op) == PA_OPERATION_RUNNING)
            pa_threaded_mainloop_wait(m_loop);
        const bool done = pa_operation_get_state(op) == PA_OPERATION_DONE;
        pa_threaded_mainloop_unlock(m_loop);
        pa_operation_unref(op);
        return done;
    }
    bool RunSuccess(pa_operation* op) {
        m_lastSuccess = false;
        return Run(op) && m_lastSuccess;
    }

    std::string ServerDefault(bool sink) {
        struct Ctx {
            PulseMixer* self;
            bool sink;
            std::string name;
        } ctx{this, sink, {}};
        auto cb = [](pa_context*, const pa_server_info* info, void* ud) {
            auto* c = static_cast<Ctx*>(ud);
            const char* name = info == nullptr ? nullptr
                               : c->sink       ? info->default_sink_name
                                               : info->default_source_name;
            if (name != nullptr) c->name = name;
            pa_threaded_mainloop_signal(c->self->m_loop, 0);
        };
        if (!Run(pa_context_get_server_info(m_context, cb, &ctx))) return {};
        return ctx.name;
    }

    pa_threaded_mainloop* m_loop{};
    pa_context* m_context{};
    bool m_lastSuccess{};
};

}  // namespace

std::unique_ptr<Mixer> OpenPulseMixer(std::string* error) {
    auto mixer = std::make_unique<PulseMixer>();
    if (!mixer->Connect(error)) return nullptr;
    return mixer;
}

}  // namespace vtn::mixer
