#pragma once
// Makes a preset the live one and steps through a play order of presets. Applying parks the
// analysis engine, turns the live preset into the previous one (still drawn while the crossfade
// runs), loads the new record and add-on block, builds its textures, gives every view a fresh
// shape instance of the preset's kind, starts the crossfade and tells the panels.
// Only the user-interface thread enters it; the busy flag refuses a nested apply.
#include <array>
#include <cstdint>
#include <list>
#include <map>
#include <string>

#include "audio/engine/EnginePause.h"
#include "visual/preset/PresetServices.h"

class TextureCache;
namespace vtn::visual {
class CShape;
class CSceneComposer;
struct SceneState;
}  // namespace vtn::visual

constexpr int kShapeKindCount = 8;
constexpr int kShapeViewCount = 2;

// Two instances of each kind per view, created by the shell at start-up (null when missing).
using ShapeInstanceTable =
    std::array<std::array<std::array<vtn::visual::CShape*, 2>, kShapeViewCount>, kShapeKindCount>;

// What applying a preset changes besides the preset globals; owned by the shell.
struct PresetScene {
    vtn::visual::SceneState* scene{};
    vtn::visual::CSceneComposer* composer{};
    TextureCache* textures{};
    ShapeInstanceTable* shapes{};
};

// The program's own random sequence: seed * 214013 + 2531011, bits 16 to 30.
class PresetRandom {
public:
    void Seed(uint32_t seed) { m_seed = seed; }
    int Next() {
        m_seed = m_seed * 214013u + 2531011u;
        return static_cast<int>((m_seed >> 16) & 0x7FFF);
    }

private:
    uint32_t m_seed{1};
};

class PresetSequencer {
public:
    static constexpr int kKeepCurrent = -5;
    static constexpr int kDefaultPreset = -1;

    PresetSequencer() = default;

    void Bind(const PresetScene& scene);

    int ClearPlayOrder();
    int AddToPlayOrder(int id, const std::string& name);
    int PlayFromList(int id);
    int PlayNext();
    int PlayRandom();
    int AdvanceNow();
    // Applies preset id (kKeepCurrent: the current one again). With pause 1 the engine is parked
    // first. A given record or block replaces the table's. 1 applied, 0 refused or failed.
    int ApplyPreset(int id, int pause, const PresetRecord* record, const AddonSettings* block);

    int AssignShapeLayers(const std::string& kind, PresetEntry* record, AddonSettings* block);
    vtn::visual::CShape* FindShapeInstance(const std::string& kind, int view);

    int CurrentId() const { return m_currentId; }
    const std::list<int>& PlayOrder() const { return m_order; }
    const std::map<int, std::string>& PlayOrderNames() const { return m_names; }
    PresetRandom& Random() { return m_random; }
    const std::string& GetErrorText() const { return m_error; }

private:
    bool Guarded() const;
    int ApplyCursor();
    // Ends the sequencer's own park (a park another path holds stays) and the busy flag.
    void ReleasePause();

    std::map<int, std::string> m_names;
    std::list<int> m_order;
    std::list<int>::iterator m_cursor{m_order.end()};  // end() is the head
    int m_currentId{kKeepCurrent};
    int m_busy{};
    EnginePause m_pause{std::defer_lock};  // the sequencer's own park of the engine
    std::array<int, kShapeViewCount> m_half{};
    PresetScene m_scene;
    PresetRandom m_random;
    std::string m_error;
};

// The program's one sequencer.
PresetSequencer& ThePresetSequencer();
