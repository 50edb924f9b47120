#include "platform/sound/SoundDevice.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cstring>

#include "platform/sound/Clock.h"
#include "platform/sound/PulseStream.h"
#include "platform/sound/SoundSystemInternal.h"
#include "platform/sys/Trace.h"

namespace vtn::sound {

namespace {

constexpr uint32_t kMaxBufferBytes = 0x0FFFFFFF;
constexpr int64_t kPeriodNs = 10000000;  // the clock backends move in 10 ms periods
// Playback asks the sound server for this much sound queued ahead (93 ms at 44100 Hz; on
// PulseAudio the device period is the stream's target latency). A busy desktop holds a player's
// thread back for up to a tenth of a second; with less queued the server runs dry and the song
// drops out. The mix is made a period ahead as well, so a pause, a seek or a volume change is
// heard within two periods (under 0.2 s).
constexpr Uint16 kSdlSamples = 4096;
// A playback stream of the program's own asks the server for kPlaybackQueueNs queued. A pause, a
// seek or a volume change drops the queue with the stream, so it is heard at once all the same.
// Captured sound reaches the analysis a whole device period late, so capture keeps a short
// period (11.6 ms at 44100 Hz): its latency is what the picture lags the voice by.
constexpr Uint16 kSdlCaptureSamples = 512;
// A stream of its own is also handed, past what the server asks for, what was written for it up
// to this far ahead of what is heard: the server keeps the queue it was asked for and holds the
// rest in the stream's buffer, so the threads that feed it may be held back for more than half a
// second unheard. A pause, a seek, a stop or a volume change still drops all of it at once.
constexpr int64_t kAheadNs = 1000000000;
// Topping up in smaller pieces would wake the server for every few frames.
constexpr int64_t kTopUpNs = 20000000;

SDL_AudioSpec SpecFor(const PcmFormat& format, SDL_AudioCallback callback, void* self,
                      Uint16 samples) {
    SDL_AudioSpec spec{};
    spec.freq = static_cast<int>(format.rate);
    spec.format = format.bits == 8 ? AUDIO_U8 : AUDIO_S16LSB;
    spec.channels = static_cast<Uint8>(format.channels);
    spec.samples = samples;
    spec.callback = callback;
    spec.userdata = self;
    return spec;
}

bool ValidBuffer(uint32_t bytes, const PcmFormat* format) {
    return format && format->isValid() && bytes >= format->blockAlign() && bytes <= kMaxBufferBytes;
}

}  // namespace

namespace {
std::atomic<int> g_liveObjects{0};
}  // namespace

SoundObject::SoundObject(Kind kind) : m_kind(kind) {
    ++g_liveObjects;
}

SoundObject::~SoundObject() {
    m_magic = 0;
    --g_liveObjects;
}

int SoundObject::LiveObjects() {
    return g_liveObjects.load();
}

void SoundObject::release() {
    if (m_refs.fetch_sub(1) == 1) delete this;
}

bool LockRing(std::vector<uint8_t>& ring, uint32_t offset, uint32_t bytes, bool entire,
              void** data1, uint32_t* bytes1, void** data2, uint32_t* bytes2) {
    const uint32_t size = static_cast<uint32_t>(ring.size());
    if (!data1 || !bytes1) return false;
    if (entire) {
        offset = 0;
        bytes = size;
    }
    if (bytes == 0 || bytes > size || offset >= size) return false;
    const uint32_t first = std::min(bytes, size - offset);
    *data1 = ring.data() + offset;
    *bytes1 = first;
    const uint32_t second = bytes - first;
    if (data2) *data2 = second ? ring.data() : nullptr;
    if (bytes2) *bytes2 = second;
    return second == 0 || (data2 && bytes2);
}

namespace {
bool InsideRing(const std::vector<uint8_t>& ring, const void* data, uint32_t bytes) {
    if (!data) return bytes == 0;
    const auto* p = static_cast<const uint8_t*>(data);
    return p >= ring.data() && p + bytes <= ring.data() + ring.size();
}
}  // namespace

// ---- playback device

PlaybackDevice* PlaybackDevice::Create(std::string* error) {
    Backend backend = ActiveBackend();
    bool pulse = false;
    if (backend == Backend::Sdl && PulsePlaybackPreferred()) {
        std::string reason;
        pulse = detail::PulseServerAnswers(reason);
        if (!pulse) sys::DebugTrace("sound: %s; playing through SDL\n", reason.c_str());
    }
    if (backend == Backend::Sdl && !pulse) {
        std::string reason;
        if (!detail::EnsureSdlAudio(reason)) {
            detail::FallBackToNull(reason);
            if (error) *error = reason;
            backend = Backend::Null;
        }
    }
    return new PlaybackDevice(backend, pulse);
}

SoundObject* PlaybackDevice::createBuffer(uint32_t flags, uint32_t bytes, const PcmFormat* format) {
    if (flags & BufferFlags::PrimaryBuffer) return new PrimaryBuffer(this, flags);
    if (!ValidBuffer(bytes, format)) return nullptr;
    if ((flags & BufferFlags::Ctrl3D) && format->channels != 1) return nullptr;
    return new SecondaryBuffer(this, flags, bytes, *format);
}

void PlaybackDevice::register3D(Buffer3D* buffer) {
    std::lock_guard lock(m_mutex);
    m_buffers3D.push_back(buffer);
}

void PlaybackDevice::unregister3D(Buffer3D* buffer) {
    std::lock_guard lock(m_mutex);
    std::erase(m_buffers3D, buffer);
}

void PlaybackDevice::commitDeferred() {
    std::lock_guard lock(m_mutex);
    for (Buffer3D* buffer : m_buffers3D) buffer->commit();
}

PrimaryBuffer::PrimaryBuffer(PlaybackDevice* device, uint32_t flags)
    : SoundObject(kKind), m_device(device), m_flags(flags) {
    m_device->addRef();
}

PrimaryBuffer::~PrimaryBuffer() {
    m_device->release();
}

// ---- secondary buffer

SecondaryBuffer::SecondaryBuffer(PlaybackDevice* device, uint32_t flags, uint32_t bytes,
                                 const PcmFormat& format)
    : SoundObject(kKind),
      m_device(device),
      m_flags(flags),
      m_format(format),
      m_data(bytes - bytes % format.blockAlign(), format.silenceByte()) {
    m_device->addRef();
    // With a stream of its own the write cursor still runs only this far ahead of the play
    // cursor: the queue on the server is dropped on a stop, so what lies past it may be rewritten.
    m_lead = std::min<uint32_t>(size(), format.bytesForNs(kPeriodNs));
    m_usePulse = device->pulse();
}

SecondaryBuffer::~SecondaryBuffer() {
    if (m_sdl) SDL_CloseAudioDevice(m_sdl);  // waits for a running callback
    if (m_usePulse) {
        detail::LoopLock loop(true);
        m_stream.reset();
    }
    m_device->release();
}

bool SecondaryBuffer::lock(uint32_t offset, uint32_t bytes, void** data1, uint32_t* bytes1,
                           void** data2, uint32_t* bytes2, bool entire) {
    detail::LoopLock loop(m_usePulse);
    std::lock_guard lock(m_mutex);
    advanceLocked();
    return LockRing(m_data, offset, bytes, entire, data1, bytes1, data2, bytes2);
}

bool SecondaryBuffer::unlock(void* data1, uint32_t bytes1, void* data2, uint32_t bytes2) {
    std::lock_guard lock(m_mutex);
    if (!InsideRing(m_data, data1, bytes1) || !InsideRing(m_data, data2, bytes2)) return false;
    if (!data1) return true;
    // Where the region lies ahead of the play cursor. A writer goes on from where it left off,
    // so what lies before the start of its latest region is final; a region that starts before
    // that rewrote it, and what lay past the region is old. The whole ring is all final. A
    // region that starts between the play and the write cursor while playing, or in the last
    // quarter of the ring before the play cursor, is a look at what is playing or was just
    // played, not sound ahead.
    const uint32_t ring = size();
    const uint32_t bytes = bytes1 + (data2 ? bytes2 : 0);
    if (bytes >= ring) {
        m_writtenAhead = m_finalAhead = ring;
        return true;
    }
    const auto start = static_cast<uint32_t>(static_cast<const uint8_t*>(data1) - m_data.data());
    const uint32_t from = (start + ring - m_play) % ring;
    if (from > m_writtenAhead || from >= ring - ring / 4 || (m_playing && from < m_lead))
        return true;
    const uint32_t to = std::min(ring, from + bytes);
    m_writtenAhead = from < m_finalAhead ? to : std::max(m_writtenAhead, to);
    m_finalAhead = from;
    return true;
}

bool SecondaryBuffer::play(bool loop) {
    detail::LoopLock loopLock(m_usePulse);
    bool openDevice = false;
    {
        std::lock_guard lock(m_mutex);
        advanceLocked();
        m_looping = loop;
        if (!m_playing) {
            m_playing = true;
            m_startNs = CurrentClock().nowNs();
            m_advanced = 0;
        }
        if (m_usePulse && !m_stream) openStreamLocked();
        openDevice = !m_usePulse && m_device->backend() == Backend::Sdl &&
                     ActiveBackend() == Backend::Sdl && !m_sdl;
    }
    if (openDevice) {
        SDL_AudioSpec want = SpecFor(m_format, &SecondaryBuffer::SdlCallback, this, kSdlSamples);
        SDL_AudioSpec have{};
        const SDL_AudioDeviceID id = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
        if (id == 0) {
            detail::FallBackToNull(std::string("no playback device: ") + SDL_GetError());
        } else {
            {
                std::lock_guard lock(m_mutex);
                m_sdl = id;
                m_lead = std::min<uint32_t>(size(), uint32_t{have.samples} * m_format.blockAlign());
            }
            SDL_PauseAudioDevice(id, 0);
        }
    }
    return true;
}

bool SecondaryBuffer::stop() {
    detail::LoopLock loop(m_usePulse);
    std::lock_guard lock(m_mutex);
    advanceLocked();
    m_playing = false;
    m_stream.reset();  // what the server has queued is not heard
    return true;
}

bool SecondaryBuffer::isPlaying() {
    detail::LoopLock loop(m_usePulse);
    std::lock_guard lock(m_mutex);
    advanceLocked();
    return m_playing;
}

bool SecondaryBuffer::setCurrentPosition(uint32_t offset) {
    detail::LoopLock loop(m_usePulse);
    std::lock_guard lock(m_mutex);
    if (offset >= size()) return false;
    advanceLocked();
    // A cursor put back where it is keeps what was written ahead of it (a player rewinds
    // before every start, after it filled the ring); moved, it has nothing written ahead.
    const uint32_t play = offset - offset % m_format.blockAlign();
    if (play != m_play) m_writtenAhead = m_finalAhead = 0;
    m_play = play;
    // The queued sound was from the old position.
    if (m_stream) openStreamLocked();
    return true;
}

bool SecondaryBuffer::getCurrentPosition(uint32_t* play, uint32_t* write) {
    detail::LoopLock loop(m_usePulse);
    std::lock_guard lock(m_mutex);
    advanceLocked();
    if (play) *play = m_play;
    if (write) *write = m_playing ? (m_play + m_lead) % size() : m_play;
    return true;
}

bool SecondaryBuffer::setVolume(int hundredthsOfDecibel) {
    if (!(m_flags & BufferFlags::CtrlVolume)) return false;
    if (hundredthsOfDecibel < kVolumeMin || hundredthsOfDecibel > kVolumeMax) return false;
    if (m_volume.exchange(hundredthsOfDecibel) == hundredthsOfDecibel || !m_usePulse) return true;
    // The server's queue holds sound at the old volume: it is played again at the new one.
    detail::LoopLock loop(true);
    std::lock_guard lock(m_mutex);
    advanceLocked();
    if (m_stream) openStreamLocked();
    return true;
}

void SecondaryBuffer::openStreamLocked() {
    m_stream.reset();
    m_streamLive = false;
    // Paced by the clock until the server has made the stream, for good when it refused: a
    // song whose server answers late is heard late, from where it has come to by then.
    m_startNs = CurrentClock().nowNs();
    m_advanced = 0;
    std::string error;
    m_stream =
        detail::PulseStream::Open(m_format, detail::kPlaybackQueueNs, &PulseFeed, this, error);
    if (!m_stream) {
        detail::NoteDeviceProblem("no playback stream: " + error);
        m_usePulse = false;
    }
}

bool SecondaryBuffer::streamLiveLocked() {
    if (m_streamLive) return true;
    if (!m_stream->ready()) return false;
    paceByClockLocked();
    if (!m_playing) return false;
    m_streamLive = true;
    m_runStart = m_feed = m_play;
    m_fed = m_heard = 0;
    m_feedEnded = false;
    // Never more than half of what the server holds (when it said) or of the ring, never less
    // than its queue.
    const uint64_t held = m_stream->maxBytes() ? m_stream->maxBytes() / 2 : UINT64_MAX;
    m_aheadBytes = std::max<uint64_t>(
        std::min({uint64_t{m_format.bytesForNs(kAheadNs)}, held, uint64_t{size() / 2}}),
        m_stream->queueBytes());
    return true;
}

size_t SecondaryBuffer::feedLocked(uint8_t* out, size_t bytes) {
    size_t done = 0;
    while (done < bytes && m_playing && !m_feedEnded) {
        const size_t chunk = std::min<size_t>(bytes - done, size() - m_feed);
        std::memcpy(out + done, m_data.data() + m_feed, chunk);
        detail::ApplyVolume(out + done, chunk, m_format, m_volume.load());
        m_feed += static_cast<uint32_t>(chunk);
        m_fed += chunk;
        done += chunk;
        if (m_feed >= size()) {
            m_feed = 0;
            if (!m_looping) m_feedEnded = true;
        }
    }
    return done;
}

size_t SecondaryBuffer::PulseFeed(void* self, uint8_t* out, size_t bytes) {
    auto* buffer = static_cast<SecondaryBuffer*>(self);
    std::lock_guard lock(buffer->m_mutex);
    if (!buffer->m_stream || !buffer->streamLiveLocked()) return 0;
    return buffer->feedLocked(out, bytes);
}

void SecondaryBuffer::topUpLocked() {
    if (!m_stream || !m_streamLive || !m_playing || m_feedEnded) return;
    // The server's requests come through its loop's thread, which a busy desktop holds back as
    // well: whoever calls the buffer tops the queue up too, from what is final only.
    const uint64_t queued = m_fed - m_heard;
    const uint64_t final = m_finalAhead;
    if (queued >= m_aheadBytes || queued >= final) return;
    uint64_t bytes = std::min(m_aheadBytes - queued, final - queued);
    bytes -= bytes % m_format.blockAlign();
    if (bytes < m_format.bytesForNs(kTopUpNs)) return;
    m_scratch.resize(bytes);
    const size_t got = feedLocked(m_scratch.data(), bytes);
    if (got > 0) m_stream->write(m_scratch.data(), got);
}

void SecondaryBuffer::playedLocked(uint64_t bytes) {
    const auto moved = static_cast<uint32_t>(std::min<uint64_t>(bytes, size()));
    m_writtenAhead -= std::min(m_writtenAhead, moved);
    m_finalAhead -= std::min(m_finalAhead, moved);
}

void SecondaryBuffer::followStreamLocked() {
    // Only what the server played counts as played; the rest of what it was handed is dropped
    // when the stream ends.
    const uint64_t heard = std::min(std::max(m_stream->heardBytes(), m_heard), m_fed);
    if (m_feedEnded && m_stream->drained()) {
        m_play = 0;
        m_playing = false;
        m_writtenAhead = m_finalAhead = 0;
        m_stream.reset();
        return;
    }
    playedLocked(heard - m_heard);
    m_heard = heard;
    m_play = static_cast<uint32_t>((m_runStart + heard) % size());
    topUpLocked();
}

void SecondaryBuffer::advanceLocked() {
    if (!m_playing) return;
    if (m_usePulse && m_stream) {
        // The server went away: the song goes on by the clock, and is heard again on a new
        // stream once a server is back.
        if (m_stream->failed()) openStreamLocked();
        if (m_stream && streamLiveLocked()) {
            followStreamLocked();
            return;
        }
    }
    if (m_sdl || (m_usePulse && !m_stream)) return;
    paceByClockLocked();
    if (m_usePulse && !m_playing) m_stream.reset();  // played to its end unheard
}

void SecondaryBuffer::paceByClockLocked() {
    const uint64_t due = m_format.bytesForNs(CurrentClock().nowNs() - m_startNs);
    if (due <= m_advanced) return;
    const uint64_t bytes = due - m_advanced;
    const int64_t atNs = m_startNs + m_format.nsForBytes(m_advanced);
    m_advanced = due;
    consumeLocked(bytes, nullptr, atNs);
    if (m_usePulse) playedLocked(bytes);
}

void SecondaryBuffer::consumeLocked(uint64_t bytes, uint8_t* out, int64_t atNs) {
    const bool toFile = !out && m_device->backend() == Backend::File;
    while (bytes > 0 && m_playing) {
        const uint32_t chunk = static_cast<uint32_t>(std::min<uint64_t>(bytes, size() - m_play));
        if (out || toFile) {
            std::vector<uint8_t> scratch;
            uint8_t* target = out;
            if (!target) {
                scratch.resize(chunk);
                target = scratch.data();
            }
            std::memcpy(target, m_data.data() + m_play, chunk);
            detail::ApplyVolume(target, chunk, m_format, m_volume.load());
            if (toFile) detail::AppendPlayback(m_format, target, chunk, atNs);
            atNs += m_format.nsForBytes(chunk);
            if (out) out += chunk;
        }
        m_play += chunk;
        bytes -= chunk;
        if (m_play >= size()) {
            m_play = 0;
            if (!m_looping) m_playing = false;
        }
    }
    if (out && bytes > 0) std::memset(out, m_format.silenceByte(), bytes);
}

void SecondaryBuffer::SdlCallback(void* self, Uint8* stream, int length) {
    auto* buffer = static_cast<SecondaryBuffer*>(self);
    std::lock_guard lock(buffer->m_mutex);
    buffer->consumeLocked(static_cast<uint64_t>(length), stream);
}

// ---- capture

CaptureDevice* CaptureDevice::Create(std::string* error) {
    Backend backend = ActiveBackend();
    std::string missing;
    bool pulse = false;
    if (backend == Backend::Sdl && PulsePlaybackPreferred()) {
        // The program's own stream follows the server when it goes away and comes back.
        std::string reason;
        pulse = detail::PulseServerAnswers(reason);
        if (!pulse) sys::DebugTrace("sound: %s; capturing through SDL\n", reason.c_str());
    }
    if (backend == Backend::Sdl && !pulse) {
        if (!detail::EnsureSdlAudio(missing)) {
            detail::FallBackToNull(missing);
            if (error) *error = missing;
            backend = Backend::Null;
        }
    } else if (backend == Backend::File) {
        // Check the file now, so that a bad file is reported when the device is made; the
        // device then hears silence, as a missing device does.
        WavData samples;
        bool loop = false;
        std::string reason;
        if (!detail::LoadCaptureSource(PcmFormat{}, samples, loop, reason)) {
            detail::NoteDeviceProblem(reason);
            if (error) *error = reason;
            backend = Backend::Null;
        }
    }
    return new CaptureDevice(backend, pulse, std::move(missing));
}

SoundObject* CaptureDevice::createCaptureBuffer(uint32_t bytes, const PcmFormat* format) {
    if (!ValidBuffer(bytes, format)) return nullptr;
    // A voice that cannot be heard is reported, not replaced by silence.
    if (!m_missing.empty()) {
        detail::NoteDeviceProblem(m_missing);
        return nullptr;
    }
    WavData source;
    bool loop = false;
    if (m_backend == Backend::File) {
        std::string reason;
        if (!detail::LoadCaptureSource(*format, source, loop, reason)) {
            detail::NoteDeviceProblem(reason);
            source = WavData{};  // silence
        }
    }
    auto* buffer = new CaptureBuffer(this, bytes, *format, std::move(source), loop);
    bool opened = true;
    if (m_pulse) {
        opened = buffer->openStream();
    } else if (m_backend == Backend::Sdl) {
        opened = buffer->openDevice();
    }
    if (!opened) {
        buffer->release();
        return nullptr;
    }
    return buffer;
}

CaptureBuffer::CaptureBuffer(CaptureDevice* device, uint32_t bytes, const PcmFormat& format,
                             WavData source, bool loopSource)
    : SoundObject(kKind),
      m_device(device),
      m_format(format),
      m_data(bytes - bytes % format.blockAlign(), format.silenceByte()),
      m_source(std::move(source), format, loopSource) {
    m_device->addRef();
    m_period = std::max<uint32_t>(format.blockAlign(), format.bytesForNs(kPeriodNs));
}

CaptureBuffer::~CaptureBuffer() {
    if (m_sdl) SDL_CloseAudioDevice(m_sdl);
    if (m_usePulse) {
        detail::LoopLock loop(true);
        m_stream.reset();
    }
    m_device->release();
}

bool CaptureBuffer::openStream() {
    detail::LoopLock loop(true);
    std::lock_guard lock(m_mutex);
    m_usePulse = true;
    return openStreamLocked();
}

bool CaptureBuffer::openStreamLocked() {
    m_stream.reset();
    std::string error;
    m_stream = detail::PulseStream::OpenRecord(m_format, m_format.nsForBytes(m_period),
                                               &CaptureBuffer::PulseTake, this, error);
    if (!m_stream) detail::NoteDeviceProblem("no capture stream: " + error);
    return m_stream != nullptr;
}

void CaptureBuffer::PulseTake(void* self, const uint8_t* in, size_t bytes) {
    auto* buffer = static_cast<CaptureBuffer*>(self);
    std::lock_guard lock(buffer->m_mutex);
    buffer->produceLocked(bytes, in);
}

bool CaptureBuffer::lock(uint32_t offset, uint32_t bytes, void** data1, uint32_t* bytes1,
                         void** data2, uint32_t* bytes2, bool entire) {
    detail::LoopLock loop(m_usePulse);
    std::lock_guard lock(m_mutex);
    advanceLocked();
    return LockRing(m_data, offset, bytes, entire, data1, bytes1, data2, bytes2);
}

bool CaptureBuffer::unlock(void* data1, uint32_t bytes1, void* data2, uint32_t bytes2) {
    std::lock_guard lock(m_mutex);
    return InsideRing(m_data, data1, bytes1) && InsideRing(m_data, data2, bytes2);
}

bool CaptureBuffer::openDevice() {
    SDL_AudioSpec want = SpecFor(m_format, &CaptureBuffer::SdlCallback, this, kSdlCaptureSamples);
    SDL_AudioSpec have{};
    const SDL_AudioDeviceID id = SDL_OpenAudioDevice(nullptr, 1, &want, &have, 0);
    if (id == 0) {
        detail::NoteDeviceProblem(std::string("no capture device: ") + SDL_GetError());
        return false;
    }
    std::lock_guard lock(m_mutex);
    m_sdl = id;
    m_period = std::min<uint32_t>(size(), uint32_t{have.samples} * m_format.blockAlign());
    return true;
}

bool CaptureBuffer::start(bool loop) {
    SDL_AudioDeviceID device = 0;
    {
        detail::LoopLock loopLock(m_usePulse);
        std::lock_guard lock(m_mutex);
        advanceLocked();
        m_looping = loop;
        if (!m_capturing) {
            m_capturing = true;
            m_startNs = CurrentClock().nowNs();
            // On the monotonic clock, so that a tool outside can line the stream up with time.
            sys::DebugTrace("sound: capture started at %.3f ms\n",
                            static_cast<double>(m_startNs) / 1e6);
            m_advanced = 0;
            m_pending = m_sdl || m_usePulse ? m_period : 0;
            device = m_sdl;
        }
    }
    if (device) SDL_PauseAudioDevice(device, 0);
    return true;
}

bool CaptureBuffer::stop() {
    detail::LoopLock loop(m_usePulse);
    std::lock_guard lock(m_mutex);
    advanceLocked();
    m_capturing = false;
    m_pending = 0;
    return true;
}

bool CaptureBuffer::isCapturing() {
    detail::LoopLock loop(m_usePulse);
    std::lock_guard lock(m_mutex);
    advanceLocked();
    return m_capturing;
}

bool CaptureBuffer::getCurrentPosition(uint32_t* capture, uint32_t* read) {
    detail::LoopLock loop(m_usePulse);
    std::lock_guard lock(m_mutex);
    advanceLocked();
    if (read) *read = m_read;
    if (capture) *capture = m_capturing ? (m_read + m_pending) % size() : m_read;
    return true;
}

void CaptureBuffer::advanceLocked() {
    // The server went away: a new stream records once one is back.
    if (m_usePulse && m_stream && m_stream->failed()) openStreamLocked();
    if (!m_capturing || m_sdl || m_usePulse) return;
    const uint64_t due = m_format.bytesForNs(CurrentClock().nowNs() - m_startNs);
    const uint64_t delivered = due - due % m_period;
    m_pending = static_cast<uint32_t>(due - delivered);
    if (delivered <= m_advanced) return;
    const uint64_t bytes = delivered - m_advanced;
    m_advanced = delivered;
    produceLocked(bytes, nullptr);
}

void CaptureBuffer::produceLocked(uint64_t bytes, const uint8_t* in) {
    if (!in && bytes > size()) {
        // Only the newest ring's worth survives; the rest is heard and overwritten unseen.
        const uint64_t skipped = bytes - size();
        const uint64_t ringSkip = skipped % size();
        m_source.Skip(skipped);
        m_read = static_cast<uint32_t>((m_read + ringSkip) % size());
        bytes = size();
    }
    while (bytes > 0 && m_capturing) {
        const uint32_t chunk = static_cast<uint32_t>(std::min<uint64_t>(bytes, size() - m_read));
        uint8_t* target = m_data.data() + m_read;
        if (in) {
            std::memcpy(target, in, chunk);
            in += chunk;
        } else {
            m_source.Read(target, chunk);
        }
        m_read += chunk;
        bytes -= chunk;
        if (m_read >= size()) {
            m_read = 0;
            if (!m_looping) m_capturing = false;
        }
    }
}

void CaptureBuffer::SdlCallback(void* self, Uint8* stream, int length) {
    auto* buffer = static_cast<CaptureBuffer*>(self);
    std::lock_guard lock(buffer->m_mutex);
    buffer->produceLocked(static_cast<uint64_t>(length), stream);
}

// ---- 3D

Buffer3D* Buffer3D::Create(SecondaryBuffer* buffer) {
    if (!buffer || !(buffer->flags() & BufferFlags::Ctrl3D)) return nullptr;
    return new Buffer3D(buffer);
}

Buffer3D::Buffer3D(SecondaryBuffer* buffer) : SoundObject(kKind), m_buffer(buffer) {
    m_buffer->addRef();
    m_buffer->device()->register3D(this);
}

Buffer3D::~Buffer3D() {
    m_buffer->device()->unregister3D(this);
    m_buffer->release();
}

Listener3D* Listener3D::Create(PrimaryBuffer* primary) {
    if (!primary || !(primary->flags() & BufferFlags::Ctrl3D)) return nullptr;
    return new Listener3D(primary);
}

Listener3D::Listener3D(PrimaryBuffer* primary) : SoundObject(kKind), m_primary(primary) {
    m_primary->addRef();
}

Listener3D::~Listener3D() {
    m_primary->release();
}

void Listener3D::commitDeferred() {
    m_current = m_pending;
    m_primary->device()->commitDeferred();
}

}  // namespace vtn::sound
