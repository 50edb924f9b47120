/*
 * Wraps the playback device, its primary buffer and its streaming secondary buffers for the output
 * engine. A device is created first, and its handle is what both kinds of buffer are made from.
 * Each create drops what the object held before, so a failure leaves it empty with a null handle.
 * Only the streaming buffer takes a lock, and its operations return false while it holds nothing.
 */
#include "tolva/tolva_dsound/dll/DSound.h"

#include <string>

namespace tolva_dsound {

using tolva::lockGuard;
using vtn::sound::PlaybackDevice;
using vtn::sound::SecondaryBuffer;
using vtn::sound::SoundObject;
using vtn::sound::BufferFlags::Ctrl3D;
using vtn::sound::BufferFlags::PrimaryBuffer;

DSoundObject::DSoundObject()
    : ModuleObjectHeader(&tolva::SIG_IAudioOutObject, &tolva::MAJOR_AudioOut) {}

void DSoundObject::release() {
    m_device.reset();
}

bool DSoundObject::create(tolva::HWND) {
    // The window only sets the cooperative level, which has no meaning here.
    m_device.reset();
    std::string error;
    // On failure the service gives null and fills error, so the trace below is the one place where
    // the reason is kept; the caller sees only false.
    m_device.reset(PlaybackDevice::Create(&error));
    if (!m_device) tolva::DebugTrace("playback device: %s\n", error.c_str());
    return static_cast<bool>(m_device);
}

void* DSoundObject::getHandle() {
    return m_device.handle();
}

DSoundPBuffer::DSoundPBuffer()
    : ModuleObjectHeader(&tolva::SIG_IAudioOutPBuffer, &tolva::MAJOR_AudioOut) {}

void DSoundPBuffer::release() {
    m_buffer.reset();
}

bool DSoundPBuffer::create(bool ctrl3D, void* device) {
    m_buffer.reset();
    auto* playback = SoundObject::fromHandle<PlaybackDevice>(device);
    if (!playback) return false;
    // A primary buffer is asked for without size or format, hence 0 and nullptr. Unqualified
    // PrimaryBuffer is the flag brought in by the using line above, so the cast below must spell
    // out the class in full.
    SoundObject* primary =
        playback->createBuffer(PrimaryBuffer | (ctrl3D ? Ctrl3D : 0), 0, nullptr);
    m_buffer.reset(static_cast<vtn::sound::PrimaryBuffer*>(primary));
    return static_cast<bool>(m_buffer);
}

void* DSoundPBuffer::getHandle() {
    return m_buffer.handle();
}

DSoundSBuffer::DSoundSBuffer()
    : ModuleObjectHeader(&tolva::SIG_IAudioOutSBuffer, &tolva::MAJOR_AudioOut) {}

DSoundSBuffer::~DSoundSBuffer() {
    // Waits for an operation still running on another thread before the buffer goes. SoundHandle
    // would release it anyway, but without the lock.
    lockGuard guard(m_lock);
    m_buffer.reset();
}

void DSoundSBuffer::release() {
    lockGuard guard(m_lock);
    m_buffer.reset();
}

bool DSoundSBuffer::create(bool use3D, void* device, uint bytes,
                           const tolva::WAVEFORMATEX* format) {
    // Must come before the guard, as release locks m_lock itself. The former buffer is gone even
    // when the checks below refuse the new one.
    release();
    lockGuard guard(m_lock);
    vtn::sound::PcmFormat pcm;
    auto* playback = SoundObject::fromHandle<PlaybackDevice>(device);
    if (!playback || !ToPcmFormat(format, pcm)) return false;
    if (use3D && pcm.channels != 1) return false;  // 3D buffers are mono only
    // The flags follow the channel count as well as use3D: a mono 2D buffer takes kFlagsMono, and
    // any other valid 2D format takes kFlagsStereo.
    const uint flags = use3D ? kFlags3D : (pcm.channels == 1 ? kFlagsMono : kFlagsStereo);
    m_buffer.reset(static_cast<SecondaryBuffer*>(playback->createBuffer(flags, bytes, &pcm)));
    return static_cast<bool>(m_buffer);
}

void* DSoundSBuffer::getHandle() {
    lockGuard guard(m_lock);
    return m_buffer.handle();
}

bool DSoundSBuffer::play(bool loop) {
    lockGuard guard(m_lock);
    // Rewinds before starting, and does not start if the rewind fails. Use resume to go on from
    // the current position.
    return m_buffer && m_buffer->setCurrentPosition(0) && m_buffer->play(loop);
}

bool DSoundSBuffer::isPlay() {
    lockGuard guard(m_lock);
    return m_buffer && m_buffer->isPlaying();
}

bool DSoundSBuffer::stop() {
    lockGuard guard(m_lock);
    return m_buffer && m_buffer->stop();
}

bool DSoundSBuffer::resume(bool loop) {
    lockGuard guard(m_lock);
    return m_buffer && m_buffer->play(loop);
}

bool DSoundSBuffer::setVolume(int hundredthsOfDecibel) {
    lockGuard guard(m_lock);
    return m_buffer && m_buffer->setVolume(hundredthsOfDecibel);
}

bool DSoundSBuffer::lockentire(void** data, uint* bytes) {
    lockGuard guard(m_lock);
    return m_buffer && m_buffer->lock(0, 0, data, bytes, nullptr, nullptr, true);
}

bool DSoundSBuffer::lock(uint offset, uint bytes, void** data1, uint* bytes1, void** data2,
                         uint* bytes2) {
    lockGuard guard(m_lock);
    // m_lock is held for this call only, not until unlock, so other operations may run while the
    // caller fills the spans.
    return m_buffer && m_buffer->lock(offset, bytes, data1, bytes1, data2, bytes2);
}

bool DSoundSBuffer::unlock(void* data1, uint bytes1, void* data2, uint bytes2) {
    lockGuard guard(m_lock);
    return m_buffer && m_buffer->unlock(data1, bytes1, data2, bytes2);
}

bool DSoundSBuffer::setPos(uint offset) {
    lockGuard guard(m_lock);
    return m_buffer && m_buffer->setCurrentPosition(offset);
}

bool DSoundSBuffer::getPos(uint* playPosition, uint* writePosition) {
    lockGuard guard(m_lock);
    return m_buffer && m_buffer->getCurrentPosition(playPosition, writePosition);
}

}  // namespace tolva_dsound
