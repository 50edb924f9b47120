#pragma once
// One player of the library: a loaded song, the ring of buffers the feeder thread fills from the
// song's event array, and the sequencer that plays them.
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

#include "notecast/dll/MidiSequence.h"
#include "notecast/dll/MidiThread.h"
#include "notecast/dll/PlaybackEngine.h"
#include "platform/sys/Event.h"

namespace notecast {

// Counts the ring's free buffers between the feeder and the timer.
class BufferSemaphore {
public:
    void Reset(int count, int maximum);
    void Release(int times = 1);
    void ReleaseToFull();
    bool AcquireFor(int ms);

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    int m_count{};
    int m_maximum{};
};

enum class PlayerState : int {
    Stopped = 0,
    Playing = 1,
    Paused = 2,
};

// Thread: the operations run on the caller's thread and are serialised by m_control; the feeder
// is this object's thread; the engine's timer thread reports finished buffers through
// OnBufferDone. The state word is read without a lock.
class MidiPlayer : public MidiThread {
public:
    static constexpr uint16_t kDefaultRingCount = 3;
    static constexpr uint32_t kDefaultBufferBytes = 10240;
    // A buffer holds (bytes / 16 - 1) records, so it needs room for two.
    static constexpr uint32_t kMinBufferBytes = 2 * sizeof(MidiEvent);

    MidiPlayer();
    ~MidiPlayer() override;

    bool CreateRing(uint16_t count, uint32_t bytes);
    bool ReleaseRing();
    bool Open(const char* path);
    bool Close();
    bool Play();
    bool Stop();
    bool Pause();
    bool Resume();
    bool SetTimePos(uint32_t ms);
    bool SetEventPos(int32_t position);
    bool GetNoteInfo(int32_t channel, NoteInfo* out);
    void ResetNoteInfo();
    bool SetOutputDevice(uint32_t device);
    // Who else hears of each buffer the engine has played, after the player itself (kind kNone
    // ends it); false for an unknown kind.
    bool SetBufferNotification(const BufferNotification& notification);

    PlayerState State() const { return static_cast<PlayerState>(m_state.load()); }
    int32_t TimePos() const { return static_cast<int32_t>(m_engine.SongTime()); }
    int32_t BaseTime() const;
    int32_t Division() const { return m_division.load(); }
    void SetDivision(int32_t division) { m_division = division; }
    void SetWindow(void* window);
    void* Window() const { return m_window.load(); }
    int OutputDevice() const { return m_outputDevice.load(); }
    uint16_t RingCount() const { return static_cast<uint16_t>(m_ring.size()); }
    uint32_t BufferBytes() const { return m_bufferBytes; }
    // Index of the next record the feeder copies; -1 when the song is closed.
    int64_t CurrentEvent() const { return m_current.load(); }

    PlaybackEngine& engine() { return m_engine; }
    const PlaybackEngine& engine() const { return m_engine; }
    const MidiSequence& sequence() const { return m_sequence; }

protected:
    bool Step() override;

private:
    static void OnBufferDone(void* output, uint32_t message, uintptr_t user, void* buffer,
                             uintptr_t reserved);
    bool StopLocked();
    // Plays on from the first event at `ms` or later: from `ms` itself when `keepTime`, else
    // from that event's time. False past the last event.
    bool SeekLocked(uint32_t ms, bool keepTime);
    // Undoes the playback; from the feeder it leaves the feeder's own ending to the caller.
    bool EndPlaybackLocked(bool fromFeeder);
    void HaltFeederLocked();
    bool StartFeederLocked();
    void ClearRingLocked();
    bool FinishFromFeeder(uint32_t message);

    MidiSequence m_sequence;  // before the engine, which reads it
    PlaybackEngine m_engine;
    std::atomic<int64_t> m_current{-1};
    uint32_t m_bufferBytes{};
    std::atomic<void*> m_window{nullptr};
    std::atomic<int32_t> m_division{};
    std::vector<MidiBuffer> m_ring;
    std::atomic<int> m_state{0};
    BufferSemaphore m_semaphore;
    uint32_t m_writeIndex{};
    vtn::sys::Event m_running{true, false};
    vtn::sys::Event m_idle{true, true};
    std::atomic<uint32_t> m_readIndex{};
    uint32_t m_noteScanIndex{};
    std::array<int32_t, 128> m_noteOnTimes{};
    std::atomic<int> m_outputDevice{vtn::midi::kMidiMapper};
    // A seek made while stopped, applied by the next Play.
    bool m_startSeek{false};
    uint32_t m_startSeekTime{};
    std::recursive_mutex m_control;
    std::mutex m_notificationMutex;
    BufferNotification m_callerNotification;
};

}  // namespace notecast
