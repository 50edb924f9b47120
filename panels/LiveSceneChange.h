#pragma once
// The bracket around a list's change of the live preset: the worker parked, the live scene kept
// as the previous one for the crossfade, then the textures and shapes rebuilt. Nests inside a
// paste that already holds the worker. UI thread only.
#include "audio/engine/EnginePause.h"

class LiveSceneChange {
public:
    // Parks the worker; with keepPrevious the live preset becomes the outgoing one.
    explicit LiveSceneChange(bool keepPrevious = true);
    // Rebuilds the live scene; false when binding failed (the display is being recovered).
    bool Commit(bool crossfade = true);

private:
    EnginePause m_pause;
};
