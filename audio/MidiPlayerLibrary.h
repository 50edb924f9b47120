#pragma once
// The MIDI file player library: loaded by name from the program folder as the last step of audio
// start-up, one player object created from it, and its 34 player operations resolved by name.
// Thread: loaded and released on the user-interface thread; the entry points and the player do
// not change in between, so the analysis thread may ask isStop without a lock.
#include <cstdint>
#include <string>

#include "audio/ModuleObjectHolder.h"
#include "notecast/dll/MidiEvent.h"

class CMidiPlayerLibrary : public CModuleObjectHolder {
public:
    // Entry points, each taking the player handle first.
    using BoolFn = bool (*)(void*);
    using IntOutFn = bool (*)(void*, int32_t*);

    bool (*create)(void*, uint16_t count, uint32_t bytes){};
    BoolFn release{};
    bool (*setHwnd)(void*, void* window){};
    bool (*getHwnd)(void*, void** window){};
    bool (*setDivision)(void*, int32_t){};
    IntOutFn getDivision{};
    bool (*open)(void*, const char* path){};
    BoolFn close{};
    BoolFn play{};
    BoolFn stop{};
    BoolFn pause{};
    BoolFn resume{};
    BoolFn isPlay{};
    BoolFn isStop{};
    BoolFn isPause{};
    bool (*setEventPos)(void*, int32_t){};
    bool (*getEventPos)(void*, uint32_t*){};
    IntOutFn getEventLength{};
    bool (*setTimePos)(void*, uint32_t ms){};
    IntOutFn getTimePos{};
    IntOutFn getTimeLength{};
    const notecast::MidiEvent* (*getEvent)(void*){};
    double (*getCurTempo)(void*){};
    void (*setNotecastputDevice)(void*, uint32_t device){};
    bool (*isChannelValid)(void*, int32_t channel){};
    uint8_t (*setDetectBeatRate)(void*, uint8_t rate){};
    bool (*getCurVolumeStatus)(void*, uint8_t channel, const void** row){};
    BoolFn resetNoteInfo{};
    bool (*getNoteInfo)(void*, int32_t channel, void* info){};
    int32_t (*getBaseTime)(void*){};
    bool (*setSpeed)(void*, float){};
    float (*getSpeed)(void*){};
    bool (*setPitch)(void*, int8_t){};
    int8_t (*getPitch)(void*){};

    // The host's hooks, bound when the library has them: how the player reaches this program's
    // windows and threads. Optional, so a library without them still loads.
    using WindowPoster = void (*)(void* window, uint32_t message, uintptr_t wParam,
                                  intptr_t lParam);
    using ThreadPoster = bool (*)(unsigned long threadId, uint32_t message, uintptr_t wParam,
                                  intptr_t lParam);
    void (*setWindowPoster)(WindowPoster){};
    void (*setThreadPoster)(ThreadPoster){};

    CMidiPlayerLibrary() = default;
    ~CMidiPlayerLibrary() override;

    // True when the library, the player and all 36 entry points are in place. A bare file name
    // is looked up in the program folder only. A false result releases nothing: the release at
    // shut-down does.
    bool Load(const std::string& fileName);
    void* GetProc(const char* name) const;
    bool LoadLibraryFile(const std::string& fileName);
    void* CreatePlayer();

    // Calls a player operation with the player first; a null entry point throws instead.
    template <class Result, class... Params, class... Args>
    Result Call(Result (*entry)(void*, Params...), Args... args) const {
        if (entry == nullptr) throw 0;
        return entry(m_object, args...);
    }

    const std::string& error() const { return m_error; }

protected:
    void ClearEntryPoints() override;

private:
    std::string m_error;
};

extern CMidiPlayerLibrary g_midiPlayerLibrary;
