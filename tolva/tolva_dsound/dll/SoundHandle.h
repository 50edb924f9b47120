#pragma once
// The one sound-service interface an object of this module holds, released like a COM pointer.
#include "platform/sound/SoundDevice.h"
#include "tolva/common/Interfaces.h"

namespace tolva_dsound {

using tolva::uint;

template <class T>
class SoundHandle {
public:
    SoundHandle() = default;
    SoundHandle(const SoundHandle&) = delete;
    SoundHandle& operator=(const SoundHandle&) = delete;
    ~SoundHandle() { reset(); }

    void reset(T* object = nullptr) {
        if (m_object) m_object->release();
        m_object = object;
    }
    T* get() const { return m_object; }
    T* operator->() const { return m_object; }
    explicit operator bool() const { return m_object != nullptr; }
    void* handle() const { return m_object ? m_object->handle() : nullptr; }

private:
    T* m_object{};
};

// A PCM format record as the sound service takes it; false for what it cannot play.
bool ToPcmFormat(const tolva::WAVEFORMATEX* format, vtn::sound::PcmFormat& out);

}  // namespace tolva_dsound
