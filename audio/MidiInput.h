#pragma once
// MIDI keyboard input: the port's short messages land in a note table that the analysis
// engine reads every frame instead of audio while MIDI input is started.
// Threads: OnShortMessage runs on the port's thread, the engine reads levels and pans and runs
// DecayNote on its own thread, the user-interface thread toggles channels. Every field is an
// atomic 32-bit value, so a reader sees either the old or the new value.
#include <array>
#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/midi/MidiIn.h"

class CMidiNoteTable {
public:
    static constexpr int kChannels = 16;
    static constexpr int kNotes = 128;

    CMidiNoteTable();
    CMidiNoteTable(const CMidiNoteTable&) = delete;
    CMidiNoteTable& operator=(const CMidiNoteTable&) = delete;

    void Clear();
    int OnShortMessage(uint32_t message);
    int SetNote(int channel, int note, float velocity);
    float GetLevel(int channel, int note) const;
    float GetPan(int channel) const;
    int SetRate(float fps, float factor);
    // One fade step of a sounding note: a parabola from the velocity to 0 over fps x factor
    // steps.
    int DecayNote(int channel, int note);
    // Channel 1..16: notes on an ignored channel are dropped.
    int ToggleChannel(int channel);
    bool IsChannelIgnored(int channel) const;

    int32_t FramesSinceNoteOn(int channel, int note) const;

private:
    struct Note {
        std::atomic<float> velocity{0.0f};
        std::atomic<float> level{0.0f};
        std::atomic<int32_t> frames{0};
    };
    std::array<std::array<Note, kNotes>, kChannels> m_notes;
    std::array<std::atomic<int32_t>, kChannels> m_pans{};
    std::atomic<float> m_framesPerSecond{60.0f};
    std::atomic<float> m_rateFactor{1.0f};
    std::atomic<uint32_t> m_ignoredChannels{0};  // bit c-1 set: channel c ignored
};

// The one note table of the program.
extern CMidiNoteTable g_midiNoteTable;

// Result codes of Open, as the system's MIDI service numbers them.
constexpr int MMSYSERR_NOERROR = 0;
constexpr int MMSYSERR_ERROR = 1;
constexpr int MMSYSERR_BADDEVICEID = 2;

// One MIDI input port feeding a note table. Owned by the user-interface thread; the engine
// reads only the started flag.
class CMidiInDevice {
public:
    explicit CMidiInDevice(CMidiNoteTable* table = &g_midiNoteTable);
    ~CMidiInDevice();
    CMidiInDevice(const CMidiInDevice&) = delete;
    CMidiInDevice& operator=(const CMidiInDevice&) = delete;

    void EnumDevices();
    int Open(unsigned port);
    // The port Start opens when none is open: the ports are looked at only when first used.
    void OpenWhenStarted(unsigned port) { m_portToOpen = port; }
    // False, and nothing started, when no port is open (or opens).
    bool Start();
    void Stop();
    void Close();

    bool IsStarted() const { return m_started.load(); }
    bool IsOpen() const { return m_port.IsOpen(); }
    int deviceCount() const { return m_deviceCount; }
    const std::vector<std::string>& deviceNames() const { return m_deviceNames; }
    const std::string& error() const { return m_port.error(); }

private:
    CMidiNoteTable* m_table;
    int32_t m_deviceCount{};
    std::vector<std::string> m_deviceNames;
    vtn::midi::MidiInPort m_port;
    std::optional<unsigned> m_portToOpen;
    std::atomic<int32_t> m_started{0};
};

extern CMidiInDevice* g_midiInDevice;
