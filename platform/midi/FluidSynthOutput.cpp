#include "platform/midi/FluidSynthOutput.h"

#include <fluidsynth.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>

#include "platform/sound/SoundSystem.h"
#include "platform/sys/Trace.h"

namespace vtn::midi {

namespace {

// The soundfont's voices are quiet: at the library's own gain of 0.2 a piano note at velocity
// 100 plays some 20 dB under a song file of usual loudness. At unity gain single instruments sit
// about as loud as such a song; the limiter holds a full band's chords a few dB over it and
// keeps them from clipping.
constexpr double kSynthGain = 1.0;
// Frames rendered at a time into the 16-bit buffers of the program's own device.
constexpr int kRenderBlock = 256;
// What a synthesizer plays out before it is kept for the next song: its reverb's tail.
constexpr double kTailSeconds = 0.6;
constexpr int kDriverPeriodFrames = 512;
constexpr int kDriverPeriods = 8;
// The synthesizer's PulseAudio driver asks the server for one period of sound queued ahead,
// whatever the count of periods, and 512 frames kept only 11.6 ms queued. A note takes effect
// at the next period's rendering, up to a period late, so the period stays at 46 ms: four
// times the room for a busy desktop, and no note more than 46 ms late.
constexpr int kPulsePeriodFrames = 2048;

void LogToTrace(int level, const char* message, void*) {
    vtn::sys::DebugTrace("midi: fluidsynth(%d): %s\n", level, message);
}

void RouteFluidLogs() {
    static std::once_flag once;
    std::call_once(once, [] {
        for (int level : {FLUID_PANIC, FLUID_ERR, FLUID_WARN, FLUID_INFO, FLUID_DBG})
            fluid_set_log_function(level, &LogToTrace, nullptr);
    });
}

// A synthesizer with its soundfont loaded. Loading the soundfont is most of a synthesizer's
// start (a tenth of a second, half a second on a busy machine), which the next song would wait
// for: one is loaded ahead and each one goes back on the shelf when its song ends.
struct LoadedSynth {
    fluid_settings_t* settings{};
    fluid_synth_t* synth{};
    std::string soundFont;
    double sampleRate{};

    void Free() {
        if (synth) delete_fluid_synth(synth);
        if (settings) delete_fluid_settings(settings);
        synth = nullptr;
        settings = nullptr;
    }
};

std::optional<LoadedSynth> LoadSynth(const FluidSynthOutput::Options& options, std::string* error) {
    RouteFluidLogs();
    LoadedSynth loaded{new_fluid_settings(), nullptr, options.soundFont, options.sampleRate};
    if (!loaded.settings) {
        *error = "the synthesizer settings cannot be made";
        return std::nullopt;
    }
    fluid_settings_setnum(loaded.settings, "synth.sample-rate", options.sampleRate);
    fluid_settings_setnum(loaded.settings, "synth.gain", kSynthGain);
    fluid_settings_setint(loaded.settings, "synth.threadsafe-api", 1);
    // Its own driver's buffer: room for a busy machine to fall behind a while unheard.
    fluid_settings_setint(loaded.settings, "audio.period-size", kDriverPeriodFrames);
    fluid_settings_setint(loaded.settings, "audio.periods", kDriverPeriods);
    loaded.synth = new_fluid_synth(loaded.settings);
    if (!loaded.synth) {
        *error = "the synthesizer cannot be started";
        loaded.Free();
        return std::nullopt;
    }
    if (fluid_synth_sfload(loaded.synth, options.soundFont.c_str(), 1) == FLUID_FAILED) {
        *error = "the soundfont " + options.soundFont + " cannot be loaded";
        loaded.Free();
        return std::nullopt;
    }
    return loaded;
}

// Whether the shelf exists: a synthesizer whose song ends after the shelf is gone (at the end of
// the process) is freed instead of being kept.
std::atomic<bool> g_shelfOpen{false};

// Thread: any; the loader thread fills it once at a time.
class SynthShelf {
public:
    static SynthShelf& Get() {
        static SynthShelf shelf;
        return shelf;
    }
    SynthShelf() { g_shelfOpen = true; }
    ~SynthShelf() {
        g_shelfOpen = false;
        Wait();
        if (m_kept) m_kept->Free();
    }

    // Loads one on a thread of its own unless one is kept or loading already.
    void Prepare(const FluidSynthOutput::Options& options) {
        std::lock_guard lock(m_mutex);
        if (m_kept || m_loader.joinable()) return;
        m_loader = std::thread([this, options] {
            std::string error;
            std::optional<LoadedSynth> loaded = LoadSynth(options, &error);
            if (!loaded) vtn::sys::DebugTrace("midi: %s\n", error.c_str());
            if (loaded) Put(*loaded);
        });
    }
    // The one kept for these options, once a load under way has ended; none when there is none.
    std::optional<LoadedSynth> Take(const FluidSynthOutput::Options& options) {
        Wait();
        std::lock_guard lock(m_mutex);
        if (!m_kept || m_kept->soundFont != options.soundFont ||
            m_kept->sampleRate != options.sampleRate)
            return std::nullopt;
        std::optional<LoadedSynth> taken = m_kept;
        m_kept.reset();
        return taken;
    }
    // Kept for the next song, or freed when the shelf is full.
    void Put(LoadedSynth loaded) {
        std::lock_guard lock(m_mutex);
        if (m_kept)
            loaded.Free();
        else
            m_kept = loaded;
    }

private:
    void Wait() {
        std::thread loader;
        {
            std::lock_guard lock(m_mutex);
            loader = std::move(m_loader);
        }
        if (loader.joinable()) loader.join();
    }

    std::mutex m_mutex;
    std::optional<LoadedSynth> m_kept;
    std::thread m_loader;
};

}  // namespace

void FluidSynthOutput::Prepare(const Options& options) {
    SynthShelf::Get().Prepare(options);
}

std::unique_ptr<FluidSynthOutput> FluidSynthOutput::Create(const Options& options,
                                                           std::string* error) {
    std::optional<LoadedSynth> loaded = SynthShelf::Get().Take(options);
    if (!loaded) loaded = LoadSynth(options, error);
    if (!loaded) return nullptr;
    std::unique_ptr<FluidSynthOutput> out(new FluidSynthOutput(options));
    out->m_settings = loaded->settings;
    out->m_synth = loaded->synth;
    if (!options.audioDevice) return out;
    FluidSynthOutput* synth = out.get();
    auto render = [synth](int16_t* interleaved, int frames) {
        return synth->Render(interleaved, frames);
    };
    const auto rate = static_cast<uint32_t>(options.sampleRate);
    switch (vtn::sound::ActiveBackend()) {
        case vtn::sound::Backend::Sdl: {
            if (vtn::sound::PulsePlaybackPreferred()) {
                std::string reason;
                out->m_stream = SynthStream::Start(render, rate, &reason);
                if (out->m_stream) break;
                // The synthesizer's own drivers would ask the same server again, without a limit.
                if (vtn::sound::ServerSilent()) {
                    vtn::sys::DebugTrace("midi: %s; the synthesizer plays unheard\n",
                                         reason.c_str());
                    break;
                }
                vtn::sys::DebugTrace("midi: %s; the synthesizer's own driver plays\n",
                                     reason.c_str());
            }
            out->OpenAudioDriver();
            break;
        }
        case vtn::sound::Backend::File: {
            // The program's own device, so that the synthesizer reaches the playback file too.
            std::string reason;
            out->m_feeder = SynthFeeder::Start(render, rate, &reason);
            if (!out->m_feeder)
                vtn::sys::DebugTrace("midi: %s; the synthesizer plays unheard\n", reason.c_str());
            break;
        }
        case vtn::sound::Backend::Null:
            break;  // no sound anywhere: the synthesizer plays unheard
    }
    return out;
}

void FluidSynthOutput::OpenAudioDriver() {
    // The first driver that opens; without one the synthesizer still plays, unheard.
    for (const char* driver : {"pulseaudio", "sdl2", "alsa"}) {
        fluid_settings_setstr(m_settings, "audio.driver", driver);
        const bool pulse = std::string_view(driver) == "pulseaudio";
        fluid_settings_setint(m_settings, "audio.period-size",
                              pulse ? kPulsePeriodFrames : kDriverPeriodFrames);
        m_driver = new_fluid_audio_driver2(m_settings, &FluidSynthOutput::DriverCallback, this);
        if (m_driver) return;
    }
    vtn::sys::DebugTrace("midi: no audio driver for the synthesizer; it plays unheard\n");
}

FluidSynthOutput::~FluidSynthOutput() {
    m_stream.reset();
    m_feeder.reset();
    if (m_driver) delete_fluid_audio_driver(m_driver);
    if (!m_synth) return;
    // Silent and as new again for the next song: the reset ends the notes, and the reverb's
    // tail (some 0.4 s) is played out here rather than at the start of the next song.
    LoadedSynth loaded{m_settings, m_synth, m_soundFont, m_sampleRate};
    if (!g_shelfOpen) {
        loaded.Free();
        return;
    }
    fluid_synth_system_reset(m_synth);
    std::array<float, kRenderBlock> left, right;
    for (int frames = 0; frames < m_sampleRate * kTailSeconds; frames += kRenderBlock)
        fluid_synth_write_float(m_synth, kRenderBlock, left.data(), 0, 1, right.data(), 0, 1);
    SynthShelf::Get().Put(loaded);
}

bool FluidSynthOutput::Send(uint32_t message) {
    const int status = static_cast<int>(message & 0xFF);
    const int data1 = static_cast<int>((message >> 8) & 0x7F);
    const int data2 = static_cast<int>((message >> 16) & 0x7F);
    const int channel = status & 0x0F;
    int result = FLUID_OK;
    switch (status & 0xF0) {
        case 0x80:
            result = fluid_synth_noteoff(m_synth, channel, data1);
            break;
        case 0x90:
            result = data2 == 0 ? fluid_synth_noteoff(m_synth, channel, data1)
                                : fluid_synth_noteon(m_synth, channel, data1, data2);
            break;
        case 0xA0:
            result = fluid_synth_key_pressure(m_synth, channel, data1, data2);
            break;
        case 0xB0:
            result = fluid_synth_cc(m_synth, channel, data1, data2);
            break;
        case 0xC0:
            result = fluid_synth_program_change(m_synth, channel, data1);
            break;
        case 0xD0:
            result = fluid_synth_channel_pressure(m_synth, channel, data1);
            break;
        case 0xE0:
            result = fluid_synth_pitch_bend(m_synth, channel, data1 | data2 << 7);
            break;
        default:
            return status >= 0xF0;  // system messages mean nothing to the synthesizer
    }
    // A note-off for a note that is not sounding is not a failure of the device.
    return result == FLUID_OK || (status & 0xF0) == 0x80 || (status & 0xF0) == 0x90;
}

bool FluidSynthOutput::Reset() {
    return fluid_synth_all_notes_off(m_synth, -1) == FLUID_OK;
}

bool FluidSynthOutput::StartTicks(std::function<void()> tick) {
    if (!m_stream) return false;
    m_stream->SetTick(std::move(tick));
    return true;
}

void FluidSynthOutput::StopTicks() {
    if (m_stream) m_stream->SetTick({});
}

int64_t FluidSynthOutput::RenderedMs() const {
    return m_stream ? static_cast<int64_t>(m_stream->RenderedFrames() * 1000 / m_sampleRate) : 0;
}

int64_t FluidSynthOutput::HeardMs() const {
    return m_stream ? static_cast<int64_t>(m_stream->HeardFrames() * 1000 / m_sampleRate) : 0;
}

void FluidSynthOutput::DropUnheard() {
    if (m_stream) m_stream->DropUnheard();
}

int FluidSynthOutput::DriverCallback(void* self, int frames, int, float*[], int outputs,
                                     float* out[]) {
    if (outputs < 2) return FLUID_FAILED;
    for (int i = 2; i < outputs; ++i) std::fill_n(out[i], frames, 0.0f);
    return static_cast<FluidSynthOutput*>(self)->RenderFloat(out[0], out[1], frames) ? FLUID_OK
                                                                                     : FLUID_FAILED;
}

bool FluidSynthOutput::RenderFloat(float* left, float* right, int frames) {
    std::fill_n(left, frames, 0.0f);
    std::fill_n(right, frames, 0.0f);
    // Reverb and chorus mixed into the same two channels.
    float* channels[2] = {left, right};
    if (fluid_synth_process(m_synth, frames, 2, channels, 2, channels) != FLUID_OK) return false;
    m_limiter.Process(left, right, frames);
    return true;
}

bool FluidSynthOutput::Render(int16_t* interleaved, int frames) {
    std::array<float, kRenderBlock> left, right;
    for (int done = 0; done < frames;) {
        const int n = std::min(kRenderBlock, frames - done);
        if (!RenderFloat(left.data(), right.data(), n)) return false;
        for (int i = 0; i < n; ++i, ++done) {
            interleaved[2 * done] = static_cast<int16_t>(std::lround(left[i] * 32767.0f));
            interleaved[2 * done + 1] = static_cast<int16_t>(std::lround(right[i] * 32767.0f));
        }
    }
    return true;
}

}  // namespace vtn::midi
