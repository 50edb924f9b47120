// CPU time per frame of each shape kind's update and draw submission with 20 and 100 peaks, and
// of the whole composed frame at 1024 x 768 (llvmpipe when there is no GPU).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "tintara/Tintara.h"
#include "visual/SceneComposer.h"
#include "visual/d3d/RenderTarget.h"
#include "visual/d3d/YDXEnum.h"
#include "visual/shapes/ShapeKinds.h"
#include "visual/shapes/tests/FakeShapeInputs.h"

namespace gfx = vtn::gfx;
using namespace vtn::visual;

namespace {

constexpr int kWidth = 1024, kHeight = 768, kTarget = 1024;
class BenchWindow : public gfx::PresentWindow {
public:
    uint32_t ClientWidth() const override { return kWidth; }
    uint32_t ClientHeight() const override { return kHeight; }
    void ShowImage(const uint32_t*, uint32_t, uint32_t) override {}
};

// One view of 1024 x 768 with a shape of the kind fed `peaks` peaks a frame.
struct Scene {
    Scene(int kind, int peaks) : left(20000, 0.0), right(20000, 0.0) {
        services.midi = true;
        record.nShapeSize = 60;
        record.nWidth = 100;
        record.nHeight = 100;
        record.fFoTime = 1.0f;
        record.nFoStartValue = 100;
        record.nFoEndValue = 0;
        record.nFoSpeed = 50;
        addon.fFadeInTime = 0.2f;
        addon.bFillInside = 1;
        CTintara colour;
        for (int i = 0; i < peaks; ++i) {
            const int hz = 80 + i * 97;
            unsigned char r, g, b;
            colour.GetRGB(hz, &r, &g, &b);
            analysis.records.push_back({hz, 20.0f + i % 50, 0.0f, float(hz), r, g, b});
            right[hz] = (i % 7) - 3.0;
        }
        gfx::SetScreens({gfx::Screen{"bench", 0, 0, 1280, 1024, 60, {}}});
        if (!enumeration.Enumerate(true) || holder.Create(&enumeration, &window, true, 0) != 1) {
            return;
        }
        CreateViewResources(&holder, kTarget, kTarget, state.views[0]);
        state.viewWindowWidth[0] = kWidth;
        state.viewWindowHeight[0] = kHeight;
        shape = CreateShapeKind(kind);
        shape->SetPresetRecord(&record);
        shape->SetAddonSettings(&addon);
        shape->SetViewParams(kWidth, kHeight, kTarget, kTarget);
        shape->SetFormat(2, 44100);
        shape->SetSpectrum(left.data(), right.data());
        shape->SetColorAnalysis(&analysis);
        shape->CreateDeviceObjects(holder.GetDevice());
        state.currentShapes[0] = shape.get();
        state.currentPreset = &record;
        state.currentAddon = &addon;
        state.voiceStatsOn = 0;
    }
    bool Ok() const { return shape != nullptr; }
    void NextFrame() { services.now += 1000.0 / 60.0; }

    test::FakeServices services;
    test::FakeAnalysis analysis;
    PresetRecord record;
    AddonSettings addon;
    std::vector<double> left, right;
    BenchWindow window;
    YDXEnum enumeration;
    YDXDevice holder;
    SceneState state;
    std::unique_ptr<CShape> shape;
};

void BM_Update(benchmark::State& st) {
    Scene scene(static_cast<int>(st.range(0)), static_cast<int>(st.range(1)));
    if (!scene.Ok()) return st.SkipWithError("no device");
    st.SetLabel(kShapeKindNames[st.range(0)]);
    for (auto _ : st) {
        scene.NextFrame();
        scene.shape->Update();
    }
}

void BM_UpdateAndDraw(benchmark::State& st) {
    Scene scene(static_cast<int>(st.range(0)), static_cast<int>(st.range(1)));
    if (!scene.Ok()) return st.SkipWithError("no device");
    st.SetLabel(kShapeKindNames[st.range(0)]);
    gfx::Device& d = *scene.holder.GetDevice();
    for (auto _ : st) {
        scene.NextFrame();
        scene.shape->Update();
        {
            RenderTargetScope target(d, scene.state.views[0].currentTarget,
                                     &scene.state.views[0].depth);
            scene.shape->Render();
        }
        d.Present();
    }
}

void BM_WholeFrame(benchmark::State& st) {
    Scene scene(static_cast<int>(st.range(0)), 100);
    if (!scene.Ok()) return st.SkipWithError("no device");
    st.SetLabel(kShapeKindNames[st.range(0)]);
    CSceneComposer composer(scene.state);
    for (auto _ : st) {
        scene.NextFrame();
        scene.shape->Update();
        composer.RenderFrame();
    }
}

void KindsAndPeaks(benchmark::internal::Benchmark* b) {
    for (int kind = 0; kind < 8; ++kind) {
        for (int peaks : {20, 100}) b->Args({kind, peaks});
    }
}

}  // namespace

BENCHMARK(BM_Update)->Apply(KindsAndPeaks);
BENCHMARK(BM_UpdateAndDraw)->Apply(KindsAndPeaks)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WholeFrame)->DenseRange(0, 7)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
