#pragma once
// What a shape reads of the world around it, behind two small interfaces so the shapes can be
// driven by the analysis engine in the program and by synthetic frames in tests.
//   ShapeAnalysis: the colour analyser's output of the frame (shape records and their waves).
//   ShapeServices: the program clock, analysis settings, frame timer and live add-on block.
// Both are read on the analysis worker thread only.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/gfx/Resources.h"

struct AddonSettings;
class TextureCache;

namespace vtn::visual {

// One shape record of the frame: a coloured peak that a shape draws.
struct ShapeRecord {
    int32_t bin{};
    float level{};
    float pan{};
    float frequency{};
    uint8_t red{};
    uint8_t green{};
    uint8_t blue{};
};

class ShapeAnalysis {
public:
    virtual ~ShapeAnalysis() = default;
    virtual int ShapeRecordCount() const = 0;
    virtual ShapeRecord ShapeRecordAt(int index) const = 0;
    virtual bool MainTone() const = 0;
    virtual uint16_t WaveLength(int index) const = 0;
    // Writes WaveLength(index) samples.
    virtual void GenerateWave(int index, double* out, float scale, uint16_t mode) const = 0;
};

// A texture of the texture cache for one view, with the size of the image it was made from.
struct ViewTexture {
    std::shared_ptr<gfx::Texture> texture;
    float imageWidth{};
    float imageHeight{};
};

// The cache's texture of an image name for a view, with the image's own size.
ViewTexture FindCachedViewTexture(const ::TextureCache& cache, const std::string& name, int view);

class ShapeServices {
public:
    virtual ~ShapeServices() = default;
    virtual double NowMs() const = 0;                  // the program clock
    virtual int FftSize() const = 0;                   // FFT size setting
    virtual float MeasuredFps() const = 0;             // 0 until a full interval was measured
    virtual int TargetFps() const = 0;                 // frames per second asked for
    virtual bool MidiInputActive() const = 0;          // MIDI notes replace the spectrum
    virtual const double* LeftSamples() const = 0;     // de-interleaved left channel, >= 512 values
    virtual std::string BackgroundOption() const = 0;  // the BGTYPE start option, or ""
    virtual const AddonSettings& LiveAddon() const = 0;  // the live preset's add-on block
    // The view's texture of an image name; an empty texture when the cache has none.
    virtual ViewTexture FindViewTexture(const std::string& name, int view) const = 0;
};

// The services every shape reads; set once at start-up (tests install their own).
void SetShapeServices(ShapeServices* services);
ShapeServices& Services();

}  // namespace vtn::visual
