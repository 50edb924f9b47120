/*
 * Sends timed MIDI events from queued buffers to an output device. Open chooses what drives Tick:
 * the output itself as it renders, or a periodic timer. Each tick derives the song time from
 * m_clockOffset plus m_elapsed, sends what is due in the front buffer, looks for a beat and hands
 * a finished buffer back through m_done. RequestSeek only notes a seek; the next tick that finds a
 * buffer carries it out. Locked methods call one another, so m_tickMutex must be recursive, and
 * where both locks are held it is taken before m_queueMutex.
 */
#include "notecast/dll/PlaybackEngine.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "notecast/dll/VirtualClock.h"
#include "notecast/dll/WindowMessages.h"
#include "platform/sys/Trace.h"

namespace notecast {

namespace {

constexpr uint8_t kControlChange = 0xB0;
constexpr uint8_t kProgramChange = 0xC0;
constexpr uint8_t kChannelPressure = 0xD0;
constexpr uint8_t kNoteOff = 0x80;
constexpr uint8_t kNoteOn = 0x90;
constexpr uint8_t kAllNotesOff = 123;
constexpr uint8_t kVolume = 7;
constexpr uint8_t kDataEntry = 6;
constexpr uint8_t kDataEntryFine = 38;
constexpr uint8_t kRpnFine = 100;
constexpr uint8_t kRpnCoarse = 101;
// A tick seldom lands exactly on a beat, so one within this many milliseconds after it still
// counts.
constexpr uint32_t kBeatWindowMs = 64;
// Applied once per reported beat to released notes: a level of 100 falls to 60, 36, then 21.
constexpr double kBeatFade = 0.6;

// The status goes in the lowest byte: 0x90, 60, 100 gives 0x643C90.
uint32_t Pack(uint8_t status, uint8_t data1, uint8_t data2) {
    return status | uint32_t(data1) << 8 | uint32_t(data2) << 16;
}

bool IsControl(const MidiEvent& e, uint8_t controller) {
    return (StatusOf(e) & 0xF0) == kControlChange && Data1Of(e) == controller;
}

}  // namespace

PlaybackEngine::PlaybackEngine(const MidiSequence& sequence) : m_sequence(sequence) {
    ResetPlayingFields();
}

// The tick callbacks hold this object's address, so they have to end before its members go.
PlaybackEngine::~PlaybackEngine() {
    Close();
}

// Note 69 is octave 69 / 12 - 1 = 4, step 9: 16.35159 x 16 x 1.6818, about 440 Hz. Fine tuning
// then blends linearly towards the next semitone up or down; d = 0.5 gives a factor of about
// 1.0297.
double PlaybackEngine::NoteFrequency(int note, int32_t fineTuning) {
    const double base = 16.35159 * std::pow(2.0, note / 12 - 1) * std::pow(2.0, (note % 12) / 12.0);
    const double d = (fineTuning - kNoFineTuning) / double(kNoFineTuning);
    const double factor =
        d >= 0 ? (1 - d) + d * 1.0594630943592953 : (-d) * 0.94387431268169342 + (1 + d);
    return base * factor;
}

// The caller holds m_tickMutex. This also forgets the shift each note was started with, so
// sounding notes have to be silenced first: a later note-off would go out untransposed.
void PlaybackEngine::ClearNoteTables() {
    for (auto& row : m_notes) row.fill(NoteState{});
    for (auto& row : m_sounding) row.fill(0);
    for (auto& row : m_transpositionUsed) row.fill(0);
}

// The transposition is not among these fields, so it survives closing and reopening, while the
// beat rate returns to its default.
void PlaybackEngine::ResetPlayingFields() {
    std::lock_guard lock(m_tickMutex);
    m_position = 0;
    m_clockOffset = 0;
    m_clockStart = 0;
    m_clockStarted = false;
    ClearNoteTables();
    m_fineTuning = kNoFineTuning;
    m_tempo = kDefaultTempo;
    m_timeSignature = kFourFour;
    m_lastBeat = 0;
    m_beatWindowEnd = kNoBeatWindow;
    m_channelVolumes.fill(127);
    m_beatRate = kDefaultBeatRate;
    m_elapsed = 0;
    m_seekIndex = 0;
    m_seekPending = false;
}

// The lists hold indexes into the present event array, so they have to be rebuilt whenever it is
// replaced. Entries are in ascending order, which ApplySeek relies on. A tempo of 0 is skipped, as
// it would be a division by zero.
void PlaybackEngine::RebuildLists() {
    std::lock_guard lock(m_tickMutex);
    m_tempoList.clear();
    m_timeSignatureList.clear();
    const MidiEvent* events = m_sequence.GetFirstEvent();
    for (uint32_t i = 0; i < m_sequence.EventCount(); ++i) {
        const MidiEvent& e = events[i];
        if (StatusOf(e) != kMetaStatus || e.payload == 0) continue;
        const auto payload = m_sequence.Payload(e);
        if (Data1Of(e) == kMetaTempo) {
            if (const uint32_t micros = TempoMicroseconds(payload))
                m_tempoList.emplace_back(i, kMicrosPerMinute / micros);
        } else if (Data1Of(e) == kMetaTimeSignature) {
            if (const uint16_t value = TimeSignatureValue(payload))
                m_timeSignatureList.emplace_back(i, value);
        }
    }
}

bool PlaybackEngine::Open(int device, const BufferNotification& done) {
    // Refused before Close, so a bad device number leaves an output that is already open playing.
    if (device != vtn::midi::kMidiMapper &&
        (device < 0 || static_cast<unsigned>(device) >= vtn::midi::MidiOutputDeviceCount()))
        return false;
    Close();
    ResetPlayingFields();
    m_done = done;
    std::string error;
    auto output = vtn::midi::OpenMidiOutput(device, &error);
    if (!output) {
        vtn::sys::DebugTrace("notecast: MIDI output %d cannot be opened: %s\n", device,
                             error.c_str());
        return false;
    }
    {
        std::lock_guard lock(m_tickMutex);
        m_output = std::move(output);
    }
    // Ticks may begin before m_outputClock has received the answer of StartTicks; with m_enable
    // clear they return without using it.
    m_enable.Reset();
    // An output that keeps the clock ticks the song as it renders it; any other has a timer.
    m_outputClock = m_output->StartTicks([this] { Tick(); });
    if (m_outputClock) {
        m_enable.Set();
        return true;
    }
    const vtn::midi::TimerCaps caps = vtn::midi::TimerDeviceCaps();
    m_timerPeriod = std::min(std::max(caps.periodMin, 1u), caps.periodMax);
    if (!m_timer.Start(m_timerPeriod, [this] { Tick(); })) {
        std::lock_guard lock(m_tickMutex);
        m_output.reset();
        return false;
    }
    m_enable.Set();
    return true;
}

// Both tick sources stop before the output goes. Queued buffers are dropped without a
// notification, and the result is that of the device reset, or true when no output was open.
bool PlaybackEngine::Close() {
    m_timer.Stop();
    // Not under the tick lock, which a tick waiting to run may be waiting for.
    if (m_outputClock.load() && m_output) m_output->StopTicks();
    m_outputClock = false;
    m_enable.Reset();
    {
        std::lock_guard lock(m_queueMutex);
        m_queue.clear();
    }
    bool ok = true;
    {
        std::lock_guard lock(m_tickMutex);
        if (m_output) {
            AllNotesOff();
            ok = m_output->Reset();
            m_output.reset();
        }
    }
    ResetPlayingFields();
    return ok;
}

bool PlaybackEngine::IsOpen() const {
    return m_timer.IsRunning() || m_outputClock.load();
}

// With an output clock, the time is what has been heard, not what was rendered: offset 5000,
// elapsed 300 and 180 heard give 5180. The clamp keeps it from running before the start or past
// the last tick.
int64_t PlaybackEngine::SongTime() const {
    std::lock_guard lock(m_tickMutex);
    const int64_t elapsed = m_elapsed.load();
    if (!m_outputClock.load() || !m_output || !m_clockStarted.load())
        return m_clockOffset.load() + elapsed;
    const int64_t heard = m_output->HeardMs() - m_clockStart;
    return m_clockOffset.load() + std::clamp<int64_t>(heard, 0, elapsed);
}

int64_t PlaybackEngine::UnheardMs() const {
    std::lock_guard lock(m_tickMutex);
    if (!m_outputClock.load() || !m_output || !m_clockStarted.load()) return 0;
    return std::max<int64_t>(0, m_clockStart + m_elapsed.load() - m_output->HeardMs());
}

// Only the pointer is queued, so the buffer has to stay alive and unchanged until it is notified
// or the queue is cleared.
bool PlaybackEngine::Push(MidiBuffer* buffer) {
    std::lock_guard lock(m_queueMutex);
    m_queue.push_back(buffer);
    return true;
}

size_t PlaybackEngine::QueuedCount() {
    std::lock_guard lock(m_queueMutex);
    return m_queue.size();
}

// Taking the tick lock first means no tick is in the middle of a buffer. The position is a byte
// offset into the front buffer, so it goes back to 0 with the queue.
void PlaybackEngine::Flush() {
    std::lock_guard tick(m_tickMutex);
    std::lock_guard lock(m_queueMutex);
    m_queue.clear();
    m_position = 0;
}

bool PlaybackEngine::Send(uint32_t message) {
    return m_output && m_output->Send(message);
}

void PlaybackEngine::AllNotesOff() {
    std::lock_guard lock(m_tickMutex);
    if (!m_output) return;
    for (uint8_t channel = 0; channel < 16; ++channel)
        Send(Pack(kControlChange | channel, kAllNotesOff, 0));
}

// Takes effect at the next note-on; notes already sounding end with the shift they started with.
bool PlaybackEngine::SetTransposition(int semitones) {
    const int8_t n = static_cast<int8_t>(semitones);
    m_transposition = std::clamp<int8_t>(n, -64, 64);
    return true;
}

uint8_t PlaybackEngine::SetBeatRate(uint8_t rate) {
    m_beatRate = rate;
    return rate;
}

// Clearing m_enable before waiting for the lock turns away ticks that are also waiting. The heard
// time has to be read before the output drops its data and before the offset and elapsed time that
// form it change.
void PlaybackEngine::Pause() {
    m_enable.Reset();
    std::lock_guard lock(m_tickMutex);
    const int64_t heard = SongTime();
    AllNotesOff();
    if (m_outputClock && m_output) m_output->DropUnheard();
    m_clockOffset = heard;
    m_elapsed = 0;  // the song time stands still until Resume
}

void PlaybackEngine::Resume() {
    std::lock_guard lock(m_tickMutex);
    // What the output rendered while paused would hold the song back by as much.
    if (m_outputClock && m_output) m_output->DropUnheard();
    // The next tick takes a fresh starting time, so the length of the pause is not counted as song
    // time.
    m_clockStarted = false;
    m_elapsed = 0;
    m_enable.Set();
}

// The queue is left alone: play goes on from the start of whichever buffer is at its front when
// the next tick runs.
void PlaybackEngine::RequestSeek(uint32_t eventIndex, uint32_t timeMs) {
    std::lock_guard lock(m_tickMutex);
    if (m_outputClock && m_output) m_output->DropUnheard();
    m_seekIndex = eventIndex;
    m_seekPending = true;
    m_clockOffset = timeMs;
    m_elapsed = 0;
    m_clockStarted = false;
    m_position = 0;
}

int32_t PlaybackEngine::BaseTime() const {
    return m_clockStarted.load() ? m_clockStart : VirtualClock::Now();
}

void PlaybackEngine::ApplyControlRules(const MidiEvent& event, uint32_t arrayIndex) {
    const uint8_t controller = Data1Of(event) & 0x7F;
    const uint8_t value = Data2Of(event) & 0x7F;
    // Fine tuning takes four adjacent events: controllers 101 = 0, 100 = 1, 6 and 38. Values 64
    // and 0 give 128 x 64 + 0 = 8192. The index counts in the whole sequence, so the three earlier
    // events are found even when they lay in a previous buffer.
    if (controller == kDataEntryFine && arrayIndex >= 3 && arrayIndex <= m_sequence.EventCount()) {
        const MidiEvent* e = m_sequence.GetFirstEvent() + arrayIndex - 3;
        if (IsControl(e[0], kRpnCoarse) && Data2Of(e[0]) == 0 && IsControl(e[1], kRpnFine) &&
            Data2Of(e[1]) == 1 && IsControl(e[2], kDataEntry))
            m_fineTuning = 128 * (Data2Of(e[2]) & 0x7F) + value;
    }
    if (controller == kVolume) m_channelVolumes[StatusOf(event) & 0x0F] = value;
}

void PlaybackEngine::HandleChannelMessage(const MidiEvent& event, uint32_t arrayIndex) {
    const uint8_t status = StatusOf(event);
    const uint8_t channel = status & 0x0F;
    const uint8_t note = Data1Of(event) & 0x7F;
    const uint8_t velocity = Data2Of(event) & 0x7F;
    uint32_t message = event.message;
    switch (status & 0xF0) {
        case kControlChange:
            ApplyControlRules(event, arrayIndex);
            break;
        case kProgramChange:
            // Programs 0, 2 and 3 on the first channel also serve as marks for the host's window;
            // the message still goes to the device.
            if (channel == 0) {
                void* window = m_window.load();
                if (note == 0) PostToWindow(window, WM_MIDI_MARK0, 0, 0);
                if (note == 2) PostToWindow(window, WM_MIDI_MARK2, event.timeMs, 0);
                if (note == 3) PostToWindow(window, WM_MIDI_MARK3, event.timeMs, 0);
            }
            break;
        case kNoteOn:
            if (velocity > 0) {
                // Read once, since the host may change it meanwhile. A note 60 started at +3
                // sounds as 63, and the stored shift makes its note-off 63 too, even if the
                // transposition is 0 by then.
                const int8_t t = m_transposition.load();
                m_transpositionUsed[channel][note] = t;
                const double frequency = NoteFrequency(note, m_fineTuning);
                // Volume 100 and velocity 64 give 6400 / 127 = 50; with both at most 127, the
                // result fits the byte.
                const auto level = static_cast<uint8_t>(m_channelVolumes[channel] * velocity / 127);
                m_notes[channel][note] = NoteState{frequency, level};
                m_sounding[channel][note] = 1;
                message = Pack(status, static_cast<uint8_t>((note + t) & 0x7F), velocity);
                break;
            }
            // A note-on with velocity 0 is a note-off in MIDI. The level stays in the table, for
            // DetectBeat to fade.
            [[fallthrough]];
        case kNoteOff: {
            const int8_t used = m_transpositionUsed[channel][note];
            m_sounding[channel][note] = 0;
            message = Pack(status, static_cast<uint8_t>((note + used) & 0x7F), velocity);
            break;
        }
        default:
            break;
    }
    Send(message);
}

// The new tempo goes back to Tick instead of into m_tempo, so beat detection in this tick still
// uses the old one; a time signature counts at once.
void PlaybackEngine::HandleMeta(const MidiEvent& event, double* newTempo) {
    const auto payload = m_sequence.Payload(event);
    if (Data1Of(event) == kMetaTempo) {
        if (const uint32_t micros = TempoMicroseconds(payload))
            *newTempo = kMicrosPerMinute / micros;
    } else if (Data1Of(event) == kMetaTimeSignature) {
        if (const uint16_t value = TimeSignatureValue(payload)) {
            m_timeSignature = value;
            PostToWindow(m_window.load(), WM_MIDI_TIMESIG, value, 0);
        }
    }
}

void PlaybackEngine::ApplySeek() {
    // The notes are silenced while the old state still stands, before the tables are cleared.
    AllNotesOff();
    m_position = 0;
    m_elapsed = 0;
    m_lastBeat = 0;
    m_seekPending = false;
    m_clockStarted = false;
    m_beatWindowEnd = kNoBeatWindow;
    ClearNoteTables();
    // Replay what shapes the sound from the start of the song up to the target.
    const uint32_t target = std::min(m_seekIndex, m_sequence.EventCount());
    const MidiEvent* events = m_sequence.GetFirstEvent();
    for (uint32_t i = 0; i < target; ++i) {
        const MidiEvent& e = events[i];
        const uint8_t kind = StatusOf(e) & 0xF0;
        if (!IsChannelMessage(e)) continue;
        // The rules also run on skipped controllers, so volumes and tuning match the target. Notes
        // are not replayed, so seeking stays silent.
        if (kind == kControlChange) ApplyControlRules(e, i);
        if (kind == kControlChange || kind == kProgramChange || kind == kChannelPressure)
            Send(e.message);
    }
    double tempo = kDefaultTempo;
    // The last entry before the target wins: with entries at 0, 40 and 90, target 50 takes the one
    // at 40. An event at the target itself is left for Tick.
    for (const auto& [index, bpm] : m_tempoList)
        if (index < target) tempo = bpm;
    m_tempo = tempo;
    for (const auto& [index, value] : m_timeSignatureList)
        if (index < target) m_timeSignature = value;
    ClearNoteTables();
}

void PlaybackEngine::DetectBeat(int64_t songTime) {
    const uint8_t rate = m_beatRate.load();
    // At 120 BPM a quarter is 500 ms. In 4/4, rate 50 gives beats of 500 ms, 51 gives 250 and 49
    // gives 1000; in 6/8 rate 50 gives 250.
    const double m = rate > 50 ? rate - 49.0 : rate < 50 ? 1.0 / (51 - rate) : 1.0;
    const double perQuarter = 60000.0 / m_tempo.load();
    const unsigned denominator = m_timeSignature.load() & 0xFF;
    if (denominator == 0) return;  // a denominator too large for its byte: no beat length
    const double length = std::trunc(4.0 / denominator * perQuarter / m);
    // Written as a negated range so that NaN is refused too; a length of 0 would divide by zero
    // below.
    if (!(length >= 1.0 && length < 4294967296.0)) return;
    const auto beatLength = static_cast<uint32_t>(length);
    const auto t = static_cast<uint32_t>(songTime);
    // With a length of 500 and the last beat at 0, a tick at 505 leaves 5 and counts. The window
    // then ends at 568, and ticks up to there are turned away by the next test.
    if ((t - m_lastBeat) % beatLength >= kBeatWindowMs) return;
    if (m_beatWindowEnd != kNoBeatWindow && m_beatWindowEnd >= t) return;
    m_lastBeat = t;
    m_beatWindowEnd = t + kBeatWindowMs - 1;
    PostToWindow(m_window.load(), WM_MIDI_BEAT, t,
                 static_cast<intptr_t>(static_cast<int64_t>(perQuarter)));
    for (uint8_t c = 0; c < 16; ++c)
        for (uint8_t k = 0; k < 128; ++k)
            if (!m_sounding[c][k] && m_notes[c][k].level != 0)
                m_notes[c][k].level = static_cast<uint8_t>(m_notes[c][k].level * kBeatFade);
}

void PlaybackEngine::Tick() {
    std::lock_guard lock(m_tickMutex);
    // Tested under the lock, so once Pause has returned no tick sends further events.
    if (!m_enable.IsSet() || !m_output) return;
    MidiBuffer* buffer = nullptr;
    {
        std::lock_guard queue(m_queueMutex);
        // Without a buffer the clock is not started and a seek stays pending, so waiting for data
        // uses up no song time.
        if (m_queue.empty()) return;
        buffer = m_queue.front();
    }
    if (m_seekPending) ApplySeek();

    const int32_t now =
        m_outputClock ? static_cast<int32_t>(m_output->RenderedMs()) : VirtualClock::Now();
    if (!m_clockStarted) {
        // What an output that keeps the clock rendered while the song waited to (re)start would
        // only hold it back: the song starts at once.
        if (m_outputClock) m_output->DropUnheard();
        m_clockStart = now;
        m_clockStarted = true;
    }
    // Unsigned subtraction stays right when the clock wraps: start 0xFFFFFFF0 and now 0x10 give
    // 32.
    m_elapsed =
        static_cast<int32_t>(static_cast<uint32_t>(now) - static_cast<uint32_t>(m_clockStart));
    const int64_t songTime = m_elapsed.load() + m_clockOffset.load();
    double newTempo = m_tempo.load();

    uint32_t position = m_position.load();
    // Only whole records are read, and events already late are sent at once. The position is saved
    // after each, so the next tick resumes at the first event not yet due.
    while (position + sizeof(MidiEvent) <= buffer->bytesInUse) {
        const MidiEvent& event = buffer->data[position / sizeof(MidiEvent)];
        if (static_cast<int64_t>(event.timeMs) > songTime) break;
        // Meta events carry tempo and time signature; they are never sent to the device.
        if (StatusOf(event) == kMetaStatus)
            HandleMeta(event, &newTempo);
        else
            HandleChannelMessage(event, buffer->firstIndex + position / sizeof(MidiEvent));
        position += sizeof(MidiEvent);
        m_position = position;
    }
    DetectBeat(songTime);
    m_tempo = newTempo;

    // False when the loop stopped at a future event; a buffer with no events is finished at once.
    // One tick finishes at most one buffer.
    if (position + sizeof(MidiEvent) > buffer->bytesInUse) {
        m_position = 0;
        {
            std::lock_guard queue(m_queueMutex);
            // The queue lock was free while the buffer was played, so the front is checked again
            // before it is removed.
            if (!m_queue.empty() && m_queue.front() == buffer) m_queue.pop_front();
        }
        // The queue lock is released by now, so a receiver can call Push from within the
        // notification.
        m_done.Notify(m_output.get(), buffer);
    }
}

}  // namespace notecast
