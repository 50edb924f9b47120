#pragma once
// The output engine: plays a PCM source through a looping seven-second ring that the pump thread
// keeps two seconds ahead of the play cursor, tracks the play position in source bytes, repairs
// short underruns, posts the end message once, and hands out the sound just played.
// Threads: the caller's user-interface thread (create, init, start, stop, pause, resume, setPos,
// getters), its analysis thread (getFrame, getFormat, isStart) and the pump (step). The state
// lock guards the ring counters, the play state and every call into the source but a seek's,
// which may read for seconds and runs without it while the others keep off the source; the frame
// lock serialises a frame copy with the prefill, and is only ever taken inside the state lock or
// alone.
#include <atomic>

#include "tolva/common/ManageEvent.h"
#include "tolva/common/ManageLock.h"
#include "tolva/common/ManageThread.h"
#include "tolva/common/ModuleObject.h"

namespace tolva_audioout {

using tolva::uint;

class audioout_manage final : public tolva::manageThread {
public:
    static constexpr uint kRingSeconds = 7;
    static constexpr uint kLeadSeconds = 2;
    static constexpr uint kMinimumWrite = 16384;
    static constexpr uint kMaximumWrite = 65536;
    static constexpr uint kFrameMaximum = 16384;
    static constexpr uint kUnderrunLimitSeconds = 5;
    static constexpr int kIdleWaitMs = 500;
    static constexpr int kLongestWaitMs = 1000;
    static constexpr int kSeekWaitMs = 10;  // the pump's look while a seek runs
    static constexpr int kVolume = -1400;   // hundredths of a decibel

    audioout_manage() = default;
    ~audioout_manage() override;

    bool create(tolva::HWND window);
    bool release();
    bool init(bool use3D);
    bool getFormat(tolva::WAVEFORMATEX** format);
    bool getPos(uint* bytes);
    bool getPlayInfo(tolva::PlayInfo* info);
    bool getLength_Byte(uint* bytes);
    bool setPos_Byte(uint bytes);
    bool getLength_Time(uint* milliseconds);
    bool getPos_Time(uint* milliseconds);
    bool setPos_Time(uint milliseconds);
    bool getFrameEx(void* destination, uint bytes, uint* bytesDelivered, uint blocks,
                    uint* alignedPosition);
    bool start();
    bool stop();
    bool pause();
    bool resume();
    bool isStart();
    void setSource(vorn::IManageSource* source);

    // Swapped by the owner while the seek's thread and the pump may be reading it.
    std::atomic<vorn::IManageSource*> m_source{};
    vorn::IAudioOutObject* m_device{};
    vorn::IAudioOutPBuffer* m_primary{};  // kept, never used
    vorn::IAudioOutSBuffer* m_buffer{};
    vorn::IAudioOut3DBuffer* m_buffer3D{};

    void onStart() override {}
    void onEnd() override {}
    bool step() override;
    void wakeThread() override;

private:
    bool updatePosition(uint* position);
    bool sourceSize(uint* bytes);
    bool prefill();
    void waitWake(int milliseconds);
    uint8_t silence() const;

    tolva::manageLock m_stateLock;
    uint m_writeOffset{};
    uint m_ringSize{};
    uint m_leadTarget{};
    uint m_bytesPerSecond{};
    tolva::manageLock m_frameLock;
    tolva::HWND m_window{};
    uint m_lastPlay{};
    uint m_played{};
    uint m_buffered{};
    bool m_wrapped{};
    bool m_paused{};
    uint16_t m_bitsPerSample{16};
    tolva::manageWakeEvent m_wake;
    std::atomic<bool> m_initialised{false};
    tolva::manageEvent m_state;
    // While the source seeks (no lock held), the source is left alone: the position is the
    // target, the size and format are the ones seen before.
    bool m_seeking{};
    uint m_seekTarget{};
    uint m_seekSize{};
    unsigned m_seeks{};  // seeks begun, for a pump write planned before one
    tolva::WAVEFORMATEX* m_format{};
    std::atomic<unsigned> m_stops{0};
};

class AudioOut final : public tolva::ModuleObjectHeader<tolva::IAudioOut> {
public:
    AudioOut() : ModuleObjectHeader(&tolva::SIG_IAudioOut, &tolva::MAJOR_AudioOut) {}

    bool create(tolva::HWND window) override { return m.create(window); }
    bool release() override { return m.release(); }
    bool init(bool use3D) override { return m.init(use3D); }
    bool getFormat(tolva::WAVEFORMATEX** format) override { return m.getFormat(format); }
    bool getPos(uint* bytes) override { return m.getPos(bytes); }
    bool getPlayInfo(tolva::PlayInfo* info) override { return m.getPlayInfo(info); }
    bool getLength_Byte(uint* bytes) override { return m.getLength_Byte(bytes); }
    bool getPos_Byte(uint* bytes) override { return m.getPos(bytes); }
    bool setPos_Byte(uint bytes) override { return m.setPos_Byte(bytes); }
    bool getLength_Time(uint* milliseconds) override { return m.getLength_Time(milliseconds); }
    bool getPos_Time(uint* milliseconds) override { return m.getPos_Time(milliseconds); }
    bool setPos_Time(uint milliseconds) override { return m.setPos_Time(milliseconds); }
    bool getFrameEx(void* destination, uint bytes, uint* bytesDelivered, uint blocks,
                    uint* alignedPosition) override {
        return m.getFrameEx(destination, bytes, bytesDelivered, blocks, alignedPosition);
    }
    bool getFrame(void* destination, uint bytes, uint* bytesDelivered) override {
        return m.getFrameEx(destination, bytes, bytesDelivered, 0, nullptr);
    }
    bool start() override { return m.start(); }
    bool stop() override { return m.stop(); }
    bool pause() override { return m.pause(); }
    bool resume() override { return m.resume(); }
    bool isStart() override { return m.isStart(); }
    bool setDebugInfo(int) override { return true; }
    void setDataBuffer(vorn::IManageSource* source) override { m.setSource(source); }
    void setAudioOutObject(vorn::IAudioOutObject* object) override { m.m_device = object; }
    void setAudioOutPBuffer(vorn::IAudioOutPBuffer* buffer) override { m.m_primary = buffer; }
    void setAudioOutSBuffer(vorn::IAudioOutSBuffer* buffer) override { m.m_buffer = buffer; }
    void setAudioOut3DBuffer(vorn::IAudioOut3DBuffer* buffer) override { m.m_buffer3D = buffer; }
    vorn::IManageSource* getDataBuffer() override { return m.m_source; }
    vorn::IAudioOutObject* getAudioOutObject() override { return m.m_device; }
    vorn::IAudioOutPBuffer* getAudioOutPBuffer() override { return m.m_primary; }
    vorn::IAudioOutSBuffer* getAudioOutSBuffer() override { return m.m_buffer; }
    vorn::IAudioOut3DBuffer* getAudioOut3DBuffer() override { return m.m_buffer3D; }

private:
    audioout_manage m;
};

}  // namespace tolva_audioout
