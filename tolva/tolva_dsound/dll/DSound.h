#pragma once
// The playback device, primary buffer and streaming secondary buffer of the output engine.
#include "tolva/common/ManageLock.h"
#include "tolva/common/ModuleObject.h"
#include "tolva/tolva_dsound/dll/SoundHandle.h"

namespace tolva_dsound {

class DSoundObject final : public tolva::ModuleObjectHeader<vorn::IAudioOutObject> {
public:
    DSoundObject();

    void release() override;
    bool create(tolva::HWND window) override;
    void* getHandle() override;

private:
    SoundHandle<vtn::sound::PlaybackDevice> m_device;
};

class DSoundPBuffer final : public tolva::ModuleObjectHeader<vorn::IAudioOutPBuffer> {
public:
    DSoundPBuffer();

    void release() override;
    bool create(bool ctrl3D, void* device) override;
    void* getHandle() override;

private:
    SoundHandle<vtn::sound::PrimaryBuffer> m_buffer;
};

// Every operation runs under the object's lock: the pump thread and the analysis thread call it
// at once.
class DSoundSBuffer final : public tolva::ModuleObjectHeader<vorn::IAudioOutSBuffer> {
public:
    // Capabilities asked for a streaming buffer: 3D (mono only, no volume), or 2D with volume.
    static constexpr uint kFlags3D = 0x8018;
    static constexpr uint kFlagsMono = 0x180E8;
    static constexpr uint kFlagsStereo = 0x180A8;

    DSoundSBuffer();
    ~DSoundSBuffer();

    void release() override;
    bool create(bool use3D, void* device, uint bytes, const tolva::WAVEFORMATEX* format) override;
    void* getHandle() override;
    bool play(bool loop) override;
    bool isPlay() override;
    bool stop() override;
    bool resume(bool loop) override;
    bool setVolume(int hundredthsOfDecibel) override;
    bool lockentire(void** data, uint* bytes) override;
    bool lock(uint offset, uint bytes, void** data1, uint* bytes1, void** data2,
              uint* bytes2) override;
    bool unlock(void* data1, uint bytes1, void* data2, uint bytes2) override;
    bool setPos(uint offset) override;
    bool getPos(uint* playPosition, uint* writePosition) override;

private:
    tolva::manageLock m_lock;
    SoundHandle<vtn::sound::SecondaryBuffer> m_buffer;
};

}  // namespace tolva_dsound
