/*
 * Applies presets to the running scene and steps through a play order. PlayFromList, PlayNext and
 * PlayRandom pick an id and pass it to ApplyPreset, which resolves the record, moves the current
 * preset to previous, loads textures, assigns shapes to the views and informs the host. The
 * current and previous records are globals that the scene reaches through the pointers set in
 * Bind, so they are overwritten in place. A busy flag refuses a second apply while one is running,
 * and each exit after it is set must go through ReleasePause.
 */
#include "visual/sequencer/PresetSequencer.h"

#include <algorithm>

#include "audio/engine/EngineServices.h"
#include "foundation/thread/nTimer.h"
#include "visual/SceneComposer.h"
#include "visual/d3d/TextureCache.h"
#include "visual/preset/PresetTable.h"

using vtn::visual::CShape;

namespace {

constexpr int kTextureMemoryStatus = 55;
constexpr int kUIFlagsApplied = 29;
constexpr int kShapeTab = 2;
constexpr int kPresetTab = 1;

// The position in this table is the first index into the scene's shape array, so the order of the
// names must match the order in which that array is filled. An unknown name gives -1.
int KindIndex(const std::string& kind) {
    static const char* const kinds[kShapeKindCount] = {
        "Original", "StarGate", "Ameba", "SonicRadar", "ColorStove", "Laser", "Cosmos", "Spread"};
    for (int i = 0; i < kShapeKindCount; ++i)
        if (kind == kinds[i]) return i;
    return -1;
}

}  // namespace

void PresetSequencer::Bind(const PresetScene& scene) {
    m_scene = scene;
    if (auto* s = m_scene.scene) {
        // The scene gets addresses, not copies, so later applies need no new Bind.
        s->currentPreset = &g_currentPreset;
        s->previousPreset = &g_previousPreset;
        s->currentAddon = &g_currentAddonSettings;
        s->previousAddon = &g_previousAddonSettings;
    }
}

int PresetSequencer::ClearPlayOrder() {
    m_names.clear();
    m_order.clear();
    // Clearing invalidates the cursor. At the end position it means that nothing is selected, and
    // PlayNext then starts with the first entry.
    m_cursor = m_order.end();
    return 1;
}

int PresetSequencer::AddToPlayOrder(int id, const std::string& name) {
    // Adding an id again replaces its name but gives it a second place in the order.
    m_names[id] = name;
    m_order.push_back(id);
    return 1;
}

int PresetSequencer::PlayFromList(int id) {
    // Automatic changes need at least two presets to move between.
    GetPresetHost().EnableAutoPreset(m_names.size() > 1 ? 1 : 0);
    auto found = std::find(m_order.begin(), m_order.end(), id);
    if (found != m_order.end()) {
        // An id missing from the order falls back to the first entry, or to the default preset
        // when the order is empty.
        m_cursor = found;
    } else if (m_order.empty()) {
        id = kDefaultPreset;
    } else {
        m_cursor = m_order.begin();
        id = m_currentId = *m_cursor;
    }
    ApplyPreset(id, 1, nullptr, nullptr);
    return 1;
}

bool PresetSequencer::Guarded() const {
    return GetPresetHost().IsModeChanging() || m_busy != 0 || g_enginePaused.load() != 0;
}

int PresetSequencer::ApplyCursor() {
    ApplyPreset(*m_cursor, 1, nullptr, nullptr);
    return 1;
}

int PresetSequencer::PlayNext() {
    // An empty play order has nothing to step to.
    if (Guarded() || m_order.empty()) return 0;
    // The first test avoids stepping past the end when nothing is selected; the second wraps
    // around. With 4, 7, 9 and the cursor on 9, the step reaches the end and goes back to 4.
    if (m_cursor == m_order.end() || ++m_cursor == m_order.end()) m_cursor = m_order.begin();
    return ApplyCursor();
}

int PresetSequencer::PlayRandom() {
    if (Guarded() || m_order.empty()) return 0;
    // The empty order was refused above, so the divisor is at least 1. With three entries the
    // position is 0, 1 or 2.
    const int position = m_random.Next() % static_cast<int>(m_order.size());
    auto pick = std::next(m_order.begin(), position);
    // Picking the current entry moves on to the next, so a preset repeats only when the order
    // offers nothing else there. With a single entry PlayNext wraps around and applies it again.
    if (pick == m_cursor) return PlayNext();
    m_cursor = pick;
    return ApplyCursor();
}

int PresetSequencer::AdvanceNow() {
    GetPresetHost().FireTimer(0);
    return 1;
}

void PresetSequencer::ReleasePause() {
    // Also runs when the apply did not park the worker. The flag drops last, so no new apply
    // starts before the release is done.
    m_pause.Release();
    m_busy = 0;
}

int PresetSequencer::ApplyPreset(int id, int pause, const PresetRecord* record,
                                 const AddonSettings* block) {
    // A nested call is refused before it can touch the pause or the records of the apply in
    // progress.
    if (m_busy) return 0;
    m_busy = 1;
    if (pause == 1) m_pause.Park();

    // Keeping the current preset needs one to exist; before the first apply the default takes its
    // place.
    if (id != kKeepCurrent)
        m_currentId = id;
    else if (m_currentId == kKeepCurrent)
        m_currentId = kDefaultPreset;
    const std::string name = m_currentId == kDefaultPreset ? "Preset1" : m_names[m_currentId];

    // Resolve the new preset before anything changes: without one the apply is refused whole.
    PresetTable& table = ThePresetTable();
    // A record passed in wins over the table, then comes the named preset, then "Preset1".
    const PresetRecord* source = record;
    if (source == nullptr) source = table.Find(name);
    if (source == nullptr) source = table.Find("Preset1");
    if (source == nullptr) {
        m_error = "no preset \"" + name + "\" and no \"Preset1\" in the preset table";
        ReleasePause();
        return 0;
    }
    // Copied by value because source may point at one of the global records that the next lines
    // overwrite.
    const PresetRecord newRecord = *source;

    // Previous must take the old values before current receives the new ones. The cast assigns
    // only the record part and CopyMembersFrom brings over the rest; for the current preset only
    // the record part is replaced, so its other members stay.
    static_cast<PresetRecord&>(g_previousPreset) = g_currentPreset;
    g_previousPreset.CopyMembersFrom(g_currentPreset);
    g_previousAddonSettings = g_currentAddonSettings;
    static_cast<PresetRecord&>(g_currentPreset) = newRecord;
    g_currentAddonSettings = block != nullptr ? *block : FindPresetAddonBlock(name);

    auto* scene = m_scene.scene;
    // The output count is held to the size of the per-view arrays that the loops below index.
    const int views = std::clamp(g_outputCount.load(), 0, kShapeViewCount);
    if (TextureCache* cache = m_scene.textures) {
        cache->SetFolder(name);
        if (cache->BuildLayerTextures() == 0 && scene != nullptr) {
            for (int v = 0; v < views; ++v) {
                YDXDevice* holder = scene->views[v].device;
                vtn::gfx::Device* device = holder != nullptr ? holder->GetDevice() : nullptr;
                // Textures are requested for both presets, since the previous shape keeps its own
                // record during a transition.
                for (const PresetEntry* p : {&g_currentPreset, &g_previousPreset}) {
                    for (int i = 0; i < std::clamp(p->nShapeCnt, 0, kPresetNameSlots); ++i)
                        cache->GetTexture(p->aStrShape[i], TextureCache::kShapeFilter, device, v,
                                          0xFFFFFFFFu, 0);
                    for (int i = 0; i < std::clamp(p->nBgCnt, 0, kPresetNameSlots); ++i)
                        cache->GetTexture(p->aStrBg[i], TextureCache::kBackgroundFilter, device, v,
                                          1, 0);
                }
            }
        }
    }

    // Unlike a missing preset, a failure here comes after the records were replaced, so the new
    // preset remains the current one.
    if (!AssignShapeLayers(g_currentPreset.strEqualizer, &g_currentPreset,
                           &g_currentAddonSettings)) {
        // The parked worker goes back to drawing; the shell recovers the display.
        m_error = "a shape could not create its device objects";
        ReleasePause();
        GetPresetHost().RecoverDisplayMode();
        return 0;
    }

    PresetHost& host = GetPresetHost();
    // The very first preset has no predecessor in view 0, so no transition starts.
    if (scene != nullptr && scene->previousShapes[0] != nullptr) {
        scene->transitionStartMs = g_appClock.GetElapsedMs();
        scene->transitionActive = 1;
        g_transitionActive = 1;
    }
    // Any status except the texture memory one is cleared by a new preset.
    if (scene != nullptr && scene->statusCode.load() != kTextureMemoryStatus) {
        scene->statusCode = 0;
        host.KillStatusTimer();
    }
    const std::string& kind = g_currentPreset.strEqualizer;
    if (g_currentPreset.nShapeCnt > 1 && (kind == "Spread" || kind == "Original")) {
        g_multiShapeImages = 1;
    } else {
        g_multiShapeImages = 0;
        host.HideRangeTooltip();
    }
    if (scene != nullptr) scene->multiShapeImages = g_multiShapeImages;
    // The record's own transition time is replaced by the global delay on every apply.
    g_currentPreset.fTransitionTime = g_transitionDelay;
    g_currentPreset.values[PresetEntry::kAppliedIdValue] = m_currentId;
    if (scene != nullptr && scene->currentShapes[0] != nullptr)
        scene->currentShapes[0]->GetUIFlags(g_presetUIFlags, g_currentPreset);
    // Set after GetUIFlags has filled the array, so the shape cannot overwrite it.
    g_presetUIFlags[kUIFlagsApplied] = 1;
    if (host.SetPanelTab() == kShapeTab && (kind == "SonicRadar" || kind == "Laser"))
        host.SelectSetPanelTab(kPresetTab);
    host.SendPresetApplied(g_presetUIFlags, &g_currentPreset);
    if (m_scene.composer != nullptr) m_scene.composer->ResetActiveHandle();
    // The busy flag is down before the player is touched, so an apply started from the host calls
    // below is not refused.
    ReleasePause();

    if (host.PlayerExists()) {
        const int state = g_audioSourceState.load();
        // Values 2 to 4 switch the source only if it is not already active, while 1 always asks
        // for file playback. Other values leave the source alone.
        switch (g_currentAddonSettings.nAutoInput) {
            case 1:
                host.SetPlayState(kSourceFilePlaying, 0);
                break;
            case 2:
                if (state != kSourceLineIn) host.SetPlayState(kSourceLineIn, 0);
                break;
            case 3:
                if (state != kSourceMicIn) host.SetPlayState(kSourceMicIn, 0);
                break;
            case 4:
                if (state != kSourceMidiIn) host.SetPlayState(kSourceMidiIn, 0);
                break;
            default:
                break;
        }
    }
    return 1;
}

CShape* PresetSequencer::FindShapeInstance(const std::string& kind, int view) {
    if (view < 0 || view >= kShapeViewCount) return nullptr;
    // Each kind has two instances per view, and every call flips to the other one, so this is not
    // a plain lookup. When a kind follows itself, the new preset gets a different object from the
    // one still being shown: first half 0, then half 1.
    const int half = m_half[view];
    m_half[view] ^= 1;
    const int k = KindIndex(kind);
    if (k < 0 || m_scene.shapes == nullptr) return nullptr;
    return (*m_scene.shapes)[k][view][half];
}

int PresetSequencer::AssignShapeLayers(const std::string& kind, PresetEntry* record,
                                       AddonSettings* block) {
    auto* scene = m_scene.scene;
    const int views = std::clamp(g_outputCount.load(), 0, kShapeViewCount);
    for (int v = 0; v < views; ++v) {
        CShape* inst = FindShapeInstance(kind, v);
        // A view without a matching shape keeps what it shows and does not count as a failure.
        if (inst == nullptr || scene == nullptr) continue;
        auto& view = scene->views[v];
        inst->SetPresetRecord(record);
        inst->SetAddonSettings(block);
        inst->SetViewIndex(v);
        inst->SetViewParams(scene->viewWindowWidth[v], scene->viewWindowHeight[v],
                            static_cast<float>(view.currentTarget.GetWidth()),
                            static_cast<float>(view.currentTarget.GetHeight()));
        // The shape from the transition before last is released here, so a view holds on to no
        // more than a current and a previous shape. If it is the very instance about to be used
        // again, it is left alone.
        if (scene->previousShapes[v] != nullptr && scene->previousShapes[v] != inst) {
            scene->previousShapes[v]->ReleaseDeviceObjects();
            scene->previousShapes[v] = nullptr;
        }
        vtn::gfx::Device* device = view.device != nullptr ? view.device->GetDevice() : nullptr;
        // Created before the pointers move, so on failure this view still has its old current
        // shape. Views handled earlier have already switched.
        if (!inst->CreateDeviceObjects(device)) return 0;
        scene->previousShapes[v] = scene->currentShapes[v];
        scene->currentShapes[v] = inst;
        if (CShape* previous = scene->previousShapes[v]) {
            // The outgoing shape still points at the current record, which now holds the new
            // preset. It has to be moved to the previous one to keep its own look.
            previous->SetPresetRecord(&g_previousPreset);
            previous->SetAddonSettings(&g_previousAddonSettings);
        }
    }
    return 1;
}

PresetSequencer& ThePresetSequencer() {
    static PresetSequencer sequencer;
    return sequencer;
}
