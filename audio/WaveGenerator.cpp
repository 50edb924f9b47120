/*
 * Sums sine tones into at most 882 integer samples and scales the result for drawing. Init comes
 * first, because it clears the sum and sets the length. Each AddTone then adds to what is there,
 * and Generate divides by the highest sample, so the output height follows the scale and not the
 * number of tones. The sine table must be set before AddTone, which otherwise adds nothing.
 */
#include "audio/WaveGenerator.h"

#include <algorithm>

void CWaveGenerator::Init(float baseFrequency) {
    m_samples.fill(0);
    if (!(baseFrequency > 0.0f)) {
        m_cycles = 0;
        m_samplesPerPeriod = 0.0;
        m_length = 0;
        return;
    }
    // Whole periods in 20 ms, rounded down: 440 Hz gives 8.8, so 8. Below 50 Hz none fits and the
    // length becomes 0.
    m_cycles = static_cast<int32_t>(baseFrequency * 0.02f);
    m_samplesPerPeriod = 88200.0 / baseFrequency * 0.5;
    const double length = m_cycles * m_samplesPerPeriod;
    m_length = static_cast<uint16_t>(std::min(length, static_cast<double>(kMaxSamples)));
}

void CWaveGenerator::AddTone(float frequency, uint16_t amplitude) {
    if (m_sine == nullptr || m_sine->table == nullptr) return;
    const float f = std::clamp(frequency, 50.0f, 22050.0f);
    const int periods = static_cast<int>(f * 0.02f);
    const int ownLength = std::min(static_cast<int>(periods * 44100.0 / f), kMaxSamples);
    if (ownLength <= 0) return;
    const double step = static_cast<double>(periods) / ownLength;
    const int lastIndex = m_sine->length - 1;
    double phase = 0.0;
    bool prevOuter = true;
    bool outer = true;
    for (int i = 0; i < ownLength; ++i) {
        if (prevOuter != outer) {
            // The quarter points carry the exact extremes.
            m_samples[i] += outer ? -amplitude : amplitude;
        } else {
            const int index = std::min(static_cast<int>(441.0 * phase), lastIndex);
            m_samples[i] += static_cast<int32_t>(amplitude * m_sine->table[index]);
        }
        phase += step;
        if (phase > 1.0) phase -= 1.0;
        prevOuter = outer;
        outer = phase < 0.25 || phase > 0.75;
    }
}

int32_t CWaveGenerator::MaxSample() const {
    int32_t m = 0;
    for (int i = 0; i < m_length; ++i) m = std::max(m, m_samples[i]);
    return m;
}

void CWaveGenerator::Generate(double* out, float scale, uint16_t mode) const {
    const int32_t m = MaxSample();
    for (int i = 0; i < m_length; ++i) {
        // Silence has no peak to divide by, so it gets a fixed value that ignores the scale.
        if (m == 0)
            out[i] = mode == 2 ? 0.0 : 0.5;
        else if (mode == 2)
            out[i] = static_cast<double>(m_samples[i]) / m * scale;
        else
            out[i] = std::max(0.0, (static_cast<double>(m_samples[i]) / (2.0 * m) + 0.5) * scale);
    }
}
