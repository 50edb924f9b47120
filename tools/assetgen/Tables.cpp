#include "tools/assetgen/Tables.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace vtn::assetgen {

namespace {

// Threshold on the analysis scale where the ear is most sensitive (about -69 dBFS for a tone),
// well above the per-bin level of a quiet room's broadband noise.
constexpr double kFloorDb = 18.0;
// How strongly the hearing curve raises the threshold at the ends of the band: low hum and
// hiss need more level before they become peaks.
constexpr double kCurveWeight = 0.6;
constexpr double kCurveMin = -5.0;
constexpr double kCurveMax = 80.0;

}  // namespace

double HearingThresholdSpl(double hz) {
    const double k = std::max(hz, 1.0) / 1000.0;
    return 3.64 * std::pow(k, -0.8) - 6.5 * std::exp(-0.6 * (k - 3.3) * (k - 3.3)) +
           1e-3 * std::pow(k, 4.0);
}

std::vector<double> MakeAthTable(int fftSize) {
    const int half = fftSize / 2;
    std::vector<double> table(static_cast<std::size_t>(half));
    const double binHz = kSampleRate / fftSize;
    for (int bin = 0; bin < half; ++bin) {
        // Bin 0 has no frequency of its own; half a bin keeps the curve finite there.
        const double hz = bin * binHz + (bin == 0 ? binHz / 2 : 0.0);
        const double spl = std::clamp(HearingThresholdSpl(hz), kCurveMin, kCurveMax);
        table[static_cast<std::size_t>(bin)] = kFloorDb + kCurveWeight * (spl - kCurveMin);
    }
    return table;
}

std::vector<float> MakeContrastTable(int number) {
    const double exponent = std::sqrt(100.0 / number);
    std::vector<float> table(kContrastLength);
    for (int level = 0; level < kContrastLength; ++level) {
        const double share = level / 99.0;
        // The weight multiplies the level, so it is the curve divided by the level.
        const double weight =
            level == 0 ? (exponent == 1.0 ? 1.0 : 0.0) : std::pow(share, exponent - 1.0);
        table[static_cast<std::size_t>(level)] = static_cast<float>(weight);
    }
    return table;
}

Bytes DoublesLittleEndian(const std::vector<double>& values) {
    Bytes out;
    out.reserve(values.size() * 8);
    for (double v : values) {
        const auto bits = std::bit_cast<std::uint64_t>(v);
        for (int i = 0; i < 8; ++i) out.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
    }
    return out;
}

Bytes FloatsLittleEndian(const std::vector<float>& values) {
    Bytes out;
    out.reserve(values.size() * 4);
    for (float v : values) PutU32(out, std::bit_cast<std::uint32_t>(v));
    return out;
}

}  // namespace vtn::assetgen
