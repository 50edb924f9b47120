/*
 * Records sound into a looping buffer and copies out the newest stretch of it on request. The
 * device and buffer must be wired first, then create, init and start follow in that order. Both
 * the position thread and the callers turn the buffer's wrapping read cursor into a running byte
 * total through updatePosition, under one lock. The total also tells getFrameEx whether the ring
 * has been filled once.
 */
#include "tolva/tolva_audioin/dll/AudioIn.h"

#include <cstdint>
#include <cstring>

#include "platform/sound/Clock.h"
#include "tolva/common/Trace.h"

namespace tolva_audioin {

using tolva::DebugTrace;
using tolva::DetailTrace;
using tolva::lockGuard;

namespace {
// 44100 Hz, 2 channels, 16 bit: what the voice is captured in unless told otherwise.
constexpr tolva::WAVEFORMATEX kDefaultFormat = {tolva::WAVE_FORMAT_PCM, 2, 44100, 176400, 4, 16, 0};
}  // namespace

audioin_manage::audioin_manage() = default;

// The thread must be gone before the members that step uses are cleared; the wake cuts its wait
// short.
audioin_manage::~audioin_manage() {
    DebugTrace("audioin_manage 1\n");
    m_wake.wake();
    endThread();
    DebugTrace("audioin_manage 2\n");
    m_initialised = false;
    // The wired objects belong to the caller, which releases them itself.
    m_device = nullptr;
    m_buffer = nullptr;
    DebugTrace("audioin_manage 3\n");
}

bool audioin_manage::create() {
    if (!m_device || !m_buffer) return false;
    m_initialised = false;
    m_buffer->release();
    m_device->release();
    return m_device->create();
}

bool audioin_manage::release() {
    // A position thread that next wakes to this flag gets false from updatePosition and ends.
    m_initialised = false;
    if (m_buffer) m_buffer->release();
    if (m_device) m_device->release();
    return true;
}

bool audioin_manage::init(const tolva::WAVEFORMATEX* format) {
    if (!m_device || !m_buffer) return false;
    m_initialised = false;
    {
        // Size, cursor and total change together, so the position thread cannot mix old and new
        // values.
        lockGuard guard(m_positionLock);
        m_format = format ? *format : kDefaultFormat;
        m_bytesPerSecond = m_format.nAvgBytesPerSec;
        m_bufferSize = kRingSeconds * m_bytesPerSecond;
        m_lastRead = 0;
        m_total = 0;
    }
    m_buffer->release();
    if (!m_buffer->create(m_device->getHandle(), m_bufferSize, &m_format)) return false;
    m_initialised = true;
    return true;
}

bool audioin_manage::getFormat(tolva::WAVEFORMATEX** format) {
    if (!format) return false;
    *format = &m_format;
    return true;
}

bool audioin_manage::updatePosition(uint* total) {
    if (!m_initialised || !m_buffer) return false;
    // Taken before the cursor is read: a thread that stored an older cursor after a newer one
    // would make it look like a wrap and add almost a whole ring.
    lockGuard guard(m_positionLock);
    uint capture = 0, read = 0;
    if (!m_buffer->getPos(&capture, &read)) return false;
    // With a ring of 882000, going from 880000 to 1764 gives 2000 + 1764 = 3764.
    const uint advance = read >= m_lastRead ? read - m_lastRead : m_bufferSize - m_lastRead + read;
    m_lastRead = read;
    m_total += advance;
    if (total) *total = m_total;
    return true;
}

bool audioin_manage::getPos(uint* bytes) {
    uint total = 0;
    if (!updatePosition(&total)) return false;
    if (bytes) *bytes = total;
    return true;
}

bool audioin_manage::step() {
    if (!updatePosition(nullptr)) return false;
    // Half the ring's time: the total stays exact while the cursor moves less than a ring.
    const uint64_t ringMs = m_bytesPerSecond ? uint64_t{m_bufferSize} * 1000 / m_bytesPerSecond : 0;
    // For the default format the ring lasts 5000 ms, so this waits 2500 ms unless woken.
    vtn::sound::WaitOnClock(m_wake.handle(), static_cast<int>(ringMs >> 1));
    m_wake.reset();
    return true;
}

bool audioin_manage::getFrameEx(void* destination, uint bytes, uint* bytesDelivered, uint blocks,
                                uint* alignedPosition) {
    if (!m_initialised || !m_buffer || !m_buffer->isCapturing()) return false;
    uint capture = 0, read = 0;
    if (!m_buffer->getPos(&capture, &read)) return false;
    if (capture == read) {
        if (bytesDelivered) *bytesDelivered = 0;
        return true;  // nothing new captured
    }
    uint total = 0;
    if (!updatePosition(&total)) return false;
    const uint size = m_bufferSize;
    uint available;
    // Readable sound runs from the capture cursor forward to the read cursor. With read 880000 and
    // capture 1764 that is 878236 bytes; with read behind capture it wraps past the end. Until the
    // ring has filled once, only the total exists.
    if (read > capture)
        available = read - capture;
    else if (total > size)
        available = size - capture + read;
    else
        available = total;
    DetailTrace("cursor1 %d, %d, [%d, %d]\n", read, capture, total, size);
    const uint count = bytes < available ? bytes : available;
    if (count == 0) {
        if (bytesDelivered) *bytesDelivered = 0;
        return true;  // nothing whole captured yet; a zero-byte lock would fail
    }
    // The window ends at the read cursor: read 1764 and count 4096 start at 879668, and the lock
    // then returns two pieces, 2332 and 1764 bytes.
    uint start = read >= count ? read - count : read + size - count;
    if (blocks != 0) {
        // Rounding down moves the whole window back: 4096 bytes in 4 blocks turn start 212876 into
        // 211968.
        const uint blockBytes = bytes / blocks;
        if (blockBytes != 0) start -= start % blockBytes;
        if (alignedPosition) *alignedPosition = start;
    }
    const uint seconds = m_bytesPerSecond ? total / m_bytesPerSecond : 0;
    DetailTrace("posframe %d, [%d, %d:%d](%d, %d)\n", total, seconds, seconds / 60, seconds % 60,
                start, bytes);
    if (!destination) return false;
    void *data1 = nullptr, *data2 = nullptr;
    uint bytes1 = 0, bytes2 = 0;
    if (!m_buffer->lock(start, count, &data1, &bytes1, &data2, &bytes2)) return false;
    std::memcpy(destination, data1, bytes1);
    if (data2 && bytes2) std::memcpy(static_cast<uint8_t*>(destination) + bytes1, data2, bytes2);
    if (bytesDelivered) *bytesDelivered = count;
    if (!m_buffer->unlock(data1, bytes1, data2, bytes2)) return false;
    DetailTrace("lock %ld, [%p, %ld, %p, %ld], %ld\n\n", long{start}, data1, long{bytes1}, data2,
                long{bytes2}, long{count});
    return true;
}

bool audioin_manage::start() {
    if (!m_initialised || !m_buffer) return false;
    if (!m_buffer->capture()) return false;
    // The priority is best effort: without the right to raise it the thread runs at normal.
    return beginThread(vtn::sys::ThreadPriority::Highest);
}

// Ends only the position thread. The total then stays exact only if callers ask for it more than
// once per ring.
bool audioin_manage::stop() {
    m_wake.wake();
    endThread();
    return true;
}

bool audioin_manage::isStart() {
    if (!m_initialised || !m_buffer) return false;
    return m_buffer->isCapturing();
}

}  // namespace tolva_audioin
