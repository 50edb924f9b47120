#pragma once
// A scene without shapes, drawn with default settings: a test overrides the frame it watches.
#include "audio/EngineScene.h"

namespace vtn::audio::testing {

class ShapelessScene : public EngineScene {
public:
    ShapeView* CurrentShape(int) override { return nullptr; }
    ShapeView* PreviousShape(int) override { return nullptr; }
    PresetAnalysisSettings CurrentSettings() override { return {}; }
    PresetAnalysisSettings PreviousSettings() override { return {}; }
    void RenderIdleFrame() override {}
};

}  // namespace vtn::audio::testing
