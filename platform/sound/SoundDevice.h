#pragma once
// Sound devices and buffers: a playback device with its primary and secondary buffers (looping
// rings with play and write cursors), a capture device with its capture buffers (rings with
// capture and read cursors), and the deferred 3D settings of buffers and listener.
// Every object is reference counted and reached by an opaque handle.
// Threads: any thread may call a buffer; its state is guarded by its own mutex, and the SDL
// callback thread takes the same mutex. Locked regions are written without it, as the caller
// owns them between lock and unlock.
#include <SDL2/SDL_audio.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/sound/CaptureSource.h"
#include "platform/sound/Format.h"
#include "platform/sound/SoundSystem.h"

namespace vtn::sound {

namespace detail {
class PulseStream;
}

class SoundObject {
public:
    // How many sound objects are alive in the process: what a leak or a double hold shows in.
    static int LiveObjects();

    enum class Kind {
        PlaybackDevice,
        CaptureDevice,
        PrimaryBuffer,
        SecondaryBuffer,
        CaptureBuffer,
        Buffer3D,
        Listener3D
    };

    SoundObject(const SoundObject&) = delete;
    SoundObject& operator=(const SoundObject&) = delete;

    void addRef() { m_refs.fetch_add(1); }
    void release();  // the last release deletes the object
    Kind kind() const { return m_kind; }
    void* handle() { return this; }

    // The object behind a handle when it is of the kind asked for, else null.
    template <class T>
    static T* fromHandle(void* handle) {
        auto* object = static_cast<SoundObject*>(handle);
        if (!object || object->m_magic != kMagic || object->m_kind != T::kKind) return nullptr;
        return static_cast<T*>(object);
    }

protected:
    explicit SoundObject(Kind kind);
    virtual ~SoundObject();

private:
    static constexpr uint32_t kMagic = 0x564E5344;
    uint32_t m_magic{kMagic};
    Kind m_kind;
    std::atomic<int> m_refs{1};
};

// Buffer capabilities, as a buffer description's flags give them.
namespace BufferFlags {
constexpr uint32_t PrimaryBuffer = 0x1;
constexpr uint32_t LocSoftware = 0x8;
constexpr uint32_t Ctrl3D = 0x10;
constexpr uint32_t CtrlFrequency = 0x20;
constexpr uint32_t CtrlPan = 0x40;
constexpr uint32_t CtrlVolume = 0x80;
constexpr uint32_t GlobalFocus = 0x8000;
constexpr uint32_t GetCurrentPosition2 = 0x10000;
}  // namespace BufferFlags

constexpr int kVolumeMin = -10000;  // hundredths of a decibel
constexpr int kVolumeMax = 0;

class Buffer3D;

class PlaybackDevice final : public SoundObject {
public:
    static constexpr Kind kKind = Kind::PlaybackDevice;
    // The default playback device of the active backend; where the real device cannot be used
    // the null backend stands in, and BackendNotice() says why.
    static PlaybackDevice* Create(std::string* error = nullptr);

    Backend backend() const { return m_backend; }
    // Its buffers play through PulseAudio streams of their own rather than SDL.
    bool pulse() const { return m_pulse; }
    // A primary buffer (PrimaryBuffer flag) or a secondary buffer; null when refused.
    SoundObject* createBuffer(uint32_t flags, uint32_t bytes, const PcmFormat* format);

    // The deferred 3D settings of every 3D buffer of this device take effect together.
    void register3D(Buffer3D* buffer);
    void unregister3D(Buffer3D* buffer);
    void commitDeferred();

private:
    PlaybackDevice(Backend backend, bool pulse)
        : SoundObject(kKind), m_backend(backend), m_pulse(pulse) {}

    Backend m_backend;
    bool m_pulse;
    std::mutex m_mutex;
    std::vector<Buffer3D*> m_buffers3D;
};

class PrimaryBuffer final : public SoundObject {
public:
    static constexpr Kind kKind = Kind::PrimaryBuffer;
    PrimaryBuffer(PlaybackDevice* device, uint32_t flags);
    ~PrimaryBuffer() override;
    PlaybackDevice* device() const { return m_device; }
    uint32_t flags() const { return m_flags; }

private:
    PlaybackDevice* m_device;
    uint32_t m_flags;
};

// Region arithmetic shared by both rings: the stretch [offset, offset + bytes) of a ring,
// split in two where it passes the end.
bool LockRing(std::vector<uint8_t>& ring, uint32_t offset, uint32_t bytes, bool entire,
              void** data1, uint32_t* bytes1, void** data2, uint32_t* bytes2);

class SecondaryBuffer final : public SoundObject {
public:
    static constexpr Kind kKind = Kind::SecondaryBuffer;
    SecondaryBuffer(PlaybackDevice* device, uint32_t flags, uint32_t bytes,
                    const PcmFormat& format);
    ~SecondaryBuffer() override;

    bool lock(uint32_t offset, uint32_t bytes, void** data1, uint32_t* bytes1, void** data2,
              uint32_t* bytes2, bool entire = false);
    bool unlock(void* data1, uint32_t bytes1, void* data2, uint32_t bytes2);
    // Plays from the current position; the play cursor wraps when looping, else stops at the end.
    bool play(bool loop);
    bool stop();  // keeps the position
    bool isPlaying();
    bool setCurrentPosition(uint32_t offset);
    bool getCurrentPosition(uint32_t* play, uint32_t* write);
    bool setVolume(int hundredthsOfDecibel);
    int volume() const { return m_volume.load(); }

    uint32_t size() const { return static_cast<uint32_t>(m_data.size()); }
    const PcmFormat& format() const { return m_format; }
    uint32_t flags() const { return m_flags; }
    PlaybackDevice* device() const { return m_device; }

private:
    void advanceLocked();
    // Plays `bytes` from the play cursor into `out`, or with the file backend into the playback
    // file, where they begin at `atNs` on the sound clock.
    void consumeLocked(uint64_t bytes, uint8_t* out, int64_t atNs = 0);
    static void SdlCallback(void* self, Uint8* stream, int length);
    // The PulseAudio stream of a run of playback: the play cursor is what the server played,
    // the feed cursor what it was handed. Opened, in place of the one there was, and closed with
    // the loop lock and the buffer's own lock held; until the server has made it the play cursor
    // moves by the clock.
    void openStreamLocked();
    // The server made the stream: its run starts where the play cursor is. False while it waits.
    bool streamLiveLocked();
    void followStreamLocked();
    // Moves the play cursor as the clock says.
    void paceByClockLocked();
    // Hands the stream up to `bytes` from the feed cursor, at the buffer's volume.
    size_t feedLocked(uint8_t* out, size_t bytes);
    // Hands the stream, past what the server asked for, what was written for it, up to
    // m_aheadBytes queued.
    void topUpLocked();
    // The play cursor moved `bytes` forward.
    void playedLocked(uint64_t bytes);
    static size_t PulseFeed(void* self, uint8_t* out, size_t bytes);

    PlaybackDevice* m_device;
    uint32_t m_flags;
    PcmFormat m_format;
    std::mutex m_mutex;
    std::vector<uint8_t> m_data;
    uint32_t m_play{};
    uint32_t m_lead{};  // how far the write cursor runs ahead while playing
    bool m_playing{};
    bool m_looping{};
    std::atomic<int> m_volume{0};
    int64_t m_startNs{};
    uint64_t m_advanced{};
    SDL_AudioDeviceID m_sdl{};
    std::atomic<bool> m_usePulse{};
    std::unique_ptr<detail::PulseStream> m_stream;
    bool m_streamLive{};      // the server made m_stream and it plays the run
    uint32_t m_runStart{};    // where the stream's run began in the ring
    uint32_t m_feed{};        // the next byte to hand the stream
    uint64_t m_fed{};         // bytes handed the stream in this run
    bool m_feedEnded{};       // a buffer that does not loop was handed whole
    uint64_t m_heard{};       // bytes of this run the server reported heard
    uint64_t m_aheadBytes{};  // queued at the server at most by topping up
    // What was written ahead of the play cursor since it last passed there, and the part of it
    // that is final: the writer has moved past it. Only that part is handed to the stream early.
    uint32_t m_writtenAhead{};
    uint32_t m_finalAhead{};
    std::vector<uint8_t> m_scratch;
};

class CaptureDevice final : public SoundObject {
public:
    static constexpr Kind kKind = Kind::CaptureDevice;
    // The default capture device of the active backend. The file backend with an unreadable
    // capture file hears silence. Where the real device cannot be had the object still exists
    // (the program carries on), but it makes no capture buffer. `error` and BackendNotice() say
    // why.
    static CaptureDevice* Create(std::string* error = nullptr);
    Backend backend() const { return m_backend; }
    // Its buffers record through PulseAudio streams of their own rather than SDL.
    bool pulse() const { return m_pulse; }
    // Opens the real device for capture (not yet running); null when it cannot be opened.
    SoundObject* createCaptureBuffer(uint32_t bytes, const PcmFormat* format);

private:
    CaptureDevice(Backend backend, bool pulse, std::string missing)
        : SoundObject(kKind), m_backend(backend), m_pulse(pulse), m_missing(std::move(missing)) {}
    Backend m_backend;
    bool m_pulse;
    std::string m_missing;  // why the real device is missing; empty when it is not
};

class CaptureBuffer final : public SoundObject {
public:
    static constexpr Kind kKind = Kind::CaptureBuffer;
    CaptureBuffer(CaptureDevice* device, uint32_t bytes, const PcmFormat& format, WavData source,
                  bool loopSource);
    ~CaptureBuffer() override;

    bool lock(uint32_t offset, uint32_t bytes, void** data1, uint32_t* bytes1, void** data2,
              uint32_t* bytes2, bool entire = false);
    bool unlock(void* data1, uint32_t bytes1, void* data2, uint32_t bytes2);
    bool start(bool loop);
    bool stop();
    bool isCapturing();
    // The real device behind the ring, opened paused; false when it cannot be opened.
    bool openDevice();
    // The PulseAudio stream behind the ring; what it records before the start is not kept.
    // False when the server refused it.
    bool openStream();
    // The capture cursor runs ahead of the read cursor, which ends the data safe to read.
    bool getCurrentPosition(uint32_t* capture, uint32_t* read);

    uint32_t size() const { return static_cast<uint32_t>(m_data.size()); }
    const PcmFormat& format() const { return m_format; }

private:
    void advanceLocked();
    void produceLocked(uint64_t bytes, const uint8_t* in);
    static void SdlCallback(void* self, Uint8* stream, int length);
    static void PulseTake(void* self, const uint8_t* in, size_t bytes);
    // A stream in place of the one there was. Loop lock and the buffer's own lock held.
    bool openStreamLocked();

    CaptureDevice* m_device;
    PcmFormat m_format;
    std::mutex m_mutex;
    std::vector<uint8_t> m_data;
    uint32_t m_read{};
    uint32_t m_pending{};  // bytes in flight between the read and the capture cursor
    uint32_t m_period{};   // the clock delivers whole periods
    bool m_capturing{};
    bool m_looping{};
    int64_t m_startNs{};
    uint64_t m_advanced{};
    CaptureSource m_source;  // what the file backend hears
    SDL_AudioDeviceID m_sdl{};
    // With a PulseAudio stream of its own, the stream (guarded by the loop lock) and a new one
    // in its place when the server went away.
    bool m_usePulse{};
    std::unique_ptr<detail::PulseStream> m_stream;
};

struct Vector3 {
    float x{}, y{}, z{};
};

class Buffer3D final : public SoundObject {
public:
    static constexpr Kind kKind = Kind::Buffer3D;
    struct Settings {
        uint32_t mode{0};
        Vector3 position;
        Vector3 velocity;
        float minDistance{1.0f};
        float maxDistance{1e9f};
        uint32_t insideCone{360};
        uint32_t outsideCone{360};
        Vector3 coneOrientation{0, 0, 1};
        int coneOutsideVolume{0};
    };
    // Only a buffer made with 3D control has a 3D part.
    static Buffer3D* Create(SecondaryBuffer* buffer);
    ~Buffer3D() override;

    // Setters change the pending settings; getters read those in effect.
    Settings& pending() { return m_pending; }
    const Settings& current() const { return m_current; }
    void commit() { m_current = m_pending; }

private:
    explicit Buffer3D(SecondaryBuffer* buffer);
    SecondaryBuffer* m_buffer;
    Settings m_pending, m_current;
};

class Listener3D final : public SoundObject {
public:
    static constexpr Kind kKind = Kind::Listener3D;
    struct Settings {
        float distanceFactor{1.0f};
        float dopplerFactor{1.0f};
        float rolloffFactor{1.0f};
        Vector3 front{0, 0, 1};
        Vector3 top{0, 1, 0};
        Vector3 position;
        Vector3 velocity;
    };
    static Listener3D* Create(PrimaryBuffer* primary);
    ~Listener3D() override;

    Settings& pending() { return m_pending; }
    const Settings& current() const { return m_current; }
    // Commits the listener's and every 3D buffer's pending settings.
    void commitDeferred();

private:
    explicit Listener3D(PrimaryBuffer* primary);
    PrimaryBuffer* m_primary;
    Settings m_pending, m_current;
};

}  // namespace vtn::sound
