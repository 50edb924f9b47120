/*
 * Plays a loaded song through a ring of buffers passed between two threads. Play opens the engine
 * and starts the feeder, whose Step copies events into the next buffer, pushes it and waits for a
 * free one; the engine's timer thread reports played buffers to OnBufferDone, which moves the read
 * index and releases the semaphore. Stopping, seeking and reloading halt the feeder before they
 * touch what it reads, all under m_control. The feeder ends the song itself once the queue is
 * played out, and only tries for m_control, as the holder may be waiting for the feeder to finish.
 */
#include "notecast/dll/MidiPlayer.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "notecast/dll/WindowMessages.h"

namespace notecast {

namespace {
constexpr int kFeederIdleMs = 60;
constexpr int kSemaphorePollMs = 10;
// The longest a song's end waits for its sound to be heard: far more than any output renders ahead.
constexpr int kEndWaitMs = 2000;
constexpr int kEndPollMs = 5;
}  // namespace

// Wakes nobody, as it is called only before a feeder is started.
void BufferSemaphore::Reset(int count, int maximum) {
    std::lock_guard lock(m_mutex);
    m_count = count;
    m_maximum = maximum;
}

void BufferSemaphore::Release(int times) {
    {
        std::lock_guard lock(m_mutex);
        // The cap keeps the count within the ring: at 3 of 3, another release leaves 3.
        m_count = std::min(m_count + times, m_maximum);
    }
    m_cv.notify_all();
}

void BufferSemaphore::ReleaseToFull() {
    {
        std::lock_guard lock(m_mutex);
        m_count = m_maximum;
    }
    m_cv.notify_all();
}

// False when the time runs out with the count still 0, which is then left alone. The predicate
// also absorbs wake-ups that no release caused.
bool BufferSemaphore::AcquireFor(int ms) {
    std::unique_lock lock(m_mutex);
    if (!m_cv.wait_for(lock, std::chrono::milliseconds(ms), [this] { return m_count > 0; }))
        return false;
    --m_count;
    return true;
}

// If the default ring cannot be allocated the player still exists, but Play returns false until
// CreateRing succeeds.
MidiPlayer::MidiPlayer() : m_engine(m_sequence) {
    CreateRing(kDefaultRingCount, kDefaultBufferBytes);
}

MidiPlayer::~MidiPlayer() {
    ReleaseRing();
    // A song that ended by itself is already Stopped, so ReleaseRing does not halt its feeder; the
    // thread is ended here, before the members Step uses are gone.
    Destroy();
    m_engine.Close();
}

bool MidiPlayer::CreateRing(uint16_t count, uint32_t bytes) {
    if (count < 2 || bytes < kMinBufferBytes) return false;
    // The mutex is recursive: ReleaseRing takes it again on this thread.
    std::lock_guard lock(m_control);
    ReleaseRing();
    try {
        // The old ring is already gone, so a failed allocation leaves the player with none.
        // Building aside keeps a half-made ring out of m_ring.
        std::vector<MidiBuffer> ring(count);
        for (uint16_t i = 0; i < count; ++i) {
            ring[i].data.reset(new MidiEvent[bytes / sizeof(MidiEvent)]());
            ring[i].length = bytes;
            // OnBufferDone derives the read index from this position in the ring.
            ring[i].user = i;
        }
        m_ring = std::move(ring);
    } catch (const std::bad_alloc&) {
        return false;
    }
    m_bufferBytes = bytes;
    return true;
}

bool MidiPlayer::ReleaseRing() {
    std::lock_guard lock(m_control);
    if (State() != PlayerState::Stopped) StopLocked();
    m_ring.clear();
    m_bufferBytes = 0;
    return true;
}

bool MidiPlayer::Open(const char* path) {
    std::lock_guard lock(m_control);
    // The feeder and the timer read the array that a load replaces.
    if (State() != PlayerState::Stopped) StopLocked();
    m_current = -1;
    m_startSeek = false;
    if (!m_sequence.Load(path)) {
        // A failed load has emptied the sequence, so the engine must drop what it built from the
        // old events too.
        m_engine.RebuildLists();
        return false;
    }
    m_current = m_sequence.EventCount() ? 0 : -1;
    m_division = m_sequence.GetDivision();
    m_engine.RebuildLists();
    return true;
}

// Takes no lock and stops nothing itself: a running feeder finds the -1 in a later Step and ends
// the playback with WM_MIDI_NOSEQUENCE. The loaded events stay in place.
bool MidiPlayer::Close() {
    m_current = -1;
    return true;
}

bool MidiPlayer::Play() {
    std::lock_guard lock(m_control);
    if (m_ring.empty()) return false;
    if (State() != PlayerState::Stopped) StopLocked();
    // Stays unset until state and indices are ready; a feeder that starts sooner merely idles.
    m_running.Reset();
    m_idle.Set();
    // One less than the ring size, because the buffer at the write index is already the feeder's.
    // With 3 buffers it fills 0, 1 and 2, then gets 0 back only after a release.
    m_semaphore.Reset(static_cast<int>(m_ring.size()) - 1, static_cast<int>(m_ring.size()));
    const BufferNotification done{BufferNotification::kFunction,
                                  reinterpret_cast<uintptr_t>(&MidiPlayer::OnBufferDone),
                                  reinterpret_cast<uintptr_t>(this)};
    if (!m_engine.Open(m_outputDevice.load(), done)) return false;
    const int64_t current = m_current.load();
    if (m_startSeek && current >= 0)
        m_engine.RequestSeek(static_cast<uint32_t>(current), m_startSeekTime);
    m_startSeek = false;
    m_state = static_cast<int>(PlayerState::Playing);
    m_readIndex = 0;
    m_writeIndex = 0;
    if (!StartFeederLocked()) {
        m_state = static_cast<int>(PlayerState::Stopped);
        m_engine.Close();
        return false;
    }
    m_running.Set();
    return true;
}

bool MidiPlayer::StartFeederLocked() {
    return Create(vtn::sys::ThreadPriority::Highest);
}

bool MidiPlayer::Stop() {
    std::lock_guard lock(m_control);
    return StopLocked();
}

// False when nothing was playing, and also when the engine's Close returns false.
bool MidiPlayer::StopLocked() {
    if (State() == PlayerState::Stopped) return false;
    return EndPlaybackLocked(false);
}

void MidiPlayer::HaltFeederLocked() {
    // Must precede the release: the woken feeder then finds m_running unset in its next Step and
    // pushes no further buffer.
    m_running.Reset();
    m_semaphore.ReleaseToFull();  // wakes a feeder waiting for a free buffer
    Destroy();
}

// With fromFeeder set, Destroy is skipped, since a thread cannot wait for its own end. SeekLocked
// passes true as well when its new feeder failed to start and there is none to halt.
bool MidiPlayer::EndPlaybackLocked(bool fromFeeder) {
    m_engine.AllNotesOff();
    if (fromFeeder) {
        m_running.Reset();
        m_semaphore.ReleaseToFull();
    } else {
        HaltFeederLocked();
    }
    m_current = m_sequence.EventCount() ? 0 : -1;
    m_startSeek = false;
    // Set before Close, so that a buffer reported done from here on finds the player stopped and
    // leaves index and semaphore alone.
    m_state = static_cast<int>(PlayerState::Stopped);
    m_readIndex = 0;
    const bool closed = m_engine.Close();
    // Only after Close, because the engine was given pointers to these buffers.
    ClearRingLocked();
    return closed;
}

void MidiPlayer::ClearRingLocked() {
    for (MidiBuffer& buffer : m_ring) {
        std::fill_n(buffer.data.get(), buffer.length / sizeof(MidiEvent), MidiEvent{});
        buffer.bytesInUse = 0;
        buffer.firstIndex = 0;
    }
}

bool MidiPlayer::Pause() {
    std::lock_guard lock(m_control);
    if (State() != PlayerState::Playing) return false;
    m_running.Reset();
    // Must be set before the seek below, which starts a new feeder but lets it run only in state
    // Playing.
    m_state = static_cast<int>(PlayerState::Paused);
    m_engine.Pause();
    // The output had rendered further than was heard and dropped it: the song goes on from
    // what was heard last.
    if (m_engine.KeepsOutputClock()) SeekLocked(static_cast<uint32_t>(m_engine.SongTime()), true);
    return true;
}

bool MidiPlayer::Resume() {
    std::lock_guard lock(m_control);
    if (State() != PlayerState::Paused) return false;
    m_running.Set();
    m_state = static_cast<int>(PlayerState::Playing);
    m_engine.Resume();
    return true;
}

bool MidiPlayer::SetTimePos(uint32_t ms) {
    std::lock_guard lock(m_control);
    return SeekLocked(ms, false);
}

bool MidiPlayer::SeekLocked(uint32_t ms, bool keepTime) {
    const MidiEvent* events = m_sequence.GetFirstEvent();
    const uint32_t count = m_sequence.EventCount();
    // With events at 0, 500 and 1000 ms, a seek to 600 picks the third. It plays at once when the
    // time becomes 1000, or after the remaining 400 ms when keepTime holds the time at 600.
    uint32_t target = 0;
    while (target < count && events[target].timeMs < ms) ++target;
    if (target == count) return false;
    const uint32_t time = keepTime ? ms : events[target].timeMs;

    if (State() == PlayerState::Stopped) {
        m_current = target;
        m_startSeek = true;
        m_startSeekTime = time;
        return true;
    }
    // Feed again from the target: the buffers queued so far belong to the old position.
    HaltFeederLocked();
    m_engine.Flush();
    ClearRingLocked();
    m_writeIndex = 0;
    m_readIndex = 0;
    m_current = target;
    m_engine.RequestSeek(target, time);
    // HaltFeederLocked left the count at the full ring size, one more than a fresh feeder may
    // start with.
    m_semaphore.Reset(static_cast<int>(m_ring.size()) - 1, static_cast<int>(m_ring.size()));
    m_idle.Set();
    if (!StartFeederLocked()) {
        EndPlaybackLocked(true);
        return false;
    }
    if (State() == PlayerState::Playing) m_running.Set();
    return true;
}

// Accepts only a rewind to 0, which also drops a seek waiting for the next Play.
bool MidiPlayer::SetEventPos(int32_t position) {
    if (position != 0) return false;
    std::lock_guard lock(m_control);
    m_current = m_sequence.EventCount() ? 0 : -1;
    m_startSeek = false;
    return true;
}

// Each call goes on from the last and reports the next note to end on the channel. A repeated
// note-on replaces the start: on at 500 and 800, off at 1000 gives start 800, duration 200. One
// scan position and one table of start times serve all channels, so a scan of another channel
// begins with ResetNoteInfo.
bool MidiPlayer::GetNoteInfo(int32_t channel, NoteInfo* out) {
    std::lock_guard lock(m_control);
    const uint32_t count = m_sequence.EventCount();
    if (count == 0 || !out) return false;
    const uint8_t wanted = static_cast<uint8_t>(channel & 0xFF);
    const MidiEvent* events = m_sequence.GetFirstEvent();
    for (uint32_t i = m_noteScanIndex; i < count; ++i) {
        const MidiEvent& e = events[i];
        if (!IsChannelMessage(e) || (StatusOf(e) & 0x0F) != wanted) continue;
        const uint8_t kind = StatusOf(e) & 0xF0;
        // The mask keeps the table index below 128 even for a data byte with its top bit set,
        // which the loader lets through.
        const uint8_t note = Data1Of(e) & 0x7F;
        const bool noteOnZero = kind == 0x90 && Data2Of(e) == 0;
        if (kind == 0x90 && !noteOnZero) {
            m_noteOnTimes[note] = static_cast<int32_t>(e.timeMs);
            continue;
        }
        // A note that starts at 0 ms has no recorded time and is never reported.
        if ((noteOnZero || kind == 0x80) && m_noteOnTimes[note] != 0) {
            out->note = note;
            out->startMs = m_noteOnTimes[note];
            out->durationMs = static_cast<int32_t>(e.timeMs) - m_noteOnTimes[note];
            std::memset(out->zero12, 0, sizeof out->zero12);
            out->zero16 = 0;
            out->zero20 = 0;
            // Left untouched for a note-off, so the caller's own value remains there.
            if (noteOnZero) out->endedByNoteOnZero = 0;
            // Clearing the start lets the next call resume at this same event without reporting
            // the note twice.
            m_noteOnTimes[note] = 0;
            m_noteScanIndex = i;
            return true;
        }
    }
    m_noteScanIndex = count;
    return false;
}

void MidiPlayer::ResetNoteInfo() {
    std::lock_guard lock(m_control);
    m_noteScanIndex = 0;
    m_noteOnTimes.fill(0);
}

// An unknown device selects the mapper and returns false. The choice takes effect at the next
// Play, which passes it to the engine.
bool MidiPlayer::SetOutputDevice(uint32_t device) {
    const bool known = device == static_cast<uint32_t>(vtn::midi::kMidiMapper) ||
                       device < vtn::midi::MidiOutputDeviceCount();
    m_outputDevice = known ? static_cast<int>(device) : vtn::midi::kMidiMapper;
    return known;
}

int32_t MidiPlayer::BaseTime() const {
    return State() == PlayerState::Playing ? m_engine.BaseTime() : 0;
}

void MidiPlayer::SetWindow(void* window) {
    m_window = window;
    m_engine.SetWindow(window);
}

void MidiPlayer::OnBufferDone(void* output, uint32_t message, uintptr_t user, void* done,
                              uintptr_t) {
    auto* player = reinterpret_cast<MidiPlayer*>(user);
    auto* buffer = static_cast<MidiBuffer*>(done);
    if (message != MM_MOM_DONE) return;
    if (player->State() == PlayerState::Playing && !player->m_ring.empty()) {
        // Moved before the release, so a feeder woken by it already sees this buffer as played.
        player->m_readIndex = (buffer->user + 1) % static_cast<uint32_t>(player->m_ring.size());
        player->m_semaphore.Release();
    }
    // Held during the call, so once SetBufferNotification returns, the former target is not
    // notified again.
    std::lock_guard lock(player->m_notificationMutex);
    player->m_callerNotification.Notify(output, buffer);
}

bool MidiPlayer::SetBufferNotification(const BufferNotification& notification) {
    if (!BufferNotification::IsKnownKind(notification.kind)) return false;
    std::lock_guard lock(m_notificationMutex);
    m_callerNotification = notification;
    return true;
}

// Queues one buffer, or decides that the song is over. Returns false once playback has ended or a
// stop was requested.
bool MidiPlayer::Step() {
    if (!m_running.IsSet()) {
        SleepUnlessStopped(kFeederIdleMs);
        return true;
    }
    m_idle.Reset();
    MidiBuffer& buffer = m_ring[m_writeIndex];
    const uint32_t count = m_sequence.EventCount();
    int64_t current = m_current.load();
    int64_t copied = 0;
    if (current < 0) {
        copied = 0;  // closed
    } else if (current >= count) {
        copied = -1;  // everything is queued
    } else {
        // One record is held back: 10240 bytes are 640 records, of which at most 639 are filled.
        const int64_t capacity = buffer.length / sizeof(MidiEvent) - 1;
        copied = std::min<int64_t>(capacity, count - current);
        std::memcpy(buffer.data.get(), m_sequence.GetFirstEvent() + current,
                    static_cast<size_t>(copied) * sizeof(MidiEvent));
        buffer.bytesInUse = static_cast<uint32_t>(copied * sizeof(MidiEvent));
        buffer.firstIndex = static_cast<uint32_t>(current);
        // A close meanwhile wins: the next step finds no song.
        m_current.compare_exchange_strong(current, current + copied);
    }

    if (copied > 0) {
        m_engine.Push(&buffer);
        // Waits in short slices, so that a stop request is noticed even if no buffer comes back.
        while (!m_semaphore.AcquireFor(kSemaphorePollMs)) {
            if (StopRequested()) {
                m_idle.Set();
                return false;
            }
        }
        m_writeIndex = (m_writeIndex + 1) % static_cast<uint32_t>(m_ring.size());
        m_idle.Set();
        return true;
    }
    // Everything is queued but not yet played: the indices meet when the last buffer is done. A
    // closed song does not wait for this.
    if (copied < 0 && m_readIndex.load() != m_writeIndex) {
        m_idle.Set();
        SleepUnlessStopped(kFeederIdleMs);
        return true;
    }
    return FinishFromFeeder(copied < 0 ? WM_SONG_END : WM_MIDI_NOSEQUENCE);
}

bool MidiPlayer::FinishFromFeeder(uint32_t message) {
    m_idle.Set();
    // The song ends once its last sound is heard, not when it was handed to an output that
    // renders ahead (a stop meanwhile ends the wait).
    for (int waited = 0; message == WM_SONG_END && waited < kEndWaitMs && m_engine.UnheardMs() > 0;
         waited += kEndPollMs) {
        if (SleepUnlessStopped(kEndPollMs)) return false;
    }
    // A caller stopping at the same moment holds the lock and ends this thread: leave it to it.
    while (!m_control.try_lock()) {
        if (SleepUnlessStopped(1)) return false;
    }
    std::lock_guard lock(m_control, std::adopt_lock);
    // Checked again under the lock: if another thread stopped the player first, the playback is
    // already undone and no message is posted.
    if (!StopRequested() && State() != PlayerState::Stopped) {
        EndPlaybackLocked(true);
        PostToWindow(m_window.load(), message, 0, 0);
    }
    return false;
}

}  // namespace notecast
