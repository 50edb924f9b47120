#pragma once
// The input engine: captures from the default capture device into a looping five-second ring
// and hands out, at any moment, the newest captured sound ending at the read cursor.
// Threads: the caller's user-interface thread (create, init, start, stop, release), its analysis
// thread (getFrame, getFormat, isStart) and the position thread (step). The position lock guards
// the last read cursor and the total; the capture buffer object guards each call itself.
#include <atomic>

#include "tolva/common/ManageEvent.h"
#include "tolva/common/ManageLock.h"
#include "tolva/common/ManageThread.h"
#include "tolva/common/ModuleObject.h"

namespace tolva_audioin {

using tolva::uint;

class audioin_manage final : public tolva::manageThread {
public:
    static constexpr uint kRingSeconds = 5;

    audioin_manage();
    ~audioin_manage() override;

    bool create();
    bool release();
    bool init(const tolva::WAVEFORMATEX* format);
    bool getFormat(tolva::WAVEFORMATEX** format);
    bool getPos(uint* bytes);
    bool getFrameEx(void* destination, uint bytes, uint* bytesDelivered, uint blocks,
                    uint* alignedPosition);
    bool start();
    bool stop();
    bool isStart();
    void setAudioInObject(vorn::IAudioInObject* object) { m_device = object; }
    void setAudioInBuffer(vorn::IAudioInSBuffer* buffer) { m_buffer = buffer; }

    void onStart() override {}
    void onEnd() override {}
    bool step() override;
    void wakeThread() override { m_wake.wake(); }

private:
    bool updatePosition(uint* total);

    uint m_bufferSize{};
    uint m_bytesPerSecond{};
    uint m_lastRead{};
    uint m_total{};
    tolva::manageLock m_positionLock;
    tolva::manageWakeEvent m_wake;
    vorn::IAudioInObject* m_device{};
    vorn::IAudioInSBuffer* m_buffer{};
    tolva::WAVEFORMATEX m_format{};
    std::atomic<bool> m_initialised{false};
};

class AudioIn final : public tolva::ModuleObjectHeader<tolva::IAudioIn> {
public:
    AudioIn() : ModuleObjectHeader(&tolva::SIG_IAudioIn, &tolva::MAJOR_AudioIn) {}

    bool create() override { return m_manage.create(); }
    bool release() override { return m_manage.release(); }
    bool init(const tolva::WAVEFORMATEX* format) override { return m_manage.init(format); }
    bool getFormat(tolva::WAVEFORMATEX** format) override { return m_manage.getFormat(format); }
    bool getPos(uint* bytes) override { return m_manage.getPos(bytes); }
    bool getFrameEx(void* destination, uint bytes, uint* bytesDelivered, uint blocks,
                    uint* alignedPosition) override {
        return m_manage.getFrameEx(destination, bytes, bytesDelivered, blocks, alignedPosition);
    }
    bool getFrame(void* destination, uint bytes, uint* bytesDelivered) override {
        return m_manage.getFrameEx(destination, bytes, bytesDelivered, 0, nullptr);
    }
    bool start() override { return m_manage.start(); }
    bool stop() override { return m_manage.stop(); }
    bool isStart() override { return m_manage.isStart(); }
    void setAudioInObject(vorn::IAudioInObject* object) override {
        m_manage.setAudioInObject(object);
    }
    void setAudioInBuffer(vorn::IAudioInSBuffer* buffer) override {
        m_manage.setAudioInBuffer(buffer);
    }

private:
    audioin_manage m_manage;
};

}  // namespace tolva_audioin
