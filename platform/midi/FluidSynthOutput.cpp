#include "platform/midi/FluidSynthOutput.h"

#include <fluidsynth.h>

#include <mutex>

#include "platform/sound/SoundSystem.h"
#include "platform/sys/Trace.h"

namespace vtn::midi {

namespace {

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

}  // namespace

std::unique_ptr<FluidSynthOutput> FluidSynthOutput::Create(const Options& options,
                                                           std::string* error) {
    RouteFluidLogs();
    std::unique_ptr<FluidSynthOutput> out(new FluidSynthOutput);
    out->m_settings = new_fluid_settings();
    if (!out->m_settings) {
        *error = "the synthesizer settings cannot be made";
        return nullptr;
    }
    fluid_settings_setnum(out->m_settings, "synth.sample-rate", options.sampleRate);
    fluid_settings_setint(out->m_settings, "synth.threadsafe-api", 1);
    out->m_synth = new_fluid_synth(out->m_settings);
    if (!out->m_synth) {
        *error = "the synthesizer cannot be started";
        return nullptr;
    }
    if (fluid_synth_sfload(out->m_synth, options.soundFont.c_str(), 1) == FLUID_FAILED) {
        *error = "the soundfont " + options.soundFont + " cannot be loaded";
        return nullptr;
    }
    if (!options.audioDevice) return out;
    switch (vtn::sound::ActiveBackend()) {
        case vtn::sound::Backend::Sdl:
            out->OpenAudioDriver();
            break;
        case vtn::sound::Backend::File: {
            // The program's own device, so that the synthesizer reaches the playback file too.
            FluidSynthOutput* synth = out.get();
            std::string reason;
            out->m_feeder = SynthFeeder::Start(
                [synth](int16_t* interleaved, int frames) {
                    return synth->Render(interleaved, frames);
                },
                static_cast<uint32_t>(options.sampleRate), &reason);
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
        m_driver = new_fluid_audio_driver(m_settings, m_synth);
        if (m_driver) return;
    }
    vtn::sys::DebugTrace("midi: no audio driver for the synthesizer; it plays unheard\n");
}

FluidSynthOutput::~FluidSynthOutput() {
    m_feeder.reset();
    if (m_driver) delete_fluid_audio_driver(m_driver);
    if (m_synth) delete_fluid_synth(m_synth);
    if (m_settings) delete_fluid_settings(m_settings);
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

bool FluidSynthOutput::Render(int16_t* interleaved, int frames) {
    return fluid_synth_write_s16(m_synth, frames, interleaved, 0, 2, interleaved, 1, 2) == FLUID_OK;
}

}  // namespace vtn::midi
