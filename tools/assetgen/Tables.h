#pragma once
// The analysis tables: per-bin hearing thresholds for each FFT size and the five contrast curves.
#include <vector>

#include "tools/assetgen/Bytes.h"

namespace vtn::assetgen {

// The FFT sizes with a threshold table, and the contrast table numbers in package order.
inline constexpr int kAthSizes[] = {512, 1024, 2048, 4096};
inline constexpr int kContrastNumbers[] = {100, 55, 40, 30, 20};
inline constexpr int kContrastLength = 100;
inline constexpr double kSampleRate = 44100.0;

// Absolute threshold of hearing in dB SPL at a frequency in Hz.
double HearingThresholdSpl(double hz);

// N/2 thresholds on the analysis's dB scale (a full-scale 16-bit sine reads about 84.29 dB).
std::vector<double> MakeAthTable(int fftSize);

// 100 weights, one per truncated level: level x becomes 99 * (x / 99)^p with p = sqrt(100 / n),
// so table 100 leaves levels as they are and smaller numbers push quiet peaks down harder.
std::vector<float> MakeContrastTable(int number);

Bytes DoublesLittleEndian(const std::vector<double>& values);
Bytes FloatsLittleEndian(const std::vector<float>& values);

}  // namespace vtn::assetgen
