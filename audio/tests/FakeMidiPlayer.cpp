// A stand-in for the MIDI file player library with all 36 exports; variants leave one out or
// make ReleaseObject throw (see CMakeLists.txt).
#include <cstdint>
#include <stdexcept>

#define EXPORT extern "C" __attribute__((visibility("default")))

namespace {
int g_players = 0;
int g_releases = 0;
// Each CreateObject call returns the address of this one variable, so every player is the same
// pointer and isStop can recognise it by comparison.
int g_token = 0;
}  // namespace

EXPORT int FakePlayer_players() {
    return g_players;
}
EXPORT int FakePlayer_releases() {
    return g_releases;
}

#ifndef NO_CREATE_OBJECT
EXPORT void* CreateObject() {
    ++g_players;
    return &g_token;
}
#endif
EXPORT void ReleaseObject(void* player) {
    ++g_releases;
    // A null player still counts as a release but leaves the player count as it was.
    if (player) --g_players;
#ifdef RELEASE_THROWS
    throw std::runtime_error("release failed");
#endif
}

#define OP(name)              \
    EXPORT bool name(void*) { \
        return true;          \
    }
OP(create)
OP(release)
OP(setHwnd)
OP(getHwnd)
OP(setDivision)
OP(getDivision)
OP(open)
OP(close)
OP(play)
OP(stop)
OP(pause)
OP(resume)
OP(isPlay)
EXPORT bool isStop(void* player) {
    // The OP functions accept any pointer; this one is true only for the pointer that CreateObject
    // gave out, so a test can tell that the holder passes its object along.
    return player == &g_token;
}
OP(isPause)
OP(setEventPos)
OP(getEventPos)
OP(getEventLength)
OP(setTimePos)
OP(getTimePos)
OP(getTimeLength)
OP(getEvent)
OP(getCurTempo)
OP(setNotecastputDevice)
OP(isChannelValid)
OP(setDetectBeatRate)
OP(getCurVolumeStatus)
OP(resetNoteInfo)
OP(getNoteInfo)
OP(getBaseTime)
OP(setSpeed)
OP(getSpeed)
OP(setPitch)
#ifndef NO_GET_PITCH
OP(getPitch)
#endif
