#pragma once
// The one definition of every audio module interface. Each interface is a fixed list of virtual
// operations; their declaration order is their slot order and the order of the module's
// exports. The main program's bindings implement the same classes slot for slot.
#include <cstddef>
#include <cstdint>

namespace tolva {

using uint = uint32_t;

// A 16-byte kind tag, stored in the Windows byte order (first three groups little-endian).
struct GUID {
    uint32_t Data1;
    uint16_t Data2;
    uint16_t Data3;
    uint8_t Data4[8];
};
static_assert(sizeof(GUID) == 16);

// The PCM format record, packed to its 18 bytes.
#pragma pack(push, 1)
struct WAVEFORMATEX {
    uint16_t wFormatTag;
    uint16_t nChannels;
    uint32_t nSamplesPerSec;
    uint32_t nAvgBytesPerSec;
    uint16_t nBlockAlign;
    uint16_t wBitsPerSample;
    uint16_t cbSize;
};
#pragma pack(pop)
static_assert(sizeof(WAVEFORMATEX) == 18);

constexpr uint16_t WAVE_FORMAT_PCM = 1;

// A window as the modules see it: somewhere to post a numbered message. The main program hands
// in its window's message target; a module never owns it.
class IMessageTarget {
public:
    virtual bool postMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) = 0;

protected:
    ~IMessageTarget() = default;
};
using HWND = IMessageTarget*;

constexpr uint32_t WM_USER = 0x0400;
// Posted by the output engine (wParam 0, lParam 0) once its source has been played to the end.
constexpr uint32_t WM_AUDIOOUT_END = WM_USER + 3000;
static_assert(WM_AUDIOOUT_END == 4024);

// What getPlayInfo reports; eight 32-bit fields.
struct PlayInfo {
    uint writeOffset;    // write offset within the ring
    uint playCursor;     // ring offset being played
    uint writeCursor;    // the device's write cursor
    uint position;       // play position in source bytes
    uint dataSize;       // source data size in bytes
    uint ringSize;       // ring size in bytes
    uint bufferedBytes;  // bytes written ahead of the play cursor
    float bufferedSeconds;
};
static_assert(sizeof(PlayInfo) == 32);

// The kind tags. Every module and the main program's bindings use these values.
constexpr GUID SIG_IAudioIn = {
    0x91DA2027, 0xC4E0, 0x43E4, {0xB3, 0xFA, 0xCA, 0xDC, 0xC6, 0xCE, 0xD1, 0xB5}};
constexpr GUID SIG_IAudioOut = {
    0x1E4CE5FA, 0xA9B8, 0x43A7, {0xAF, 0xE3, 0x92, 0x39, 0x5D, 0xD9, 0xAC, 0x9E}};
constexpr GUID SIG_IAudioInObject = {
    0xA73EF986, 0x2E05, 0x46EF, {0xB9, 0xF5, 0xFF, 0x8F, 0xEC, 0xF4, 0x7D, 0x02}};
constexpr GUID SIG_IAudioInSBuffer = {
    0x9946044B, 0xBA90, 0x4633, {0xA1, 0xC5, 0x2D, 0x05, 0xDF, 0xDA, 0xDE, 0x82}};
constexpr GUID SIG_IAudioOutObject = {
    0x05237E47, 0x98EC, 0x48EB, {0x94, 0x2E, 0x39, 0x03, 0x7D, 0x80, 0x1B, 0x1D}};
constexpr GUID SIG_IAudioOutPBuffer = {
    0x36E0BEE7, 0xE5F0, 0x4DB3, {0xBB, 0x13, 0x04, 0x9F, 0x76, 0x48, 0x50, 0xC8}};
constexpr GUID SIG_IAudioOutSBuffer = {
    0x23540097, 0x37FF, 0x49BA, {0x90, 0xB2, 0x5B, 0x0B, 0x13, 0xAA, 0x7B, 0x8C}};
constexpr GUID SIG_IAudioOut3DBuffer = {
    0xC8989199, 0x1554, 0x4A36, {0xBF, 0x14, 0xEF, 0x33, 0x1C, 0x60, 0x01, 0xC1}};
constexpr GUID SIG_IAudioOutListener3D = {
    0x3FBAB85A, 0xA130, 0x4634, {0x81, 0x28, 0xB1, 0x2A, 0xEE, 0xF5, 0xAA, 0xB4}};
constexpr GUID SIG_IManageFile = {
    0xD104285C, 0x6B65, 0x4676, {0x97, 0x70, 0xF4, 0xB8, 0xDE, 0x27, 0x67, 0xAE}};
constexpr GUID SIG_IManageCD = {
    0x06C60399, 0x1041, 0x4194, {0xAF, 0xC3, 0xA3, 0x47, 0x56, 0x48, 0xB2, 0xD5}};

constexpr GUID MAJOR_AudioIn = {
    0xAA942B1E, 0x21BC, 0x45B3, {0xAB, 0xB6, 0x31, 0x9A, 0xC7, 0x48, 0x89, 0x28}};
constexpr GUID MAJOR_AudioOut = {
    0x8045CA35, 0x5CFC, 0x4411, {0x9E, 0xF7, 0x2C, 0x77, 0x7C, 0xE0, 0x6E, 0x15}};
constexpr GUID MAJOR_ManageFile = {
    0x09CB8D6F, 0xA0D8, 0x4F10, {0xBE, 0xC4, 0x13, 0x01, 0xFA, 0xF8, 0x73, 0x34}};
constexpr GUID MAJOR_ManageCD = {
    0x738BB122, 0xF260, 0x4D29, {0xB9, 0x83, 0xA5, 0xFF, 0xF8, 0xD6, 0x6D, 0x45}};

// The four object exports every interface has, as the main program resolves them.
using CreateObjectFn = void* (*)();
using ReleaseObjectFn = int (*)(void* object);
using IsSignatureFn = bool (*)(void* object, const GUID* tag);
using GetMajorTypeFn = const GUID* (*)(void* object);

}  // namespace tolva

namespace vorn {

using tolva::GUID;
using tolva::HWND;
using tolva::uint;
using tolva::WAVEFORMATEX;

// Interfaces without a destructor slot are never deleted through their interface.
class IAudioInObject {
public:
    virtual void release() = 0;
    virtual bool create() = 0;
    virtual void* getHandle() = 0;

protected:
    ~IAudioInObject() = default;
};

class IAudioInSBuffer {
public:
    virtual void release() = 0;
    virtual bool create(void* captureDevice, uint bytes, const WAVEFORMATEX* format) = 0;
    virtual bool lockentire(void** data, uint* bytes) = 0;
    virtual bool lock(uint offset, uint bytes, void** data1, uint* bytes1, void** data2,
                      uint* bytes2) = 0;
    virtual bool unlock(void* data1, uint bytes1, void* data2, uint bytes2) = 0;
    virtual bool getPos(uint* capturePosition, uint* readPosition) = 0;
    virtual bool isCapturing() = 0;
    virtual bool capture() = 0;
    virtual bool stop() = 0;

protected:
    ~IAudioInSBuffer() = default;
};

class IAudioOutObject {
public:
    virtual void release() = 0;
    virtual bool create(HWND window) = 0;
    virtual void* getHandle() = 0;

protected:
    ~IAudioOutObject() = default;
};

class IAudioOutPBuffer {
public:
    virtual void release() = 0;
    virtual bool create(bool ctrl3D, void* device) = 0;
    virtual void* getHandle() = 0;

protected:
    ~IAudioOutPBuffer() = default;
};

class IAudioOutSBuffer {
public:
    virtual void release() = 0;
    virtual bool create(bool use3D, void* device, uint bytes, const WAVEFORMATEX* format) = 0;
    virtual void* getHandle() = 0;
    virtual bool play(bool loop) = 0;
    virtual bool isPlay() = 0;
    virtual bool stop() = 0;
    virtual bool resume(bool loop) = 0;
    virtual bool setVolume(int hundredthsOfDecibel) = 0;
    virtual bool lockentire(void** data, uint* bytes) = 0;
    virtual bool lock(uint offset, uint bytes, void** data1, uint* bytes1, void** data2,
                      uint* bytes2) = 0;
    virtual bool unlock(void* data1, uint bytes1, void* data2, uint bytes2) = 0;
    virtual bool setPos(uint offset) = 0;
    virtual bool getPos(uint* playPosition, uint* writePosition) = 0;

protected:
    ~IAudioOutSBuffer() = default;
};

class IAudioOut3DBuffer {
public:
    virtual void release() = 0;
    virtual bool create(void* secondaryBuffer) = 0;
    virtual void* getHandle() = 0;
    virtual bool setMode(uint mode) = 0;
    virtual bool getMode(uint* mode) = 0;
    virtual bool setPosition(float x, float y, float z) = 0;
    virtual bool getPosition(float* x, float* y, float* z) = 0;
    virtual bool setMaxDistance(float distance) = 0;
    virtual bool getMaxDistance(float* distance) = 0;
    virtual bool setMinDistance(float distance) = 0;
    virtual bool getMinDistance(float* distance) = 0;
    virtual bool getConeAngles(uint* inside, uint* outside) = 0;
    virtual bool getConeOrientation(float* x, float* y, float* z) = 0;
    virtual bool getConeOutsideVolume(int* volume) = 0;
    virtual bool setConeAngles(uint inside, uint outside) = 0;
    virtual bool setConeOrientation(float x, float y, float z) = 0;
    virtual bool setConeOutsideVolume(int volume) = 0;
    virtual bool getVelocity(float* x, float* y, float* z) = 0;
    virtual bool setVelocity(float x, float y, float z) = 0;

protected:
    ~IAudioOut3DBuffer() = default;
};

class IAudioOutListener3D {
public:
    virtual void release() = 0;
    virtual bool create(void* primaryBuffer) = 0;
    virtual void* getHandle() = 0;
    virtual bool setDistanceFactor(float factor) = 0;
    virtual bool getDistanceFactor(float* factor) = 0;
    virtual bool setDopplerFactor(float factor) = 0;
    virtual bool getDopplerFactor(float* factor) = 0;
    virtual bool setRolloffFactor(float factor) = 0;
    virtual bool getRolloffFactor(float* factor) = 0;
    virtual bool setOrientation(float frontX, float frontY, float frontZ, float topX, float topY,
                                float topZ) = 0;
    virtual bool getOrientation(float* frontX, float* frontY, float* frontZ, float* topX,
                                float* topY, float* topZ) = 0;
    virtual bool setPosition(float x, float y, float z) = 0;
    virtual bool getPosition(float* x, float* y, float* z) = 0;
    virtual bool getVelocity(float* x, float* y, float* z) = 0;
    virtual bool setVelocity(float x, float y, float z) = 0;
    virtual bool update() = 0;

protected:
    ~IAudioOutListener3D() = default;
};

// The second table of a reader object: slot 0 its destructor, slot 1 the open-dialog filter.
class IFilterString {
public:
    virtual ~IFilterString() = default;
    virtual const char* getFilterString() = 0;
};

// Slots 0 to 9, shared by the file and the CD readers; the output engine plays either
// through this part.
class IManageSource {
public:
    virtual ~IManageSource() = default;
    virtual bool close() = 0;
    virtual bool reset() = 0;
    virtual bool seek(uint bytes) = 0;
    virtual bool getSeek(uint* bytes) = 0;
    virtual bool read(void* destination, uint bytes, uint* bytesDelivered) = 0;
    virtual bool getFormat(WAVEFORMATEX** format) = 0;
    virtual bool getDataSize(uint* bytes) = 0;
    virtual bool isEof() = 0;
    virtual bool isValid() = 0;
};

class IManageFile : public IManageSource {
public:
    virtual bool openFile(const char* path) = 0;
    virtual bool openBuffer(const void* data, uint bytes) = 0;
};

class IManageCD : public IManageSource {
public:
    virtual bool openFile(const char* path) = 0;
    virtual bool openTrack(int track) = 0;  // counted from 1
    // The per-track queries take a track index counted from 0; positions in 2352-byte sectors.
    virtual int getTrackCount() = 0;
    virtual int getStartSector(int track) = 0;
    virtual int getEndSector(int track) = 0;
    virtual int getDuringSector(int track) = 0;
    virtual int getTimeMs(int track) = 0;
    virtual int getSizeByte(int track) = 0;
    virtual bool refresh_cdrom() = 0;
};

}  // namespace vorn

namespace tolva {

class IAudioIn {
public:
    virtual bool create() = 0;
    virtual bool release() = 0;
    virtual bool init(const WAVEFORMATEX* format) = 0;  // null: 44100 Hz, 2 channels, 16 bit
    virtual bool getFormat(WAVEFORMATEX** format) = 0;
    virtual bool getPos(uint* bytes) = 0;
    virtual bool getFrameEx(void* destination, uint bytes, uint* bytesDelivered, uint blocks,
                            uint* alignedPosition) = 0;
    virtual bool getFrame(void* destination, uint bytes, uint* bytesDelivered) = 0;
    virtual bool start() = 0;
    virtual bool stop() = 0;
    virtual bool isStart() = 0;
    virtual void setAudioInObject(vorn::IAudioInObject* object) = 0;
    virtual void setAudioInBuffer(vorn::IAudioInSBuffer* buffer) = 0;

protected:
    ~IAudioIn() = default;
};

class IAudioOut {
public:
    virtual bool create(HWND window) = 0;
    virtual bool release() = 0;
    virtual bool init(bool use3D) = 0;
    virtual bool getFormat(WAVEFORMATEX** format) = 0;
    virtual bool getPos(uint* bytes) = 0;
    virtual bool getPlayInfo(PlayInfo* info) = 0;
    virtual bool getLength_Byte(uint* bytes) = 0;
    virtual bool getPos_Byte(uint* bytes) = 0;
    virtual bool setPos_Byte(uint bytes) = 0;
    virtual bool getLength_Time(uint* milliseconds) = 0;
    virtual bool getPos_Time(uint* milliseconds) = 0;
    virtual bool setPos_Time(uint milliseconds) = 0;
    virtual bool getFrameEx(void* destination, uint bytes, uint* bytesDelivered, uint blocks,
                            uint* alignedPosition) = 0;
    virtual bool getFrame(void* destination, uint bytes, uint* bytesDelivered) = 0;
    virtual bool start() = 0;
    virtual bool stop() = 0;
    virtual bool pause() = 0;
    virtual bool resume() = 0;
    virtual bool isStart() = 0;
    virtual bool setDebugInfo(int value) = 0;
    virtual void setDataBuffer(vorn::IManageSource* source) = 0;
    virtual void setAudioOutObject(vorn::IAudioOutObject* object) = 0;
    virtual void setAudioOutPBuffer(vorn::IAudioOutPBuffer* buffer) = 0;
    virtual void setAudioOutSBuffer(vorn::IAudioOutSBuffer* buffer) = 0;
    virtual void setAudioOut3DBuffer(vorn::IAudioOut3DBuffer* buffer) = 0;
    virtual vorn::IManageSource* getDataBuffer() = 0;
    virtual vorn::IAudioOutObject* getAudioOutObject() = 0;
    virtual vorn::IAudioOutPBuffer* getAudioOutPBuffer() = 0;
    virtual vorn::IAudioOutSBuffer* getAudioOutSBuffer() = 0;
    virtual vorn::IAudioOut3DBuffer* getAudioOut3DBuffer() = 0;

protected:
    ~IAudioOut() = default;
};

}  // namespace tolva
