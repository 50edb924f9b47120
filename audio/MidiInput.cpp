/*
 * Decodes MIDI short messages into a velocity, level and age per note, and runs the port that
 * delivers them. The port's callback hands each message to OnShortMessage, which stores notes
 * through SetNote; DecayNote then fades them at the rate given to SetRate. Note and pan methods
 * count channels from 0, while ToggleChannel and IsChannelIgnored count from 1.
 */
#include "audio/MidiInput.h"

CMidiNoteTable g_midiNoteTable;
CMidiInDevice* g_midiInDevice = nullptr;

namespace {
constexpr int kPanController = 10;
constexpr int kAllSoundOff = 120;
}  // namespace

CMidiNoteTable::CMidiNoteTable() {
    Clear();
}

void CMidiNoteTable::Clear() {
    for (auto& channel : m_notes) {
        for (auto& note : channel) {
            note.velocity = 0.0f;
            note.level = 0.0f;
            note.frames = 0;
        }
    }
    for (auto& pan : m_pans) pan = 0;
}

// The status sits in the lowest byte, the two data bytes above it. 0x00643C91 is status 0x91, so
// channel index 1, note 60, velocity 100. A velocity of 0 silences the note.
int CMidiNoteTable::OnShortMessage(uint32_t message) {
    const int status = message & 0xFF;
    const int data1 = (message >> 8) & 0xFF;
    const int data2 = (message >> 16) & 0xFF;
    const int channel = status & 0x0F;
    if (status >= 0x90 && status <= 0x9F) {
        if (IsChannelIgnored(channel + 1)) return 1;
        // A stray high bit must not index past the 128 notes.
        SetNote(channel, data1 & 0x7F, data2 > 0 ? static_cast<float>(data2) : 0.0f);
    } else if (status >= 0xB0 && status <= 0xBF) {
        if (data1 == kPanController) {
            // Shifts the controller value so that 63 becomes 0 and 127 becomes 64.
            m_pans[channel] = data2 - 63;
        } else if (data1 == kAllSoundOff) {
            for (auto& row : m_notes) {
                for (auto& note : row) {
                    note.velocity = 0.0f;
                    note.level = 0.0f;
                    note.frames = 0;
                }
            }
        }
    }
    return 1;
}

int CMidiNoteTable::SetNote(int channel, int note, float velocity) {
    if (channel < 0 || channel >= kChannels || note < 0 || note >= kNotes) return 1;
    Note& n = m_notes[channel][note];
    n.velocity = velocity;
    n.level = velocity;
    // A repeated note restarts its fade from the new velocity.
    n.frames = 0;
    return 1;
}

float CMidiNoteTable::GetLevel(int channel, int note) const {
    if (channel < 0 || channel >= kChannels || note < 0 || note >= kNotes) return 0.0f;
    return m_notes[channel][note].level;
}

int32_t CMidiNoteTable::FramesSinceNoteOn(int channel, int note) const {
    // The indices are used unchecked: callers pass channel 0 to 15 and note 0 to 127.
    return m_notes[channel][note].frames;
}

float CMidiNoteTable::GetPan(int channel) const {
    if (channel < 0 || channel >= kChannels) return 0.0f;
    return static_cast<float>(m_pans[channel].load());
}

int CMidiNoteTable::SetRate(float fps, float factor) {
    m_framesPerSecond = fps;
    m_rateFactor = factor;
    return 1;
}

// Computes the level from the stored velocity and the age, not from the previous level, so
// rounding does not add up. At 60 fps and factor 1, velocity 100 is still 75 at age 30 and reaches
// 0 at age 60. The age stops counting once the note is silent.
int CMidiNoteTable::DecayNote(int channel, int note) {
    if (channel < 0 || channel >= kChannels || note < 0 || note >= kNotes) return 1;
    Note& n = m_notes[channel][note];
    if (!(n.level.load() > 0.0f)) return 1;
    const float steps = m_rateFactor.load() * m_framesPerSecond.load();
    const float frames = static_cast<float>(n.frames.load());
    const float velocity = n.velocity.load();
    // A rate of 0 or less skips the division and silences the note at once.
    if (steps > 0.0f && frames <= steps)
        n.level = velocity - (velocity / (steps * steps)) * (frames * frames);
    else
        n.level = 0.0f;
    n.frames = n.frames.load() + 1;
    return 1;
}

int CMidiNoteTable::ToggleChannel(int channel) {
    if (channel < 1 || channel > kChannels) return 1;
    // Flips the bit in one atomic step; channel 3 is bit 2, mask 4.
    m_ignoredChannels.fetch_xor(1u << (channel - 1));
    return 1;
}

bool CMidiNoteTable::IsChannelIgnored(int channel) const {
    if (channel < 1 || channel > kChannels) return false;
    return (m_ignoredChannels.load() >> (channel - 1)) & 1u;
}

CMidiInDevice::CMidiInDevice(CMidiNoteTable* table) : m_table(table) {}

CMidiInDevice::~CMidiInDevice() {
    Close();
}

void CMidiInDevice::EnumDevices() {
    m_deviceNames = vtn::midi::MidiInPort::PortNames();
    m_deviceCount = static_cast<int32_t>(m_deviceNames.size());
}

int CMidiInDevice::Open(unsigned port) {
    if (port >= vtn::midi::MidiInPort::PortNames().size()) return MMSYSERR_BADDEVICEID;
    // The callback captures the table pointer rather than this object, so the table must outlive
    // the open port.
    CMidiNoteTable* table = m_table;
    const bool opened =
        m_port.Open(port, [table](uint32_t message) { table->OnShortMessage(message); });
    return opened ? MMSYSERR_NOERROR : MMSYSERR_ERROR;
}

bool CMidiInDevice::Start() {
    // The result of Open is not needed here: without an open port the Start below fails and the
    // flag stays 0.
    if (!m_port.IsOpen() && m_portToOpen) Open(*m_portToOpen);
    if (!m_port.Start()) return false;
    m_started = 1;
    return true;
}

void CMidiInDevice::Stop() {
    // Makes Stop harmless when nothing runs, so Close and the destructor can call it at any time.
    if (m_started.load() != 1) return;
    m_started = 0;
    m_port.Stop();
}

void CMidiInDevice::Close() {
    Stop();
    m_port.Close();
}
