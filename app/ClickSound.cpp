/*
 * Holds one WAV file in memory and plays it through a sound buffer. Load only reads the file; the
 * first Play opens the device and copies the samples into the buffer, and later calls rewind and
 * reuse it until Release.
 */
#include "app/ClickSound.h"

#include <algorithm>
#include <cstring>

#include "platform/sound/SoundDevice.h"
#include "platform/sys/Trace.h"

namespace vtn::app {

ClickSound::~ClickSound() {
    Release();
}

bool ClickSound::Load(const std::string& path) {
    // The buffer still holds the former sound, and Play would go on using it.
    Release();
    std::string error;
    m_tooLarge = false;
    if (!sound::ReadWav(path, m_wav, error, kMaxBytes)) {
        // Depends on the wording of ReadWav's error text.
        m_tooLarge = error.find("(too large)") != std::string::npos;
        m_wav = {};
        sys::DebugTrace("click sound: %s\n", error.c_str());
        return false;
    }
    return true;
}

void ClickSound::Play() {
    if (m_wav.samples.empty()) return;
    if (m_buffer == nullptr) {
        if (m_device == nullptr) m_device = sound::PlaybackDevice::Create();
        if (m_device == nullptr) return;
        const auto bytes = static_cast<uint32_t>(m_wav.samples.size());
        m_buffer = static_cast<sound::SecondaryBuffer*>(
            m_device->createBuffer(sound::BufferFlags::GlobalFocus, bytes, &m_wav.format));
        void* data = nullptr;
        uint32_t size = 0;
        if (m_buffer == nullptr || !m_buffer->lock(0, 0, &data, &size, nullptr, nullptr, true)) {
            // A buffer kept here would pass for a filled one at the next Play.
            Release();
            return;
        }
        std::memcpy(data, m_wav.samples.data(), std::min(size, bytes));
        m_buffer->unlock(data, size, nullptr, 0);
    }
    m_buffer->stop();
    m_buffer->setCurrentPosition(0);
    m_buffer->play(false);
}

bool ClickSound::IsPlaying() {
    return m_buffer != nullptr && m_buffer->isPlaying();
}

void ClickSound::Release() {
    if (m_buffer != nullptr) m_buffer->release();
    if (m_device != nullptr) m_device->release();
    m_buffer = nullptr;
    m_device = nullptr;
}

}  // namespace vtn::app
