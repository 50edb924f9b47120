#pragma once
// Peak picking over one channel's dB spectrum, and the merge and ordering of both channels'
// peaks. Engine thread only: the scratch tables are shared by every picker.
#include <array>
#include <cstdint>

struct PeakRecord {
    int32_t bin;
    float level;
};
static_assert(sizeof(PeakRecord) == 8);

class CPeakPicker {
public:
    static constexpr int kMaxSpectrum = 8192;

    CPeakPicker() = default;

    // Copies N/2 dB values; 0 (picker unchanged) when N <= 0.
    int SetSpectrum(const double* dB, int n);
    void SetThresholdTable(const double* table) { m_threshold = table; }
    void SetContrastTable(const float* table) { m_contrast = table; }
    // Writes the peaks in rising bin order; 0 for a size without a band table.
    int Pick(PeakRecord* out);
    float PeakLevel(int bin, float dB) const;

    int fftSize() const { return m_size; }

private:
    std::array<double, kMaxSpectrum> m_spectrum{};
    int32_t m_size{};
    int32_t m_half{};
    const float* m_contrast{};
    const double* m_threshold{};
};

// Union of both channels' peaks, one per bin with the larger level, in rising bin order.
int MergePeaks(PeakRecord* records, int count, int n);
// Largest level first; the order of equal levels is not fixed.
void SortPeaksByLevel(PeakRecord* records, int count);
