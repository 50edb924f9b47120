// The flat exports of the sound device objects: four object exports and one export per
// operation for each of the seven interfaces.
#include "tolva/tolva_dsound/dll/DSCapture.h"
#include "tolva/tolva_dsound/dll/DSound.h"
#include "tolva/tolva_dsound/dll/DSound3D.h"

using namespace tolva_dsound;
using tolva::uint;
using tolva::WAVEFORMATEX;

namespace {
tolva::manageObject<DSCaptureObject> g_audioInObjects;
tolva::manageObject<DSCaptureSBuffer> g_audioInSBuffers;
tolva::manageObject<DSoundObject> g_audioOutObjects;
tolva::manageObject<DSoundPBuffer> g_audioOutPBuffers;
tolva::manageObject<DSoundSBuffer> g_audioOutSBuffers;
tolva::manageObject<DSound3DBuffer> g_audioOut3DBuffers;
tolva::manageObject<DSoundListener3D> g_audioOutListeners3D;
}  // namespace

// vorn::IAudioInObject
#define OP(...) TOLVA_OPERATION(IAudioInObject, DSCaptureObject, vorn::IAudioInObject, __VA_ARGS__)
#define OP0(...) \
    TOLVA_OPERATION0(IAudioInObject, DSCaptureObject, vorn::IAudioInObject, __VA_ARGS__)
TOLVA_OBJECT_EXPORTS(IAudioInObject, DSCaptureObject, g_audioInObjects, "__AudioInObject")
OP0(void, release)
OP0(bool, create)
OP0(void*, getHandle)
#undef OP
#undef OP0

// vorn::IAudioInSBuffer
#define OP(...) \
    TOLVA_OPERATION(IAudioInSBuffer, DSCaptureSBuffer, vorn::IAudioInSBuffer, __VA_ARGS__)
#define OP0(...) \
    TOLVA_OPERATION0(IAudioInSBuffer, DSCaptureSBuffer, vorn::IAudioInSBuffer, __VA_ARGS__)
TOLVA_OBJECT_EXPORTS(IAudioInSBuffer, DSCaptureSBuffer, g_audioInSBuffers, "__AudioInSBuffer")
OP0(void, release)
OP(bool, create, (void* device, uint bytes, const WAVEFORMATEX* format), (device, bytes, format))
OP(bool, lockentire, (void** data, uint* bytes), (data, bytes))
OP(bool, lock, (uint offset, uint bytes, void** d1, uint* n1, void** d2, uint* n2),
   (offset, bytes, d1, n1, d2, n2))
OP(bool, unlock, (void* d1, uint n1, void* d2, uint n2), (d1, n1, d2, n2))
OP(bool, getPos, (uint * capture, uint* read), (capture, read))
OP0(bool, isCapturing)
OP0(bool, capture)
OP0(bool, stop)
#undef OP
#undef OP0

// vorn::IAudioOutObject
#define OP(...) TOLVA_OPERATION(IAudioOutObject, DSoundObject, vorn::IAudioOutObject, __VA_ARGS__)
#define OP0(...) TOLVA_OPERATION0(IAudioOutObject, DSoundObject, vorn::IAudioOutObject, __VA_ARGS__)
TOLVA_OBJECT_EXPORTS(IAudioOutObject, DSoundObject, g_audioOutObjects, "__AudioOutObject")
OP0(void, release)
OP(bool, create, (tolva::HWND window), (window))
OP0(void*, getHandle)
#undef OP
#undef OP0

// vorn::IAudioOutPBuffer
#define OP(...) \
    TOLVA_OPERATION(IAudioOutPBuffer, DSoundPBuffer, vorn::IAudioOutPBuffer, __VA_ARGS__)
#define OP0(...) \
    TOLVA_OPERATION0(IAudioOutPBuffer, DSoundPBuffer, vorn::IAudioOutPBuffer, __VA_ARGS__)
TOLVA_OBJECT_EXPORTS(IAudioOutPBuffer, DSoundPBuffer, g_audioOutPBuffers, "__AudioOutPBuffer")
OP0(void, release)
OP(bool, create, (bool ctrl3D, void* device), (ctrl3D, device))
OP0(void*, getHandle)
#undef OP
#undef OP0

// vorn::IAudioOutSBuffer
#define OP(...) \
    TOLVA_OPERATION(IAudioOutSBuffer, DSoundSBuffer, vorn::IAudioOutSBuffer, __VA_ARGS__)
#define OP0(...) \
    TOLVA_OPERATION0(IAudioOutSBuffer, DSoundSBuffer, vorn::IAudioOutSBuffer, __VA_ARGS__)
TOLVA_OBJECT_EXPORTS(IAudioOutSBuffer, DSoundSBuffer, g_audioOutSBuffers, "__AudioOutSBuffer")
OP0(void, release)
OP(bool, create, (bool use3D, void* device, uint bytes, const WAVEFORMATEX* format),
   (use3D, device, bytes, format))
OP0(void*, getHandle)
OP(bool, play, (bool loop), (loop))
OP0(bool, isPlay)
OP0(bool, stop)
OP(bool, resume, (bool loop), (loop))
OP(bool, setVolume, (int level), (level))
OP(bool, lockentire, (void** data, uint* bytes), (data, bytes))
OP(bool, lock, (uint offset, uint bytes, void** d1, uint* n1, void** d2, uint* n2),
   (offset, bytes, d1, n1, d2, n2))
OP(bool, unlock, (void* d1, uint n1, void* d2, uint n2), (d1, n1, d2, n2))
OP(bool, setPos, (uint offset), (offset))
OP(bool, getPos, (uint * play, uint* write), (play, write))
#undef OP
#undef OP0

// vorn::IAudioOut3DBuffer
#define OP(...) \
    TOLVA_OPERATION(IAudioOut3DBuffer, DSound3DBuffer, vorn::IAudioOut3DBuffer, __VA_ARGS__)
#define OP0(...) \
    TOLVA_OPERATION0(IAudioOut3DBuffer, DSound3DBuffer, vorn::IAudioOut3DBuffer, __VA_ARGS__)
TOLVA_OBJECT_EXPORTS(IAudioOut3DBuffer, DSound3DBuffer, g_audioOut3DBuffers, "__AudioOut3DBuffer")
OP0(void, release)
OP(bool, create, (void* secondary), (secondary))
OP0(void*, getHandle)
OP(bool, setMode, (uint mode), (mode))
OP(bool, getMode, (uint * mode), (mode))
OP(bool, setPosition, (float x, float y, float z), (x, y, z))
OP(bool, getPosition, (float* x, float* y, float* z), (x, y, z))
OP(bool, setMaxDistance, (float d), (d))
OP(bool, getMaxDistance, (float* d), (d))
OP(bool, setMinDistance, (float d), (d))
OP(bool, getMinDistance, (float* d), (d))
OP(bool, getConeAngles, (uint * inside, uint* outside), (inside, outside))
OP(bool, getConeOrientation, (float* x, float* y, float* z), (x, y, z))
OP(bool, getConeOutsideVolume, (int* v), (v))
OP(bool, setConeAngles, (uint inside, uint outside), (inside, outside))
OP(bool, setConeOrientation, (float x, float y, float z), (x, y, z))
OP(bool, setConeOutsideVolume, (int v), (v))
OP(bool, getVelocity, (float* x, float* y, float* z), (x, y, z))
OP(bool, setVelocity, (float x, float y, float z), (x, y, z))
#undef OP
#undef OP0

// vorn::IAudioOutListener3D
#define OP(...) \
    TOLVA_OPERATION(IAudioOutListener3D, DSoundListener3D, vorn::IAudioOutListener3D, __VA_ARGS__)
#define OP0(...) \
    TOLVA_OPERATION0(IAudioOutListener3D, DSoundListener3D, vorn::IAudioOutListener3D, __VA_ARGS__)
TOLVA_OBJECT_EXPORTS(IAudioOutListener3D, DSoundListener3D, g_audioOutListeners3D,
                     "__AudioOutListener3D")
OP0(void, release)
OP(bool, create, (void* primary), (primary))
OP0(void*, getHandle)
OP(bool, setDistanceFactor, (float f), (f))
OP(bool, getDistanceFactor, (float* f), (f))
OP(bool, setDopplerFactor, (float f), (f))
OP(bool, getDopplerFactor, (float* f), (f))
OP(bool, setRolloffFactor, (float f), (f))
OP(bool, getRolloffFactor, (float* f), (f))
OP(bool, setOrientation, (float fx, float fy, float fz, float tx, float ty, float tz),
   (fx, fy, fz, tx, ty, tz))
OP(bool, getOrientation, (float* fx, float* fy, float* fz, float* tx, float* ty, float* tz),
   (fx, fy, fz, tx, ty, tz))
OP(bool, setPosition, (float x, float y, float z), (x, y, z))
OP(bool, getPosition, (float* x, float* y, float* z), (x, y, z))
OP(bool, getVelocity, (float* x, float* y, float* z), (x, y, z))
OP(bool, setVelocity, (float x, float y, float z), (x, y, z))
OP0(bool, update)
#undef OP
#undef OP0
