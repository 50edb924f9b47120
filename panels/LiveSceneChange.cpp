/*
 * Saves the live preset with its add-on settings as the previous ones, then has the host rebuild
 * the scene.
 */
#include "panels/LiveSceneChange.h"

#include "panels/PanelHost.h"
#include "visual/preset/PresetServices.h"

LiveSceneChange::LiveSceneChange(bool keepPrevious) {
    if (!keepPrevious) return;
    g_previousPreset = g_currentPreset;
    g_previousAddonSettings = g_currentAddonSettings;
}

bool LiveSceneChange::Commit(bool crossfade) {
    PanelHost* host = GetPanelHost();
    // Having no host counts as success.
    return host == nullptr || host->RebindLiveScene(crossfade);
}
