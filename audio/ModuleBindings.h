#pragma once
// One binding class per module interface. Each implements its interface slot for slot by
// calling the bound module's export of that operation with the module's object handle first,
// so the engines can be handed a binding wherever they expect a module object.
#include "audio/ModuleLibrary.h"
#include "tolva/common/Interfaces.h"

class CAudioInModule final : public tolva::IAudioIn, public CModuleLibrary {
public:
    CAudioInModule() : CModuleLibrary("IAudioIn", &tolva::SIG_IAudioIn) {}
    bool create() override { return Forward(m_create); }
    bool release() override { return Forward(m_release); }
    bool init(const tolva::WAVEFORMATEX* format) override { return Forward(m_init, format); }
    bool getFormat(tolva::WAVEFORMATEX** format) override { return Forward(m_getFormat, format); }
    bool getPos(tolva::uint* bytes) override { return Forward(m_getPos, bytes); }
    bool getFrameEx(void* destination, tolva::uint bytes, tolva::uint* bytesDelivered,
                    tolva::uint blocks, tolva::uint* alignedPosition) override {
        return Forward(m_getFrameEx, destination, bytes, bytesDelivered, blocks, alignedPosition);
    }
    bool getFrame(void* destination, tolva::uint bytes, tolva::uint* bytesDelivered) override {
        return Forward(m_getFrame, destination, bytes, bytesDelivered);
    }
    bool start() override { return Forward(m_start); }
    bool stop() override { return Forward(m_stop); }
    bool isStart() override { return Forward(m_isStart); }
    void setAudioInObject(vorn::IAudioInObject* object) override {
        return Forward(m_setAudioInObject, object);
    }
    void setAudioInBuffer(vorn::IAudioInSBuffer* buffer) override {
        return Forward(m_setAudioInBuffer, buffer);
    }

protected:
    bool BindOperations() override {
        return BindExport(m_create, "create") && BindExport(m_release, "release") &&
               BindExport(m_init, "init") && BindExport(m_getFormat, "getFormat") &&
               BindExport(m_getPos, "getPos") && BindExport(m_getFrameEx, "getFrameEx") &&
               BindExport(m_getFrame, "getFrame") && BindExport(m_start, "start") &&
               BindExport(m_stop, "stop") && BindExport(m_isStart, "isStart") &&
               BindExport(m_setAudioInObject, "setAudioInObject") &&
               BindExport(m_setAudioInBuffer, "setAudioInBuffer");
    }
    void ClearOperations() override {
        m_create = nullptr;
        m_release = nullptr;
        m_init = nullptr;
        m_getFormat = nullptr;
        m_getPos = nullptr;
        m_getFrameEx = nullptr;
        m_getFrame = nullptr;
        m_start = nullptr;
        m_stop = nullptr;
        m_isStart = nullptr;
        m_setAudioInObject = nullptr;
        m_setAudioInBuffer = nullptr;
    }

private:
    ExportOf<decltype(&tolva::IAudioIn::create)> m_create{};
    ExportOf<decltype(&tolva::IAudioIn::release)> m_release{};
    ExportOf<decltype(&tolva::IAudioIn::init)> m_init{};
    ExportOf<decltype(&tolva::IAudioIn::getFormat)> m_getFormat{};
    ExportOf<decltype(&tolva::IAudioIn::getPos)> m_getPos{};
    ExportOf<decltype(&tolva::IAudioIn::getFrameEx)> m_getFrameEx{};
    ExportOf<decltype(&tolva::IAudioIn::getFrame)> m_getFrame{};
    ExportOf<decltype(&tolva::IAudioIn::start)> m_start{};
    ExportOf<decltype(&tolva::IAudioIn::stop)> m_stop{};
    ExportOf<decltype(&tolva::IAudioIn::isStart)> m_isStart{};
    ExportOf<decltype(&tolva::IAudioIn::setAudioInObject)> m_setAudioInObject{};
    ExportOf<decltype(&tolva::IAudioIn::setAudioInBuffer)> m_setAudioInBuffer{};
};

class CAudioOutModule final : public tolva::IAudioOut, public CModuleLibrary {
public:
    CAudioOutModule() : CModuleLibrary("IAudioOut", &tolva::SIG_IAudioOut) {}
    bool create(tolva::HWND window) override { return Forward(m_create, window); }
    bool release() override { return Forward(m_release); }
    bool init(bool use3D) override { return Forward(m_init, use3D); }
    bool getFormat(tolva::WAVEFORMATEX** format) override { return Forward(m_getFormat, format); }
    bool getPos(tolva::uint* bytes) override { return Forward(m_getPos, bytes); }
    bool getPlayInfo(tolva::PlayInfo* info) override { return Forward(m_getPlayInfo, info); }
    bool getLength_Byte(tolva::uint* bytes) override { return Forward(m_getLength_Byte, bytes); }
    bool getPos_Byte(tolva::uint* bytes) override { return Forward(m_getPos_Byte, bytes); }
    bool setPos_Byte(tolva::uint bytes) override { return Forward(m_setPos_Byte, bytes); }
    bool getLength_Time(tolva::uint* milliseconds) override {
        return Forward(m_getLength_Time, milliseconds);
    }
    bool getPos_Time(tolva::uint* milliseconds) override {
        return Forward(m_getPos_Time, milliseconds);
    }
    bool setPos_Time(tolva::uint milliseconds) override {
        return Forward(m_setPos_Time, milliseconds);
    }
    bool getFrameEx(void* destination, tolva::uint bytes, tolva::uint* bytesDelivered,
                    tolva::uint blocks, tolva::uint* alignedPosition) override {
        return Forward(m_getFrameEx, destination, bytes, bytesDelivered, blocks, alignedPosition);
    }
    bool getFrame(void* destination, tolva::uint bytes, tolva::uint* bytesDelivered) override {
        return Forward(m_getFrame, destination, bytes, bytesDelivered);
    }
    bool start() override { return Forward(m_start); }
    bool stop() override { return Forward(m_stop); }
    bool pause() override { return Forward(m_pause); }
    bool resume() override { return Forward(m_resume); }
    bool isStart() override { return Forward(m_isStart); }
    bool setDebugInfo(int value) override { return Forward(m_setDebugInfo, value); }
    void setDataBuffer(vorn::IManageSource* source) override {
        return Forward(m_setDataBuffer, source);
    }
    void setAudioOutObject(vorn::IAudioOutObject* object) override {
        return Forward(m_setAudioOutObject, object);
    }
    void setAudioOutPBuffer(vorn::IAudioOutPBuffer* buffer) override {
        return Forward(m_setAudioOutPBuffer, buffer);
    }
    void setAudioOutSBuffer(vorn::IAudioOutSBuffer* buffer) override {
        return Forward(m_setAudioOutSBuffer, buffer);
    }
    void setAudioOut3DBuffer(vorn::IAudioOut3DBuffer* buffer) override {
        return Forward(m_setAudioOut3DBuffer, buffer);
    }
    vorn::IManageSource* getDataBuffer() override { return Forward(m_getDataBuffer); }
    vorn::IAudioOutObject* getAudioOutObject() override { return Forward(m_getAudioOutObject); }
    vorn::IAudioOutPBuffer* getAudioOutPBuffer() override { return Forward(m_getAudioOutPBuffer); }
    vorn::IAudioOutSBuffer* getAudioOutSBuffer() override { return Forward(m_getAudioOutSBuffer); }
    vorn::IAudioOut3DBuffer* getAudioOut3DBuffer() override {
        return Forward(m_getAudioOut3DBuffer);
    }

protected:
    bool BindOperations() override {
        return BindExport(m_create, "create") && BindExport(m_release, "release") &&
               BindExport(m_init, "init") && BindExport(m_getFormat, "getFormat") &&
               BindExport(m_getPos, "getPos") && BindExport(m_getPlayInfo, "getPlayInfo") &&
               BindExport(m_getLength_Byte, "getLength_Byte") &&
               BindExport(m_getPos_Byte, "getPos_Byte") &&
               BindExport(m_setPos_Byte, "setPos_Byte") &&
               BindExport(m_getLength_Time, "getLength_Time") &&
               BindExport(m_getPos_Time, "getPos_Time") &&
               BindExport(m_setPos_Time, "setPos_Time") && BindExport(m_getFrameEx, "getFrameEx") &&
               BindExport(m_getFrame, "getFrame") && BindExport(m_start, "start") &&
               BindExport(m_stop, "stop") && BindExport(m_pause, "pause") &&
               BindExport(m_resume, "resume") && BindExport(m_isStart, "isStart") &&
               BindExport(m_setDebugInfo, "setDebugInfo") &&
               BindExport(m_setDataBuffer, "setDataBuffer") &&
               BindExport(m_setAudioOutObject, "setAudioOutObject") &&
               BindExport(m_setAudioOutPBuffer, "setAudioOutPBuffer") &&
               BindExport(m_setAudioOutSBuffer, "setAudioOutSBuffer") &&
               BindExport(m_setAudioOut3DBuffer, "setAudioOut3DBuffer") &&
               BindExport(m_getDataBuffer, "getDataBuffer") &&
               BindExport(m_getAudioOutObject, "getAudioOutObject") &&
               BindExport(m_getAudioOutPBuffer, "getAudioOutPBuffer") &&
               BindExport(m_getAudioOutSBuffer, "getAudioOutSBuffer") &&
               BindExport(m_getAudioOut3DBuffer, "getAudioOut3DBuffer");
    }
    void ClearOperations() override {
        m_create = nullptr;
        m_release = nullptr;
        m_init = nullptr;
        m_getFormat = nullptr;
        m_getPos = nullptr;
        m_getPlayInfo = nullptr;
        m_getLength_Byte = nullptr;
        m_getPos_Byte = nullptr;
        m_setPos_Byte = nullptr;
        m_getLength_Time = nullptr;
        m_getPos_Time = nullptr;
        m_setPos_Time = nullptr;
        m_getFrameEx = nullptr;
        m_getFrame = nullptr;
        m_start = nullptr;
        m_stop = nullptr;
        m_pause = nullptr;
        m_resume = nullptr;
        m_isStart = nullptr;
        m_setDebugInfo = nullptr;
        m_setDataBuffer = nullptr;
        m_setAudioOutObject = nullptr;
        m_setAudioOutPBuffer = nullptr;
        m_setAudioOutSBuffer = nullptr;
        m_setAudioOut3DBuffer = nullptr;
        m_getDataBuffer = nullptr;
        m_getAudioOutObject = nullptr;
        m_getAudioOutPBuffer = nullptr;
        m_getAudioOutSBuffer = nullptr;
        m_getAudioOut3DBuffer = nullptr;
    }

private:
    ExportOf<decltype(&tolva::IAudioOut::create)> m_create{};
    ExportOf<decltype(&tolva::IAudioOut::release)> m_release{};
    ExportOf<decltype(&tolva::IAudioOut::init)> m_init{};
    ExportOf<decltype(&tolva::IAudioOut::getFormat)> m_getFormat{};
    ExportOf<decltype(&tolva::IAudioOut::getPos)> m_getPos{};
    ExportOf<decltype(&tolva::IAudioOut::getPlayInfo)> m_getPlayInfo{};
    ExportOf<decltype(&tolva::IAudioOut::getLength_Byte)> m_getLength_Byte{};
    ExportOf<decltype(&tolva::IAudioOut::getPos_Byte)> m_getPos_Byte{};
    ExportOf<decltype(&tolva::IAudioOut::setPos_Byte)> m_setPos_Byte{};
    ExportOf<decltype(&tolva::IAudioOut::getLength_Time)> m_getLength_Time{};
    ExportOf<decltype(&tolva::IAudioOut::getPos_Time)> m_getPos_Time{};
    ExportOf<decltype(&tolva::IAudioOut::setPos_Time)> m_setPos_Time{};
    ExportOf<decltype(&tolva::IAudioOut::getFrameEx)> m_getFrameEx{};
    ExportOf<decltype(&tolva::IAudioOut::getFrame)> m_getFrame{};
    ExportOf<decltype(&tolva::IAudioOut::start)> m_start{};
    ExportOf<decltype(&tolva::IAudioOut::stop)> m_stop{};
    ExportOf<decltype(&tolva::IAudioOut::pause)> m_pause{};
    ExportOf<decltype(&tolva::IAudioOut::resume)> m_resume{};
    ExportOf<decltype(&tolva::IAudioOut::isStart)> m_isStart{};
    ExportOf<decltype(&tolva::IAudioOut::setDebugInfo)> m_setDebugInfo{};
    ExportOf<decltype(&tolva::IAudioOut::setDataBuffer)> m_setDataBuffer{};
    ExportOf<decltype(&tolva::IAudioOut::setAudioOutObject)> m_setAudioOutObject{};
    ExportOf<decltype(&tolva::IAudioOut::setAudioOutPBuffer)> m_setAudioOutPBuffer{};
    ExportOf<decltype(&tolva::IAudioOut::setAudioOutSBuffer)> m_setAudioOutSBuffer{};
    ExportOf<decltype(&tolva::IAudioOut::setAudioOut3DBuffer)> m_setAudioOut3DBuffer{};
    ExportOf<decltype(&tolva::IAudioOut::getDataBuffer)> m_getDataBuffer{};
    ExportOf<decltype(&tolva::IAudioOut::getAudioOutObject)> m_getAudioOutObject{};
    ExportOf<decltype(&tolva::IAudioOut::getAudioOutPBuffer)> m_getAudioOutPBuffer{};
    ExportOf<decltype(&tolva::IAudioOut::getAudioOutSBuffer)> m_getAudioOutSBuffer{};
    ExportOf<decltype(&tolva::IAudioOut::getAudioOut3DBuffer)> m_getAudioOut3DBuffer{};
};

class CAudioInObjectModule final : public vorn::IAudioInObject, public CModuleLibrary {
public:
    CAudioInObjectModule() : CModuleLibrary("IAudioInObject", &tolva::SIG_IAudioInObject) {}
    void release() override { return Forward(m_release); }
    bool create() override { return Forward(m_create); }
    void* getHandle() override { return Forward(m_getHandle); }

protected:
    bool BindOperations() override {
        return BindExport(m_release, "release") && BindExport(m_create, "create") &&
               BindExport(m_getHandle, "getHandle");
    }
    void ClearOperations() override {
        m_release = nullptr;
        m_create = nullptr;
        m_getHandle = nullptr;
    }

private:
    ExportOf<decltype(&vorn::IAudioInObject::release)> m_release{};
    ExportOf<decltype(&vorn::IAudioInObject::create)> m_create{};
    ExportOf<decltype(&vorn::IAudioInObject::getHandle)> m_getHandle{};
};

class CAudioInSBufferModule final : public vorn::IAudioInSBuffer, public CModuleLibrary {
public:
    CAudioInSBufferModule() : CModuleLibrary("IAudioInSBuffer", &tolva::SIG_IAudioInSBuffer) {}
    void release() override { return Forward(m_release); }
    bool create(void* captureDevice, tolva::uint bytes,
                const tolva::WAVEFORMATEX* format) override {
        return Forward(m_create, captureDevice, bytes, format);
    }
    bool lockentire(void** data, tolva::uint* bytes) override {
        return Forward(m_lockentire, data, bytes);
    }
    bool lock(tolva::uint offset, tolva::uint bytes, void** data1, tolva::uint* bytes1,
              void** data2, tolva::uint* bytes2) override {
        return Forward(m_lock, offset, bytes, data1, bytes1, data2, bytes2);
    }
    bool unlock(void* data1, tolva::uint bytes1, void* data2, tolva::uint bytes2) override {
        return Forward(m_unlock, data1, bytes1, data2, bytes2);
    }
    bool getPos(tolva::uint* capturePosition, tolva::uint* readPosition) override {
        return Forward(m_getPos, capturePosition, readPosition);
    }
    bool isCapturing() override { return Forward(m_isCapturing); }
    bool capture() override { return Forward(m_capture); }
    bool stop() override { return Forward(m_stop); }

protected:
    bool BindOperations() override {
        return BindExport(m_release, "release") && BindExport(m_create, "create") &&
               BindExport(m_lockentire, "lockentire") && BindExport(m_lock, "lock") &&
               BindExport(m_unlock, "unlock") && BindExport(m_getPos, "getPos") &&
               BindExport(m_isCapturing, "isCapturing") && BindExport(m_capture, "capture") &&
               BindExport(m_stop, "stop");
    }
    void ClearOperations() override {
        m_release = nullptr;
        m_create = nullptr;
        m_lockentire = nullptr;
        m_lock = nullptr;
        m_unlock = nullptr;
        m_getPos = nullptr;
        m_isCapturing = nullptr;
        m_capture = nullptr;
        m_stop = nullptr;
    }

private:
    ExportOf<decltype(&vorn::IAudioInSBuffer::release)> m_release{};
    ExportOf<decltype(&vorn::IAudioInSBuffer::create)> m_create{};
    ExportOf<decltype(&vorn::IAudioInSBuffer::lockentire)> m_lockentire{};
    ExportOf<decltype(&vorn::IAudioInSBuffer::lock)> m_lock{};
    ExportOf<decltype(&vorn::IAudioInSBuffer::unlock)> m_unlock{};
    ExportOf<decltype(&vorn::IAudioInSBuffer::getPos)> m_getPos{};
    ExportOf<decltype(&vorn::IAudioInSBuffer::isCapturing)> m_isCapturing{};
    ExportOf<decltype(&vorn::IAudioInSBuffer::capture)> m_capture{};
    ExportOf<decltype(&vorn::IAudioInSBuffer::stop)> m_stop{};
};

class CAudioOutObjectModule final : public vorn::IAudioOutObject, public CModuleLibrary {
public:
    CAudioOutObjectModule() : CModuleLibrary("IAudioOutObject", &tolva::SIG_IAudioOutObject) {}
    void release() override { return Forward(m_release); }
    bool create(tolva::HWND window) override { return Forward(m_create, window); }
    void* getHandle() override { return Forward(m_getHandle); }

protected:
    bool BindOperations() override {
        return BindExport(m_release, "release") && BindExport(m_create, "create") &&
               BindExport(m_getHandle, "getHandle");
    }
    void ClearOperations() override {
        m_release = nullptr;
        m_create = nullptr;
        m_getHandle = nullptr;
    }

private:
    ExportOf<decltype(&vorn::IAudioOutObject::release)> m_release{};
    ExportOf<decltype(&vorn::IAudioOutObject::create)> m_create{};
    ExportOf<decltype(&vorn::IAudioOutObject::getHandle)> m_getHandle{};
};

class CAudioOutPBufferModule final : public vorn::IAudioOutPBuffer, public CModuleLibrary {
public:
    CAudioOutPBufferModule() : CModuleLibrary("IAudioOutPBuffer", &tolva::SIG_IAudioOutPBuffer) {}
    void release() override { return Forward(m_release); }
    bool create(bool ctrl3D, void* device) override { return Forward(m_create, ctrl3D, device); }
    void* getHandle() override { return Forward(m_getHandle); }

protected:
    bool BindOperations() override {
        return BindExport(m_release, "release") && BindExport(m_create, "create") &&
               BindExport(m_getHandle, "getHandle");
    }
    void ClearOperations() override {
        m_release = nullptr;
        m_create = nullptr;
        m_getHandle = nullptr;
    }

private:
    ExportOf<decltype(&vorn::IAudioOutPBuffer::release)> m_release{};
    ExportOf<decltype(&vorn::IAudioOutPBuffer::create)> m_create{};
    ExportOf<decltype(&vorn::IAudioOutPBuffer::getHandle)> m_getHandle{};
};

class CAudioOutSBufferModule final : public vorn::IAudioOutSBuffer, public CModuleLibrary {
public:
    CAudioOutSBufferModule() : CModuleLibrary("IAudioOutSBuffer", &tolva::SIG_IAudioOutSBuffer) {}
    void release() override { return Forward(m_release); }
    bool create(bool use3D, void* device, tolva::uint bytes,
                const tolva::WAVEFORMATEX* format) override {
        return Forward(m_create, use3D, device, bytes, format);
    }
    void* getHandle() override { return Forward(m_getHandle); }
    bool play(bool loop) override { return Forward(m_play, loop); }
    bool isPlay() override { return Forward(m_isPlay); }
    bool stop() override { return Forward(m_stop); }
    bool resume(bool loop) override { return Forward(m_resume, loop); }
    bool setVolume(int hundredthsOfDecibel) override {
        return Forward(m_setVolume, hundredthsOfDecibel);
    }
    bool lockentire(void** data, tolva::uint* bytes) override {
        return Forward(m_lockentire, data, bytes);
    }
    bool lock(tolva::uint offset, tolva::uint bytes, void** data1, tolva::uint* bytes1,
              void** data2, tolva::uint* bytes2) override {
        return Forward(m_lock, offset, bytes, data1, bytes1, data2, bytes2);
    }
    bool unlock(void* data1, tolva::uint bytes1, void* data2, tolva::uint bytes2) override {
        return Forward(m_unlock, data1, bytes1, data2, bytes2);
    }
    bool setPos(tolva::uint offset) override { return Forward(m_setPos, offset); }
    bool getPos(tolva::uint* playPosition, tolva::uint* writePosition) override {
        return Forward(m_getPos, playPosition, writePosition);
    }

protected:
    bool BindOperations() override {
        return BindExport(m_release, "release") && BindExport(m_create, "create") &&
               BindExport(m_getHandle, "getHandle") && BindExport(m_play, "play") &&
               BindExport(m_isPlay, "isPlay") && BindExport(m_stop, "stop") &&
               BindExport(m_resume, "resume") && BindExport(m_setVolume, "setVolume") &&
               BindExport(m_lockentire, "lockentire") && BindExport(m_lock, "lock") &&
               BindExport(m_unlock, "unlock") && BindExport(m_setPos, "setPos") &&
               BindExport(m_getPos, "getPos");
    }
    void ClearOperations() override {
        m_release = nullptr;
        m_create = nullptr;
        m_getHandle = nullptr;
        m_play = nullptr;
        m_isPlay = nullptr;
        m_stop = nullptr;
        m_resume = nullptr;
        m_setVolume = nullptr;
        m_lockentire = nullptr;
        m_lock = nullptr;
        m_unlock = nullptr;
        m_setPos = nullptr;
        m_getPos = nullptr;
    }

private:
    ExportOf<decltype(&vorn::IAudioOutSBuffer::release)> m_release{};
    ExportOf<decltype(&vorn::IAudioOutSBuffer::create)> m_create{};
    ExportOf<decltype(&vorn::IAudioOutSBuffer::getHandle)> m_getHandle{};
    ExportOf<decltype(&vorn::IAudioOutSBuffer::play)> m_play{};
    ExportOf<decltype(&vorn::IAudioOutSBuffer::isPlay)> m_isPlay{};
    ExportOf<decltype(&vorn::IAudioOutSBuffer::stop)> m_stop{};
    ExportOf<decltype(&vorn::IAudioOutSBuffer::resume)> m_resume{};
    ExportOf<decltype(&vorn::IAudioOutSBuffer::setVolume)> m_setVolume{};
    ExportOf<decltype(&vorn::IAudioOutSBuffer::lockentire)> m_lockentire{};
    ExportOf<decltype(&vorn::IAudioOutSBuffer::lock)> m_lock{};
    ExportOf<decltype(&vorn::IAudioOutSBuffer::unlock)> m_unlock{};
    ExportOf<decltype(&vorn::IAudioOutSBuffer::setPos)> m_setPos{};
    ExportOf<decltype(&vorn::IAudioOutSBuffer::getPos)> m_getPos{};
};

class CAudioOut3DBufferModule final : public vorn::IAudioOut3DBuffer, public CModuleLibrary {
public:
    CAudioOut3DBufferModule()
        : CModuleLibrary("IAudioOut3DBuffer", &tolva::SIG_IAudioOut3DBuffer) {}
    void release() override { return Forward(m_release); }
    bool create(void* secondaryBuffer) override { return Forward(m_create, secondaryBuffer); }
    void* getHandle() override { return Forward(m_getHandle); }
    bool setMode(tolva::uint mode) override { return Forward(m_setMode, mode); }
    bool getMode(tolva::uint* mode) override { return Forward(m_getMode, mode); }
    bool setPosition(float x, float y, float z) override { return Forward(m_setPosition, x, y, z); }
    bool getPosition(float* x, float* y, float* z) override {
        return Forward(m_getPosition, x, y, z);
    }
    bool setMaxDistance(float distance) override { return Forward(m_setMaxDistance, distance); }
    bool getMaxDistance(float* distance) override { return Forward(m_getMaxDistance, distance); }
    bool setMinDistance(float distance) override { return Forward(m_setMinDistance, distance); }
    bool getMinDistance(float* distance) override { return Forward(m_getMinDistance, distance); }
    bool getConeAngles(tolva::uint* inside, tolva::uint* outside) override {
        return Forward(m_getConeAngles, inside, outside);
    }
    bool getConeOrientation(float* x, float* y, float* z) override {
        return Forward(m_getConeOrientation, x, y, z);
    }
    bool getConeOutsideVolume(int* volume) override {
        return Forward(m_getConeOutsideVolume, volume);
    }
    bool setConeAngles(tolva::uint inside, tolva::uint outside) override {
        return Forward(m_setConeAngles, inside, outside);
    }
    bool setConeOrientation(float x, float y, float z) override {
        return Forward(m_setConeOrientation, x, y, z);
    }
    bool setConeOutsideVolume(int volume) override {
        return Forward(m_setConeOutsideVolume, volume);
    }
    bool getVelocity(float* x, float* y, float* z) override {
        return Forward(m_getVelocity, x, y, z);
    }
    bool setVelocity(float x, float y, float z) override { return Forward(m_setVelocity, x, y, z); }

protected:
    bool BindOperations() override {
        return BindExport(m_release, "release") && BindExport(m_create, "create") &&
               BindExport(m_getHandle, "getHandle") && BindExport(m_setMode, "setMode") &&
               BindExport(m_getMode, "getMode") && BindExport(m_setPosition, "setPosition") &&
               BindExport(m_getPosition, "getPosition") &&
               BindExport(m_setMaxDistance, "setMaxDistance") &&
               BindExport(m_getMaxDistance, "getMaxDistance") &&
               BindExport(m_setMinDistance, "setMinDistance") &&
               BindExport(m_getMinDistance, "getMinDistance") &&
               BindExport(m_getConeAngles, "getConeAngles") &&
               BindExport(m_getConeOrientation, "getConeOrientation") &&
               BindExport(m_getConeOutsideVolume, "getConeOutsideVolume") &&
               BindExport(m_setConeAngles, "setConeAngles") &&
               BindExport(m_setConeOrientation, "setConeOrientation") &&
               BindExport(m_setConeOutsideVolume, "setConeOutsideVolume") &&
               BindExport(m_getVelocity, "getVelocity") && BindExport(m_setVelocity, "setVelocity");
    }
    void ClearOperations() override {
        m_release = nullptr;
        m_create = nullptr;
        m_getHandle = nullptr;
        m_setMode = nullptr;
        m_getMode = nullptr;
        m_setPosition = nullptr;
        m_getPosition = nullptr;
        m_setMaxDistance = nullptr;
        m_getMaxDistance = nullptr;
        m_setMinDistance = nullptr;
        m_getMinDistance = nullptr;
        m_getConeAngles = nullptr;
        m_getConeOrientation = nullptr;
        m_getConeOutsideVolume = nullptr;
        m_setConeAngles = nullptr;
        m_setConeOrientation = nullptr;
        m_setConeOutsideVolume = nullptr;
        m_getVelocity = nullptr;
        m_setVelocity = nullptr;
    }

private:
    ExportOf<decltype(&vorn::IAudioOut3DBuffer::release)> m_release{};
    ExportOf<decltype(&vorn::IAudioOut3DBuffer::create)> m_create{};
    ExportOf<decltype(&vorn::IAudioOut3DBuffer::getHandle)> m_getHandle{};
    ExportOf<decltype(&vorn::IAudioOut3DBuffer::setMode)> m_setMode{};
    ExportOf<decltype(&vorn::IAudioOut3DBuffer::getMode)> m_getMode{};
    ExportOf<decltype(&vorn::IAudioOut3DBuffer::setPosition)> m_setPosition{};
    ExportOf<decltype(&vorn::IAudioOut3DBuffer::getPosition)> m_getPosition{};
    ExportOf<decltype(&vorn::IAudioOut3DBuffer::setMaxDistance)> m_setMaxDistance{};
    ExportOf<decltype(&vorn::IAudioOut3DBuffer::getMaxDistance)> m_getMaxDistance{};
    ExportOf<decltype(&vorn::IAudioOut3DBuffer::setMinDistance)> m_setMinDistance{};
    ExportOf<decltype(&vorn::IAudioOut3DBuffer::getMinDistance)> m_getMinDistance{};
    ExportOf<decltype(&vorn::IAudioOut3DBuffer::getConeAngles)> m_getConeAngles{};
    ExportOf<decltype(&vorn::IAudioOut3DBuffer::getConeOrientation)> m_getConeOrientation{};
    ExportOf<decltype(&vorn::IAudioOut3DBuffer::getConeOutsideVolume)> m_getConeOutsideVolume{};
    ExportOf<decltype(&vorn::IAudioOut3DBuffer::setConeAngles)> m_setConeAngles{};
    ExportOf<decltype(&vorn::IAudioOut3DBuffer::setConeOrientation)> m_setConeOrientation{};
    ExportOf<decltype(&vorn::IAudioOut3DBuffer::setConeOutsideVolume)> m_setConeOutsideVolume{};
    ExportOf<decltype(&vorn::IAudioOut3DBuffer::getVelocity)> m_getVelocity{};
    ExportOf<decltype(&vorn::IAudioOut3DBuffer::setVelocity)> m_setVelocity{};
};

class CManageFileModule final : public vorn::IManageFile,
                                public vorn::IFilterString,
                                public CModuleLibrary {
public:
    CManageFileModule() : CModuleLibrary("IManageFile", &tolva::SIG_IManageFile) {}
    ~CManageFileModule() override = default;
    bool close() override { return Forward(m_close); }
    bool reset() override { return Forward(m_reset); }
    bool seek(tolva::uint bytes) override { return Forward(m_seek, bytes); }
    bool getSeek(tolva::uint* bytes) override { return Forward(m_getSeek, bytes); }
    bool read(void* destination, tolva::uint bytes, tolva::uint* bytesDelivered) override {
        return Forward(m_read, destination, bytes, bytesDelivered);
    }
    bool getFormat(tolva::WAVEFORMATEX** format) override { return Forward(m_getFormat, format); }
    bool getDataSize(tolva::uint* bytes) override { return Forward(m_getDataSize, bytes); }
    bool isEof() override { return Forward(m_isEof); }
    bool isValid() override { return Forward(m_isValid); }
    bool openFile(const char* path) override { return Forward(m_openFile, path); }
    bool openBuffer(const void* data, tolva::uint bytes) override {
        return Forward(m_openBuffer, data, bytes);
    }
    const char* getFilterString() override { return Forward(m_getFilterString); }

protected:
    bool BindOperations() override {
        return BindExport(m_openFile, "openFile") && BindExport(m_openBuffer, "openBuffer") &&
               BindExport(m_close, "close") && BindExport(m_reset, "reset") &&
               BindExport(m_seek, "seek") && BindExport(m_getSeek, "getSeek") &&
               BindExport(m_read, "read") && BindExport(m_getFormat, "getFormat") &&
               BindExport(m_getDataSize, "getDataSize") && BindExport(m_isEof, "isEof") &&
               BindExport(m_isValid, "isValid") && BindExport(m_getFilterString, "getFilterString");
    }
    void ClearOperations() override {
        m_openFile = nullptr;
        m_openBuffer = nullptr;
        m_close = nullptr;
        m_reset = nullptr;
        m_seek = nullptr;
        m_getSeek = nullptr;
        m_read = nullptr;
        m_getFormat = nullptr;
        m_getDataSize = nullptr;
        m_isEof = nullptr;
        m_isValid = nullptr;
        m_getFilterString = nullptr;
    }

private:
    ExportOf<decltype(&vorn::IManageFile::openFile)> m_openFile{};
    ExportOf<decltype(&vorn::IManageFile::openBuffer)> m_openBuffer{};
    ExportOf<decltype(&vorn::IManageFile::close)> m_close{};
    ExportOf<decltype(&vorn::IManageFile::reset)> m_reset{};
    ExportOf<decltype(&vorn::IManageFile::seek)> m_seek{};
    ExportOf<decltype(&vorn::IManageFile::getSeek)> m_getSeek{};
    ExportOf<decltype(&vorn::IManageFile::read)> m_read{};
    ExportOf<decltype(&vorn::IManageFile::getFormat)> m_getFormat{};
    ExportOf<decltype(&vorn::IManageFile::getDataSize)> m_getDataSize{};
    ExportOf<decltype(&vorn::IManageFile::isEof)> m_isEof{};
    ExportOf<decltype(&vorn::IManageFile::isValid)> m_isValid{};
    ExportOf<decltype(&vorn::IFilterString::getFilterString)> m_getFilterString{};
};

class CManageCDModule final : public vorn::IManageCD,
                              public vorn::IFilterString,
                              public CModuleLibrary {
public:
    CManageCDModule() : CModuleLibrary("IManageCD", &tolva::SIG_IManageCD) {}
    ~CManageCDModule() override = default;
    bool close() override { return Forward(m_close); }
    bool reset() override { return Forward(m_reset); }
    bool seek(tolva::uint bytes) override { return Forward(m_seek, bytes); }
    bool getSeek(tolva::uint* bytes) override { return Forward(m_getSeek, bytes); }
    bool read(void* destination, tolva::uint bytes, tolva::uint* bytesDelivered) override {
        return Forward(m_read, destination, bytes, bytesDelivered);
    }
    bool getFormat(tolva::WAVEFORMATEX** format) override { return Forward(m_getFormat, format); }
    bool getDataSize(tolva::uint* bytes) override { return Forward(m_getDataSize, bytes); }
    bool isEof() override { return Forward(m_isEof); }
    bool isValid() override { return Forward(m_isValid); }
    bool openFile(const char* path) override { return Forward(m_openFile, path); }
    bool openTrack(int track) override { return Forward(m_openTrack, track); }
    int getTrackCount() override { return Forward(m_getTrackCount); }
    int getStartSector(int track) override { return Forward(m_getStartSector, track); }
    int getEndSector(int track) override { return Forward(m_getEndSector, track); }
    int getDuringSector(int track) override { return Forward(m_getDuringSector, track); }
    int getTimeMs(int track) override { return Forward(m_getTimeMs, track); }
    int getSizeByte(int track) override { return Forward(m_getSizeByte, track); }
    bool refresh_cdrom() override { return Forward(m_refresh_cdrom); }
    const char* getFilterString() override { return Forward(m_getFilterString); }

protected:
    bool BindOperations() override {
        return BindExport(m_openFile, "openFile") && BindExport(m_openTrack, "openTrack") &&
               BindExport(m_getTrackCount, "getTrackCount") &&
               BindExport(m_getStartSector, "getStartSector") &&
               BindExport(m_getEndSector, "getEndSector") &&
               BindExport(m_getDuringSector, "getDuringSector") &&
               BindExport(m_getTimeMs, "getTimeMs") && BindExport(m_getSizeByte, "getSizeByte") &&
               BindExport(m_refresh_cdrom, "refresh_cdrom") && BindExport(m_close, "close") &&
               BindExport(m_reset, "reset") && BindExport(m_seek, "seek") &&
               BindExport(m_getSeek, "getSeek") && BindExport(m_read, "read") &&
               BindExport(m_getFormat, "getFormat") && BindExport(m_getDataSize, "getDataSize") &&
               BindExport(m_isEof, "isEof") && BindExport(m_isValid, "isValid") &&
               BindExport(m_getFilterString, "getFilterString");
    }
    void ClearOperations() override {
        m_openFile = nullptr;
        m_openTrack = nullptr;
        m_getTrackCount = nullptr;
        m_getStartSector = nullptr;
        m_getEndSector = nullptr;
        m_getDuringSector = nullptr;
        m_getTimeMs = nullptr;
        m_getSizeByte = nullptr;
        m_refresh_cdrom = nullptr;
        m_close = nullptr;
        m_reset = nullptr;
        m_seek = nullptr;
        m_getSeek = nullptr;
        m_read = nullptr;
        m_getFormat = nullptr;
        m_getDataSize = nullptr;
        m_isEof = nullptr;
        m_isValid = nullptr;
        m_getFilterString = nullptr;
    }

private:
    ExportOf<decltype(&vorn::IManageCD::openFile)> m_openFile{};
    ExportOf<decltype(&vorn::IManageCD::openTrack)> m_openTrack{};
    ExportOf<decltype(&vorn::IManageCD::getTrackCount)> m_getTrackCount{};
    ExportOf<decltype(&vorn::IManageCD::getStartSector)> m_getStartSector{};
    ExportOf<decltype(&vorn::IManageCD::getEndSector)> m_getEndSector{};
    ExportOf<decltype(&vorn::IManageCD::getDuringSector)> m_getDuringSector{};
    ExportOf<decltype(&vorn::IManageCD::getTimeMs)> m_getTimeMs{};
    ExportOf<decltype(&vorn::IManageCD::getSizeByte)> m_getSizeByte{};
    ExportOf<decltype(&vorn::IManageCD::refresh_cdrom)> m_refresh_cdrom{};
    ExportOf<decltype(&vorn::IManageCD::close)> m_close{};
    ExportOf<decltype(&vorn::IManageCD::reset)> m_reset{};
    ExportOf<decltype(&vorn::IManageCD::seek)> m_seek{};
    ExportOf<decltype(&vorn::IManageCD::getSeek)> m_getSeek{};
    ExportOf<decltype(&vorn::IManageCD::read)> m_read{};
    ExportOf<decltype(&vorn::IManageCD::getFormat)> m_getFormat{};
    ExportOf<decltype(&vorn::IManageCD::getDataSize)> m_getDataSize{};
    ExportOf<decltype(&vorn::IManageCD::isEof)> m_isEof{};
    ExportOf<decltype(&vorn::IManageCD::isValid)> m_isValid{};
    ExportOf<decltype(&vorn::IFilterString::getFilterString)> m_getFilterString{};
};
