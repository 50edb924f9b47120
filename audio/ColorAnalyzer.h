#pragma once
// Turns one frame's loudest peaks into coloured peaks, shape records (one per shape to draw)
// and waves. Filled and run by the engine thread each frame; the shapes read it afterwards on
// the same thread.
#include <array>
#include <cstdint>
#include <memory>

#include "audio/WaveGenerator.h"

class CTintara;

struct PeakPanRecord {
    int32_t bin;
    float level;
    float pan;  // right minus left in dB, or the scaled MIDI pan
};
static_assert(sizeof(PeakPanRecord) == 12);

struct ColorPeak {
    int32_t bin;
    float level;
    float pan;
    float frequency;
    uint8_t red;
    uint8_t green;
    uint8_t blue;
};

class CColorAnalyzer {
public:
    static constexpr int kMaxRecords = 100;
    static constexpr int kSineLength = 442;

    CColorAnalyzer();
    virtual ~CColorAnalyzer();
    CColorAnalyzer(const CColorAnalyzer&) = delete;
    CColorAnalyzer& operator=(const CColorAnalyzer&) = delete;

    void Reset();
    void SetMixColor(int flag) { m_mixColor = flag; }
    void SetWaveOn(int flag) { m_waveOn = flag; }
    int SetMainTone(int flag);
    int SetMainAxisNumber(uint8_t n);
    int SetTotalShapeNumber(uint8_t n);
    int SetAxisInterval(float v);
    void SetColorLibrary(CTintara* colour) { m_colour = colour; }
    void SetHzPerBin(uint16_t rate, uint16_t n);
    // Takes at most 100 records; more are cut off.
    void SetPeaks(const PeakPanRecord* records, uint8_t count);
    int Analyze();
    uint8_t MakeColorPeaks(ColorPeak* out);
    static int MeanColor(uint8_t* r, uint8_t* g, uint8_t* b, const ColorPeak* list, uint8_t count);
    void GenerateWave(uint8_t index, double* out, float scale, uint16_t mode) const;
    uint16_t GetWaveLength(uint8_t index) const;

    // What the shapes read.
    const ColorPeak* shapeRecords() const { return m_shapes.data(); }
    uint8_t shapeRecordCount() const { return m_shapeCount; }
    const ColorPeak* colorPeaks() const { return m_peaks.data(); }
    uint8_t colorPeakCount() const { return m_peakCount; }
    uint8_t waveGeneratorsUsed() const { return m_wavesUsed; }
    const CWaveGenerator& waveGenerator(int i) const { return m_waves[i]; }
    float hzPerBin() const { return m_hzPerBin; }
    float axisStep() const { return m_axisStep; }
    uint8_t mainAxisNumber() const { return m_mainAxisNumber; }
    uint8_t totalShapeNumber() const { return m_totalShapeNumber; }
    int32_t mainTone() const { return m_mainTone; }
    const SineTable& sineTable() const { return m_sine; }
    // The pan axis a peak is sorted onto; -9999 beyond the last axis.
    float AxisOf(float pan) const;

private:
    void AnalyzeMainTone();
    void EmitGroup(const ColorPeak& base, const ColorPeak* members, int memberCount);

    std::array<PeakPanRecord, kMaxRecords> m_input{};
    uint8_t m_inputCount{};
    std::array<ColorPeak, kMaxRecords> m_peaks{};
    uint8_t m_peakCount{};
    float m_hzPerBin{};
    CTintara* m_colour{};
    std::unique_ptr<float[]> m_sineValues;
    SineTable m_sine{};
    std::array<CWaveGenerator, kMaxRecords> m_waves;
    uint8_t m_wavesUsed{};
    int32_t m_mainTone{};
    uint8_t m_mainAxisNumber{1};
    uint8_t m_totalShapeNumber{};
    int32_t m_waveOn{};
    int32_t m_mixColor{};
    std::array<ColorPeak, kMaxRecords> m_shapes{};
    uint8_t m_shapeCount{};
    float m_axisStep{0.1f};
};
