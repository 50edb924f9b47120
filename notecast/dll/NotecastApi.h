#pragma once
// The player library's flat interface as a host binds it by name: the handle comes from
// CreateObject, every operation takes it first, booleans are one byte. The records are in
// MidiEvent.h.
#include <cstdint>

#include "notecast/dll/MidiEvent.h"

namespace notecast::api {

using Handle = void*;
using Window = void*;

using CreateObjectFn = Handle (*)();
using ReleaseObjectFn = void (*)(Handle);
using CloseFn = bool (*)(Handle);
using CreateFn = bool (*)(Handle, uint16_t count, uint32_t bytes);
using GetBaseTimeFn = int32_t (*)(Handle);
using GetCurTempoFn = double (*)(Handle);
using GetCurVolumeStatusFn = bool (*)(Handle, uint8_t channel, const NoteState** out);
using GetDivisionFn = bool (*)(Handle, int32_t* out);
using GetEventFn = const MidiEvent* (*)(Handle);
using GetEventLengthFn = bool (*)(Handle, int32_t* out);
using GetEventPosFn = bool (*)(Handle, uint32_t* out);
using GetHwndFn = bool (*)(Handle, Window* out);
using GetNoteInfoFn = bool (*)(Handle, int32_t channel, NoteInfo* out);
using GetPitchFn = int8_t (*)(Handle);
using GetSpeedFn = float (*)(Handle);
using GetTimeLengthFn = bool (*)(Handle, int32_t* out);
using GetTimePosFn = bool (*)(Handle, int32_t* out);
using IsChannelValidFn = bool (*)(Handle, int32_t channel);
using IsStateFn = bool (*)(Handle);  // isPause, isPlay, isStop
using OpenFn = bool (*)(Handle, const char* path);
using ActionFn = bool (*)(Handle);  // pause, play, release, resetNoteInfo, resume, stop
using SetDetectBeatRateFn = uint8_t (*)(Handle, uint8_t rate);
using SetDivisionFn = bool (*)(Handle, int32_t division);
using SetEventPosFn = bool (*)(Handle, int32_t position);
using SetHwndFn = bool (*)(Handle, Window window);
using SetOutputDeviceFn = void (*)(Handle, uint32_t device);  // "setNotecastputDevice"
using SetPitchFn = bool (*)(Handle, int8_t semitones);
using SetSpeedFn = bool (*)(Handle, float speed);
using SetTimePosFn = bool (*)(Handle, uint32_t ms);

// The host's side of the notifications (see WindowMessages.h): how the player reaches the host's
// windows and threads, and who hears of each played buffer (kind 0x10000 window, 0x20000 thread
// id, 0x30000 function, 0x50000 event, 0 none).
using WindowPosterFn = void (*)(Window window, uint32_t message, uintptr_t wParam, intptr_t lParam);
using ThreadPosterFn = bool (*)(unsigned long threadId, uint32_t message, uintptr_t wParam,
                                intptr_t lParam);
using SetWindowPosterFn = void (*)(WindowPosterFn poster);
using SetThreadPosterFn = void (*)(ThreadPosterFn poster);
using SetBufferNotifyFn = bool (*)(Handle, uint32_t kind, uintptr_t target, uintptr_t user);

// The export names in ordinal order (1 to 36).
inline constexpr const char* kExportNames[36] = {
    "CreateObject",
    "ReleaseObject",
    "close",
    "create",
    "getBaseTime",
    "getCurTempo",
    "getCurVolumeStatus",
    "getDivision",
    "getEvent",
    "getEventLength",
    "getEventPos",
    "getHwnd",
    "getNoteInfo",
    "getPitch",
    "getSpeed",
    "getTimeLength",
    "getTimePos",
    "isChannelValid",
    "isPause",
    "isPlay",
    "isStop",
    "open",
    "pause",
    "play",
    "release",
    "resetNoteInfo",
    "resume",
    "setDetectBeatRate",
    "setDivision",
    "setEventPos",
    "setHwnd",
    "setNotecastputDevice",
    "setPitch",
    "setSpeed",
    "setTimePos",
    "stop",
};
// Beyond the 36: the host's hooks.
inline constexpr const char* kHostHookNames[3] = {"setWindowPoster", "setThreadPoster",
                                                  "setBufferNotify"};

}  // namespace notecast::api
