/*
 * Holds the shared preset state in globals and reaches the panels through one replaceable host
 * pointer. Add-on blocks are stored by preset name and returned as copies; an unregistered name
 * gets a default block.
 */
#include "visual/preset/PresetServices.h"

PresetEntry g_currentPreset;
PresetEntry g_previousPreset;
AddonSettings g_currentAddonSettings;
AddonSettings g_previousAddonSettings;
float g_transitionDelay = 0.0f;
int g_presetUIFlags[32] = {};
int g_multiShapeImages = 0;
std::map<std::string, AddonSettings> g_textureInfoMap;

namespace {
PresetHost g_quietHost;
PresetHost* g_host = nullptr;
}  // namespace

void PresetEntry::CopyMembersFrom(const PresetEntry& other) {
    name = other.name;
    values = other.values;
    text1 = other.text1;
    text2 = other.text2;
    value22 = other.value22;
    value23 = other.value23;
    text3 = other.text3;
    value24 = other.value24;
    value25 = other.value25;
    item = other.item;
}

void RegisterTextureInfo(const std::string& name, AddonSettings block) {
    g_textureInfoMap[name] = block;
}

AddonSettings FindPresetAddonBlock(const std::string& name) {
    // Uses find because operator[] would add an empty block for an unknown name.
    auto it = g_textureInfoMap.find(name);
    if (it != g_textureInfoMap.end()) return it->second;
    AddonSettings block;
    block.nMainAxisNumber = 5;
    block.nTotalShapeNumber = 100;
    block.nAxisInternalNumber = 1;
    block.bSmoothLine = 1;
    block.fFadeInTime = 0.1f;
    // Here the wave mode comes from the host, not from a record as in DefaultsFor; the quiet host
    // gives -1.
    block.nWaveMode = GetPresetHost().AddonWaveModeOn() ? 0 : -1;
    return block;
}

void SetPresetHost(PresetHost* host) {
    g_host = host;
}

PresetHost& GetPresetHost() {
    return g_host != nullptr ? *g_host : g_quietHost;
}
