#pragma once
// The sequencer: on every timer tick it sends the due events of the buffer at the head of its
// queue to the output device, keeps the note tables, tempo and time signature, detects beats,
// and hands each finished buffer back to its owner.
#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "notecast/dll/MidiEvent.h"
#include "notecast/dll/MidiSequence.h"
#include "notecast/dll/WindowMessages.h"
#include "platform/midi/MidiOut.h"
#include "platform/midi/PeriodicTimer.h"
#include "platform/sys/Event.h"

namespace notecast {

// One buffer of the player's ring: a run of copied event records.
struct MidiBuffer {
    std::unique_ptr<MidiEvent[]> data;
    uint32_t length{};      // bytes
    uint32_t bytesInUse{};  // records x 16
    uint32_t user{};        // index in the ring
    uint32_t firstIndex{};  // array index of the first record
};

// Thread: Open, Close, Push and the caller operations from the owner's threads; Tick on the
// timer's thread. m_tickMutex serialises Tick with every caller operation that touches the
// playing state or the output; the queue has its own lock, held only briefly.
class PlaybackEngine {
public:
    static constexpr double kDefaultTempo = 100.0;
    static constexpr uint16_t kFourFour = 0x0404;
    static constexpr uint8_t kDefaultBeatRate = 50;
    static constexpr int32_t kNoFineTuning = 8192;
    static constexpr uint32_t kNoBeatWindow = 0xFFFFFFFF;

    explicit PlaybackEngine(const MidiSequence& sequence);
    virtual ~PlaybackEngine();

    // Opens the output device (kMidiMapper for the default) and starts the timer; each finished
    // buffer is then told to `done`. False when the device does not exist or cannot be opened.
    bool Open(int device, const BufferNotification& done);
    // Stops the timer, empties the queue, ends every note and closes the device; false when the
    // device's reset failed.
    bool Close();
    bool IsOpen() const;
    bool Push(MidiBuffer* buffer);
    size_t QueuedCount();
    void AllNotesOff();
    void Tick();

    bool SetTransposition(int semitones);
    int8_t Transposition() const { return m_transposition.load(); }
    uint8_t SetBeatRate(uint8_t rate);
    uint8_t BeatRate() const { return m_beatRate.load(); }

    // Song time stops: notes off, the elapsed time joins the clock offset.
    void Pause();
    void Resume();
    // Drops every queued buffer; the next buffer pushed is played from its start.
    void Flush();
    // The next tick with a buffer starts the song over at this event of the array: notes off,
    // controllers replayed, tempo and time signature restored. The song time moves at once.
    void RequestSeek(uint32_t eventIndex, uint32_t timeMs);
    // Collects the tempo and time-signature events of the sequence.
    void RebuildLists();

    // Where the song is as heard: an output that keeps the clock has rendered further.
    int64_t SongTime() const;
    // An output that renders its sound ahead of the listener times the song (see MidiOutput).
    bool KeepsOutputClock() const { return m_outputClock.load(); }
    // How far the song as heard is behind the song as sent, in ms.
    int64_t UnheardMs() const;
    int32_t BaseTime() const;
    double Tempo() const { return m_tempo.load(); }
    uint16_t TimeSignature() const { return m_timeSignature.load(); }
    uint32_t Position() const { return m_position.load(); }
    const NoteState* NoteRow(uint8_t channel) const { return m_notes[channel].data(); }
    bool IsSounding(uint8_t channel, uint8_t note) const { return m_sounding[channel][note]; }
    int32_t FineTuning() const { return m_fineTuning; }
    void SetWindow(void* window) { m_window = window; }
    void* Window() const { return m_window.load(); }

    static double NoteFrequency(int note, int32_t fineTuning);

private:
    void ResetPlayingFields();
    void ClearNoteTables();
    bool Send(uint32_t message);
    void ApplySeek();
    // Control-change rules: fine tuning from an RPN 1 sequence, channel volume from controller 7.
    void ApplyControlRules(const MidiEvent& event, uint32_t arrayIndex);
    void HandleChannelMessage(const MidiEvent& event, uint32_t arrayIndex);
    void HandleMeta(const MidiEvent& event, double* newTempo);
    void DetectBeat(int64_t songTime);

    const MidiSequence& m_sequence;
    std::unique_ptr<vtn::midi::MidiOutput> m_output;
    vtn::midi::PeriodicTimer m_timer;
    BufferNotification m_done;

    std::atomic<uint32_t> m_position{};
    std::atomic<int64_t> m_clockOffset{};
    int32_t m_clockStart{};
    std::atomic<bool> m_clockStarted{false};
    std::array<std::array<NoteState, 128>, 16> m_notes{};
    std::array<std::array<uint8_t, 128>, 16> m_sounding{};
    std::array<std::array<int8_t, 128>, 16> m_transpositionUsed{};
    std::atomic<void*> m_window{nullptr};
    int32_t m_fineTuning{kNoFineTuning};
    std::atomic<double> m_tempo{kDefaultTempo};
    std::atomic<uint16_t> m_timeSignature{kFourFour};
    uint32_t m_lastBeat{};
    uint32_t m_beatWindowEnd{kNoBeatWindow};
    std::array<uint8_t, 16> m_channelVolumes{};
    std::atomic<uint8_t> m_beatRate{kDefaultBeatRate};
    std::atomic<int64_t> m_elapsed{};
    uint32_t m_seekIndex{};
    bool m_seekPending{false};
    std::vector<std::pair<uint32_t, double>> m_tempoList;
    std::vector<std::pair<uint32_t, uint16_t>> m_timeSignatureList;
    std::atomic<int8_t> m_transposition{};
    unsigned m_timerPeriod{1};
    vtn::sys::Event m_enable{true, false};
    std::atomic<bool> m_outputClock{false};
    mutable std::recursive_mutex m_tickMutex;

    std::mutex m_queueMutex;
    std::deque<MidiBuffer*> m_queue;
};

}  // namespace notecast
