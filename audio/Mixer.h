#pragma once
// The recording source switch and the master volume fader over the platform mixer. Failures are
// silent to the user (a trace line says why); an object that failed to bind stays unusable and
// its operations fail, but for one whose sound server had not answered yet: that one binds at
// its first use after the server has, without waiting for it.
// Thread: the user-interface thread only.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/mixer/Mixer.h"

// The mixer constants the callers pass, as the system's mixer numbers them.
constexpr uint32_t MIXERLINE_COMPONENTTYPE_DST_SPEAKERS = 4;
constexpr uint32_t MIXERLINE_COMPONENTTYPE_DST_WAVEIN = 7;
constexpr uint32_t MIXERLINE_COMPONENTTYPE_SRC_LINE = 0x1002;
constexpr uint32_t MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE = 0x1003;
constexpr uint32_t kNoSourceLine = 0x100B;  // the destination line itself
constexpr uint32_t kWaveOutSource = 7;      // no line type: what the machine plays
constexpr uint32_t MIXERCONTROL_CONTROLTYPE_VOLUME = 0x50030001;
constexpr uint32_t MIXERCONTROL_CONTROLTYPE_MUX = 0x70010001;

// An opaque window that would receive mixer change notices.
using MixerWindow = const void*;

class CMixerSource {
public:
    CMixerSource() = default;
    virtual ~CMixerSource();
    CMixerSource(const CMixerSource&) = delete;
    CMixerSource& operator=(const CMixerSource&) = delete;

    // Finds this source among the recording inputs by the part it plays (see FindByRole), else
    // by exact name.
    void Init(uint32_t destinationType, uint32_t sourceType, uint32_t controlType,
              MixerWindow window, const std::string& name);
    // Selects this source exclusively; 0 when not ready, when no input matched, or when the
    // mixer refused (nothing changes then).
    int Select(int value);
    // Whether the mixer records this source now.
    bool Recorded();

    bool ready() const { return m_ready; }
    int selectedIndex() const { return m_selectedIndex; }
    const std::string& selectedName() const { return m_selectedName; }

private:
    // Finds this source among the inputs the mixer has read; false while it has read none.
    bool Bind();
    // Binds every source that waits for its server, so that all of them see the inputs as the
    // server first told them, before a selection changes the default one.
    static void BindWaiting();
    void StopWaiting();

    std::unique_ptr<vtn::mixer::Mixer> m_mixer;
    bool m_ready{};
    bool m_waiting{};  // the mixer had not read the inputs yet
    uint32_t m_sourceType{};
    std::string m_name;
    uint32_t m_itemCount{};
    int m_selectedIndex{-1};
    std::string m_selectedId;
    std::string m_selectedName;
};

class CMixerBase {
public:
    CMixerBase() = default;
    virtual ~CMixerBase();
    CMixerBase(const CMixerBase&) = delete;
    CMixerBase& operator=(const CMixerBase&) = delete;

    int Init(uint32_t destinationType, uint32_t sourceType, uint32_t controlType,
             MixerWindow window);
    int InitMXDetails();
    int GetDetails();
    int SetDetails();

    int channels() const { return m_channels; }

protected:
    void Close();
    // Reads the master volume's channels; 0 while the mixer has not read them.
    int BindControl();

    std::unique_ptr<vtn::mixer::Mixer> m_mixer;
    bool m_waiting{};  // the mixer had not read the master volume yet
    uint32_t m_controlType{};
    uint32_t m_maximum{};
    std::string m_lineName;
    int m_channels{};
    std::vector<uint32_t> m_values;  // the control's values, one a channel
};

class CMixerFader : public CMixerBase {
public:
    enum SubType { kLeft = 0, kRight = 1, kMain = 2, kBalance = 3 };

    int Init(uint32_t destinationType, uint32_t sourceType, uint32_t controlType, int subType,
             MixerWindow window);
    int SetFaderValue(float value);
    // The buffered value: the larger of the channels on a stereo line.
    double GetFaderValue() const;
    double GetMaximum() const { return m_maximum; }

private:
    int BindFader();

    int m_subType{kMain};
    uint32_t* m_value{};
};

// The master volume and the three recording sources of the program.
extern CMixerFader g_mixerFader;
extern CMixerSource g_micSource;
extern CMixerSource g_lineSource;
extern CMixerSource g_waveSource;

namespace vtn::audio {
// The start-up mixer step: binds the fader and the three sources; always succeeds.
void InitMixer(MixerWindow window);
}  // namespace vtn::audio
