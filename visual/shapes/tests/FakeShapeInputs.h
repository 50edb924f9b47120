#pragma once
// Synthetic frames and a manual clock for driving shapes without the analysis engine.
#include <map>
#include <string>
#include <vector>

#include "visual/preset/PresetRecord.h"
#include "visual/shapes/ShapeInputs.h"

namespace vtn::visual::test {

class FakeAnalysis : public ShapeAnalysis {
public:
    std::vector<ShapeRecord> records;
    bool mainTone = false;
    uint16_t waveLength = 0;
    double waveValue = 0.0;

    int ShapeRecordCount() const override { return static_cast<int>(records.size()); }
    // The index is not checked, so it must be below ShapeRecordCount.
    ShapeRecord ShapeRecordAt(int index) const override { return records[index]; }
    bool MainTone() const override { return mainTone; }
    uint16_t WaveLength(int) const override { return waveLength; }
    // Writes a constant wave; out needs room for waveLength values.
    void GenerateWave(int, double* out, float scale, uint16_t) const override {
        for (int i = 0; i < waveLength; ++i) out[i] = waveValue * scale;
    }
};

class FakeServices : public ShapeServices {
public:
    double now = 1000.0;
    int fftSize = 2048;
    float fps = 60.0f;
    int targetFps = 60;
    bool midi = false;
    std::vector<double> left = std::vector<double>(4096, 0.0);
    std::string bgType;
    AddonSettings liveAddon;
    std::map<std::string, ViewTexture> textures;

    // Keep one instance at a time, alive for as long as shapes use the services: a second one
    // replaces the first, and destroying either clears the registration.
    FakeServices() { SetShapeServices(this); }
    ~FakeServices() override { SetShapeServices(nullptr); }

    double NowMs() const override { return now; }
    int FftSize() const override { return fftSize; }
    float MeasuredFps() const override { return fps; }
    int TargetFps() const override { return targetFps; }
    bool MidiInputActive() const override { return midi; }
    const double* LeftSamples() const override { return left.data(); }
    std::string BackgroundOption() const override { return bgType; }
    const AddonSettings& LiveAddon() const override { return liveAddon; }
    ViewTexture FindViewTexture(const std::string& name, int) const override {
        auto it = textures.find(name);
        return it == textures.end() ? ViewTexture{} : it->second;
    }
};

}  // namespace vtn::visual::test
