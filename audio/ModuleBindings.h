#pragma once
// One binding class per module interface. Each implements its interface slot for slot by
// calling the bound module's export of that operation with the module's object handle first,
// so the engines can be handed a binding wherever they expect a module object.
#include "audio/ModuleLibrary.h"
#include "tolva/common/Interfaces.h"

class CAudioInModule final : public tolva::IAudioIn, public CModuleLibrary {
public:
    CAudioInModule() : CModuleLibrary("IAudioIn", &tolva::SIG_IAudioIn) {}
    bool create() override { return Forward(m_ops.create); }
    bool release() override { return Forward(m_ops.release); }
    bool init(const tolva::WAVEFORMATEX* format) override { return Forward(m_ops.init, format); }
    bool getFormat(tolva::WAVEFORMATEX** format) override {
        return Forward(m_ops.getFormat, format);
    }
    bool getPos(tolva::uint* bytes) override { return Forward(m_ops.getPos, bytes); }
    bool getFrameEx(void* destination, tolva::uint bytes, tolva::uint* bytesDelivered,
                    tolva::uint blocks, tolva::uint* alignedPosition) override {
        return Forward(m_ops.getFrameEx, destination, bytes, bytesDelivered, blocks,
                       alignedPosition);
    }
    bool getFrame(void* destination, tolva::uint bytes, tolva::uint* bytesDelivered) override {
        return Forward(m_ops.getFrame, destination, bytes, bytesDelivered);
    }
    bool start() override { return Forward(m_ops.start); }
    bool stop() override { return Forward(m_ops.stop); }
    bool isStart() override { return Forward(m_ops.isStart); }
    void setAudioInObject(vorn::IAudioInObject* object) override {
        return Forward(m_ops.setAudioInObject, object);
    }
    void setAudioInBuffer(vorn::IAudioInSBuffer* buffer) override {
        return Forward(m_ops.setAudioInBuffer, buffer);
    }

protected:
    bool BindOperations() override {
        return BindExport(m_ops.create, "create") && BindExport(m_ops.release, "release") &&
               BindExport(m_ops.init, "init") && BindExport(m_ops.getFormat, "getFormat") &&
               BindExport(m_ops.getPos, "getPos") && BindExport(m_ops.getFrameEx, "getFrameEx") &&
               BindExport(m_ops.getFrame, "getFrame") && BindExport(m_ops.start, "start") &&
               BindExport(m_ops.stop, "stop") && BindExport(m_ops.isStart, "isStart") &&
               BindExport(m_ops.setAudioInObject, "setAudioInObject") &&
               BindExport(m_ops.setAudioInBuffer, "setAudioInBuffer");
    }
    void ClearOperations() override { m_ops = {}; }

private:
    struct Ops {
        ExportOf<decltype(&tolva::IAudioIn::create)> create{};
        ExportOf<decltype(&tolva::IAudioIn::release)> release{};
        ExportOf<decltype(&tolva::IAudioIn::init)> init{};
        ExportOf<decltype(&tolva::IAudioIn::getFormat)> getFormat{};
        ExportOf<decltype(&tolva::IAudioIn::getPos)> getPos{};
        ExportOf<decltype(&tolva::IAudioIn::getFrameEx)> getFrameEx{};
        ExportOf<decltype(&tolva::IAudioIn::getFrame)> getFrame{};
        ExportOf<decltype(&tolva::IAudioIn::start)> start{};
        ExportOf<decltype(&tolva::IAudioIn::stop)> stop{};
        ExportOf<decltype(&tolva::IAudioIn::isStart)> isStart{};
        ExportOf<decltype(&tolva::IAudioIn::setAudioInObject)> setAudioInObject{};
        ExportOf<decltype(&tolva::IAudioIn::setAudioInBuffer)> setAudioInBuffer{};
    };
    Ops m_ops;
};

class CAudioOutModule final : public tolva::IAudioOut, public CModuleLibrary {
public:
    CAudioOutModule() : CModuleLibrary("IAudioOut", &tolva::SIG_IAudioOut) {}
    bool create(tolva::HWND window) override { return Forward(m_ops.create, window); }
    bool release() override { return Forward(m_ops.release); }
    bool init(bool use3D) override { return Forward(m_ops.init, use3D); }
    bool getFormat(tolva::WAVEFORMATEX** format) override {
        return Forward(m_ops.getFormat, format);
    }
    bool getPos(tolva::uint* bytes) override { return Forward(m_ops.getPos, bytes); }
    bool getPlayInfo(tolva::PlayInfo* info) override { return Forward(m_ops.getPlayInfo, info); }
    bool getLength_Byte(tolva::uint* bytes) override {
        return Forward(m_ops.getLength_Byte, bytes);
    }
    bool getPos_Byte(tolva::uint* bytes) override { return Forward(m_ops.getPos_Byte, bytes); }
    bool setPos_Byte(tolva::uint bytes) override { return Forward(m_ops.setPos_Byte, bytes); }
    bool getLength_Time(tolva::uint* milliseconds) override {
        return Forward(m_ops.getLength_Time, milliseconds);
    }
    bool getPos_Time(tolva::uint* milliseconds) override {
        return Forward(m_ops.getPos_Time, milliseconds);
    }
    bool setPos_Time(tolva::uint milliseconds) override {
        return Forward(m_ops.setPos_Time, milliseconds);
    }
    bool getFrameEx(void* destination, tolva::uint bytes, tolva::uint* bytesDelivered,
                    tolva::uint blocks, tolva::uint* alignedPosition) override {
        return Forward(m_ops.getFrameEx, destination, bytes, bytesDelivered, blocks,
                       alignedPosition);
    }
    bool getFrame(void* destination, tolva::uint bytes, tolva::uint* bytesDelivered) override {
        return Forward(m_ops.getFrame, destination, bytes, bytesDelivered);
    }
    bool start() override { return Forward(m_ops.start); }
    bool stop() override { return Forward(m_ops.stop); }
    bool pause() override { return Forward(m_ops.pause); }
    bool resume() override { return Forward(m_ops.resume); }
    bool isStart() override { return Forward(m_ops.isStart); }
    bool setDebugInfo(int value) override { return Forward(m_ops.setDebugInfo, value); }
    void setDataBuffer(vorn::IManageSource* source) override {
        return Forward(m_ops.setDataBuffer, source);
    }
    void setAudioOutObject(vorn::IAudioOutObject* object) override {
        return Forward(m_ops.setAudioOutObject, object);
    }
    void setAudioOutPBuffer(vorn::IAudioOutPBuffer* buffer) override {
        return Forward(m_ops.setAudioOutPBuffer, buffer);
    }
    void setAudioOutSBuffer(vorn::IAudioOutSBuffer* buffer) override {
        return Forward(m_ops.setAudioOutSBuffer, buffer);
    }
    void setAudioOut3DBuffer(vorn::IAudioOut3DBuffer* buffer) override {
        return Forward(m_ops.setAudioOut3DBuffer, buffer);
    }
    vorn::IManageSource* getDataBuffer() override { return Forward(m_ops.getDataBuffer); }
    vorn::IAudioOutObject* getAudioOutObject() override { return Forward(m_ops.getAudioOutObject); }
    vorn::IAudioOutPBuffer* getAudioOutPBuffer() override {
        return Forward(m_ops.getAudioOutPBuffer);
    }
    vorn::IAudioOutSBuffer* getAudioOutSBuffer() override {
        return Forward(m_ops.getAudioOutSBuffer);
    }
    vorn::IAudioOut3DBuffer* getAudioOut3DBuffer() override {
        return Forward(m_ops.getAudioOut3DBuffer);
    }

protected:
    bool BindOperations() override {
        return BindExport(m_ops.create, "create") && BindExport(m_ops.release, "release") &&
               BindExport(m_ops.init, "init") && BindExport(m_ops.getFormat, "getFormat") &&
               BindExport(m_ops.getPos, "getPos") && BindExport(m_ops.getPlayInfo, "getPlayInfo") &&
               BindExport(m_ops.getLength_Byte, "getLength_Byte") &&
               BindExport(m_ops.getPos_Byte, "getPos_Byte") &&
               BindExport(m_ops.setPos_Byte, "setPos_Byte") &&
               BindExport(m_ops.getLength_Time, "getLength_Time") &&
               BindExport(m_ops.getPos_Time, "getPos_Time") &&
               BindExport(m_ops.setPos_Time, "setPos_Time") &&
               BindExport(m_ops.getFrameEx, "getFrameEx") &&
               BindExport(m_ops.getFrame, "getFrame") && BindExport(m_ops.start, "start") &&
               BindExport(m_ops.stop, "stop") && BindExport(m_ops.pause, "pause") &&
               BindExport(m_ops.resume, "resume") && BindExport(m_ops.isStart, "isStart") &&
               BindExport(m_ops.setDebugInfo, "setDebugInfo") &&
               BindExport(m_ops.setDataBuffer, "setDataBuffer") &&
               BindExport(m_ops.setAudioOutObject, "setAudioOutObject") &&
               BindExport(m_ops.setAudioOutPBuffer, "setAudioOutPBuffer") &&
               BindExport(m_ops.setAudioOutSBuffer, "setAudioOutSBuffer") &&
               BindExport(m_ops.setAudioOut3DBuffer, "setAudioOut3DBuffer") &&
               BindExport(m_ops.getDataBuffer, "getDataBuffer") &&
               BindExport(m_ops.getAudioOutObject, "getAudioOutObject") &&
               BindExport(m_ops.getAudioOutPBuffer, "getAudioOutPBuffer") &&
               BindExport(m_ops.getAudioOutSBuffer, "getAudioOutSBuffer") &&
               BindExport(m_ops.getAudioOut3DBuffer, "getAudioOut3DBuffer");
    }
    void ClearOperations() override { m_ops = {}; }

private:
    struct Ops {
        ExportOf<decltype(&tolva::IAudioOut::create)> create{};
        ExportOf<decltype(&tolva::IAudioOut::release)> release{};
        ExportOf<decltype(&tolva::IAudioOut::init)> init{};
        ExportOf<decltype(&tolva::IAudioOut::getFormat)> getFormat{};
        ExportOf<decltype(&tolva::IAudioOut::getPos)> getPos{};
        ExportOf<decltype(&tolva::IAudioOut::getPlayInfo)> getPlayInfo{};
        ExportOf<decltype(&tolva::IAudioOut::getLength_Byte)> getLength_Byte{};
        ExportOf<decltype(&tolva::IAudioOut::getPos_Byte)> getPos_Byte{};
        ExportOf<decltype(&tolva::IAudioOut::setPos_Byte)> setPos_Byte{};
        ExportOf<decltype(&tolva::IAudioOut::getLength_Time)> getLength_Time{};
        ExportOf<decltype(&tolva::IAudioOut::getPos_Time)> getPos_Time{};
        ExportOf<decltype(&tolva::IAudioOut::setPos_Time)> setPos_Time{};
        ExportOf<decltype(&tolva::IAudioOut::getFrameEx)> getFrameEx{};
        ExportOf<decltype(&tolva::IAudioOut::getFrame)> getFrame{};
        ExportOf<decltype(&tolva::IAudioOut::start)> start{};
        ExportOf<decltype(&tolva::IAudioOut::stop)> stop{};
        ExportOf<decltype(&tolva::IAudioOut::pause)> pause{};
        ExportOf<decltype(&tolva::IAudioOut::resume)> resume{};
        ExportOf<decltype(&tolva::IAudioOut::isStart)> isStart{};
        ExportOf<decltype(&tolva::IAudioOut::setDebugInfo)> setDebugInfo{};
        ExportOf<decltype(&tolva::IAudioOut::setDataBuffer)> setDataBuffer{};
        ExportOf<decltype(&tolva::IAudioOut::setAudioOutObject)> setAudioOutObject{};
        ExportOf<decltype(&tolva::IAudioOut::setAudioOutPBuffer)> setAudioOutPBuffer{};
        ExportOf<decltype(&tolva::IAudioOut::setAudioOutSBuffer)> setAudioOutSBuffer{};
        ExportOf<decltype(&tolva::IAudioOut::setAudioOut3DBuffer)> setAudioOut3DBuffer{};
        ExportOf<decltype(&tolva::IAudioOut::getDataBuffer)> getDataBuffer{};
        ExportOf<decltype(&tolva::IAudioOut::getAudioOutObject)> getAudioOutObject{};
        ExportOf<decltype(&tolva::IAudioOut::getAudioOutPBuffer)> getAudioOutPBuffer{};
        ExportOf<decltype(&tolva::IAudioOut::getAudioOutSBuffer)> getAudioOutSBuffer{};
        ExportOf<decltype(&tolva::IAudioOut::getAudioOut3DBuffer)> getAudioOut3DBuffer{};
    };
    Ops m_ops;
};

class CAudioInObjectModule final : public vorn::IAudioInObject, public CModuleLibrary {
public:
    CAudioInObjectModule() : CModuleLibrary("IAudioInObject", &tolva::SIG_IAudioInObject) {}
    void release() override { return Forward(m_ops.release); }
    bool create() override { return Forward(m_ops.create); }
    void* getHandle() override { return Forward(m_ops.getHandle); }

protected:
    bool BindOperations() override {
        return BindExport(m_ops.release, "release") && BindExport(m_ops.create, "create") &&
               BindExport(m_ops.getHandle, "getHandle");
    }
    void ClearOperations() override { m_ops = {}; }

private:
    struct Ops {
        ExportOf<decltype(&vorn::IAudioInObject::release)> release{};
        ExportOf<decltype(&vorn::IAudioInObject::create)> create{};
        ExportOf<decltype(&vorn::IAudioInObject::getHandle)> getHandle{};
    };
    Ops m_ops;
};

class CAudioInSBufferModule final : public vorn::IAudioInSBuffer, public CModuleLibrary {
public:
    CAudioInSBufferModule() : CModuleLibrary("IAudioInSBuffer", &tolva::SIG_IAudioInSBuffer) {}
    void release() override { return Forward(m_ops.release); }
    bool create(void* captureDevice, tolva::uint bytes,
                const tolva::WAVEFORMATEX* format) override {
        return Forward(m_ops.create, captureDevice, bytes, format);
    }
    bool lockentire(void** data, tolva::uint* bytes) override {
        return Forward(m_ops.lockentire, data, bytes);
    }
    bool lock(tolva::uint offset, tolva::uint bytes, void** data1, tolva::uint* bytes1,
              void** data2, tolva::uint* bytes2) override {
        return Forward(m_ops.lock, offset, bytes, data1, bytes1, data2, bytes2);
    }
    bool unlock(void* data1, tolva::uint bytes1, void* data2, tolva::uint bytes2) override {
        return Forward(m_ops.unlock, data1, bytes1, data2, bytes2);
    }
    bool getPos(tolva::uint* capturePosition, tolva::uint* readPosition) override {
        return Forward(m_ops.getPos, capturePosition, readPosition);
    }
    bool isCapturing() override { return Forward(m_ops.isCapturing); }
    bool capture() override { return Forward(m_ops.capture); }
    bool stop() override { return Forward(m_ops.stop); }

protected:
    bool BindOperations() override {
        return BindExport(m_ops.release, "release") && BindExport(m_ops.create, "create") &&
               BindExport(m_ops.lockentire, "lockentire") && BindExport(m_ops.lock, "lock") &&
               BindExport(m_ops.unlock, "unlock") && BindExport(m_ops.getPos, "getPos") &&
               BindExport(m_ops.isCapturing, "isCapturing") &&
               BindExport(m_ops.capture, "capture") && BindExport(m_ops.stop, "stop");
    }
    void ClearOperations() override { m_ops = {}; }

private:
    struct Ops {
        ExportOf<decltype(&vorn::IAudioInSBuffer::release)> release{};
        ExportOf<decltype(&vorn::IAudioInSBuffer::create)> create{};
        ExportOf<decltype(&vorn::IAudioInSBuffer::lockentire)> lockentire{};
        ExportOf<decltype(&vorn::IAudioInSBuffer::lock)> lock{};
        ExportOf<decltype(&vorn::IAudioInSBuffer::unlock)> unlock{};
        ExportOf<decltype(&vorn::IAudioInSBuffer::getPos)> getPos{};
        ExportOf<decltype(&vorn::IAudioInSBuffer::isCapturing)> isCapturing{};
        ExportOf<decltype(&vorn::IAudioInSBuffer::capture)> capture{};
        ExportOf<decltype(&vorn::IAudioInSBuffer::stop)> stop{};
    };
    Ops m_ops;
};

class CAudioOutObjectModule final : public vorn::IAudioOutObject, public CModuleLibrary {
public:
    CAudioOutObjectModule() : CModuleLibrary("IAudioOutObject", &tolva::SIG_IAudioOutObject) {}
    void release() override { return Forward(m_ops.release); }
    bool create(tolva::HWND window) override { return Forward(m_ops.create, window); }
    void* getHandle() override { return Forward(m_ops.getHandle); }

protected:
    bool BindOperations() override {
        return BindExport(m_ops.release, "release") && BindExport(m_ops.create, "create") &&
               BindExport(m_ops.getHandle, "getHandle");
    }
    void ClearOperations() override { m_ops = {}; }

private:
    struct Ops {
        ExportOf<decltype(&vorn::IAudioOutObject::release)> release{};
        ExportOf<decltype(&vorn::IAudioOutObject::create)> create{};
        ExportOf<decltype(&vorn::IAudioOutObject::getHandle)> getHandle{};
    };
    Ops m_ops;
};

class CAudioOutPBufferModule final : public vorn::IAudioOutPBuffer, public CModuleLibrary {
public:
    CAudioOutPBufferModule() : CModuleLibrary("IAudioOutPBuffer", &tolva::SIG_IAudioOutPBuffer) {}
    void release() override { return Forward(m_ops.release); }
    bool create(bool ctrl3D, void* device) override {
        return Forward(m_ops.create, ctrl3D, device);
    }
    void* getHandle() override { return Forward(m_ops.getHandle); }

protected:
    bool BindOperations() override {
        return BindExport(m_ops.release, "release") && BindExport(m_ops.create, "create") &&
               BindExport(m_ops.getHandle, "getHandle");
    }
    void ClearOperations() override { m_ops = {}; }

private:
    struct Ops {
        ExportOf<decltype(&vorn::IAudioOutPBuffer::release)> release{};
        ExportOf<decltype(&vorn::IAudioOutPBuffer::create)> create{};
        ExportOf<decltype(&vorn::IAudioOutPBuffer::getHandle)> getHandle{};
    };
    Ops m_ops;
};

class CAudioOutSBufferModule final : public vorn::IAudioOutSBuffer, public CModuleLibrary {
public:
    CAudioOutSBufferModule() : CModuleLibrary("IAudioOutSBuffer", &tolva::SIG_IAudioOutSBuffer) {}
    void release() override { return Forward(m_ops.release); }
    bool create(bool use3D, void* device, tolva::uint bytes,
                const tolva::WAVEFORMATEX* format) override {
        return Forward(m_ops.create, use3D, device, bytes, format);
    }
    void* getHandle() override { return Forward(m_ops.getHandle); }
    bool play(bool loop) override { return Forward(m_ops.play, loop); }
    bool isPlay() override { return Forward(m_ops.isPlay); }
    bool stop() override { return Forward(m_ops.stop); }
    bool resume(bool loop) override { return Forward(m_ops.resume, loop); }
    bool setVolume(int hundredthsOfDecibel) override {
        return Forward(m_ops.setVolume, hundredthsOfDecibel);
    }
    bool lockentire(void** data, tolva::uint* bytes) override {
        return Forward(m_ops.lockentire, data, bytes);
    }
    bool lock(tolva::uint offset, tolva::uint bytes, void** data1, tolva::uint* bytes1,
              void** data2, tolva::uint* bytes2) override {
        return Forward(m_ops.lock, offset, bytes, data1, bytes1, data2, bytes2);
    }
    bool unlock(void* data1, tolva::uint bytes1, void* data2, tolva::uint bytes2) override {
        return Forward(m_ops.unlock, data1, bytes1, data2, bytes2);
    }
    bool setPos(tolva::uint offset) override { return Forward(m_ops.setPos, offset); }
    bool getPos(tolva::uint* playPosition, tolva::uint* writePosition) override {
        return Forward(m_ops.getPos, playPosition, writePosition);
    }

protected:
    bool BindOperations() override {
        return BindExport(m_ops.release, "release") && BindExport(m_ops.create, "create") &&
               BindExport(m_ops.getHandle, "getHandle") && BindExport(m_ops.play, "play") &&
               BindExport(m_ops.isPlay, "isPlay") && BindExport(m_ops.stop, "stop") &&
               BindExport(m_ops.resume, "resume") && BindExport(m_ops.setVolume, "setVolume") &&
               BindExport(m_ops.lockentire, "lockentire") && BindExport(m_ops.lock, "lock") &&
               BindExport(m_ops.unlock, "unlock") && BindExport(m_ops.setPos, "setPos") &&
               BindExport(m_ops.getPos, "getPos");
    }
    void ClearOperations() override { m_ops = {}; }

private:
    struct Ops {
        ExportOf<decltype(&vorn::IAudioOutSBuffer::release)> release{};
        ExportOf<decltype(&vorn::IAudioOutSBuffer::create)> create{};
        ExportOf<decltype(&vorn::IAudioOutSBuffer::getHandle)> getHandle{};
        ExportOf<decltype(&vorn::IAudioOutSBuffer::play)> play{};
        ExportOf<decltype(&vorn::IAudioOutSBuffer::isPlay)> isPlay{};
        ExportOf<decltype(&vorn::IAudioOutSBuffer::stop)> stop{};
        ExportOf<decltype(&vorn::IAudioOutSBuffer::resume)> resume{};
        ExportOf<decltype(&vorn::IAudioOutSBuffer::setVolume)> setVolume{};
        ExportOf<decltype(&vorn::IAudioOutSBuffer::lockentire)> lockentire{};
        ExportOf<decltype(&vorn::IAudioOutSBuffer::lock)> lock{};
        ExportOf<decltype(&vorn::IAudioOutSBuffer::unlock)> unlock{};
        ExportOf<decltype(&vorn::IAudioOutSBuffer::setPos)> setPos{};
        ExportOf<decltype(&vorn::IAudioOutSBuffer::getPos)> getPos{};
    };
    Ops m_ops;
};

class CAudioOut3DBufferModule final : public vorn::IAudioOut3DBuffer, public CModuleLibrary {
public:
    CAudioOut3DBufferModule()
        : CModuleLibrary("IAudioOut3DBuffer", &tolva::SIG_IAudioOut3DBuffer) {}
    void release() override { return Forward(m_ops.release); }
    bool create(void* secondaryBuffer) override { return Forward(m_ops.create, secondaryBuffer); }
    void* getHandle() override { return Forward(m_ops.getHandle); }
    bool setMode(tolva::uint mode) override { return Forward(m_ops.setMode, mode); }
    bool getMode(tolva::uint* mode) override { return Forward(m_ops.getMode, mode); }
    bool setPosition(float x, float y, float z) override {
        return Forward(m_ops.setPosition, x, y, z);
    }
    bool getPosition(float* x, float* y, float* z) override {
        return Forward(m_ops.getPosition, x, y, z);
    }
    bool setMaxDistance(float distance) override { return Forward(m_ops.setMaxDistance, distance); }
    bool getMaxDistance(float* distance) override {
        return Forward(m_ops.getMaxDistance, distance);
    }
    bool setMinDistance(float distance) override { return Forward(m_ops.setMinDistance, distance); }
    bool getMinDistance(float* distance) override {
        return Forward(m_ops.getMinDistance, distance);
    }
    bool getConeAngles(tolva::uint* inside, tolva::uint* outside) override {
        return Forward(m_ops.getConeAngles, inside, outside);
    }
    bool getConeOrientation(float* x, float* y, float* z) override {
        return Forward(m_ops.getConeOrientation, x, y, z);
    }
    bool getConeOutsideVolume(int* volume) override {
        return Forward(m_ops.getConeOutsideVolume, volume);
    }
    bool setConeAngles(tolva::uint inside, tolva::uint outside) override {
        return Forward(m_ops.setConeAngles, inside, outside);
    }
    bool setConeOrientation(float x, float y, float z) override {
        return Forward(m_ops.setConeOrientation, x, y, z);
    }
    bool setConeOutsideVolume(int volume) override {
        return Forward(m_ops.setConeOutsideVolume, volume);
    }
    bool getVelocity(float* x, float* y, float* z) override {
        return Forward(m_ops.getVelocity, x, y, z);
    }
    bool setVelocity(float x, float y, float z) override {
        return Forward(m_ops.setVelocity, x, y, z);
    }

protected:
    bool BindOperations() override {
        return BindExport(m_ops.release, "release") && BindExport(m_ops.create, "create") &&
               BindExport(m_ops.getHandle, "getHandle") && BindExport(m_ops.setMode, "setMode") &&
               BindExport(m_ops.getMode, "getMode") &&
               BindExport(m_ops.setPosition, "setPosition") &&
               BindExport(m_ops.getPosition, "getPosition") &&
               BindExport(m_ops.setMaxDistance, "setMaxDistance") &&
               BindExport(m_ops.getMaxDistance, "getMaxDistance") &&
               BindExport(m_ops.setMinDistance, "setMinDistance") &&
               BindExport(m_ops.getMinDistance, "getMinDistance") &&
               BindExport(m_ops.getConeAngles, "getConeAngles") &&
               BindExport(m_ops.getConeOrientation, "getConeOrientation") &&
               BindExport(m_ops.getConeOutsideVolume, "getConeOutsideVolume") &&
               BindExport(m_ops.setConeAngles, "setConeAngles") &&
               BindExport(m_ops.setConeOrientation, "setConeOrientation") &&
               BindExport(m_ops.setConeOutsideVolume, "setConeOutsideVolume") &&
               BindExport(m_ops.getVelocity, "getVelocity") &&
               BindExport(m_ops.setVelocity, "setVelocity");
    }
    void ClearOperations() override { m_ops = {}; }

private:
    struct Ops {
        ExportOf<decltype(&vorn::IAudioOut3DBuffer::release)> release{};
        ExportOf<decltype(&vorn::IAudioOut3DBuffer::create)> create{};
        ExportOf<decltype(&vorn::IAudioOut3DBuffer::getHandle)> getHandle{};
        ExportOf<decltype(&vorn::IAudioOut3DBuffer::setMode)> setMode{};
        ExportOf<decltype(&vorn::IAudioOut3DBuffer::getMode)> getMode{};
        ExportOf<decltype(&vorn::IAudioOut3DBuffer::setPosition)> setPosition{};
        ExportOf<decltype(&vorn::IAudioOut3DBuffer::getPosition)> getPosition{};
        ExportOf<decltype(&vorn::IAudioOut3DBuffer::setMaxDistance)> setMaxDistance{};
        ExportOf<decltype(&vorn::IAudioOut3DBuffer::getMaxDistance)> getMaxDistance{};
        ExportOf<decltype(&vorn::IAudioOut3DBuffer::setMinDistance)> setMinDistance{};
        ExportOf<decltype(&vorn::IAudioOut3DBuffer::getMinDistance)> getMinDistance{};
        ExportOf<decltype(&vorn::IAudioOut3DBuffer::getConeAngles)> getConeAngles{};
        ExportOf<decltype(&vorn::IAudioOut3DBuffer::getConeOrientation)> getConeOrientation{};
        ExportOf<decltype(&vorn::IAudioOut3DBuffer::getConeOutsideVolume)> getConeOutsideVolume{};
        ExportOf<decltype(&vorn::IAudioOut3DBuffer::setConeAngles)> setConeAngles{};
        ExportOf<decltype(&vorn::IAudioOut3DBuffer::setConeOrientation)> setConeOrientation{};
        ExportOf<decltype(&vorn::IAudioOut3DBuffer::setConeOutsideVolume)> setConeOutsideVolume{};
        ExportOf<decltype(&vorn::IAudioOut3DBuffer::getVelocity)> getVelocity{};
        ExportOf<decltype(&vorn::IAudioOut3DBuffer::setVelocity)> setVelocity{};
    };
    Ops m_ops;
};

// The part both readers share: slots 1 to 9 of the reader table and the filter table.
template <class Reader>
class CManageSourceModule : public Reader, public vorn::IFilterString, public CModuleLibrary {
public:
    ~CManageSourceModule() override = default;
    bool close() override { return Forward(m_source.close); }
    bool reset() override { return Forward(m_source.reset); }
    bool seek(tolva::uint bytes) override { return Forward(m_source.seek, bytes); }
    bool getSeek(tolva::uint* bytes) override { return Forward(m_source.getSeek, bytes); }
    bool read(void* destination, tolva::uint bytes, tolva::uint* bytesDelivered) override {
        return Forward(m_source.read, destination, bytes, bytesDelivered);
    }
    bool getFormat(tolva::WAVEFORMATEX** format) override {
        return Forward(m_source.getFormat, format);
    }
    bool getDataSize(tolva::uint* bytes) override { return Forward(m_source.getDataSize, bytes); }
    bool isEof() override { return Forward(m_source.isEof); }
    bool isValid() override { return Forward(m_source.isValid); }
    const char* getFilterString() override { return Forward(m_source.getFilterString); }

protected:
    using CModuleLibrary::CModuleLibrary;
    bool BindSourceOperations() {
        return BindExport(m_source.close, "close") && BindExport(m_source.reset, "reset") &&
               BindExport(m_source.seek, "seek") && BindExport(m_source.getSeek, "getSeek") &&
               BindExport(m_source.read, "read") && BindExport(m_source.getFormat, "getFormat") &&
               BindExport(m_source.getDataSize, "getDataSize") &&
               BindExport(m_source.isEof, "isEof") && BindExport(m_source.isValid, "isValid") &&
               BindExport(m_source.getFilterString, "getFilterString");
    }
    void ClearSourceOperations() { m_source = {}; }

private:
    struct SourceOps {
        ExportOf<decltype(&vorn::IManageSource::close)> close{};
        ExportOf<decltype(&vorn::IManageSource::reset)> reset{};
        ExportOf<decltype(&vorn::IManageSource::seek)> seek{};
        ExportOf<decltype(&vorn::IManageSource::getSeek)> getSeek{};
        ExportOf<decltype(&vorn::IManageSource::read)> read{};
        ExportOf<decltype(&vorn::IManageSource::getFormat)> getFormat{};
        ExportOf<decltype(&vorn::IManageSource::getDataSize)> getDataSize{};
        ExportOf<decltype(&vorn::IManageSource::isEof)> isEof{};
        ExportOf<decltype(&vorn::IManageSource::isValid)> isValid{};
        ExportOf<decltype(&vorn::IFilterString::getFilterString)> getFilterString{};
    };
    SourceOps m_source;
};

class CManageFileModule final : public CManageSourceModule<vorn::IManageFile> {
public:
    CManageFileModule() : CManageSourceModule("IManageFile", &tolva::SIG_IManageFile) {}
    bool openFile(const char* path) override { return Forward(m_ops.openFile, path); }
    bool openBuffer(const void* data, tolva::uint bytes) override {
        return Forward(m_ops.openBuffer, data, bytes);
    }

protected:
    // Binding order: the type's own operations first, then the shared ones.
    bool BindOperations() override {
        return BindExport(m_ops.openFile, "openFile") &&
               BindExport(m_ops.openBuffer, "openBuffer") && BindSourceOperations();
    }
    void ClearOperations() override {
        m_ops = {};
        ClearSourceOperations();
    }

private:
    struct Ops {
        ExportOf<decltype(&vorn::IManageFile::openFile)> openFile{};
        ExportOf<decltype(&vorn::IManageFile::openBuffer)> openBuffer{};
    };
    Ops m_ops;
};

class CManageCDModule final : public CManageSourceModule<vorn::IManageCD> {
public:
    CManageCDModule() : CManageSourceModule("IManageCD", &tolva::SIG_IManageCD) {}
    bool openFile(const char* path) override { return Forward(m_ops.openFile, path); }
    bool openTrack(int track) override { return Forward(m_ops.openTrack, track); }
    int getTrackCount() override { return Forward(m_ops.getTrackCount); }
    int getStartSector(int track) override { return Forward(m_ops.getStartSector, track); }
    int getEndSector(int track) override { return Forward(m_ops.getEndSector, track); }
    int getDuringSector(int track) override { return Forward(m_ops.getDuringSector, track); }
    int getTimeMs(int track) override { return Forward(m_ops.getTimeMs, track); }
    int getSizeByte(int track) override { return Forward(m_ops.getSizeByte, track); }
    bool refresh_cdrom() override { return Forward(m_ops.refresh_cdrom); }

protected:
    // Binding order: the type's own operations first, then the shared ones.
    bool BindOperations() override {
        return BindExport(m_ops.openFile, "openFile") && BindExport(m_ops.openTrack, "openTrack") &&
               BindExport(m_ops.getTrackCount, "getTrackCount") &&
               BindExport(m_ops.getStartSector, "getStartSector") &&
               BindExport(m_ops.getEndSector, "getEndSector") &&
               BindExport(m_ops.getDuringSector, "getDuringSector") &&
               BindExport(m_ops.getTimeMs, "getTimeMs") &&
               BindExport(m_ops.getSizeByte, "getSizeByte") &&
               BindExport(m_ops.refresh_cdrom, "refresh_cdrom") && BindSourceOperations();
    }
    void ClearOperations() override {
        m_ops = {};
        ClearSourceOperations();
    }

private:
    struct Ops {
        ExportOf<decltype(&vorn::IManageCD::openFile)> openFile{};
        ExportOf<decltype(&vorn::IManageCD::openTrack)> openTrack{};
        ExportOf<decltype(&vorn::IManageCD::getTrackCount)> getTrackCount{};
        ExportOf<decltype(&vorn::IManageCD::getStartSector)> getStartSector{};
        ExportOf<decltype(&vorn::IManageCD::getEndSector)> getEndSector{};
        ExportOf<decltype(&vorn::IManageCD::getDuringSector)> getDuringSector{};
        ExportOf<decltype(&vorn::IManageCD::getTimeMs)> getTimeMs{};
        ExportOf<decltype(&vorn::IManageCD::getSizeByte)> getSizeByte{};
        ExportOf<decltype(&vorn::IManageCD::refresh_cdrom)> refresh_cdrom{};
    };
    Ops m_ops;
};
