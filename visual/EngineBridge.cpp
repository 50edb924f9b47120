/*
 * Hands the composer's scene and the program's global state to the analysis engine and the shapes.
 * The engine asks ComposerEngineScene for a view's shape and the matching settings, and gets null
 * or default settings where the scene has none. AppShapeServices answers the shapes' queries from
 * globals, reading the atomic ones with load().
 */
#include "visual/EngineBridge.h"

#include "audio/engine/EngineServices.h"
#include "foundation/thread/nTimer.h"

namespace vtn::visual {

// Shape number and colour mixing come from the preset itself, everything else from its add-on
// block.
audio::PresetAnalysisSettings AnalysisSettingsOf(const PresetRecord& record,
                                                 const AddonSettings& addon) {
    audio::PresetAnalysisSettings s;
    s.shapeNumber = record.nShapeNumber;
    s.mixShape = record.bMixShape;
    s.mainTone = addon.bMainTone;
    s.mainAxisNumber = addon.nMainAxisNumber;
    s.totalShapeNumber = addon.nTotalShapeNumber;
    s.axisInternalNumber = addon.nAxisInternalNumber;
    s.waveMode = addon.nWaveMode;
    return s;
}

audio::ShapeView* ComposerEngineScene::CurrentShape(int view) {
    if (view < 0 || view > 1 || m_scene.currentShapes[view] == nullptr) return nullptr;
    // The bridge is a member and is bound anew on each call, so a pointer handed out earlier
    // follows the view's latest shape.
    m_current[view].Bind(m_scene.currentShapes[view]);
    return &m_current[view];
}

audio::ShapeView* ComposerEngineScene::PreviousShape(int view) {
    if (view < 0 || view > 1 || m_scene.previousShapes[view] == nullptr) return nullptr;
    m_previous[view].Bind(m_scene.previousShapes[view]);
    return &m_previous[view];
}

audio::PresetAnalysisSettings ComposerEngineScene::CurrentSettings() {
    // Both parts are needed; with either missing, the engine gets default settings.
    if (m_scene.currentPreset == nullptr || m_scene.currentAddon == nullptr) return {};
    return AnalysisSettingsOf(*m_scene.currentPreset, *m_scene.currentAddon);
}

audio::PresetAnalysisSettings ComposerEngineScene::PreviousSettings() {
    if (m_scene.previousPreset == nullptr || m_scene.previousAddon == nullptr) return {};
    return AnalysisSettingsOf(*m_scene.previousPreset, *m_scene.previousAddon);
}

double AppShapeServices::NowMs() const {
    return g_appClock.GetElapsedMs();
}
int AppShapeServices::FftSize() const {
    return g_fftSize.load();
}
float AppShapeServices::MeasuredFps() const {
    return g_frameTimer.measuredFps;
}
int AppShapeServices::TargetFps() const {
    return g_targetFps.load();
}
bool AppShapeServices::MidiInputActive() const {
    return g_audioSourceState.load() == kSourceMidiIn;
}

ViewTexture AppShapeServices::FindViewTexture(const std::string& name, int view) const {
    return FindCachedViewTexture(m_textures, name, view);
}

}  // namespace vtn::visual
