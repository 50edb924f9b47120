#pragma once
// Where the analysis engine meets the picture: the engine feeds and updates the shapes of the
// scene and has the composer draw each frame; the shapes read the program clock, the settings
// the panels write and the engine's frame through the shell's globals.
// Everything here runs on the analysis worker, except construction on the user-interface thread.
#include <functional>
#include <string>

#include "audio/AnalysisEngine.h"
#include "audio/EngineScene.h"
#include "visual/SceneComposer.h"

class TextureCache;

namespace vtn::visual {

// One shape instance as the engine feeds it.
class ShapeViewBridge : public audio::ShapeView {
public:
    void Bind(CShape* shape) { m_shape = shape; }
    void SetFormat(uint16_t channels, uint16_t rate) override {
        m_shape->SetFormat(channels, rate);
    }
    void SetSpectrum(const double* left, const double* right) override {
        m_shape->SetSpectrum(left, right);
    }
    void SetFftSize(int n) override { m_shape->SetFftSize(n); }
    void SetColorAnalysis(const CColorAnalyzer* analyzer) override {
        m_shape->SetColorAnalysis(analyzer);
    }
    void Update() override { m_shape->Update(); }

private:
    CShape* m_shape{};
};

// The analysis settings a preset and its add-on block give the engine.
audio::PresetAnalysisSettings AnalysisSettingsOf(const PresetRecord& record,
                                                 const AddonSettings& addon);

// The scene of the composer as the engine drives it.
class ComposerEngineScene : public audio::EngineScene {
public:
    ComposerEngineScene(SceneState& scene, CSceneComposer& composer)
        : m_scene(scene), m_composer(composer) {}

    audio::ShapeView* CurrentShape(int view) override;
    audio::ShapeView* PreviousShape(int view) override;
    audio::PresetAnalysisSettings CurrentSettings() override;
    audio::PresetAnalysisSettings PreviousSettings() override;
    void RenderIdleFrame() override { m_composer.RenderIdleFrame(); }
    void RenderFrame() override { m_composer.RenderFrame(); }

private:
    SceneState& m_scene;
    CSceneComposer& m_composer;
    ShapeViewBridge m_current[2];
    ShapeViewBridge m_previous[2];
};

// The shapes' services over the shell's globals, the engine and the texture cache.
class AppShapeServices : public ShapeServices {
public:
    AppShapeServices(const CAnalysisEngine& engine, const SceneState& scene,
                     const ::TextureCache& textures)
        : m_engine(engine), m_scene(scene), m_textures(textures) {}
    // The BGTYPE start option ("" when absent).
    void SetBackgroundOption(std::string option) { m_backgroundOption = std::move(option); }

    double NowMs() const override;
    int FftSize() const override;
    float MeasuredFps() const override;
    int TargetFps() const override;
    bool MidiInputActive() const override;
    const double* LeftSamples() const override { return m_engine.leftSamples(); }
    std::string BackgroundOption() const override { return m_backgroundOption; }
    const AddonSettings& LiveAddon() const override { return *m_scene.currentAddon; }
    ViewTexture FindViewTexture(const std::string& name, int view) const override;

private:
    const CAnalysisEngine& m_engine;
    const SceneState& m_scene;
    const ::TextureCache& m_textures;
    std::string m_backgroundOption;
};

}  // namespace vtn::visual
