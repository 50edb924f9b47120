#include "tolva/tolva_audioout/dll/AudioOut.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "platform/sound/Clock.h"

namespace tolva_audioout {

using tolva::lockGuard;
using tolva::manageEvent;

namespace {

// number * numerator / denominator rounded half up, in 64 bits; 0 for a zero denominator.
uint MulDivU(uint number, uint numerator, uint denominator) {
    if (denominator == 0) return 0;
    const uint64_t product = uint64_t{number} * numerator;
    return static_cast<uint>((product + denominator / 2) / denominator);
}

// The distance from `from` forward to `to` in a ring.
uint RingDistance(uint from, uint to, uint ring) {
    return to >= from ? to - from : ring - from + to;
}

}  // namespace

audioout_manage::~audioout_manage() {
    // The pump uses the events, locks and wired objects: end it before anything goes.
    m_state.setState(manageEvent::Stopped);
    m_wake.wake();
    endThread();
    m_source = nullptr;
    m_device = nullptr;
    m_primary = nullptr;
    m_buffer = nullptr;
    m_buffer3D = nullptr;
    m_initialised = false;
}

void audioout_manage::wakeThread() {
    m_wake.wake();
    m_state.handle().Set();  // a paused pump must see the stop too
}

void audioout_manage::waitWake(int milliseconds) {
    // Never so long that the play cursor could move half the ring unseen, which the position
    // update would take for a restart of the buffer.
    vtn::sound::WaitOnClock(m_wake.handle(), std::min(milliseconds, kLongestWaitMs));
    m_wake.reset();
}

uint8_t audioout_manage::silence() const {
    return m_bitsPerSample == 8 ? 0x80 : 0x00;
}

bool audioout_manage::create(tolva::HWND window) {
    if (!m_device) return false;
    m_initialised = false;
    if (m_buffer3D) m_buffer3D->release();
    if (m_buffer) m_buffer->release();
    m_device->release();
    if (!m_device->create(window)) return false;
    m_window = window;
    return true;
}

bool audioout_manage::release() {
    m_initialised = false;
    if (m_buffer3D) m_buffer3D->release();
    if (m_buffer) m_buffer->release();
    if (m_device) m_device->release();
    return true;
}

bool audioout_manage::init(bool use3D) {
    if (!m_source || !m_device || !m_buffer || !m_buffer3D) return false;
    tolva::WAVEFORMATEX* format = nullptr;
    {
        lockGuard guard(m_stateLock);
        if (m_seeking) return false;
        if (!m_source.load()->getFormat(&format) || !format || format->nAvgBytesPerSec == 0)
            return false;
        m_format = format;
        const uint perSecond = format->nAvgBytesPerSec;
        m_bytesPerSecond = perSecond;
        m_ringSize = kRingSeconds * perSecond;
        m_leadTarget = kLeadSeconds * perSecond;
        m_bitsPerSample = format->wBitsPerSample;
        m_writeOffset = 0;
        m_lastPlay = 0;
        m_played = 0;
        m_buffered = 0;
        m_wrapped = false;
    }
    m_buffer->release();
    if (!m_buffer->create(use3D, m_device->getHandle(), m_ringSize, format)) return false;
    if (use3D) {
        m_buffer3D->release();
        if (!m_buffer3D->create(m_buffer->getHandle())) return false;
    }
    m_initialised = true;
    return true;
}

bool audioout_manage::getFormat(tolva::WAVEFORMATEX** format) {
    if (!m_initialised || !format || !m_source) return false;
    lockGuard guard(m_stateLock);
    if (m_seeking) {
        *format = m_format;
        return m_format != nullptr;
    }
    return m_source.load()->getFormat(format);
}

bool audioout_manage::updatePosition(uint* position) {
    if (!m_initialised || !m_source || !m_buffer) return false;
    lockGuard guard(m_stateLock);
    if (m_seeking) {  // the source is busy getting there; the place is where it goes
        if (position) *position = m_seekTarget;
        return true;
    }
    if (m_state.state() == manageEvent::Stopped) return false;
    uint play = 0, write = 0;
    if (!m_buffer->getPos(&play, &write)) return false;
    const uint ring = m_ringSize;
    const uint half = ring / 2;

    // A cursor that leapt forward by more than half the ring, or back by less, was restarted.
    const bool jumped = play >= m_lastPlay ? play - m_lastPlay > half : m_lastPlay - play < half;
    if (jumped) {
        uint seek = 0;
        m_source.load()->getSeek(&seek);
        if (position) *position = m_played + seek;
        return true;
    }

    if (m_writeOffset >= ring) {
        m_writeOffset %= ring;
        m_wrapped = true;
    }
    if (m_wrapped && m_writeOffset > play) m_wrapped = false;

    uint size = 0;
    if (!m_source.load()->getDataSize(&size)) return false;
    uint64_t played = uint64_t{m_played} + RingDistance(m_lastPlay, play, ring);

    if (m_wrapped) {
        m_buffered = ring - play + m_writeOffset;
    } else if (play > m_writeOffset) {
        // The play cursor ran past the data written: move it back while that is short.
        const uint overrun = play - m_writeOffset;
        if (overrun >= kUnderrunLimitSeconds * m_bytesPerSecond) return false;
        // What the cursor ran over was the silence guard, not the source.
        played -= std::min<uint64_t>(played, overrun);
        m_buffer->stop();
        m_buffer->setPos(m_writeOffset);
        if (!m_buffer->getPos(&play, &write)) return false;
        m_buffered = 0;
    } else {
        m_buffered = m_writeOffset - play;
    }
    m_lastPlay = play;
    m_played = static_cast<uint>(std::min<uint64_t>(played, size));

    uint seek = 0;
    vorn::IManageSource* const source = m_source.load();
    source->getSeek(&seek);
    const uint current = m_played + seek;
    // A source that ended short of its size has nothing to refill with: its end is told.
    if (current < size && m_buffered == 0 && !source->isEof() &&
        m_state.state() != manageEvent::Refilling) {
        m_buffer->stop();
        m_state.setState(manageEvent::Refilling);
        if (m_paused) m_state.handle().Reset();
    }
    if (position) *position = current;
    return true;
}

bool audioout_manage::getPos(uint* bytes) {
    if (!m_initialised) return false;
    uint position = 0;
    if (!updatePosition(&position)) return false;
    if (bytes) *bytes = position;
    return true;
}

bool audioout_manage::getPlayInfo(tolva::PlayInfo* info) {
    if (!m_initialised || !m_source || !m_buffer || !info) return false;
    uint position = 0, size = 0, play = 0, write = 0;
    if (!updatePosition(&position)) return false;
    lockGuard guard(m_stateLock);
    if (m_seeking) return false;
    tolva::WAVEFORMATEX* format = nullptr;
    if (!m_source.load()->getDataSize(&size) || !m_buffer->getPos(&play, &write) ||
        !m_source.load()->getFormat(&format) || !format) {
        return false;
    }
    info->writeOffset = m_ringSize ? m_writeOffset % m_ringSize : 0;
    info->playCursor = play;
    info->writeCursor = write;
    info->position = position;
    info->dataSize = size;
    info->ringSize = m_ringSize;
    info->bufferedBytes = m_buffered;
    info->bufferedSeconds = static_cast<float>(m_buffered) / static_cast<float>(m_bytesPerSecond);
    return true;
}

bool audioout_manage::getLength_Byte(uint* bytes) {
    if (!m_initialised || !m_source) return false;
    lockGuard guard(m_stateLock);
    return sourceSize(bytes);
}

bool audioout_manage::getLength_Time(uint* milliseconds) {
    if (!m_initialised || !m_source) return false;
    uint size = 0;
    {
        lockGuard guard(m_stateLock);
        if (!sourceSize(&size)) return false;
    }
    if (milliseconds) *milliseconds = MulDivU(size, 1000, m_bytesPerSecond);
    return true;
}

bool audioout_manage::getPos_Time(uint* milliseconds) {
    if (!m_initialised || !m_source) return false;
    uint position = 0;
    if (!updatePosition(&position)) return false;
    if (milliseconds) *milliseconds = MulDivU(position, 1000, m_bytesPerSecond);
    return true;
}

bool audioout_manage::sourceSize(uint* bytes) {  // with the state lock held
    if (!m_seeking) return m_source.load()->getDataSize(bytes);
    if (bytes) *bytes = m_seekSize;
    return true;
}

bool audioout_manage::setPos_Byte(uint bytes) {
    if (!m_initialised || !m_source || !m_buffer) return false;
    m_buffer->stop();
    m_wake.wake();
    const unsigned stops = m_stops.load();
    vorn::IManageSource* source = nullptr;
    {
        lockGuard guard(m_stateLock);
        if (m_seeking) return false;  // one seek at a time
        uint size = 0, play = 0, write = 0;
        if (!m_source.load()->getDataSize(&size)) return false;
        bytes = std::min(bytes, size);
        if (!m_buffer->getPos(&play, &write)) return false;
        m_writeOffset = play;
        m_wrapped = false;
        m_played = 0;
        m_lastPlay = play;
        // A reader may read for seconds to get there: no lock is held meanwhile, and the
        // position, the frame copy and the pump keep off the source until it is done.
        m_seeking = true;
        m_seekTarget = bytes;
        m_seekSize = size;
        ++m_seeks;
        source = m_source.load();
    }
    // The source the seek began on, even when the owner hands the engine another meanwhile.
    const bool moved = source->seek(bytes);
    bool pumpEnding = false;
    {
        lockGuard guard(m_stateLock);
        m_seeking = false;
        if (!moved) {
            // The source lost its place: playback ends here and the caller is told.
            m_buffer->stop();
            m_state.setState(manageEvent::Stopped);
            return false;
        }
        if (m_stops.load() != stops) return true;  // stopped meanwhile: it stays stopped
        pumpEnding = m_state.state() == manageEvent::Stopped;
        m_state.setState(manageEvent::Refilling);
    }
    // A pump that ended, or is ending (at the end of the source, or on a failure), is started
    // again: the seek restarts playback.
    if (pumpEnding || !isThreadRunning()) {
        endThread();
        if (!beginThread(vtn::sys::ThreadPriority::Highest)) return false;
    }
    return true;
}

bool audioout_manage::setPos_Time(uint milliseconds) {
    uint length = 0;
    if (!getLength_Time(&length)) return false;
    milliseconds = std::min(milliseconds, length);
    return setPos_Byte(MulDivU(milliseconds, m_bytesPerSecond, 1000));
}

bool audioout_manage::getFrameEx(void* destination, uint bytes, uint* bytesDelivered, uint blocks,
                                 uint* alignedPosition) {
    if (!m_initialised || !m_source || !m_buffer || bytes > kFrameMaximum) return false;
    uint position = 0, size = 0, play = 0, write = 0;
    if (!updatePosition(&position)) return false;
    {
        lockGuard guard(m_stateLock);
        if (m_seeking || !m_source.load()->getDataSize(&size)) return false;
    }
    if (!m_buffer->getPos(&play, &write)) return false;
    const uint ring = m_ringSize;
    uint start = position >= bytes ? (play + ring - bytes) % ring : play;
    if (blocks != 0) {
        const uint blockBytes = bytes / blocks;
        if (blockBytes != 0) start -= start % blockBytes;
        if (alignedPosition) *alignedPosition = start;
    }
    if (!destination) return false;
    lockGuard frame(m_frameLock);
    void *data1 = nullptr, *data2 = nullptr;
    uint bytes1 = 0, bytes2 = 0;
    if (!m_buffer->lock(start, bytes, &data1, &bytes1, &data2, &bytes2)) return false;
    std::memcpy(destination, data1, bytes1);
    if (data2 && bytes2) std::memcpy(static_cast<uint8_t*>(destination) + bytes1, data2, bytes2);
    if (bytesDelivered) *bytesDelivered = bytes;
    return m_buffer->unlock(data1, bytes1, data2, bytes2);
}

bool audioout_manage::prefill() {
    lockGuard frame(m_frameLock);
    m_buffer->stop();
    m_buffer->setPos(0);
    void* data = nullptr;
    uint bytes = 0;
    if (!m_buffer->lockentire(&data, &bytes)) return false;
    auto* ring = static_cast<uint8_t*>(data);
    uint got = 0;
    const bool read =
        m_source.load()->read(ring, std::min(bytes, m_ringSize - m_bytesPerSecond), &got);
    if (read) {
        got = std::min(got, bytes);
        m_writeOffset = got % m_ringSize;
        // One second of silence after the data: a cursor that runs past it hears nothing old.
        std::memset(ring + got, silence(), std::min(m_bytesPerSecond, bytes - got));
        m_buffered = got;
    }
    const bool unlocked = m_buffer->unlock(data, bytes, nullptr, 0);
    return read && unlocked;
}

bool audioout_manage::start() {
    if (!m_initialised || !m_source || !m_buffer) return false;
    m_wake.wake();
    endThread();
    lockGuard guard(m_stateLock);
    if (m_seeking) return false;
    m_played = 0;
    m_lastPlay = 0;
    m_wrapped = false;
    m_paused = false;
    if (!m_source.load()->reset()) return false;
    if (!prefill()) return false;
    m_buffer->setVolume(kVolume);
    // Even a source that fits the prefill whole is played, so that its end is reached.
    if (!m_buffer->play(true)) return false;
    m_state.setState(manageEvent::Running);
    if (!beginThread(vtn::sys::ThreadPriority::Highest)) {
        m_buffer->stop();
        m_state.setState(manageEvent::Stopped);
        return false;
    }
    return true;
}

bool audioout_manage::pause() {
    if (!m_initialised || !m_buffer) return false;
    m_buffer->stop();
    m_wake.wake();
    lockGuard guard(m_stateLock);
    m_paused = true;
    // The pause holds while refilling as well.
    if (m_state.state() != manageEvent::Stopped) m_state.handle().Reset();
    return true;
}

bool audioout_manage::resume() {
    if (!m_initialised || !m_buffer) return false;
    lockGuard guard(m_stateLock);
    if (m_state.state() == manageEvent::Stopped) return false;  // nothing to resume
    m_paused = false;
    if (m_state.state() == manageEvent::Refilling) {
        // The pump resumes the buffer once the lead is written again.
        m_state.handle().Set();
    } else {
        m_buffer->resume(true);
        m_state.setState(manageEvent::Running);
    }
    m_wake.wake();
    return true;
}

bool audioout_manage::stop() {
    if (!m_buffer) return false;
    ++m_stops;
    m_buffer->stop();
    m_wake.wake();
    m_state.setState(manageEvent::Stopped);
    endThread();
    m_paused = false;
    return true;
}

void audioout_manage::setSource(vorn::IManageSource* source) {
    lockGuard guard(m_stateLock);
    m_source = source;
}

bool audioout_manage::isStart() {
    if (!m_initialised || !m_buffer) return false;
    return m_buffer->isPlay();
}

bool audioout_manage::step() {
    if (!m_source || !m_buffer) return false;
    if (m_state.state() == manageEvent::Stopped) {
        waitWake(kIdleWaitMs);
        return true;
    }
    m_state.waitRunning();  // sleeps while paused
    if (m_state.state() == manageEvent::Stopped) {
        waitWake(kIdleWaitMs);
        return true;
    }
    uint position = 0;
    if (!updatePosition(&position)) return false;
    const uint perSecond = m_bytesPerSecond;
    const uint ring = m_ringSize;
    uint size = 0, play = 0, write = 0, buffered = 0, writeOffset = 0;
    bool sourceEnded = false;
    unsigned seeks = 0;
    bool seeking = false;
    {
        lockGuard guard(m_stateLock);
        seeking = m_seeking;
        seeks = m_seeks;
    }
    if (seeking) {
        waitWake(kSeekWaitMs);
        return true;
    }
    {
        lockGuard guard(m_stateLock);
        if (m_seeking) return true;
        if (m_state.state() == manageEvent::Refilling && !m_paused &&
            (m_source.load()->isEof() || m_buffered >= m_leadTarget)) {
            m_buffer->resume(true);
            m_state.setState(manageEvent::Running);
        }
        if (!m_source.load()->getDataSize(&size)) return false;
        buffered = m_buffered;
        writeOffset = m_writeOffset;
        sourceEnded = m_source.load()->isEof();
    }
    // A source at its end with nothing left to play has ended, whatever size it reported.
    if (position >= size || (sourceEnded && buffered == 0)) {
        if (m_window) m_window->postMessage(tolva::WM_AUDIOOUT_END, 0, 0);
        m_buffer->stop();
        m_state.setState(manageEvent::Stopped);
        return false;
    }
    if (!m_buffer->getPos(&play, &write)) return false;
    const uint64_t inRing = uint64_t{position} + buffered + RingDistance(play, write, ring);
    if (inRing >= size) {
        // All that is left is in the ring already: look again when it should have played, so
        // the end is told (and the next song started) as it comes.
        waitWake(static_cast<int>(std::clamp<uint>(MulDivU(size - position, 1000, perSecond), 1,
                                                   static_cast<uint>(kIdleWaitMs))));
        return true;
    }
    if (sourceEnded) {  // nothing more to read: wait for what is written to play out
        waitWake(static_cast<int>(std::clamp<uint>(MulDivU(buffered, 1000, perSecond), 1,
                                                   static_cast<uint>(kIdleWaitMs))));
        return true;
    }
    // Never write into the stretch just played, which the frame copy reads.
    const uint guarded = position >= kFrameMaximum ? (play + ring - kFrameMaximum) % ring : play;
    const uint free = writeOffset < guarded ? guarded - writeOffset : ring - writeOffset + guarded;
    if (buffered >= m_leadTarget) {
        const int ms = static_cast<int>(MulDivU(buffered - m_leadTarget, 1000, perSecond));
        if (ms > 0) {
            waitWake(ms);
            return true;
        }
    }
    if (free < kMinimumWrite) {
        // At least a millisecond, so that a nearly full ring does not spin the pump.
        const uint ms = MulDivU(kMinimumWrite - free, 1000, perSecond);
        waitWake(static_cast<int>(std::max<uint>(ms, 1)));
        return true;
    }
    const uint dataBytes = std::min(free, kMaximumWrite);
    const uint guardBytes = std::min(perSecond, free - dataBytes);

    void *data1 = nullptr, *data2 = nullptr;
    uint bytes1 = 0, bytes2 = 0;
    if (!m_buffer->lock(writeOffset, dataBytes + guardBytes, &data1, &bytes1, &data2, &bytes2))
        return true;  // try again next step
    if (!data2) bytes2 = 0;
    // Split the locked stretch into data and the silence guard after it.
    uint data1Bytes, data2Bytes;
    if (bytes2 == 0) {
        data1Bytes = bytes1 - guardBytes;
        data2Bytes = 0;
    } else if (bytes2 >= guardBytes) {
        data1Bytes = bytes1;
        data2Bytes = bytes2 - guardBytes;
    } else {
        data1Bytes = bytes1 - (guardBytes - bytes2);
        data2Bytes = 0;
    }
    {
        lockGuard guard(m_stateLock);
        if (m_seeking || m_seeks != seeks) {  // planned for the place before a seek
            m_buffer->unlock(data1, bytes1, data2, bytes2);
            return true;
        }
        auto* region1 = static_cast<uint8_t*>(data1);
        uint got1 = 0;
        if (!m_source.load()->read(region1, data1Bytes, &got1)) {
            m_buffer->unlock(data1, bytes1, data2, bytes2);
            return false;
        }
        got1 = std::min(got1, data1Bytes);
        m_writeOffset += got1;
        if (got1 < bytes1) std::memset(region1 + got1, silence(), bytes1 - got1);
        if (bytes2 > 0) {
            auto* region2 = static_cast<uint8_t*>(data2);
            uint got2 = 0;
            // The second region continues the data only when the first was filled.
            if (data2Bytes > 0 && got1 == data1Bytes &&
                m_source.load()->read(region2, data2Bytes, &got2))
                got2 = std::min(got2, data2Bytes);
            else
                got2 = 0;
            m_writeOffset += got2;
            std::memset(region2 + got2, silence(), bytes2 - got2);
        }
    }
    return m_buffer->unlock(data1, bytes1, data2, bytes2);
}

}  // namespace tolva_audioout
