// A small audio module for the binding tests: it provides the input engine and the two reader
// interfaces and records every call it receives. Built in variants (see CMakeLists.txt).
#include <cstring>
#include <string>

#include "tolva/common/Interfaces.h"

// C linkage keeps each name unmangled, so it can be looked up as spelled, and default visibility
// keeps it exported even when the build hides symbols.
#define EXPORT extern "C" __attribute__((visibility("default")))

namespace {
struct Object {
    int id;
};
// The counts and the last call are shared by all three interfaces, so a test sees totals for the
// module, not for one prefix.
int g_live = 0;
int g_released = 0;
int g_nextId = 1;
std::string g_lastCall;
void* g_lastObject = nullptr;
// Kept as integers wide enough for a pointer, so sizes and addresses fit the same slots.
uintptr_t g_lastArgs[3] = {};

// Each call replaces the one before. Arguments not passed are stored as 0, so nothing from an
// earlier call lingers in the slots.
void Record(const char* name, void* object, uintptr_t a = 0, uintptr_t b = 0, uintptr_t c = 0) {
    g_lastCall = name;
    g_lastObject = object;
    g_lastArgs[0] = a;
    g_lastArgs[1] = b;
    g_lastArgs[2] = c;
}

#ifdef TEST_FOREIGN_TAG
// In this variant every object answers to this one tag and to none of the interfaces' own, while
// getMajorType still returns the interface's tag.
constexpr tolva::GUID kTag = {1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}};
#endif
// Compares the tags byte for byte; a null tag matches nothing.
bool Matches(const tolva::GUID* tag, const tolva::GUID& expected) {
#ifdef TEST_FOREIGN_TAG
    (void)expected;
    return tag && std::memcmp(tag, &kTag, sizeof kTag) == 0;
#else
    return tag && std::memcmp(tag, &expected, sizeof expected) == 0;
#endif
}
}  // namespace

// The pointer leads into g_lastCall, so it holds only until the next recorded call; copy the text
// to keep it longer.
EXPORT const char* TestModule_lastCall() {
    return g_lastCall.c_str();
}
EXPORT void* TestModule_lastObject() {
    return g_lastObject;
}
// The index must be 0, 1 or 2: it goes straight into the array.
EXPORT uintptr_t TestModule_lastArg(int i) {
    return g_lastArgs[i];
}
EXPORT int TestModule_live() {
    return g_live;
}
EXPORT int TestModule_released() {
    return g_released;
}

// Makes the four exports an interface needs for its objects, with P pasted in front of each name.
// None of them calls Record, so creating, checking or releasing an object leaves the last recorded
// call in place. Releasing null returns 0 and changes no count; otherwise the result is the number
// of objects still alive under all prefixes: with two alive, the first release returns 1 and the
// second 0. TAG must name an object that outlives the call, as its address is handed out.
#define OBJECT_EXPORTS(P, TAG)                                   \
    EXPORT void* P##_createObject() {                            \
        ++g_live;                                                \
        return new Object{g_nextId++};                           \
    }                                                            \
    EXPORT int P##_releaseObject(void* o) {                      \
        if (!o) return 0;                                        \
        delete static_cast<Object*>(o);                          \
        ++g_released;                                            \
        return --g_live;                                         \
    }                                                            \
    EXPORT bool P##_isSignature(void*, const tolva::GUID* tag) { \
        return Matches(tag, TAG);                                \
    }                                                            \
    EXPORT const tolva::GUID* P##_getMajorType(void*) {          \
        return &TAG;                                             \
    }

using tolva::uint;
using tolva::WAVEFORMATEX;

OBJECT_EXPORTS(IAudioIn, tolva::SIG_IAudioIn)
EXPORT bool IAudioIn_create(void* o) {
    // Record returns nothing, so the comma operator runs it first and then makes true the result.
    // The other one-line exports work the same way.
    return Record("create", o), true;
}
EXPORT bool IAudioIn_release(void* o) {
    return Record("release", o), true;
}
EXPORT bool IAudioIn_init(void* o, const WAVEFORMATEX* f) {
    // The address is recorded, not the format behind it, so a test can check that the very pointer
    // it passed arrived, null included.
    return Record("init", o, reinterpret_cast<uintptr_t>(f)), true;
}
EXPORT bool IAudioIn_getFormat(void* o, WAVEFORMATEX** f) {
    // Only the address of the out parameter is recorded. Nothing is written through it, so the
    // caller's variable keeps its value despite the true result.
    return Record("getFormat", o, reinterpret_cast<uintptr_t>(f)), true;
}
EXPORT bool IAudioIn_getPos(void* o, uint* p) {
    return Record("getPos", o, reinterpret_cast<uintptr_t>(p)), true;
}
EXPORT bool IAudioIn_getFrameEx(void* o, void*, uint, uint*, uint, uint*) {
    // Only the object is recorded here; all three argument slots read 0 afterwards.
    return Record("getFrameEx", o), true;
}
// Fills all three slots, in the order of the parameters after the object. The result depends on
// the input: 16 gives true and any other count false, so a test can see both results come through
// the binding.
EXPORT bool IAudioIn_getFrame(void* o, void* d, uint n, uint* got) {
    Record("getFrame", o, reinterpret_cast<uintptr_t>(d), n, reinterpret_cast<uintptr_t>(got));
    return n == 16;
}
EXPORT bool IAudioIn_start(void* o) {
    return Record("start", o), true;
}
EXPORT bool IAudioIn_stop(void* o) {
    return Record("stop", o), true;
}
EXPORT bool IAudioIn_isStart(void* o) {
    // False whatever start and stop were called before, as the module keeps no running state.
    return Record("isStart", o), false;
}
EXPORT void IAudioIn_setAudioInObject(void* o, vorn::IAudioInObject* p) {
    Record("setAudioInObject", o, reinterpret_cast<uintptr_t>(p));
}
#ifndef TEST_MISSING_EXPORT
// Left out when TEST_MISSING_EXPORT is defined, which gives a module where looking up this one
// name fails while the other exports are present.
EXPORT void IAudioIn_setAudioInBuffer(void* o, vorn::IAudioInSBuffer* p) {
    Record("setAudioInBuffer", o, reinterpret_cast<uintptr_t>(p));
}
#endif

// The shared reader operations, for one prefix.
#define READER_EXPORTS(P)                                 \
    EXPORT bool P##_close(void* o) {                      \
        return Record(#P "_close", o), true;              \
    }                                                     \
    EXPORT bool P##_reset(void* o) {                      \
        return Record(#P "_reset", o), true;              \
    }                                                     \
    EXPORT bool P##_seek(void* o, uint b) {               \
        return Record(#P "_seek", o, b), true;            \
    }                                                     \
    EXPORT bool P##_getSeek(void* o, uint*) {             \
        return Record(#P "_getSeek", o), true;            \
    }                                                     \
    EXPORT bool P##_read(void* o, void*, uint b, uint*) { \
        return Record(#P "_read", o, b), true;            \
    }                                                     \
    EXPORT bool P##_getFormat(void* o, WAVEFORMATEX**) {  \
        return Record(#P "_getFormat", o), true;          \
    }                                                     \
    EXPORT bool P##_getDataSize(void* o, uint*) {         \
        return Record(#P "_getDataSize", o), true;        \
    }                                                     \
    EXPORT bool P##_isEof(void* o) {                      \
        return Record(#P "_isEof", o), true;              \
    }                                                     \
    EXPORT bool P##_isValid(void* o) {                    \
        return Record(#P "_isValid", o), true;            \
    }                                                     \
    EXPORT const char* P##_getFilterString(void* o) {     \
        Record(#P "_getFilterString", o);                 \
        return #P " files|*.test|";                       \
    }                                                     \
    EXPORT bool P##_openFile(void* o, const char*) {      \
        return Record(#P "_openFile", o), true;           \
    }

// The reader operations below record their names with the prefix, such as IManageFile_seek, so a
// test can tell which of the two readers a call reached. Seek and read store their number in slot
// 0, and the filter string begins with the prefix too.
OBJECT_EXPORTS(IManageFile, tolva::SIG_IManageFile)
READER_EXPORTS(IManageFile)
EXPORT bool IManageFile_openBuffer(void* o, const void*, uint b) {
    // The size lands in slot 0; the buffer's address is not recorded.
    return Record("IManageFile_openBuffer", o, b), true;
}

OBJECT_EXPORTS(IManageCD, tolva::SIG_IManageCD)
READER_EXPORTS(IManageCD)
EXPORT bool IManageCD_openTrack(void* o, int t) {
    return Record("IManageCD_openTrack", o, t), true;
}
EXPORT int IManageCD_getTrackCount(void* o) {
    // A fixed count other than 0, so a result that was lost on the way shows up as a difference.
    return Record("IManageCD_getTrackCount", o), 3;
}
EXPORT int IManageCD_getStartSector(void* o, int) {
    // From here to the end the names are recorded without the prefix, and the track number passed
    // in is dropped: a test can check that the call arrived, but not for which track.
    return Record("getStartSector", o), 0;
}
EXPORT int IManageCD_getEndSector(void* o, int) {
    return Record("getEndSector", o), 0;
}
EXPORT int IManageCD_getDuringSector(void* o, int) {
    return Record("getDuringSector", o), 0;
}
EXPORT int IManageCD_getTimeMs(void* o, int) {
    return Record("getTimeMs", o), 0;
}
EXPORT int IManageCD_getSizeByte(void* o, int) {
    return Record("getSizeByte", o), 0;
}
EXPORT bool IManageCD_refresh_cdrom(void* o) {
    return Record("refresh_cdrom", o), true;
}
