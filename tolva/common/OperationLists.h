/*
 * Turns each interface into a list macro that calls a supplied macro X once per operation, so that
 * the code for all of them is generated from one table. In a module, X is TOLVA_OPERATION_EXPORT:
 * it unpacks the context into prefix and implementation class, puts the object handle before the
 * parameters and forwards the arguments through callOperation to the virtual method. The lists
 * hold no state and emit nothing until expanded. A new operation has to be entered both in its
 * class in Interfaces.h and here, at the same place, because the class fixes the slot and the list
 * does not check the order.
 */
#pragma once
// The operations of every module interface, listed once in slot order. An entry reads
// X(context, Interface, Result, name, (parameters), (arguments)); Interface is the class that
// declares the operation. A module expands a list into its flat exports (ModuleObject.h), the
// main program into its bindings (audio/ModuleBindings.h); context is whatever the expansion
// needs passed through.
#include "tolva/common/Interfaces.h"

// Parameter and argument lists that may be empty, after a leading handle or argument.
#define TOLVA_STRIP(...) __VA_ARGS__
// Emits a comma and its arguments, or nothing when the list is empty, by means of __VA_OPT__ from
// C++20. An export writes (void* moduleObject TOLVA_THEN params): with (tolva::uint bytes) this
// becomes (void* moduleObject, tolva::uint bytes), and with () it stays (void* moduleObject). A
// plain comma would leave the second form as (void* moduleObject, ), which does not compile. The
// call's arguments are joined after &Interface::op in the same way, so the two lists of an entry
// must be empty together.
#define TOLVA_THEN(...) __VA_OPT__(, ) __VA_ARGS__

// An entry such as getPos yields Prefix_getPos(void* moduleObject, tolva::uint * bytes), which
// calls &tolva::IAudioIn::getPos with bytes. The parentheses round a parameter list keep its
// commas from splitting it, so the five parameters of getFrameEx reach X as one macro argument.
// Entries follow one another without a separator, so X must produce a complete piece of code each
// time. Every line but the last ends in a backslash; a // comment inside the list would swallow
// the entries after it, since lines are joined before comments are removed.
#define TOLVA_IAUDIOIN_OPERATIONS(X, c)                                                       \
    X(c, tolva::IAudioIn, bool, create, (), ())                                               \
    X(c, tolva::IAudioIn, bool, release, (), ())                                              \
    X(c, tolva::IAudioIn, bool, init, (const tolva::WAVEFORMATEX* format), (format))          \
    X(c, tolva::IAudioIn, bool, getFormat, (tolva::WAVEFORMATEX * *format), (format))         \
    X(c, tolva::IAudioIn, bool, getPos, (tolva::uint * bytes), (bytes))                       \
    X(c, tolva::IAudioIn, bool, getFrameEx,                                                   \
      (void* destination, tolva::uint bytes, tolva::uint* bytesDelivered, tolva::uint blocks, \
       tolva::uint* alignedPosition),                                                         \
      (destination, bytes, bytesDelivered, blocks, alignedPosition))                          \
    X(c, tolva::IAudioIn, bool, getFrame,                                                     \
      (void* destination, tolva::uint bytes, tolva::uint* bytesDelivered),                    \
      (destination, bytes, bytesDelivered))                                                   \
    X(c, tolva::IAudioIn, bool, start, (), ())                                                \
    X(c, tolva::IAudioIn, bool, stop, (), ())                                                 \
    X(c, tolva::IAudioIn, bool, isStart, (), ())                                              \
    X(c, tolva::IAudioIn, void, setAudioInObject, (vorn::IAudioInObject * object), (object))  \
    X(c, tolva::IAudioIn, void, setAudioInBuffer, (vorn::IAudioInSBuffer * buffer), (buffer))

// The thirty entries stand in the order of IAudioOut, from create to getAudioOut3DBuffer. In an
// export, callOperation checks only the handle: on a null one, bool operations return false, the
// void setters do nothing and the five pointer getters at the end return null, while a null
// argument such as window or info is passed on to the method. The name serves both to find the
// method and to end the export's name, so getPos_Byte and getPos_Time need the exact spelling of
// the class, and renaming an entry renames its symbol. setDataBuffer takes the IManageSource part
// that file and CD readers share.
#define TOLVA_IAUDIOOUT_OPERATIONS(X, c)                                                          \
    X(c, tolva::IAudioOut, bool, create, (tolva::HWND window), (window))                          \
    X(c, tolva::IAudioOut, bool, release, (), ())                                                 \
    X(c, tolva::IAudioOut, bool, init, (bool use3D), (use3D))                                     \
    X(c, tolva::IAudioOut, bool, getFormat, (tolva::WAVEFORMATEX * *format), (format))            \
    X(c, tolva::IAudioOut, bool, getPos, (tolva::uint * bytes), (bytes))                          \
    X(c, tolva::IAudioOut, bool, getPlayInfo, (tolva::PlayInfo * info), (info))                   \
    X(c, tolva::IAudioOut, bool, getLength_Byte, (tolva::uint * bytes), (bytes))                  \
    X(c, tolva::IAudioOut, bool, getPos_Byte, (tolva::uint * bytes), (bytes))                     \
    X(c, tolva::IAudioOut, bool, setPos_Byte, (tolva::uint bytes), (bytes))                       \
    X(c, tolva::IAudioOut, bool, getLength_Time, (tolva::uint * milliseconds), (milliseconds))    \
    X(c, tolva::IAudioOut, bool, getPos_Time, (tolva::uint * milliseconds), (milliseconds))       \
    X(c, tolva::IAudioOut, bool, setPos_Time, (tolva::uint milliseconds), (milliseconds))         \
    X(c, tolva::IAudioOut, bool, getFrameEx,                                                      \
      (void* destination, tolva::uint bytes, tolva::uint* bytesDelivered, tolva::uint blocks,     \
       tolva::uint* alignedPosition),                                                             \
      (destination, bytes, bytesDelivered, blocks, alignedPosition))                              \
    X(c, tolva::IAudioOut, bool, getFrame,                                                        \
      (void* destination, tolva::uint bytes, tolva::uint* bytesDelivered),                        \
      (destination, bytes, bytesDelivered))                                                       \
    X(c, tolva::IAudioOut, bool, start, (), ())                                                   \
    X(c, tolva::IAudioOut, bool, stop, (), ())                                                    \
    X(c, tolva::IAudioOut, bool, pause, (), ())                                                   \
    X(c, tolva::IAudioOut, bool, resume, (), ())                                                  \
    X(c, tolva::IAudioOut, bool, isStart, (), ())                                                 \
    X(c, tolva::IAudioOut, bool, setDebugInfo, (int value), (value))                              \
    X(c, tolva::IAudioOut, void, setDataBuffer, (vorn::IManageSource * source), (source))         \
    X(c, tolva::IAudioOut, void, setAudioOutObject, (vorn::IAudioOutObject * object), (object))   \
    X(c, tolva::IAudioOut, void, setAudioOutPBuffer, (vorn::IAudioOutPBuffer * buffer), (buffer)) \
    X(c, tolva::IAudioOut, void, setAudioOutSBuffer, (vorn::IAudioOutSBuffer * buffer), (buffer)) \
    X(c, tolva::IAudioOut, void, setAudioOut3DBuffer, (vorn::IAudioOut3DBuffer * buffer),         \
      (buffer))                                                                                   \
    X(c, tolva::IAudioOut, vorn::IManageSource*, getDataBuffer, (), ())                           \
    X(c, tolva::IAudioOut, vorn::IAudioOutObject*, getAudioOutObject, (), ())                     \
    X(c, tolva::IAudioOut, vorn::IAudioOutPBuffer*, getAudioOutPBuffer, (), ())                   \
    X(c, tolva::IAudioOut, vorn::IAudioOutSBuffer*, getAudioOutSBuffer, (), ())                   \
    X(c, tolva::IAudioOut, vorn::IAudioOut3DBuffer*, getAudioOut3DBuffer, (), ())

// release and create are operations on an existing object and differ from the exports
// releaseObject and createObject, which delete and allocate it through the registry: Prefix_create
// needs a handle that Prefix_createObject returned. No operation may be named createObject,
// releaseObject, isSignature or getMajorType, as its export would clash with the object export of
// that name. On a null handle the export of release simply returns, while create gives false and
// getHandle gives null.
#define TOLVA_IAUDIOINOBJECT_OPERATIONS(X, c)         \
    X(c, vorn::IAudioInObject, void, release, (), ()) \
    X(c, vorn::IAudioInObject, bool, create, (), ())  \
    X(c, vorn::IAudioInObject, void*, getHandle, (), ())

// lock takes pointers to two data pointers and two sizes, and unlock takes values under the same
// four names, so the two entries differ in their parameter types though their arguments look
// alike. The argument list must repeat the parameter order: offset and bytes are both tolva::uint,
// and capturePosition and readPosition are both pointers to it, so a swapped pair would compile
// and reach the method the wrong way round. There is no getHandle here, so lockentire follows
// create directly.
#define TOLVA_IAUDIOINSBUFFER_OPERATIONS(X, c)                                                 \
    X(c, vorn::IAudioInSBuffer, void, release, (), ())                                         \
    X(c, vorn::IAudioInSBuffer, bool, create,                                                  \
      (void* captureDevice, tolva::uint bytes, const tolva::WAVEFORMATEX* format),             \
      (captureDevice, bytes, format))                                                          \
    X(c, vorn::IAudioInSBuffer, bool, lockentire, (void** data, tolva::uint* bytes),           \
      (data, bytes))                                                                           \
    X(c, vorn::IAudioInSBuffer, bool, lock,                                                    \
      (tolva::uint offset, tolva::uint bytes, void** data1, tolva::uint* bytes1, void** data2, \
       tolva::uint* bytes2),                                                                   \
      (offset, bytes, data1, bytes1, data2, bytes2))                                           \
    X(c, vorn::IAudioInSBuffer, bool, unlock,                                                  \
      (void* data1, tolva::uint bytes1, void* data2, tolva::uint bytes2),                      \
      (data1, bytes1, data2, bytes2))                                                          \
    X(c, vorn::IAudioInSBuffer, bool, getPos,                                                  \
      (tolva::uint * capturePosition, tolva::uint * readPosition),                             \
      (capturePosition, readPosition))                                                         \
    X(c, vorn::IAudioInSBuffer, bool, isCapturing, (), ())                                     \
    X(c, vorn::IAudioInSBuffer, bool, capture, (), ())                                         \
    X(c, vorn::IAudioInSBuffer, bool, stop, (), ())

// Unlike the capture object, create takes a window. HWND is a pointer to the IMessageTarget
// interface in this code, so the export passes on an object with virtual calls and not a plain
// window number. A null window does not stop the call: only a null module handle does, and create
// then returns false without being entered.
#define TOLVA_IAUDIOOUTOBJECT_OPERATIONS(X, c)                                \
    X(c, vorn::IAudioOutObject, void, release, (), ())                        \
    X(c, vorn::IAudioOutObject, bool, create, (tolva::HWND window), (window)) \
    X(c, vorn::IAudioOutObject, void*, getHandle, (), ())

// ctrl3D comes before device, as in the class. Swapping the two in the argument list alone would
// not compile, because a pointer converts to bool but a bool variable does not convert to void*.
// device itself is untyped, so the compiler accepts a pointer to any object type there, an
// interface pointer as readily as the result of a getHandle call; the caller has to pass the right
// one.
#define TOLVA_IAUDIOOUTPBUFFER_OPERATIONS(X, c)                                               \
    X(c, vorn::IAudioOutPBuffer, void, release, (), ())                                       \
    X(c, vorn::IAudioOutPBuffer, bool, create, (bool ctrl3D, void* device), (ctrl3D, device)) \
    X(c, vorn::IAudioOutPBuffer, void*, getHandle, (), ())

// Slots do not match those of the capture buffer, even for operations of the same name: counted
// from 0, lock is slot 9 here and slot 3 there, so neither list can stand in for the other. A
// false from the export of isPlay can mean a null handle as well as a buffer that is not playing.
// The unit of setVolume lives only in its parameter name, since the exported type is a plain int:
// -600 hundredths are -6 decibels.
#define TOLVA_IAUDIOOUTSBUFFER_OPERATIONS(X, c)                                                \
    X(c, vorn::IAudioOutSBuffer, void, release, (), ())                                        \
    X(c, vorn::IAudioOutSBuffer, bool, create,                                                 \
      (bool use3D, void* device, tolva::uint bytes, const tolva::WAVEFORMATEX* format),        \
      (use3D, device, bytes, format))                                                          \
    X(c, vorn::IAudioOutSBuffer, void*, getHandle, (), ())                                     \
    X(c, vorn::IAudioOutSBuffer, bool, play, (bool loop), (loop))                              \
    X(c, vorn::IAudioOutSBuffer, bool, isPlay, (), ())                                         \
    X(c, vorn::IAudioOutSBuffer, bool, stop, (), ())                                           \
    X(c, vorn::IAudioOutSBuffer, bool, resume, (bool loop), (loop))                            \
    X(c, vorn::IAudioOutSBuffer, bool, setVolume, (int hundredthsOfDecibel),                   \
      (hundredthsOfDecibel))                                                                   \
    X(c, vorn::IAudioOutSBuffer, bool, lockentire, (void** data, tolva::uint* bytes),          \
      (data, bytes))                                                                           \
    X(c, vorn::IAudioOutSBuffer, bool, lock,                                                   \
      (tolva::uint offset, tolva::uint bytes, void** data1, tolva::uint* bytes1, void** data2, \
       tolva::uint* bytes2),                                                                   \
      (offset, bytes, data1, bytes1, data2, bytes2))                                           \
    X(c, vorn::IAudioOutSBuffer, bool, unlock,                                                 \
      (void* data1, tolva::uint bytes1, void* data2, tolva::uint bytes2),                      \
      (data1, bytes1, data2, bytes2))                                                          \
    X(c, vorn::IAudioOutSBuffer, bool, setPos, (tolva::uint offset), (offset))                 \
    X(c, vorn::IAudioOutSBuffer, bool, getPos,                                                 \
      (tolva::uint * playPosition, tolva::uint * writePosition), (playPosition, writePosition))

// The order of setters and getters changes along the list and must not be tidied. Mode, position
// and the two distances have the setter first; the three cone getters then come before the three
// cone setters, and getVelocity comes before setVelocity. Counted from 0, getConeAngles is slot 11
// and setConeAngles slot 14. Sorting them into pairs here alone would break the match with the
// slots of IAudioOut3DBuffer, and the exports would still compile, as they find each method by
// name.
#define TOLVA_IAUDIOOUT3DBUFFER_OPERATIONS(X, c)                                                  \
    X(c, vorn::IAudioOut3DBuffer, void, release, (), ())                                          \
    X(c, vorn::IAudioOut3DBuffer, bool, create, (void* secondaryBuffer), (secondaryBuffer))       \
    X(c, vorn::IAudioOut3DBuffer, void*, getHandle, (), ())                                       \
    X(c, vorn::IAudioOut3DBuffer, bool, setMode, (tolva::uint mode), (mode))                      \
    X(c, vorn::IAudioOut3DBuffer, bool, getMode, (tolva::uint * mode), (mode))                    \
    X(c, vorn::IAudioOut3DBuffer, bool, setPosition, (float x, float y, float z), (x, y, z))      \
    X(c, vorn::IAudioOut3DBuffer, bool, getPosition, (float* x, float* y, float* z), (x, y, z))   \
    X(c, vorn::IAudioOut3DBuffer, bool, setMaxDistance, (float distance), (distance))             \
    X(c, vorn::IAudioOut3DBuffer, bool, getMaxDistance, (float* distance), (distance))            \
    X(c, vorn::IAudioOut3DBuffer, bool, setMinDistance, (float distance), (distance))             \
    X(c, vorn::IAudioOut3DBuffer, bool, getMinDistance, (float* distance), (distance))            \
    X(c, vorn::IAudioOut3DBuffer, bool, getConeAngles,                                            \
      (tolva::uint * inside, tolva::uint * outside), (inside, outside))                           \
    X(c, vorn::IAudioOut3DBuffer, bool, getConeOrientation, (float* x, float* y, float* z),       \
      (x, y, z))                                                                                  \
    X(c, vorn::IAudioOut3DBuffer, bool, getConeOutsideVolume, (int* volume), (volume))            \
    X(c, vorn::IAudioOut3DBuffer, bool, setConeAngles, (tolva::uint inside, tolva::uint outside), \
      (inside, outside))                                                                          \
    X(c, vorn::IAudioOut3DBuffer, bool, setConeOrientation, (float x, float y, float z),          \
      (x, y, z))                                                                                  \
    X(c, vorn::IAudioOut3DBuffer, bool, setConeOutsideVolume, (int volume), (volume))             \
    X(c, vorn::IAudioOut3DBuffer, bool, getVelocity, (float* x, float* y, float* z), (x, y, z))   \
    X(c, vorn::IAudioOut3DBuffer, bool, setVelocity, (float x, float y, float z), (x, y, z))

// As in the 3D buffer, getVelocity comes before setVelocity, although the pairs above have the
// setter first. setOrientation passes six floats, the front vector and then the top vector, and
// getOrientation six pointers in the same order; all six share one type, so a transposed argument
// would go unnoticed by the compiler. update has two empty lists, so its export takes the handle
// alone. The sixteen entries run from slot 0, release, to slot 15.
#define TOLVA_IAUDIOOUTLISTENER3D_OPERATIONS(X, c)                                                \
    X(c, vorn::IAudioOutListener3D, void, release, (), ())                                        \
    X(c, vorn::IAudioOutListener3D, bool, create, (void* primaryBuffer), (primaryBuffer))         \
    X(c, vorn::IAudioOutListener3D, void*, getHandle, (), ())                                     \
    X(c, vorn::IAudioOutListener3D, bool, setDistanceFactor, (float factor), (factor))            \
    X(c, vorn::IAudioOutListener3D, bool, getDistanceFactor, (float* factor), (factor))           \
    X(c, vorn::IAudioOutListener3D, bool, setDopplerFactor, (float factor), (factor))             \
    X(c, vorn::IAudioOutListener3D, bool, getDopplerFactor, (float* factor), (factor))            \
    X(c, vorn::IAudioOutListener3D, bool, setRolloffFactor, (float factor), (factor))             \
    X(c, vorn::IAudioOutListener3D, bool, getRolloffFactor, (float* factor), (factor))            \
    X(c, vorn::IAudioOutListener3D, bool, setOrientation,                                         \
      (float frontX, float frontY, float frontZ, float topX, float topY, float topZ),             \
      (frontX, frontY, frontZ, topX, topY, topZ))                                                 \
    X(c, vorn::IAudioOutListener3D, bool, getOrientation,                                         \
      (float* frontX, float* frontY, float* frontZ, float* topX, float* topY, float* topZ),       \
      (frontX, frontY, frontZ, topX, topY, topZ))                                                 \
    X(c, vorn::IAudioOutListener3D, bool, setPosition, (float x, float y, float z), (x, y, z))    \
    X(c, vorn::IAudioOutListener3D, bool, getPosition, (float* x, float* y, float* z), (x, y, z)) \
    X(c, vorn::IAudioOutListener3D, bool, getVelocity, (float* x, float* y, float* z), (x, y, z)) \
    X(c, vorn::IAudioOutListener3D, bool, setVelocity, (float x, float y, float z), (x, y, z))    \
    X(c, vorn::IAudioOutListener3D, bool, update, (), ())

// Slots 1 to 9 of both readers' first table.
#define TOLVA_IMANAGESOURCE_OPERATIONS(X, c)                                              \
    X(c, vorn::IManageSource, bool, close, (), ())                                        \
    X(c, vorn::IManageSource, bool, reset, (), ())                                        \
    X(c, vorn::IManageSource, bool, seek, (tolva::uint bytes), (bytes))                   \
    X(c, vorn::IManageSource, bool, getSeek, (tolva::uint * bytes), (bytes))              \
    X(c, vorn::IManageSource, bool, read,                                                 \
      (void* destination, tolva::uint bytes, tolva::uint* bytesDelivered),                \
      (destination, bytes, bytesDelivered))                                               \
    X(c, vorn::IManageSource, bool, getFormat, (tolva::WAVEFORMATEX * *format), (format)) \
    X(c, vorn::IManageSource, bool, getDataSize, (tolva::uint * bytes), (bytes))          \
    X(c, vorn::IManageSource, bool, isEof, (), ())                                        \
    X(c, vorn::IManageSource, bool, isValid, (), ())

// Each reader: the shared slots, its own, then slot 1 of its filter table.
#define TOLVA_IMANAGEFILE_OPERATIONS(X, c)                                           \
    TOLVA_IMANAGESOURCE_OPERATIONS(X, c)                                             \
    X(c, vorn::IManageFile, bool, openFile, (const char* path), (path))              \
    X(c, vorn::IManageFile, bool, openBuffer, (const void* data, tolva::uint bytes), \
      (data, bytes))                                                                 \
    X(c, vorn::IFilterString, const char*, getFilterString, (), ())

// Expands to nineteen entries: nine shared, nine of its own and the filter string. The last names
// IFilterString because IManageCD does not declare getFilterString; callOperation first casts the
// handle to the implementation class and then converts it to that interface, which moves the
// pointer to the right table. Casting the handle straight to IFilterString would use the wrong
// one. The int queries return 0 on a null handle, which a caller cannot tell from a real 0. Track
// numbers differ between entries: the first track is 1 for openTrack but 0 for getStartSector and
// the other queries.
#define TOLVA_IMANAGECD_OPERATIONS(X, c)                              \
    TOLVA_IMANAGESOURCE_OPERATIONS(X, c)                              \
    X(c, vorn::IManageCD, bool, openFile, (const char* path), (path)) \
    X(c, vorn::IManageCD, bool, openTrack, (int track), (track))      \
    X(c, vorn::IManageCD, int, getTrackCount, (), ())                 \
    X(c, vorn::IManageCD, int, getStartSector, (int track), (track))  \
    X(c, vorn::IManageCD, int, getEndSector, (int track), (track))    \
    X(c, vorn::IManageCD, int, getDuringSector, (int track), (track)) \
    X(c, vorn::IManageCD, int, getTimeMs, (int track), (track))       \
    X(c, vorn::IManageCD, int, getSizeByte, (int track), (track))     \
    X(c, vorn::IManageCD, bool, refresh_cdrom, (), ())                \
    X(c, vorn::IFilterString, const char*, getFilterString, (), ())
