/*
 * Loads the MIDI player library, has it create one player object and fills the function pointers
 * through which that player is driven. Load goes in a fixed order: the library file, the create
 * and release functions, the object, then the operations. Each failure returns false with the
 * reason in m_error and undoes none of the steps before it. The pointers are meant for use only
 * after Load has returned true.
 */
#include "audio/MidiPlayerLibrary.h"

#include "audio/ModuleDiscovery.h"

CMidiPlayerLibrary g_midiPlayerLibrary;

namespace {

// Looks up a name and stores the result in the given pointer, null if the name is missing. The
// cast cannot check the signature, so the declared type of each pointer has to match the library's
// function.
template <class Fn>
bool Resolve(const CMidiPlayerLibrary& library, Fn& entry, const char* name) {
    entry = reinterpret_cast<Fn>(library.GetProc(name));
    return entry != nullptr;
}

}  // namespace

CMidiPlayerLibrary::~CMidiPlayerLibrary() {
    Release();
}

void* CMidiPlayerLibrary::GetProc(const char* name) const {
    return m_library.Resolve(name);
}

bool CMidiPlayerLibrary::LoadLibraryFile(const std::string& fileName) {
    // A name starting with a slash is used as it is; any other is taken from the module folder, so
    // notecast.so becomes that folder plus /notecast.so. The empty test comes first because
    // front() needs at least one character.
    const std::string path = !fileName.empty() && fileName.front() == '/'
                                 ? fileName
                                 : vtn::audio::ModuleFolder() + "/" + fileName;
    // Loading into a local keeps m_library unchanged when the file cannot be loaded.
    vtn::lib::Library library;
    if (!library.Load(path)) {
        m_error = library.error();
        return false;
    }
    m_library = std::move(library);
    return true;
}

void* CMidiPlayerLibrary::CreatePlayer() {
    // Gives null as long as the create function is not resolved, which Load treats like a library
    // that made no player.
    return m_createObject ? m_createObject() : nullptr;
}

bool CMidiPlayerLibrary::Load(const std::string& fileName) {
    m_error.clear();
    if (!LoadLibraryFile(fileName)) return false;
    // Both are required before the object is made, so no player is created that could not be
    // released again.
    if (!Resolve(*this, m_createObject, "CreateObject") ||
        !Resolve(*this, m_releaseObject, "ReleaseObject")) {
        m_error = fileName + " lacks CreateObject or ReleaseObject";
        return false;
    }
    m_object = CreatePlayer();
    if (m_object == nullptr) {
        m_error = fileName + " created no player";
        return false;
    }
    // The chain stops at the first missing name, and the pointers after it keep the values they
    // had. A new required operation belongs both here and in ClearEntryPoints.
    const bool all =
        Resolve(*this, create, "create") && Resolve(*this, release, "release") &&
        Resolve(*this, setHwnd, "setHwnd") && Resolve(*this, getHwnd, "getHwnd") &&
        Resolve(*this, setDivision, "setDivision") && Resolve(*this, getDivision, "getDivision") &&
        Resolve(*this, open, "open") && Resolve(*this, close, "close") &&
        Resolve(*this, play, "play") && Resolve(*this, stop, "stop") &&
        Resolve(*this, pause, "pause") && Resolve(*this, resume, "resume") &&
        Resolve(*this, isPlay, "isPlay") && Resolve(*this, isStop, "isStop") &&
        Resolve(*this, isPause, "isPause") && Resolve(*this, setEventPos, "setEventPos") &&
        Resolve(*this, getEventPos, "getEventPos") &&
        Resolve(*this, getEventLength, "getEventLength") &&
        Resolve(*this, setTimePos, "setTimePos") && Resolve(*this, getTimePos, "getTimePos") &&
        Resolve(*this, getTimeLength, "getTimeLength") && Resolve(*this, getEvent, "getEvent") &&
        Resolve(*this, getCurTempo, "getCurTempo") &&
        Resolve(*this, setNotecastputDevice, "setNotecastputDevice") &&
        Resolve(*this, isChannelValid, "isChannelValid") &&
        Resolve(*this, setDetectBeatRate, "setDetectBeatRate") &&
        Resolve(*this, getCurVolumeStatus, "getCurVolumeStatus") &&
        Resolve(*this, resetNoteInfo, "resetNoteInfo") &&
        Resolve(*this, getNoteInfo, "getNoteInfo") && Resolve(*this, getBaseTime, "getBaseTime") &&
        Resolve(*this, setSpeed, "setSpeed") && Resolve(*this, getSpeed, "getSpeed") &&
        Resolve(*this, setPitch, "setPitch") && Resolve(*this, getPitch, "getPitch");
    if (!all) m_error = fileName + " lacks a player operation";
    // These two are optional: their results do not affect the return value, and a library without
    // them leaves the pointers null, so code calling them has to test first.
    Resolve(*this, setWindowPoster, "setWindowPoster");
    Resolve(*this, setThreadPoster, "setThreadPoster");
    return all;
}

// Nulls the player operations so that none can point into a library that is gone. The create and
// release functions and the object itself are not touched here.
void CMidiPlayerLibrary::ClearEntryPoints() {
    create = nullptr;
    release = nullptr;
    setHwnd = nullptr;
    getHwnd = nullptr;
    setDivision = nullptr;
    getDivision = nullptr;
    open = nullptr;
    close = nullptr;
    play = nullptr;
    stop = nullptr;
    pause = nullptr;
    resume = nullptr;
    isPlay = nullptr;
    isStop = nullptr;
    isPause = nullptr;
    setEventPos = nullptr;
    getEventPos = nullptr;
    getEventLength = nullptr;
    setTimePos = nullptr;
    getTimePos = nullptr;
    getTimeLength = nullptr;
    getEvent = nullptr;
    getCurTempo = nullptr;
    setNotecastputDevice = nullptr;
    isChannelValid = nullptr;
    setDetectBeatRate = nullptr;
    getCurVolumeStatus = nullptr;
    resetNoteInfo = nullptr;
    getNoteInfo = nullptr;
    getBaseTime = nullptr;
    setSpeed = nullptr;
    getSpeed = nullptr;
    setPitch = nullptr;
    getPitch = nullptr;
    // Null is also what Load leaves in these two when the library does not offer them.
    setWindowPoster = nullptr;
    setThreadPoster = nullptr;
}
