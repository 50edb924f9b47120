/*
 * Binds the program's master volume fader and its three recording sources to the platform mixer,
 * each object holding a mixer of its own. Init checks the requested line and control and then
 * binds, or leaves the object waiting when the mixer has nothing to read yet. Waiting sources
 * share one list and are all tried again by the next Select or Recorded on one that waits; the
 * fader tries again by itself in SetFaderValue. Volume changes go through the buffer m_values,
 * which SetDetails writes to the mixer and GetDetails fills from it.
 */
#include "audio/Mixer.h"

#include <algorithm>

#include "platform/sys/Trace.h"

// Constructed unbound: they hold no mixer until InitMixer runs, and until then their operations
// return 0 or false.
CMixerFader g_mixerFader;
CMixerSource g_micSource;
CMixerSource g_lineSource;
CMixerSource g_waveSource;

namespace {

using vtn::mixer::LineType;
using vtn::sys::DebugTrace;

using vtn::mixer::RecordingInput;

// When several inputs pass the test the first one wins, so the mixer's own order decides. An empty
// list gives -1.
int FirstWhere(const std::vector<RecordingInput>& inputs, bool (*test)(const RecordingInput&)) {
    for (size_t i = 0; i < inputs.size(); ++i)
        if (test(inputs[i])) return static_cast<int>(i);
    return -1;
}

// The input that plays the part of a source line on this machine: the microphone is the default
// recording input unless that only monitors an output (then an input with a microphone, and with
// none the default all the same: the source the desktop recorded at the start is where a switch
// back returns), the line source an input of line type, the wave source what the default output
// plays. -1: none.
int FindByRole(uint32_t sourceType, const std::vector<RecordingInput>& inputs) {
    switch (sourceType) {
        case MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE: {
            // With a default monitor at 0, a line input at 1 and a microphone at 2, this search
            // finds nothing and the next returns 2. Without the microphone the last search returns
            // 0, the monitor.
            const int current = FirstWhere(inputs, [](const auto& in) {
                return in.isDefault && in.type != LineType::Monitor;
            });
            if (current >= 0) return current;
            const int microphone =
                FirstWhere(inputs, [](const auto& in) { return in.type == LineType::Microphone; });
            if (microphone >= 0) return microphone;
            return FirstWhere(inputs, [](const auto& in) { return in.isDefault; });
        }
        case MIXERLINE_COMPONENTTYPE_SRC_LINE:
            return FirstWhere(inputs, [](const auto& in) { return in.type == LineType::Line; });
        case kWaveOutSource:
            return FirstWhere(inputs, [](const auto& in) {
                return in.type == LineType::Monitor && in.ofDefaultOutput;
            });
        // An unknown source type is no error here: Bind goes on to look for the name.
        default:
            return -1;
    }
}

// A mixer whose server has not answered yet is kept: it binds once the server answers.
std::unique_ptr<vtn::mixer::Mixer> OpenOrTrace(const char* who) {
    std::string error;
    auto mixer = vtn::mixer::OpenMixer(&error);
    if (!mixer)
        DebugTrace("%s: No mixer device present (%s)\n", who, error.c_str());
    else if (!error.empty())
        DebugTrace("%s: the mixer binds once it answers (%s)\n", who, error.c_str());
    return mixer;
}

// The sources waiting for their server to answer; never destroyed, as the global sources that
// leave it at their end may outlive it. Thread: the user-interface thread.
std::vector<CMixerSource*>& WaitingSources() {
    static auto* const sources = new std::vector<CMixerSource*>;
    return *sources;
}

}  // namespace

CMixerSource::~CMixerSource() {
    // The waiting list holds plain pointers, so a source must leave it before its memory goes.
    StopWaiting();
}

void CMixerSource::StopWaiting() {
    // The flag and the place in the list change together, which keeps a source from being listed
    // twice and makes this call harmless at any time.
    if (!m_waiting) return;
    auto& waiting = WaitingSources();
    waiting.erase(std::remove(waiting.begin(), waiting.end(), this), waiting.end());
    m_waiting = false;
}

void CMixerSource::Init(uint32_t destinationType, uint32_t sourceType, uint32_t controlType,
                        MixerWindow /*window*/, const std::string& name) {
    // A repeated Init starts afresh. The source leaves the list first because BindWaiting calls
    // Bind, which uses m_mixer without testing it, and m_mixer may be null after the next steps.
    StopWaiting();
    m_ready = false;
    m_selectedIndex = -1;
    m_selectedId.clear();
    m_selectedName.clear();
    m_mixer = OpenOrTrace("CMixerSource::Init");
    if (!m_mixer) return;
    if (destinationType != MIXERLINE_COMPONENTTYPE_DST_WAVEIN ||
        controlType != MIXERCONTROL_CONTROLTYPE_MUX) {
        DebugTrace("CMixerSource::Init: no such line or control\n");
        return;
    }
    // Kept in members because a later Bind, called from the waiting list, has no arguments to take
    // them from.
    m_sourceType = sourceType;
    m_name = name;
    // Bind fails only while the inputs are unread. A source that matches no input still counts as
    // bound and is not tried again.
    if (Bind()) return;
    DebugTrace("CMixerSource::Init: cannot read the recording inputs\n");
    m_waiting = true;
    WaitingSources().push_back(this);
}

bool CMixerSource::Bind() {
    const auto inputs = m_mixer->RecordingInputs();
    if (!inputs) return false;
    if (m_sourceType != kNoSourceLine) {
        int found = FindByRole(m_sourceType, *inputs);
        // The name is only a fallback: the loop does not start when the role found an input, and
        // it stops at the first exact match.
        for (size_t i = 0; i < inputs->size() && found < 0; ++i)
            if ((*inputs)[i].name == m_name) found = static_cast<int>(i);
        if (found >= 0) {
            m_selectedIndex = found;
            // The id is what Select and Recorded use with the mixer; the index only tells whether
            // an input was found.
            m_selectedId = (*inputs)[found].id;
            m_selectedName = (*inputs)[found].name;
        } else {
            DebugTrace("CMixerSource::Init: no recording input is \"%s\"\n", m_name.c_str());
        }
    }
    m_itemCount = static_cast<uint32_t>(inputs->size());
    m_ready = true;
    return true;
}

void CMixerSource::BindWaiting() {
    // A copy: each source bound leaves the list.
    for (CMixerSource* source : std::vector<CMixerSource*>(WaitingSources()))
        if (source->Bind()) source->StopWaiting();
}

int CMixerSource::Select(int value) {
    // Waiting sources bind before the selection. If the line input were selected first, the
    // microphone source could then find it as the default input and take it for its own.
    if (m_waiting) BindWaiting();
    if (!m_ready || !m_mixer) return 0;
    if (m_selectedIndex < 0) {
        // Selecting some other input instead would record the wrong thing without a word.
        DebugTrace("CMixerSource::Select: this source was not found among the inputs\n");
        return 0;
    }
    if (value == 0) return 0;  // an exclusive switch cannot leave every input off
    if (!m_mixer->SelectRecordingInput(m_selectedId)) {
        DebugTrace("CMixerSource::Select: the mixer refused \"%s\"\n", m_selectedName.c_str());
        return 0;
    }
    return 1;
}

bool CMixerSource::Recorded() {
    if (m_waiting) BindWaiting();
    // Asks the mixer on each call instead of remembering the last Select, so a switch made by
    // another source counts too.
    return m_ready && m_mixer && m_selectedIndex >= 0 &&
           m_mixer->SelectedRecordingInput() == m_selectedId;
}

CMixerBase::~CMixerBase() {
    Close();
}

void CMixerBase::Close() {
    m_mixer.reset();
    // Clearing the flag also ends the retries: after Close only a new Init can bind again.
    m_waiting = false;
    m_channels = 0;
    m_values.clear();
}

int CMixerBase::Init(uint32_t destinationType, uint32_t sourceType, uint32_t controlType,
                     MixerWindow /*window*/) {
    Close();
    m_mixer = OpenOrTrace("CMixerBase::Init");
    if (!m_mixer) return 0;
    // The speakers' master volume is the one line this mixer offers a fader for.
    if (destinationType != MIXERLINE_COMPONENTTYPE_DST_SPEAKERS || sourceType != kNoSourceLine) {
        DebugTrace("CMixerBase::Init: No such audio line\n");
        Close();
        return 0;
    }
    if (controlType != MIXERCONTROL_CONTROLTYPE_VOLUME) {
        DebugTrace("CMixerBase::Init: No controls available for this audio line: %s\n", "Master");
        Close();
        return 0;
    }
    m_controlType = controlType;
    // A result of 0 may mean failure or waiting. Only in the waiting case are the mixer and
    // m_waiting kept for a later try.
    return BindControl();
}

int CMixerBase::BindControl() {
    const auto volume = m_mixer->MasterVolume();
    if (!volume || volume->empty()) {
        // A server that has not answered yet may still tell the volume: tried again at the next
        // use.
        DebugTrace("CMixerBase::Init: No controls available for this audio line: %s\n", "Master");
        m_waiting = true;
        return 0;
    }
    m_waiting = false;
    m_lineName = "Master";
    // The mixer's answer sets the channel count: two volumes give m_channels 2 and, from
    // InitMXDetails, two zeros until GetDetails reads the real values.
    m_channels = static_cast<int>(volume->size());
    m_maximum = m_mixer->MasterMaximum();
    return InitMXDetails();
}

int CMixerBase::InitMXDetails() {
    m_values.assign(static_cast<size_t>(std::max(m_channels, 1)), 0);
    return 1;
}

int CMixerBase::GetDetails() {
    if (!m_mixer) return 0;
    const auto volume = m_mixer->MasterVolume();
    // The buffer must keep one value a channel, so an answer with another channel count is refused
    // and the old values stay.
    if (!volume || volume->size() != m_values.size()) return 0;
    m_values = *volume;
    return 1;
}

int CMixerBase::SetDetails() {
    if (!m_mixer) return 0;
    return m_mixer->SetMasterVolume(m_values) ? 1 : 0;
}

int CMixerFader::Init(uint32_t destinationType, uint32_t sourceType, uint32_t controlType,
                      int subType, MixerWindow window) {
    // A null m_value marks the fader as unbound; only BindFader sets it, as its last step.
    m_value = nullptr;
    if (window == nullptr) {
        DebugTrace("CMixerFader::Init: No Window attached. Did you create or subclass one?\n");
        return 0;
    }
    // The top four bits give the control's class: 0x50030001 shifted right by 28 is 5 and passes,
    // while the switch type 0x70010001 gives 7 and is refused.
    if ((controlType >> 28) != 0x5) {
        DebugTrace("CMixerFader::Init: Wrong control type for a fader control: %x\n", controlType);
        return 0;
    }
    if (subType < kLeft || subType > kBalance) {
        DebugTrace("CMixerFader::Init: Wrong sub-type for a fader control: %d\n", subType);
        return 0;
    }
    // Stored before the base binds, since a fader left waiting needs it when SetFaderValue calls
    // BindFader later.
    m_subType = subType;
    if (!CMixerBase::Init(destinationType, sourceType, controlType, window)) return 0;
    return BindFader();
}

int CMixerFader::BindFader() {
    // Left, right and balance need two channels; a mono line can only carry the main fader.
    if (m_channels < 2 && m_subType != kMain) {
        Close();
        return 0;
    }
    if (m_values.empty()) {
        DebugTrace("CMixerFader::Init: m_Value NULL.\n");
        Close();
        return 0;
    }
    m_value = m_values.data();
    GetDetails();
    // Taken again because assigning the vector in GetDetails may move its storage.
    m_value = m_values.data();
    return 1;
}

int CMixerFader::SetFaderValue(float value) {
    // BindControl must come first, as it sizes the buffer that BindFader points into. While the
    // mixer still has no volume it returns 0 and the fader goes on waiting.
    if (m_value == nullptr && m_waiting && (!BindControl() || !BindFader())) return 0;
    if (m_value == nullptr || m_values.empty()) return 0;
    // The upper bound is 2^32 - 256, the largest float that fits in 32 bits; the next one, 2^32,
    // would overflow the conversion. Negative values become 0 and fractions are cut, so 2.9 gives
    // 2.
    const uint32_t v = static_cast<uint32_t>(std::clamp(value, 0.0f, 4294967040.0f));
    const bool stereo = m_values.size() >= 2;
    switch (m_subType) {
        case kLeft:
            m_values[0] = v;
            break;
        case kRight:
            if (!stereo) return 0;
            m_values[1] = v;
            break;
        case kMain:
            if (stereo)
                m_values[0] = m_values[1] = v;
            else
                m_values[0] = v;
            break;
        case kBalance: {
            const uint32_t larger = *std::max_element(m_values.begin(), m_values.end());
            m_values[0] = larger;
            if (stereo) m_values[1] = larger;
            break;
        }
        default:
            DebugTrace("CMixerFader::SetFaderValue: Wrong sub-type for a fader control.\n");
            return 0;
    }
    return SetDetails();
}

// Reads the buffer, not the mixer, so a change made elsewhere shows only after GetDetails. An
// unbound fader gives 0.
double CMixerFader::GetFaderValue() const {
    if (m_values.empty()) return 0.0;
    if (m_values.size() >= 2) return std::max(m_values[0], m_values[1]);
    return m_values[0];
}

namespace vtn::audio {

void InitMixer(MixerWindow window) {
    // Results are ignored, so a fader that cannot bind does not keep the sources from being set
    // up. kNoSourceLine asks for the speakers' own line, the master volume.
    g_mixerFader.Init(MIXERLINE_COMPONENTTYPE_DST_SPEAKERS, kNoSourceLine,
                      MIXERCONTROL_CONTROLTYPE_VOLUME, CMixerFader::kMain, window);
    g_micSource.Init(MIXERLINE_COMPONENTTYPE_DST_WAVEIN, MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE,
                     MIXERCONTROL_CONTROLTYPE_MUX, window, "Microphone");
    g_lineSource.Init(MIXERLINE_COMPONENTTYPE_DST_WAVEIN, MIXERLINE_COMPONENTTYPE_SRC_LINE,
                      MIXERCONTROL_CONTROLTYPE_MUX, window, "Analog Mix (Line/CD/Aux/TAD/PC)");
    g_waveSource.Init(MIXERLINE_COMPONENTTYPE_DST_WAVEIN, kWaveOutSource,
                      MIXERCONTROL_CONTROLTYPE_MUX, window, "Wave/MP3");
}

}  // namespace vtn::audio
