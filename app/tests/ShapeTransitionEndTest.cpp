// Stopping a song ends the shapes' transitions on the window's thread; the shapes clear targets
// on the devices the analysis worker draws with, so the worker must be parked meanwhile.
#include <gtest/gtest.h>

#include "app/MainWindow.h"
#include "app/ShellGlobals.h"
#include "audio/engine/EngineServices.h"
#include "visual/shapes/Shape.h"

namespace {

// Notes whether the worker was parked when its transition was ended.
class ParkCheckingShape : public vtn::visual::CShape {
public:
    int* GetUIFlags(int* flags, const PresetRecord&) override { return flags; }
    void Update() override {}
    const char* KindName() const override { return "ParkChecking"; }
    const vtn::visual::ShapeElementHeader* ElementHeaderAt(int) const override { return nullptr; }
    float ElementSizeAt(int) const override { return 0; }
    bool CreateDeviceObjects(vtn::gfx::Device*) override { return true; }
    void ReleaseDeviceObjects() override {}
    bool Render() override { return true; }
    void OnTransitionEnd() override {
        ++ends;
        parkedEveryTime = parkedEveryTime && g_enginePaused.load() != 0;
    }
    int ends = 0;
    bool parkedEveryTime = true;
};

TEST(ShapeTransitionEnd, TheWorkerIsParkedWhileTheShapesEndTheirTransitions) {
    ParkCheckingShape current, previous;
    g_scene.currentShapes[0] = &current;
    g_scene.previousShapes[0] = &previous;
    g_mainWnd.EndShapeTransitions();
    g_scene.currentShapes[0] = g_scene.previousShapes[0] = nullptr;
    EXPECT_EQ(current.ends, 1);
    EXPECT_EQ(previous.ends, 1);
    EXPECT_TRUE(current.parkedEveryTime && previous.parkedEveryTime);
    EXPECT_EQ(g_enginePaused.load(), 0) << "the worker was left parked";
}

}  // namespace
