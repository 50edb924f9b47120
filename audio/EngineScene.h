#pragma once
// What the analysis engine drives every frame and reads from the live presets: the shapes of
// each view, the two presets' analysis settings and the composer. The shell supplies the real
// scene (the preset sequencer's shape tables and the scene composer); without one the engine
// analyses and draws nothing.
#include <cstdint>

class CColorAnalyzer;

namespace vtn::audio {

// One view's shape instance, as the engine feeds it.
class ShapeView {
public:
    virtual ~ShapeView() = default;
    virtual void SetFormat(uint16_t channels, uint16_t rate) = 0;
    virtual void SetSpectrum(const double* left, const double* right) = 0;
    virtual void SetFftSize(int n) = 0;
    virtual void SetColorAnalysis(const CColorAnalyzer* analyzer) = 0;
    virtual void Update() = 0;
};

// The preset values the engine reads: nShapeNumber, bMixShape and add-on fields 0, 1, 2, 3, 9.
struct PresetAnalysisSettings {
    int shapeNumber{100};
    int mixShape{};
    int mainTone{};
    int mainAxisNumber{1};
    int totalShapeNumber{100};
    int axisInternalNumber{1};
    int waveMode{-1};  // -1: no wave
};

class EngineScene {
public:
    virtual ~EngineScene() = default;
    // The current and the outgoing preset's shape of a view; null when the view has none.
    virtual ShapeView* CurrentShape(int view) = 0;
    virtual ShapeView* PreviousShape(int view) = 0;
    virtual PresetAnalysisSettings CurrentSettings() = 0;
    virtual PresetAnalysisSettings PreviousSettings() = 0;
    virtual void RenderIdleFrame() = 0;
    // Renders, composes and presents every view.
    virtual void RenderFrame() = 0;
};

}  // namespace vtn::audio
