/*
 * Puts a sound-service capture device and a capture buffer behind the engine's interfaces, each
 * owned through a SoundHandle that releases it. The device comes first: its getHandle result goes
 * to the buffer's create, which turns the handle back into a device and asks it for a buffer. The
 * buffer's operations then run under m_lock and return false while no buffer is held. ToPcmFormat
 * is shared with the playback buffers.
 */
#include "tolva/tolva_dsound/dll/DSCapture.h"

#include <string>

namespace tolva_dsound {

using tolva::lockGuard;
using vtn::sound::CaptureBuffer;
using vtn::sound::CaptureDevice;

// The format passes only if its block align agrees with the one worked out from channels and bits:
// 2 channels of 16 bits need 4. nAvgBytesPerSec is not looked at. On false, out may already be
// partly filled, so use it only after true.
bool ToPcmFormat(const tolva::WAVEFORMATEX* format, vtn::sound::PcmFormat& out) {
    if (!format || format->wFormatTag != tolva::WAVE_FORMAT_PCM) return false;
    out.channels = format->nChannels;
    out.rate = format->nSamplesPerSec;
    out.bits = format->wBitsPerSample;
    return out.isValid() && format->nBlockAlign == out.blockAlign();
}

DSCaptureObject::DSCaptureObject()
    : ModuleObjectHeader(&tolva::SIG_IAudioInObject, &tolva::MAJOR_AudioIn) {}

DSCaptureObject::~DSCaptureObject() {
    tolva::DebugTrace("DSCaptureObject 1\n");
    m_device.reset();
    tolva::DebugTrace("DSCaptureObject 2\n");
}

void DSCaptureObject::release() {
    m_device.reset();
}

bool DSCaptureObject::create() {
    // The old device goes first, since the argument of the later reset is evaluated before that
    // reset releases anything, and two devices would be open at once.
    m_device.reset();
    std::string error;
    m_device.reset(CaptureDevice::Create(&error));
    if (!m_device) tolva::DebugTrace("capture device: %s\n", error.c_str());
    return static_cast<bool>(m_device);
}

void* DSCaptureObject::getHandle() {
    return m_device.handle();
}

DSCaptureSBuffer::DSCaptureSBuffer()
    : ModuleObjectHeader(&tolva::SIG_IAudioInSBuffer, &tolva::MAJOR_AudioIn) {}

DSCaptureSBuffer::~DSCaptureSBuffer() {
    tolva::DebugTrace("DSCaptureSBuffer 1\n");
    {
        lockGuard guard(m_lock);
        m_buffer.reset();
    }
    tolva::DebugTrace("DSCaptureSBuffer 2\n");
}

void DSCaptureSBuffer::release() {
    lockGuard guard(m_lock);
    m_buffer.reset();
}

bool DSCaptureSBuffer::create(void* captureDevice, uint bytes, const tolva::WAVEFORMATEX* format) {
    // release takes m_lock itself, so it runs before the guard below. A failed create therefore
    // leaves the object empty, not with its former buffer.
    release();
    lockGuard guard(m_lock);
    auto* device = vtn::sound::SoundObject::fromHandle<CaptureDevice>(captureDevice);
    vtn::sound::PcmFormat pcm;
    if (!device || !ToPcmFormat(format, pcm)) return false;
    m_buffer.reset(static_cast<CaptureBuffer*>(device->createCaptureBuffer(bytes, &pcm)));
    return static_cast<bool>(m_buffer);
}

bool DSCaptureSBuffer::lockentire(void** data, uint* bytes) {
    lockGuard guard(m_lock);
    // The final true asks for the whole buffer, so offset and length are passed as 0 and no second
    // span is needed.
    return m_buffer && m_buffer->lock(0, 0, data, bytes, nullptr, nullptr, true);
}

bool DSCaptureSBuffer::lock(uint offset, uint bytes, void** data1, uint* bytes1, void** data2,
                            uint* bytes2) {
    lockGuard guard(m_lock);
    return m_buffer && m_buffer->lock(offset, bytes, data1, bytes1, data2, bytes2);
}

bool DSCaptureSBuffer::unlock(void* data1, uint bytes1, void* data2, uint bytes2) {
    lockGuard guard(m_lock);
    return m_buffer && m_buffer->unlock(data1, bytes1, data2, bytes2);
}

bool DSCaptureSBuffer::getPos(uint* capturePosition, uint* readPosition) {
    lockGuard guard(m_lock);
    return m_buffer && m_buffer->getCurrentPosition(capturePosition, readPosition);
}

bool DSCaptureSBuffer::isCapturing() {
    lockGuard guard(m_lock);
    return m_buffer && m_buffer->isCapturing();
}

bool DSCaptureSBuffer::capture() {
    lockGuard guard(m_lock);
    return m_buffer && m_buffer->start(true);
}

bool DSCaptureSBuffer::stop() {
    lockGuard guard(m_lock);
    return m_buffer && m_buffer->stop();
}

}  // namespace tolva_dsound
