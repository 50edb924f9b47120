#pragma once
// A short periodic wave (20 ms at 44100 Hz) summed from a group of frequencies; the shapes
// draw their outlines from it.
#include <array>
#include <cstdint>

struct SineTable {
    const float* table;
    int32_t length;
};

class CWaveGenerator {
public:
    static constexpr int kMaxSamples = 882;

    CWaveGenerator() = default;
    virtual ~CWaveGenerator() = default;

    void SetSineTable(const SineTable* table) { m_sine = table; }
    // Clears the wave and sizes it to whole periods of the base frequency.
    void Init(float baseFrequency);
    void AddTone(float frequency, uint16_t amplitude);
    int32_t MaxSample() const;
    // mode 2: bipolar -scale .. scale; any other mode: unipolar around scale / 2.
    void Generate(double* out, float scale, uint16_t mode) const;
    uint16_t GetLength() const { return m_length; }

    const int32_t* samples() const { return m_samples.data(); }
    int32_t cycles() const { return m_cycles; }
    double samplesPerPeriod() const { return m_samplesPerPeriod; }

private:
    std::array<int32_t, kMaxSamples> m_samples{};
    int32_t m_cycles{};
    double m_samplesPerPeriod{};
    uint16_t m_length{};
    const SineTable* m_sine{};
};
