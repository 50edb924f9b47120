#pragma once
// The capture device and capture buffer objects of the input engine.
#include "tolva/common/ManageLock.h"
#include "tolva/common/ModuleObject.h"
#include "tolva/tolva_dsound/dll/SoundHandle.h"

namespace tolva_dsound {

class DSCaptureObject final : public tolva::ModuleObjectHeader<vorn::IAudioInObject> {
public:
    DSCaptureObject();
    ~DSCaptureObject();

    void release() override;
    bool create() override;
    void* getHandle() override;

private:
    SoundHandle<vtn::sound::CaptureDevice> m_device;
};

// Every operation runs under the object's lock: the engine's thread and the analysis thread
// call it at once.
class DSCaptureSBuffer final : public tolva::ModuleObjectHeader<vorn::IAudioInSBuffer> {
public:
    DSCaptureSBuffer();
    ~DSCaptureSBuffer();

    void release() override;
    bool create(void* captureDevice, uint bytes, const tolva::WAVEFORMATEX* format) override;
    bool lockentire(void** data, uint* bytes) override;
    bool lock(uint offset, uint bytes, void** data1, uint* bytes1, void** data2,
              uint* bytes2) override;
    bool unlock(void* data1, uint bytes1, void* data2, uint bytes2) override;
    bool getPos(uint* capturePosition, uint* readPosition) override;
    bool isCapturing() override;
    bool capture() override;
    bool stop() override;

private:
    tolva::manageLock m_lock;
    SoundHandle<vtn::sound::CaptureBuffer> m_buffer;
};

}  // namespace tolva_dsound
