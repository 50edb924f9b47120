// The library's 36 exports, and three more through which a host on this platform hands the
// player the ways to reach its windows and threads and chooses who hears of played buffers. Several
// share their names with C library functions (open, close, pause), so each is defined under a C++
// name and given its export name as its symbol.
#include "notecast/dll/MidiObjectList.h"
#include "notecast/dll/MidiPlayer.h"
#include "notecast/dll/NotecastApi.h"
#include "notecast/dll/VirtualClock.h"
#include "notecast/dll/WindowMessages.h"

// The asm label gives the exact symbol, default visibility exports it, and used keeps it though
// nothing here calls it. A label cannot stand on a function definition, so every export is
// declared first with this macro and its definition picks the symbol up.
#define NOTECAST_EXPORT(name) __asm__(#name) __attribute__((visibility("default"), used))

using notecast::MidiEvent;
using notecast::MidiObjectList;
using notecast::MidiPlayer;
using notecast::NoteInfo;
using notecast::NoteState;
using notecast::PlayerState;

namespace {

// A cast from void pointer neither checks nor adjusts the address, so the handle has to be the
// address of the MidiPlayer object itself.
MidiPlayer* P(void* handle) {
    return static_cast<MidiPlayer*>(handle);
}

// Runs an operation on a player; a null handle fails instead of crashing.
template <typename R, typename F>
R With(void* handle, R failed, F&& operation) noexcept {
    // R comes from the type of the failure value, which is why callers spell out int32_t{0} or
    // int8_t{0}: the operation's result is converted to that type.
    if (!handle) return failed;
    try {
        return operation(*P(handle));
    } catch (...) {
        // For the numeric getters this value can also be a real answer, so a host cannot tell a
        // failed call from a true 0.
        return failed;  // nothing crosses the library border
    }
}

}  // namespace

extern "C" {

void* Notecast_CreateObject() NOTECAST_EXPORT(CreateObject);
void Notecast_ReleaseObject(void* h) NOTECAST_EXPORT(ReleaseObject);
bool Notecast_close(void* h) NOTECAST_EXPORT(close);
bool Notecast_create(void* h, uint16_t count, uint32_t bytes) NOTECAST_EXPORT(create);
int32_t Notecast_getBaseTime(void* h) NOTECAST_EXPORT(getBaseTime);
double Notecast_getCurTempo(void* h) NOTECAST_EXPORT(getCurTempo);
bool Notecast_getCurVolumeStatus(void* h, uint8_t channel, const NoteState** out)
    NOTECAST_EXPORT(getCurVolumeStatus);
bool Notecast_getDivision(void* h, int32_t* out) NOTECAST_EXPORT(getDivision);
const MidiEvent* Notecast_getEvent(void* h) NOTECAST_EXPORT(getEvent);
bool Notecast_getEventLength(void* h, int32_t* out) NOTECAST_EXPORT(getEventLength);
bool Notecast_getEventPos(void* h, uint32_t* out) NOTECAST_EXPORT(getEventPos);
bool Notecast_getHwnd(void* h, void** out) NOTECAST_EXPORT(getHwnd);
bool Notecast_getNoteInfo(void* h, int32_t channel, NoteInfo* out) NOTECAST_EXPORT(getNoteInfo);
int8_t Notecast_getPitch(void* h) NOTECAST_EXPORT(getPitch);
float Notecast_getSpeed(void* h) NOTECAST_EXPORT(getSpeed);
bool Notecast_getTimeLength(void* h, int32_t* out) NOTECAST_EXPORT(getTimeLength);
bool Notecast_getTimePos(void* h, int32_t* out) NOTECAST_EXPORT(getTimePos);
bool Notecast_isChannelValid(void* h, int32_t channel) NOTECAST_EXPORT(isChannelValid);
bool Notecast_isPause(void* h) NOTECAST_EXPORT(isPause);
bool Notecast_isPlay(void* h) NOTECAST_EXPORT(isPlay);
bool Notecast_isStop(void* h) NOTECAST_EXPORT(isStop);
bool Notecast_open(void* h, const char* path) NOTECAST_EXPORT(open);
bool Notecast_pause(void* h) NOTECAST_EXPORT(pause);
bool Notecast_play(void* h) NOTECAST_EXPORT(play);
bool Notecast_release(void* h) NOTECAST_EXPORT(release);
bool Notecast_resetNoteInfo(void* h) NOTECAST_EXPORT(resetNoteInfo);
bool Notecast_resume(void* h) NOTECAST_EXPORT(resume);
uint8_t Notecast_setDetectBeatRate(void* h, uint8_t rate) NOTECAST_EXPORT(setDetectBeatRate);
bool Notecast_setDivision(void* h, int32_t division) NOTECAST_EXPORT(setDivision);
bool Notecast_setEventPos(void* h, int32_t position) NOTECAST_EXPORT(setEventPos);
bool Notecast_setHwnd(void* h, void* window) NOTECAST_EXPORT(setHwnd);
void Notecast_setNotecastputDevice(void* h, uint32_t device) NOTECAST_EXPORT(setNotecastputDevice);
bool Notecast_setPitch(void* h, int8_t semitones) NOTECAST_EXPORT(setPitch);
bool Notecast_setSpeed(void* h, float speed) NOTECAST_EXPORT(setSpeed);
bool Notecast_setTimePos(void* h, uint32_t ms) NOTECAST_EXPORT(setTimePos);
bool Notecast_stop(void* h) NOTECAST_EXPORT(stop);
void Notecast_setWindowPoster(notecast::WindowPoster poster) NOTECAST_EXPORT(setWindowPoster);
void Notecast_setThreadPoster(notecast::ThreadPoster poster) NOTECAST_EXPORT(setThreadPoster);
bool Notecast_setBufferNotify(void* h, uint32_t kind, uintptr_t target, uintptr_t user)
    NOTECAST_EXPORT(setBufferNotify);

// There is no handle yet, so With cannot be used and the exceptions are caught here. The null
// result of a failure is a handle that With later refuses.
void* Notecast_CreateObject() {
    try {
        return MidiObjectList::Instance().Create();
    } catch (...) {
        return nullptr;
    }
}

// The handle goes to the list as it came, null included, because With's test is not used. With no
// return value, an exception simply ends the call.
void Notecast_ReleaseObject(void* h) {
    try {
        MidiObjectList::Instance().Release(h);
    } catch (...) {
    }
}

bool Notecast_close(void* h) {
    return With(h, false, [](MidiPlayer& p) { return p.Close(); });
}

bool Notecast_create(void* h, uint16_t count, uint32_t bytes) {
    return With(h, false, [&](MidiPlayer& p) { return p.CreateRing(count, bytes); });
}

int32_t Notecast_getBaseTime(void* h) {
    return With(h, int32_t{0}, [](MidiPlayer& p) { return p.BaseTime(); });
}

double Notecast_getCurTempo(void* h) {
    return With(h, 0.0, [](MidiPlayer& p) { return p.engine().Tempo(); });
}

// The host gets a pointer to the row, not a copy, so it needs the call only once per channel. The
// channel is unsigned, so testing against 16 covers the whole range 0 to 15.
bool Notecast_getCurVolumeStatus(void* h, uint8_t channel, const NoteState** out) {
    return With(h, false, [&](MidiPlayer& p) {
        if (channel >= 16 || !out) return false;
        *out = p.engine().NoteRow(channel);
        return true;
    });
}

bool Notecast_getDivision(void* h, int32_t* out) {
    return With(h, false, [&](MidiPlayer& p) {
        // On a null destination the call fails before anything is read; on any failure the host's
        // variable keeps its old value.
        if (!out) return false;
        *out = p.Division();
        return true;
    });
}

// Points at the first of getEventLength consecutive events, or is null when there are none.
// Loading another file replaces the array, so the host has to ask again after that.
const MidiEvent* Notecast_getEvent(void* h) {
    return With(h, static_cast<const MidiEvent*>(nullptr),
                [](MidiPlayer& p) { return p.sequence().GetFirstEvent(); });
}

// A count of events, not bytes or milliseconds; an empty sequence gives 0 and still succeeds.
bool Notecast_getEventLength(void* h, int32_t* out) {
    return With(h, false, [&](MidiPlayer& p) {
        if (!out) return false;
        *out = static_cast<int32_t>(p.sequence().EventCount());
        return true;
    });
}

bool Notecast_getEventPos(void* h, uint32_t* out) {
    return With(h, false, [&](MidiPlayer& p) {
        if (!out) return false;
        *out = p.engine().Position();
        return true;
    });
}

bool Notecast_getHwnd(void* h, void** out) {
    return With(h, false, [&](MidiPlayer& p) {
        if (!out) return false;
        *out = p.Window();
        return true;
    });
}

bool Notecast_getNoteInfo(void* h, int32_t channel, NoteInfo* out) {
    return With(h, false, [&](MidiPlayer& p) { return p.GetNoteInfo(channel, out); });
}

int8_t Notecast_getPitch(void* h) {
    return With(h, int8_t{0}, [](MidiPlayer& p) { return p.engine().Transposition(); });
}

// Speed belongs to the one virtual clock, not to a player, so the handle is ignored and even a
// null one gets an answer.
float Notecast_getSpeed(void*) {
    return notecast::VirtualClock::Speed();
}

// The length is the time of the last event in milliseconds, so sound that rings on after it is not
// counted.
bool Notecast_getTimeLength(void* h, int32_t* out) {
    return With(h, false, [&](MidiPlayer& p) {
        if (!out) return false;
        *out = static_cast<int32_t>(p.sequence().GetLastEventTime());
        return true;
    });
}

bool Notecast_getTimePos(void* h, int32_t* out) {
    return With(h, false, [&](MidiPlayer& p) {
        if (!out) return false;
        *out = p.TimePos();
        return true;
    });
}

// The range is tested on the signed 32-bit value before it is narrowed; otherwise 256 would become
// 0 and be answered as channel 0.
bool Notecast_isChannelValid(void* h, int32_t channel) {
    return With(h, false, [&](MidiPlayer& p) {
        return channel >= 0 && channel < 16 &&
               p.sequence().IsChannelUsed(static_cast<uint8_t>(channel));
    });
}

// A null handle gives false here and in isPlay and isStop alike, so a host must not infer one
// state from the other two being false.
bool Notecast_isPause(void* h) {
    return With(h, false, [](MidiPlayer& p) { return p.State() == PlayerState::Paused; });
}

bool Notecast_isPlay(void* h) {
    return With(h, false, [](MidiPlayer& p) { return p.State() == PlayerState::Playing; });
}

bool Notecast_isStop(void* h) {
    return With(h, false, [](MidiPlayer& p) { return p.State() == PlayerState::Stopped; });
}

bool Notecast_open(void* h, const char* path) {
    return With(h, false, [&](MidiPlayer& p) { return p.Open(path); });
}

bool Notecast_pause(void* h) {
    return With(h, false, [](MidiPlayer& p) { return p.Pause(); });
}

bool Notecast_play(void* h) {
    return With(h, false, [](MidiPlayer& p) { return p.Play(); });
}

// Gives back the ring made by create; the player itself lives on until ReleaseObject.
bool Notecast_release(void* h) {
    return With(h, false, [](MidiPlayer& p) { return p.ReleaseRing(); });
}

// The player's method reports nothing, so true means only that the handle was not null and nothing
// was thrown. The same holds for setDivision and setHwnd.
bool Notecast_resetNoteInfo(void* h) {
    return With(h, false, [](MidiPlayer& p) {
        p.ResetNoteInfo();
        return true;
    });
}

bool Notecast_resume(void* h) {
    return With(h, false, [](MidiPlayer& p) { return p.Resume(); });
}

// The engine hands back the rate it was given. At 50 a beat is reported once per beat of the time
// signature; 51 doubles that and 49 halves it.
uint8_t Notecast_setDetectBeatRate(void* h, uint8_t rate) {
    return With(h, uint8_t{0}, [&](MidiPlayer& p) { return p.engine().SetBeatRate(rate); });
}

bool Notecast_setDivision(void* h, int32_t division) {
    return With(h, false, [&](MidiPlayer& p) {
        p.SetDivision(division);
        return true;
    });
}

bool Notecast_setEventPos(void* h, int32_t position) {
    return With(h, false, [&](MidiPlayer& p) { return p.SetEventPos(position); });
}

bool Notecast_setHwnd(void* h, void* window) {
    return With(h, false, [&](MidiPlayer& p) {
        p.SetWindow(window);
        return true;
    });
}

// The result is dropped because this export returns nothing; the host does not learn here whether
// the device was accepted.
void Notecast_setNotecastputDevice(void* h, uint32_t device) {
    With(h, false, [&](MidiPlayer& p) { return p.SetOutputDevice(device); });
}

// The engine clamps to -64 to 64 and still answers true, so a request for 100 semitones becomes 64
// without notice.
bool Notecast_setPitch(void* h, int8_t semitones) {
    return With(h, false, [&](MidiPlayer& p) { return p.engine().SetTransposition(semitones); });
}

// Changes the clock that all players share, so setting it through one handle changes the speed
// reported for the others too.
bool Notecast_setSpeed(void*, float speed) {
    notecast::VirtualClock::SetSpeed(speed);
    return true;
}

bool Notecast_setTimePos(void* h, uint32_t ms) {
    return With(h, false, [&](MidiPlayer& p) { return p.SetTimePos(ms); });
}

bool Notecast_stop(void* h) {
    return With(h, false, [](MidiPlayer& p) { return p.Stop(); });
}

// Takes no handle: the poster is set for the library as a whole, as is the thread poster below.
void Notecast_setWindowPoster(notecast::WindowPoster poster) {
    notecast::SetWindowPoster(poster);
}

void Notecast_setThreadPoster(notecast::ThreadPoster poster) {
    notecast::SetThreadPoster(poster);
}

// The braces fill the notification record by position, so kind, target and user have to stay in
// the order of its members.
bool Notecast_setBufferNotify(void* h, uint32_t kind, uintptr_t target, uintptr_t user) {
    return With(h, false, [&](MidiPlayer& p) {
        return p.SetBufferNotification({kind, target, user});
    });
}

}  // extern "C"
