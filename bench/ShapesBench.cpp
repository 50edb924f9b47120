// Each shape kind's whole composed frame at 1024 x 768 (llvmpipe when there is no GPU) in its
// steady state: a looped voice feeds it until its element list has grown to what the voice keeps
// alive, then frames are timed. Beside each kind, the draws a frame and, where Debian's projectM
// library was found, that peer's frame at the same size in the same run and our frame over it.
// First each kind with its rings filled, then each kind's first built-in preset as the program
// ships it (its pictures, background and options, read from the program's data folder).
// Then, through Google Benchmark, each kind's update alone.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench/PeerRenderer.h"
#include "foundation/pack/nPackFile.h"
#include "panels/PanelSkin.h"
#include "platform/gfx/GlContext.h"
#include "tests/TestPaths.h"
#include "tintara/Tintara.h"
#include "visual/SceneComposer.h"
#include "visual/d3d/RenderTarget.h"
#include "visual/d3d/TextureCache.h"
#include "visual/d3d/YDXEnum.h"
#include "visual/preset/PresetTable.h"
#include "visual/shapes/ShapeKinds.h"
#include "visual/shapes/tests/FakeShapeInputs.h"

namespace gfx = vtn::gfx;
using namespace vtn::visual;

namespace {

constexpr int kWidth = 1024, kHeight = 768, kTarget = 1024;
constexpr double kFrameMs = 1000.0 / 60.0;
constexpr int kRate = 44100;
constexpr int kSamplesPerFrame = kRate / 60;

// Where --dump writes each row's frames; empty when frames are not kept.
std::string g_dumpDir;

// Keeps the frame the composer presented when frames are dumped.
class BenchWindow : public gfx::PresentWindow {
public:
    uint32_t ClientWidth() const override { return kWidth; }
    uint32_t ClientHeight() const override { return kHeight; }
    void ShowImage(const uint32_t* pixels, uint32_t width, uint32_t height) override {
        if (g_dumpDir.empty()) return;
        shown.assign(pixels, pixels + size_t(width) * height);
        shownWidth = width;
        shownHeight = height;
    }
    std::vector<uint32_t> shown;
    uint32_t shownWidth{}, shownHeight{};
};

// One row's frames for comparing two builds byte for byte: a hash of every frame drawn, one a
// line, and the last frame as a picture.
class FrameDump {
public:
    explicit FrameDump(const std::string& row) {
        if (g_dumpDir.empty()) return;
        std::string name = row;
        std::replace(name.begin(), name.end(), ' ', '_');
        m_base = g_dumpDir + "/" + name;
        m_hashes = std::fopen((m_base + ".hashes").c_str(), "w");
    }
    ~FrameDump() {
        if (m_hashes != nullptr) std::fclose(m_hashes);
    }
    FrameDump(const FrameDump&) = delete;
    FrameDump& operator=(const FrameDump&) = delete;

    void Add(const BenchWindow& window) {
        if (m_hashes == nullptr) return;
        uint64_t h = 1469598103934665603ull;  // FNV-1a over the frame's bytes
        const auto* bytes = reinterpret_cast<const unsigned char*>(window.shown.data());
        for (size_t i = 0; i < window.shown.size() * 4; ++i) h = (h ^ bytes[i]) * 1099511628211ull;
        std::fprintf(m_hashes, "%016llx\n", static_cast<unsigned long long>(h));
        m_last = &window;
    }
    void WriteLast() const {
        if (m_last == nullptr || m_last->shown.empty()) return;
        FILE* f = std::fopen((m_base + ".ppm").c_str(), "wb");
        if (f == nullptr) return;
        std::fprintf(f, "P6\n%u %u\n255\n", m_last->shownWidth, m_last->shownHeight);
        for (uint32_t p : m_last->shown) {
            const unsigned char rgb[3] = {static_cast<unsigned char>(p >> 16),
                                          static_cast<unsigned char>(p >> 8),
                                          static_cast<unsigned char>(p)};
            std::fwrite(rgb, 1, 3, f);
        }
        std::fclose(f);
    }

private:
    std::string m_base;
    FILE* m_hashes{};
    const BenchWindow* m_last{};
};

// Two seconds of a sung phrase, looped: a fundamental stepping through a few notes with its
// harmonics, each frame's peaks as the analysis would colour them, and its samples.
class LoopedVoice {
public:
    static constexpr int kFrames = 120;
    static constexpr int kPartials = 9;

    LoopedVoice() {
        static constexpr double kNotes[] = {220.0, 246.9, 261.6, 293.7, 329.6, 293.7, 261.6, 246.9};
        CTintara colour;
        for (int f = 0; f < kFrames; ++f) {
            const double f0 = kNotes[f * 8 / kFrames];
            Frame frame;
            frame.samples.assign(4096, 0.0);
            for (int h = 1; h <= kPartials; ++h) {
                const int hz = static_cast<int>(f0 * h);
                const float level = 55.0f / static_cast<float>(h) + 6.0f;
                unsigned char r, g, b;
                colour.GetRGB(hz, &r, &g, &b);
                frame.peaks.push_back({hz, level, 0.0f, float(hz), r, g, b});
                for (size_t s = 0; s < frame.samples.size(); ++s) {
                    const double t = double(f * kSamplesPerFrame + s) / kRate;
                    frame.samples[s] += 9000.0 / h * std::sin(2.0 * M_PI * f0 * h * t);
                }
            }
            m_frames.push_back(std::move(frame));
        }
    }

    struct Frame {
        std::vector<ShapeRecord> peaks;
        std::vector<double> samples;
    };
    const Frame& At(int frame) const { return m_frames[frame % kFrames]; }
    // The frame's samples as the peer takes them, -1..1.
    std::vector<float> PeerSamples(int frame) const {
        const auto& s = At(frame).samples;
        std::vector<float> out(kSamplesPerFrame);
        for (int i = 0; i < kSamplesPerFrame; ++i) out[i] = static_cast<float>(s[i] / 32768.0);
        return out;
    }

private:
    std::vector<Frame> m_frames;
};

// The built-in presets as the program ships them: the preset and add-on tables and the shape
// package of the program's data folder.
class BuiltInPresets {
public:
    bool Load(const std::string& datDir, std::string* why) {
        nPackFile config;
        if (!config.Open((datDir + "/config.dat").c_str())) return *why = "no config.dat", false;
        auto table = vtn::panels::ReadPackEntry(config, "preset_config.ini");
        auto addons = vtn::panels::ReadPackEntry(config, "preset_extraConfig.ini");
        if (!table || !addons) return *why = "no preset tables in config.dat", false;
        if (m_table.Load(reinterpret_cast<const char*>(table->data()),
                         static_cast<unsigned>(table->size())) == 0 ||
            m_addons.LoadFromBuffer(reinterpret_cast<const char*>(addons->data()), addons->size(),
                                    0) == 0)
            return *why = "preset tables unreadable", false;
        vtn::panels::RegisterAddonBlocks(m_addons);
        // The program's shape size: the middle package.
        if (!m_shapes.Open((datDir + "/Shape128.dat").c_str()))
            return *why = "no Shape128.dat", false;
        return true;
    }
    const PresetEntry* Find(const std::string& name) { return m_table.Find(name); }
    // The images a preset draws, the wave masks included, filed as the program files them.
    void AddImages(const PresetRecord& r, TextureCache& cache) {
        auto add = [&](const std::string& name) {
            if (auto block = vtn::panels::ReadPackEntry(m_shapes, name.c_str()))
                cache.AddImage(name, std::move(block), 74, 54);
        };
        for (int i = 0; i < std::clamp(r.nShapeCnt, 0, kPresetNameSlots); ++i) add(r.aStrShape[i]);
        for (int i = 0; i < std::clamp(r.nBgCnt, 0, kPresetNameSlots); ++i) add(r.aStrBg[i]);
        for (const char* mask : {"51b-w-b.bmp", "51w-b.bmp"}) add(mask);
    }

private:
    PresetTable m_table;
    YProfile m_addons;
    nPackFile m_shapes;
};

// The shapes' services over a texture cache, as the program's are.
class BenchServices : public test::FakeServices {
public:
    const TextureCache* cache{};
    ViewTexture FindViewTexture(const std::string& name, int view) const override {
        return cache != nullptr ? FindCachedViewTexture(*cache, name, view)
                                : FakeServices::FindViewTexture(name, view);
    }
};

// One view of 1024 x 768 showing a shape of the kind, fed by the looped voice: with its rings
// filled, or with a built-in preset and its pictures.
struct Scene {
    explicit Scene(int kind) : left(20000, 0.0), right(20000, 0.0) {
        record.nShapeSize = 60;
        record.nWidth = 100;
        record.nHeight = 100;
        record.fFoTime = 1.0f;
        record.nFoStartValue = 100;
        record.nFoEndValue = 0;
        record.nFoSpeed = 50;
        addon.fFadeInTime = 0.2f;
        addon.bFillInside = 1;
        Create(kind);
    }
    Scene(const std::string& preset, BuiltInPresets& presets)
        : left(20000, 0.0), right(20000, 0.0) {
        const PresetEntry* entry = presets.Find(preset);
        if (entry == nullptr) return;
        record = *entry;
        addon = FindPresetAddonBlock(preset);
        presets.AddImages(record, textures);
        services.cache = &textures;
        Create(ShapeKindIndex(record.strEqualizer));
    }
    bool Ok() const { return shape != nullptr; }

    // The voice's next frame, analysed and drawn; the draws it took.
    uint64_t Frame(const LoopedVoice& voice) {
        const LoopedVoice::Frame& f = voice.At(m_frame++);
        services.now += kFrameMs;
        analysis.records = f.peaks;
        std::copy(f.samples.begin(), f.samples.end(), services.left.begin());
        gfx::Device& d = *holder.GetDevice();
        const uint64_t before = d.DrawCalls();
        shape->Update();
        composer->RenderFrame();
        return d.DrawCalls() - before;
    }

    BenchServices services;
    test::FakeAnalysis analysis;
    PresetRecord record;
    AddonSettings addon;
    std::vector<double> left, right;
    BenchWindow window;
    YDXEnum enumeration;
    YDXDevice holder;
    SceneState state;
    TextureCache textures;
    std::unique_ptr<CShape> shape;
    std::unique_ptr<CSceneComposer> composer;

private:
    void Create(int kind) {
        services.midi = true;
        if (kind < 0) return;
        gfx::SetScreens({gfx::Screen{"bench", 0, 0, 1280, 1024, 60, {}}});
        if (!enumeration.Enumerate(true) || holder.Create(&enumeration, &window, true, 0) != 1) {
            return;
        }
        CreateViewResources(&holder, kTarget, kTarget, state.views[0]);
        state.viewWindowWidth[0] = kWidth;
        state.viewWindowHeight[0] = kHeight;
        gfx::Device* device = holder.GetDevice();
        // The textures the program builds when it applies a preset.
        for (int i = 0; i < std::clamp(record.nShapeCnt, 0, kPresetNameSlots); ++i)
            textures.GetTexture(record.aStrShape[i], TextureCache::kShapeFilter, device, 0,
                                0xFFFFFFFFu, 0);
        for (int i = 0; i < std::clamp(record.nBgCnt, 0, kPresetNameSlots); ++i)
            textures.GetTexture(record.aStrBg[i], TextureCache::kBackgroundFilter, device, 0, 1, 0);
        for (const char* mask : {"51b-w-b.bmp", "51w-b.bmp"})
            textures.AddGenerated(mask, TextureCache::kShapeFilter, device, 0, 0xFFFFFFFFu);
        shape = CreateShapeKind(kind);
        shape->SetPresetRecord(&record);
        shape->SetAddonSettings(&addon);
        shape->SetViewParams(kWidth, kHeight, kTarget, kTarget);
        shape->SetFormat(2, kRate);
        shape->SetSpectrum(left.data(), right.data());
        shape->SetColorAnalysis(&analysis);
        if (!shape->CreateDeviceObjects(device)) {
            shape.reset();
            return;
        }
        state.currentShapes[0] = shape.get();
        state.currentPreset = &record;
        state.currentAddon = &addon;
        state.voiceStatsOn = 0;
        composer = std::make_unique<CSceneComposer>(state);
    }

    int m_frame{};
};

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

template <typename F>
double TimeMs(F&& f) {
    const auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

// One row of a steady-state table: warm up, then time our frames alternating with the peer's,
// so a machine that slows down or speeds up moves both alike.
void PrintSteadyRow(const std::string& label, Scene& scene, const LoopedVoice& voice,
                    vtn::bench::PeerRenderer* peer, int warmFrames, int timedFrames) {
    if (!scene.Ok()) {
        std::printf("%-22s no device\n", label.c_str());
        return;
    }
    FrameDump dump(label);
    for (int i = 0; i < warmFrames; ++i) {
        scene.Frame(voice);
        dump.Add(scene.window);
    }
    std::vector<double> ours, theirs;
    uint64_t draws = 0;
    for (int i = 0; i < timedFrames; ++i) {
        ours.push_back(TimeMs([&] { draws += scene.Frame(voice); }));
        dump.Add(scene.window);
        if (peer) {
            const auto samples = voice.PeerSamples(i);
            theirs.push_back(TimeMs([&] { peer->Frame(samples.data(), kSamplesPerFrame); }));
        }
    }
    dump.WriteLast();
    const double oursMs = Median(ours);
    const double draw = double(draws) / timedFrames;
    if (peer) {
        const double peerMs = Median(theirs);
        std::printf("%-22s %10.2f %12.0f %10.2f %9.2f\n", label.c_str(), oursMs, draw, peerMs,
                    oursMs / peerMs);
    } else {
        std::printf("%-22s %10.2f %12.0f %10s %9s\n", label.c_str(), oursMs, draw, "-", "-");
    }
    std::fflush(stdout);
}

// The steady-state tables: each kind with its rings filled, then each kind's first built-in
// preset as shipped.
void PrintSteadyFrames(int warmFrames, int timedFrames, const std::string& only) {
    const LoopedVoice voice;
    std::string why;
    auto peer = vtn::bench::PeerRenderer::Create(kWidth, kHeight, &why);
    std::printf(
        "Steady frames at %d x %d: %d frames of a looped voice (%d peaks a frame) to warm "
        "up, then the median of %d\n",
        kWidth, kHeight, warmFrames, LoopedVoice::kPartials, timedFrames);
    if (peer) {
        for (int i = 0; i < 30; ++i) peer->Frame(voice.PeerSamples(i).data(), kSamplesPerFrame);
        std::printf("peer: %s, %.0f %% of its pixels lit\n", peer->Name().c_str(),
                    100.0 * peer->LitShare());
    } else {
        std::printf("peer: skipped (%s)\n", why.c_str());
    }
    const auto header = [](const char* first) {
        std::printf("%-22s %10s %12s %10s %9s\n", first, "frame ms", "draws/frame", "peer ms",
                    "ours/peer");
    };
    header("kind, rings filled");
    for (int kind = 0; kind < kShapeKindCount; ++kind) {
        if (!only.empty() && only != kShapeKindNames[kind]) continue;
        Scene scene(kind);
        PrintSteadyRow(kShapeKindNames[kind], scene, voice, peer.get(), warmFrames, timedFrames);
    }
    BuiltInPresets presets;
    if (!presets.Load(std::string(VTN_BIN_DIR) + "/Veltrane/dat", &why)) {
        std::printf("built-in presets: skipped (%s)\n", why.c_str());
        return;
    }
    header("built-in preset");
    // The built-in presets begin with one of each kind, in the kinds' order.
    for (int kind = 0; kind < kShapeKindCount; ++kind) {
        if (!only.empty() && only != kShapeKindNames[kind]) continue;
        const std::string name = "Preset" + std::to_string(kind + 1);
        Scene scene(name, presets);
        PrintSteadyRow(name + " " + scene.record.strEqualizer, scene, voice, peer.get(), warmFrames,
                       timedFrames);
    }
}

void BM_Update(benchmark::State& st) {
    const LoopedVoice voice;
    Scene scene(static_cast<int>(st.range(0)));
    if (!scene.Ok()) return st.SkipWithError("no device");
    st.SetLabel(kShapeKindNames[st.range(0)]);
    int frame = 0;
    for (auto _ : st) {
        scene.services.now += kFrameMs;
        scene.analysis.records = voice.At(frame++).peaks;
        scene.shape->Update();
    }
}

}  // namespace

BENCHMARK(BM_Update)->DenseRange(0, 7);

// bench_shapes [--steady-only] [--kind NAME] [--dump DIR] [warm frames] [timed frames], then
// Google Benchmark's flags. --dump writes each row's frame hashes and last frame into DIR.
int main(int argc, char** argv) {
    bool steadyOnly = false;
    std::string only;
    int warm = 80, timed = 20;
    std::vector<char*> rest{argv[0]};
    int numbers = 0;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--steady-only") == 0) {
            steadyOnly = true;
        } else if (std::strcmp(argv[i], "--kind") == 0 && i + 1 < argc) {
            only = argv[++i];
        } else if (std::strcmp(argv[i], "--dump") == 0 && i + 1 < argc) {
            g_dumpDir = argv[++i];
        } else if (argv[i][0] != '-' && numbers < 2) {
            (numbers++ == 0 ? warm : timed) = std::max(1, std::atoi(argv[i]));
        } else {
            rest.push_back(argv[i]);
        }
    }
    // The peer's context is made first: both draw with the program's raster threads.
    gfx::ApplyRendererThreadsDefault();
    PrintSteadyFrames(warm, timed, only);
    if (steadyOnly) return 0;
    int restCount = static_cast<int>(rest.size());
    benchmark::Initialize(&restCount, rest.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
