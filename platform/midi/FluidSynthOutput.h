#pragma once
// The default output device: FluidSynth playing a General MIDI soundfont, heard as the program's
// sound backend says (on the desktop a PulseAudio stream of its own, else an audio driver of its
// own; the program's sound device with the file backend; nothing with the null one) or rendered
// into the caller's buffer.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/midi/MidiOut.h"
#include "platform/midi/PeakLimiter.h"
#include "platform/midi/SynthFeeder.h"
#include "platform/midi/SynthStream.h"

typedef struct _fluid_hashtable_t fluid_settings_t;
typedef struct _fluid_synth_t fluid_synth_t;
typedef struct _fluid_audio_driver_t fluid_audio_driver_t;

namespace vtn::midi {

constexpr const char* kDefaultSoundFont = "/usr/share/sounds/sf2/TimGM6mb.sf2";
constexpr const char* kSynthDeviceName = "VTN General MIDI Synth";

// Thread: Send and Reset from one thread at a time; the audio driver or the feeder renders on its
// own thread (FluidSynth locks the synth itself).
class FluidSynthOutput : public MidiOutput {
public:
    struct Options {
        std::string soundFont{kDefaultSoundFont};
        bool audioDevice{true};  // false: nothing is heard, Render fills buffers
        double sampleRate{44100.0};
    };

    static std::unique_ptr<FluidSynthOutput> Create(const Options& options, std::string* error);
    // Loads a synthesizer for these options in the background, so that Create finds it ready.
    static void Prepare(const Options& options);
    ~FluidSynthOutput() override;

    bool Send(uint32_t message) override;
    bool Reset() override;
    // Renders frames of interleaved 16-bit stereo.
    bool Render(int16_t* interleaved, int frames);
    bool HasAudioDevice() const {
        return m_driver != nullptr || m_feeder != nullptr || m_stream != nullptr;
    }

    // With a stream of its own on the desktop's sound server the synthesizer keeps the clock.
    bool StartTicks(std::function<void()> tick) override;
    void StopTicks() override;
    int64_t RenderedMs() const override;
    int64_t HeardMs() const override;
    void DropUnheard() override;

private:
    explicit FluidSynthOutput(const Options& options)
        : m_soundFont(options.soundFont),
          m_sampleRate(options.sampleRate),
          m_limiter(options.sampleRate) {}
    void OpenAudioDriver();
    // Renders frames into two float channels, held under full scale.
    bool RenderFloat(float* left, float* right, int frames);
    static int DriverCallback(void* self, int frames, int effects, float* fx[], int outputs,
                              float* out[]);

    std::string m_soundFont;
    double m_sampleRate{};
    fluid_settings_t* m_settings{};
    fluid_synth_t* m_synth{};
    fluid_audio_driver_t* m_driver{};
    std::unique_ptr<SynthFeeder> m_feeder;  // renders from m_synth: goes before it
    std::unique_ptr<SynthStream> m_stream;  // likewise
    PeakLimiter m_limiter;                  // the rendering thread's own
};

}  // namespace vtn::midi
