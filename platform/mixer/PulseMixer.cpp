#include "platform/mixer/PulseMixer.h"

#include <pulse/pulseaudio.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/sound/PulseWait.h"

namespace vtn::mixer {

namespace {

// A server that left one opening unanswered through the start's wait is not waited for again by
// the openings after it until it has answered: the start waits for it once, not once a mixer.
std::atomic<bool> g_serverLate{false};

// How long a server that went away is left before it is asked again.
constexpr pa_usec_t kRetryUs = 500 * PA_USEC_PER_MSEC;

// The recording input the user chose last, through whichever mixer: the sound server forgets it
// when it restarts, so each mixer that connects to it again selects it there.
class UserChoice {
public:
    static void Set(const std::string& id) {
        std::lock_guard lock(Mutex());
        Id() = id;
    }
    static std::string Get() {
        std::lock_guard lock(Mutex());
        return Id();
    }

private:
    static std::mutex& Mutex() {
        static auto* const mutex = new std::mutex;
        return *mutex;
    }
    static std::string& Id() {
        static auto* const id = new std::string;
        return *id;
    }
};

// The caller never waits on the server once connected: what it asks is answered from what the
// server last reported, and a change is sent without waiting for the answer, which the server's
// change notices then confirm. Thread: the owner thread calls it; the cached state is shared with
// the main loop's thread under the loop's lock.
class PulseMixer : public Mixer {
public:
    ~PulseMixer() override {
        if (m_loop == nullptr) return;
        pa_threaded_mainloop_stop(m_loop);
        if (m_retry != nullptr) pa_threaded_mainloop_get_api(m_loop)->time_free(m_retry);
        if (m_context != nullptr) {
            pa_context_set_state_callback(m_context, nullptr, nullptr);
            ForgetVolumeChange();
            ForgetListing();
            pa_context_disconnect(m_context);
            pa_context_unref(m_context);
        }
        pa_threaded_mainloop_free(m_loop);
    }

    // Waits for the connection and the server's first report: made at the start. A server that
    // has not answered by then (stopped, busy) is left connecting: the mixer answers nothing until
    // it does, and its calls connect again as after a server that went away. false, with the
    // reason, when there is no server or no mixer at all; `late` when the server has not answered.
    bool Connect(std::string* error, bool* late) {
        m_loop = pa_threaded_mainloop_new();
        if (m_loop == nullptr) return Fail(error, "cannot create the PulseAudio main loop");
        if (!NewContext()) return Fail(error, "cannot create a PulseAudio context");
        if (pa_context_connect(m_context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
            return Fail(error, pa_strerror(pa_context_errno(m_context)));
        if (pa_threaded_mainloop_start(m_loop) < 0)
            return Fail(error, "cannot start the PulseAudio main loop");
        Lock lock(m_loop);
        const int waitMs = g_serverLate ? 0 : sound::detail::kServerConnectMs;
        sound::detail::WaitOnLoop(m_loop, m_context, waitMs, [&] {
            const pa_context_state_t state = pa_context_get_state(m_context);
            return state == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(state);
        });
        const pa_context_state_t state = pa_context_get_state(m_context);
        if (state != PA_CONTEXT_READY) {
            if (!PA_CONTEXT_IS_GOOD(state)) return Fail(error, "no PulseAudio server answers");
            *late = true;
            g_serverLate = true;
            return Fail(error, "the PulseAudio server has not answered yet");
        }
        const bool reported = sound::detail::WaitOnLoop(
            m_loop, m_context, sound::detail::kServerAnswerMs, [&] { return m_asked == 0; });
        if (!reported)
            std::fprintf(stderr, "mixer: the PulseAudio server did not answer within %d ms\n",
                         sound::detail::kServerAnswerMs);
        return true;
    }

    std::optional<std::vector<RecordingInput>> RecordingInputs() override {
        Lock lock(m_loop);
        ReadyOrReconnect();
        if (!m_inputs) return std::nullopt;
        std::vector<RecordingInput> inputs = *m_inputs;
        for (RecordingInput& input : inputs) {
            input.isDefault = input.id == m_source;
            input.ofDefaultOutput =
                input.type == LineType::Monitor && !m_monitor.empty() && input.id == m_monitor;
        }
        return inputs;
    }

    // While the server is away the choice is kept, and made on it once it is back.
    bool SelectRecordingInput(const std::string& id) override {
        Lock lock(m_loop);
        const bool ready = ReadyOrReconnect();
        if (!Listed(id)) return false;
        if (ready) {
            pa_operation* op =
                pa_context_set_default_source(m_context, id.c_str(), &PulseMixer::OnRefused, this);
            if (op == nullptr) return false;
            pa_operation_unref(op);
        }
        UserChoice::Set(id);
        m_source = id;
        return true;
    }

    std::string SelectedRecordingInput() override {
        Lock lock(m_loop);
        ReadyOrReconnect();
        return m_source;
    }

    std::optional<std::vector<uint32_t>> MasterVolume() override {
        Lock lock(m_loop);
        ReadyOrReconnect();
        if (m_sink.empty() || !m_volume) return std::nullopt;
        return m_volume;
    }

    // The latest value wins: while the server has not answered one change, the next waits for
    // that answer in place of the one before it; while the server is away, for the server that
    // comes back.
    bool SetMasterVolume(const std::vector<uint32_t>& perChannel) override {
        if (perChannel.empty() || perChannel.size() > PA_CHANNELS_MAX) return false;
        Lock lock(m_loop);
        const bool ready = ReadyOrReconnect();
        if (m_sink.empty()) return false;
        const pa_cvolume volume = ToServerVolume(perChannel);
        m_volume = std::vector<uint32_t>(volume.values, volume.values + volume.channels);
        m_awayVolume.reset();
        if (!ready) {
            m_awayVolume = volume;
            return true;
        }
        if (m_volumeChange != nullptr &&
            pa_operation_get_state(m_volumeChange) == PA_OPERATION_RUNNING) {
            m_nextVolume = volume;
            return true;
        }
        return SendVolume(volume);
    }

    uint32_t MasterMaximum() const override { return PA_VOLUME_NORM; }

private:
    class Lock {
    public:
        explicit Lock(pa_threaded_mainloop* loop) : m_loop(loop) {
            pa_threaded_mainloop_lock(m_loop);
        }
        ~Lock() { pa_threaded_mainloop_unlock(m_loop); }
        Lock(const Lock&) = delete;
        Lock& operator=(const Lock&) = delete;

    private:
        pa_threaded_mainloop* m_loop;
    };

    static bool Fail(std::string* error, const std::string& text) {
        if (error) *error = text;
        return false;
    }
    static pa_cvolume ToServerVolume(const std::vector<uint32_t>& perChannel) {
        pa_cvolume volume;
        pa_cvolume_init(&volume);
        volume.channels = static_cast<uint8_t>(perChannel.size());
        for (size_t i = 0; i < perChannel.size(); ++i)
            volume.values[i] = std::min<uint32_t>(perChannel[i], PA_VOLUME_MAX);
        return volume;
    }
    // Loop lock held.
    bool Listed(const std::string& id) const {
        return m_inputs && std::any_of(m_inputs->begin(), m_inputs->end(),
                                       [&](const RecordingInput& in) { return in.id == id; });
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

    bool NewContext() {
        m_context = pa_context_new(pa_threaded_mainloop_get_api(m_loop), "vtn_voice");
        if (m_context == nullptr) return false;
        pa_context_set_state_callback(m_context, &PulseMixer::OnState, this);
        pa_context_set_subscribe_callback(m_context, &PulseMixer::OnChange, this);
        return true;
    }

    // The server went away: a new context connects without being waited for, and the calls
    // after it has are answered by the server that is there then. Loop lock held.
    bool ReadyOrReconnect() {
        const pa_context_state_t state = pa_context_get_state(m_context);
        if (state == PA_CONTEXT_READY) return true;
        if (PA_CONTEXT_IS_GOOD(state)) return false;  // on its way
        Reconnect();
        return false;
    }

    void Reconnect() {
        if (m_retry != nullptr) pa_threaded_mainloop_get_api(m_loop)->time_free(m_retry);
        m_retry = nullptr;
        // A change the old server never answered is the user's latest all the same.
        if ((m_volumeChange != nullptr || m_nextVolume) && m_volume)
            m_awayVolume = ToServerVolume(*m_volume);
        ForgetVolumeChange();
        ForgetListing();
        pa_context_set_state_callback(m_context, nullptr, nullptr);
        pa_context_set_subscribe_callback(m_context, nullptr, nullptr);
        pa_context_disconnect(m_context);
        pa_context_unref(m_context);
        m_asked = 0;
        if (!NewContext()) {
            std::fprintf(stderr, "mixer: cannot create a PulseAudio context\n");
            return;
        }
        if (pa_context_connect(m_context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
            std::fprintf(stderr, "mixer: %s\n", pa_strerror(pa_context_errno(m_context)));
            RetryLater();
        }
    }

    // Nobody need ask first: the user's choice is made on the server as soon as it is back.
    void RetryLater() {
        if (m_retry != nullptr) return;
        m_retry = pa_context_rttime_new(m_context, pa_rtclock_now() + kRetryUs,
                                        &PulseMixer::OnRetry, this);
    }
    static void OnRetry(pa_mainloop_api* api, pa_time_event* event, const struct timeval*,
                        void* ud) {
        auto* self = static_cast<PulseMixer*>(ud);
        api->time_free(event);
        self->m_retry = nullptr;
        self->ReadyOrReconnect();
    }

    // Connected: the server tells of every change from now on, and reports what it has.
    static void OnState(pa_context* context, void* ud) {
        auto* self = static_cast<PulseMixer*>(ud);
        const pa_context_state_t state = pa_context_get_state(context);
        if (state == PA_CONTEXT_READY) {
            g_serverLate = false;
            // A server that was there before has come back without what the user chose.
            self->m_choiceToMake = self->m_wasReady;
            self->m_wasReady = true;
            const auto mask = static_cast<pa_subscription_mask_t>(PA_SUBSCRIPTION_MASK_SERVER |
                                                                  PA_SUBSCRIPTION_MASK_SINK |
                                                                  PA_SUBSCRIPTION_MASK_SOURCE);
            Forget(pa_context_subscribe(context, mask, nullptr, nullptr));
            self->AskDefaults();
            self->AskInputs();
        } else if (!PA_CONTEXT_IS_GOOD(state)) {
            self->RetryLater();
        }
        pa_threaded_mainloop_signal(self->m_loop, 0);
    }

    static void OnChange(pa_context*, pa_subscription_event_type_t type, uint32_t, void* ud) {
        auto* self = static_cast<PulseMixer*>(ud);
        switch (type & PA_SUBSCRIPTION_EVENT_FACILITY_MASK) {
            case PA_SUBSCRIPTION_EVENT_SERVER:
                self->AskDefaults();
                break;
            case PA_SUBSCRIPTION_EVENT_SINK:
                self->AskSink();
                break;
            case PA_SUBSCRIPTION_EVENT_SOURCE:
                self->AskInputs();
                break;
            default:
                break;
        }
    }

    static void Forget(pa_operation* op) {
        if (op != nullptr) pa_operation_unref(op);
    }

    // Each asks the server without waiting; m_asked counts the reports still to come.
    void Ask(pa_operation* op) {
        if (op == nullptr) return;
        ++m_asked;
        pa_operation_unref(op);
    }
    void Answered() {
        if (m_asked > 0) --m_asked;
        pa_threaded_mainloop_signal(m_loop, 0);
    }

    void AskDefaults() {
        auto cb = [](pa_context*, const pa_server_info* info, void* ud) {
            auto* self = static_cast<PulseMixer*>(ud);
            if (info != nullptr) {
                self->m_sink = info->default_sink_name ? info->default_sink_name : "";
                self->m_source = info->default_source_name ? info->default_source_name : "";
                if (self->m_awayVolume) {
                    const pa_cvolume volume = *self->m_awayVolume;
                    self->m_awayVolume.reset();
                    self->SendVolume(volume);
                }
                self->AskSink();
            }
            self->Answered();
        };
        Ask(pa_context_get_server_info(m_context, cb, this));
    }

    void AskSink() {
        if (m_sink.empty()) return;
        auto cb = [](pa_context*, const pa_sink_info* info, int eol, void* ud) {
            auto* self = static_cast<PulseMixer*>(ud);
            if (eol == 0 && info != nullptr && self->m_sink == (info->name ? info->name : "")) {
                self->m_monitor = info->monitor_source_name ? info->monitor_source_name : "";
                // A change of ours not yet answered (or sent) is newer than what the server
                // reports.
                if (self->m_volumeChange == nullptr && !self->m_nextVolume && !self->m_awayVolume)
                    self->m_volume = std::vector<uint32_t>(
                        info->volume.values, info->volume.values + info->volume.channels);
            }
            if (eol != 0) self->Answered();
        };
        Ask(pa_context_get_sink_info_by_name(m_context, m_sink.c_str(), cb, this));
    }

    // One listing at a time: a change told meanwhile lists again once it is done.
    void AskInputs() {
        if (m_listingOp != nullptr) {
            m_listAgain = true;
            return;
        }
        auto cb = [](pa_context*, const pa_source_info* info, int eol, void* ud) {
            auto* self = static_cast<PulseMixer*>(ud);
            if (eol == 0 && info != nullptr) self->m_listing.push_back(Describe(*info));
            if (eol == 0) return;
            if (eol > 0) {
                self->m_inputs = std::move(self->m_listing);
                self->MakeUsersChoice();
            }
            self->m_listing.clear();
            pa_operation_unref(self->m_listingOp);
            self->m_listingOp = nullptr;
            self->Answered();
            if (self->m_listAgain) {
                self->m_listAgain = false;
                self->AskInputs();
            }
        };
        m_listing.clear();
        m_listingOp = pa_context_get_source_info_list(m_context, cb, this);
        if (m_listingOp != nullptr) ++m_asked;
    }

    // Once the server that came back has listed its inputs (its default is known by then).
    void MakeUsersChoice() {
        if (!m_choiceToMake) return;
        m_choiceToMake = false;
        const std::string id = UserChoice::Get();
        if (id.empty() || id == m_source || !Listed(id)) return;
        Forget(pa_context_set_default_source(m_context, id.c_str(), &PulseMixer::OnRefused, this));
        m_source = id;
        std::fprintf(stderr, "mixer: the server is back; recording from %s again\n", id.c_str());
    }

    void ForgetListing() {
        if (m_listingOp != nullptr) {
            pa_operation_cancel(m_listingOp);
            pa_operation_unref(m_listingOp);
        }
        m_listingOp = nullptr;
        m_listAgain = false;
        m_listing.clear();
    }

    bool SendVolume(const pa_cvolume& volume) {
        ForgetVolumeChange();
        m_volumeChange = pa_context_set_sink_volume_by_name(m_context, m_sink.c_str(), &volume,
                                                            &PulseMixer::OnVolumeSet, this);
        if (m_volumeChange == nullptr) return false;
        const pa_usec_t at =
            pa_rtclock_now() +
            static_cast<pa_usec_t>(sound::detail::kServerAnswerMs) * PA_USEC_PER_MSEC;
        m_unanswered = pa_context_rttime_new(m_context, at, &PulseMixer::OnNoAnswer, this);
        return true;
    }

    void ForgetVolumeChange() {
        if (m_unanswered != nullptr) pa_threaded_mainloop_get_api(m_loop)->time_free(m_unanswered);
        m_unanswered = nullptr;
        if (m_volumeChange != nullptr) {
            pa_operation_cancel(m_volumeChange);
            pa_operation_unref(m_volumeChange);
        }
        m_volumeChange = nullptr;
        m_nextVolume.reset();
    }

    static void OnVolumeSet(pa_context*, int success, void* ud) {
        auto* self = static_cast<PulseMixer*>(ud);
        if (success == 0) {
            std::fprintf(stderr, "mixer: the PulseAudio server refused the volume\n");
            self->AskSink();
        }
        if (self->m_unanswered != nullptr)
            pa_threaded_mainloop_get_api(self->m_loop)->time_free(self->m_unanswered);
        self->m_unanswered = nullptr;
        pa_operation_unref(self->m_volumeChange);
        self->m_volumeChange = nullptr;
        if (self->m_nextVolume) {
            const pa_cvolume next = *self->m_nextVolume;
            self->m_nextVolume.reset();
            self->SendVolume(next);
        }
    }

    static void OnNoAnswer(pa_mainloop_api*, pa_time_event*, const struct timeval*, void* ud) {
        auto* self = static_cast<PulseMixer*>(ud);
        pa_threaded_mainloop_get_api(self->m_loop)->time_free(self->m_unanswered);
        self->m_unanswered = nullptr;
        std::fprintf(stderr, "mixer: the PulseAudio server did not answer within %d ms\n",
                     sound::detail::kServerAnswerMs);
    }

    static void OnRefused(pa_context*, int success, void* ud) {
        if (success != 0) return;
        auto* self = static_cast<PulseMixer*>(ud);
        std::fprintf(stderr, "mixer: the PulseAudio server refused the recording input\n");
        self->AskDefaults();
    }

    pa_threaded_mainloop* m_loop{};
    // Loop lock held for all below.
    pa_context* m_context{};
    int m_asked{};
    std::string m_sink;
    std::string m_source;
    std::string m_monitor;  // the source that records what the sink plays
    std::optional<std::vector<uint32_t>> m_volume;
    std::optional<std::vector<RecordingInput>> m_inputs;
    std::vector<RecordingInput> m_listing;  // the inputs while the server lists them
    pa_operation* m_listingOp{};
    bool m_listAgain{};
    pa_operation* m_volumeChange{};  // sent, not yet answered
    std::optional<pa_cvolume> m_nextVolume;
    std::optional<pa_cvolume> m_awayVolume;  // set while no server answered
    pa_time_event* m_unanswered{};
    pa_time_event* m_retry{};
    bool m_wasReady{};      // connected once: a connection after it is to a server come back
    bool m_choiceToMake{};  // the user's input is to be selected on the server come back
};

}  // namespace

std::unique_ptr<Mixer> OpenPulseMixer(std::string* error) {
    auto mixer = std::make_unique<PulseMixer>();
    bool late = false;
    if (!mixer->Connect(error, &late) && !late) return nullptr;
    return mixer;
}

}  // namespace vtn::mixer
