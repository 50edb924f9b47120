/*
 * Brings the sound engines, the play and list sources, MIDI input and the MIDI file player up and
 * down through program-wide globals. InitAudio first undoes an earlier start, then scans the
 * module lists, makes the first entry of each engine list current and hands it the first entry of
 * each helper list. A false return undoes nothing; the next InitAudio or ReleaseAudio unhooks what
 * was set. ReleaseAudio keeps the lists, and DestroyAudioModules goes on to empty them.
 */
#include "audio/AudioStartup.h"

#include "audio/MidiInput.h"
#include "audio/MidiPlayerLibrary.h"
#include "audio/ModuleDiscovery.h"

namespace vtn::audio {

bool StartAudioInput() {
    const std::string folder = ModuleFolder();
    if (!ScanModules(g_audioInModules, folder) || !ScanModules(g_audioInObjectModules, folder) ||
        !ScanModules(g_audioInSBufferModules, folder))
        return false;
    g_currentAudioIn = FrontOrNull(g_audioInModules);
    // An empty engine list ends start-up here, while an empty helper list only passes null to the
    // setters below.
    if (g_currentAudioIn == nullptr) return false;
    // The engine gets the program's bindings, so its calls run through them.
    g_currentAudioIn->setAudioInObject(FrontOrNull(g_audioInObjectModules));
    g_currentAudioIn->setAudioInBuffer(FrontOrNull(g_audioInSBufferModules));
    // Called last, when both sound objects are already set.
    return g_currentAudioIn->create();
}

bool InitAudio(unsigned midiInPort, const std::string& playerFile) {
    const CModuleFolderHold hold(vtn::audio::ModuleFolder());
    // Has to precede the scans: the engines of an earlier start still hold entries of the lists
    // about to be refilled, and the old MIDI device must be deleted before a new one takes its
    // pointer.
    ReleaseAudio();
    if (!StartAudioInput()) return false;
    if (!ScanAudioOutModules(g_audioOutModules) ||
        !ScanAudioOutObjectModules(g_audioOutObjectModules) ||
        !ScanAudioOutPBufferModules(g_audioOutPBufferModules) ||
        !ScanAudioOutSBufferModules(g_audioOutSBufferModules) ||
        !ScanAudioOut3DBufferModules(g_audioOut3DBufferModules))
        return false;
    g_currentAudioOut = FrontOrNull(g_audioOutModules);
    if (g_currentAudioOut == nullptr) return false;
    g_currentAudioOut->setAudioOutObject(FrontOrNull(g_audioOutObjectModules));
    g_currentAudioOut->setAudioOutPBuffer(FrontOrNull(g_audioOutPBufferModules));
    g_currentAudioOut->setAudioOutSBuffer(FrontOrNull(g_audioOutSBufferModules));
    g_currentAudioOut->setAudioOut3DBuffer(FrontOrNull(g_audioOut3DBufferModules));
    if (!ScanSourceModules(g_playSources) || !ScanSourceModules(g_listSources)) return false;
    g_midiInDevice = new CMidiInDevice(&g_midiNoteTable);
    // Opened by the first Start: the ports' libraries are not needed to start.
    g_midiInDevice->OpenWhenStarted(midiInPort);
    return g_midiPlayerLibrary.Load(playerFile);
}

void ReleaseAudio() {
    if (g_currentAudioOut != nullptr) {
        // The engine is stopped before its buffers and objects are taken away.
        g_currentAudioOut->stop();
        g_currentAudioOut->setDataBuffer(nullptr);
        g_currentAudioOut->setAudioOutObject(nullptr);
        g_currentAudioOut->setAudioOutPBuffer(nullptr);
        g_currentAudioOut->setAudioOutSBuffer(nullptr);
        g_currentAudioOut->setAudioOut3DBuffer(nullptr);
    }
    if (g_currentAudioIn != nullptr) {
        g_currentAudioIn->stop();
        g_currentAudioIn->setAudioInObject(nullptr);
        g_currentAudioIn->setAudioInBuffer(nullptr);
    }
    if (g_midiInDevice != nullptr) {
        g_midiInDevice->Stop();
        g_midiInDevice->Close();
        delete g_midiInDevice;
        // The null lets ReleaseAudio run again, as InitAudio and DestroyAudioModules both call it
        // without knowing whether a device exists.
        g_midiInDevice = nullptr;
    }
    g_midiPlayerLibrary.Release();
}

void DestroyAudioModules() {
    // Unhooking calls into the engines, so it comes while the lists still hold them; the current
    // pointers are dropped next, and only then are the lists emptied, helpers ahead of their
    // engine.
    ReleaseAudio();
    g_currentAudioIn = nullptr;
    g_currentAudioOut = nullptr;
    g_playSources = {};
    g_listSources = {};
    g_audioOut3DBufferModules.clear();
    g_audioOutSBufferModules.clear();
    g_audioOutPBufferModules.clear();
    g_audioOutObjectModules.clear();
    g_audioOutModules.clear();
    g_audioInSBufferModules.clear();
    g_audioInObjectModules.clear();
    g_audioInModules.clear();
}

}  // namespace vtn::audio
