#include <gtest/gtest.h>

#include <cmath>

#include "tools/assetgen/Tables.h"

using namespace vtn::assetgen;

namespace {

// Level of a sine of the given amplitude (16-bit units) on the analysis's dB scale: the
// magnitude is amplitude / 2 at its bin.
double SineDb(double amplitude) {
    return 20.0 * std::log10(amplitude / 2.0);
}

}  // namespace

TEST(AthTable, HasHalfTheFftSizeOfDoubles) {
    for (int size : kAthSizes) {
        const auto table = MakeAthTable(size);
        EXPECT_EQ(table.size(), static_cast<std::size_t>(size / 2));
        EXPECT_EQ(DoublesLittleEndian(table).size(), static_cast<std::size_t>(size / 2 * 8));
    }
}

TEST(AthTable, SpeechPassesAndRoomNoiseDoesNot) {
    for (int size : kAthSizes) {
        const auto table = MakeAthTable(size);
        const double binHz = kSampleRate / size;
        const auto at = [&](double hz) { return table[static_cast<std::size_t>(hz / binHz)]; };
        // A full-scale sine reads about 84.29 dB; a voice harmonic at -40 dBFS about 44 dB.
        EXPECT_NEAR(SineDb(32768.0), 84.29, 0.01);
        for (double hz : {200.0, 500.0, 1000.0, 3000.0})
            EXPECT_LT(at(hz) + 7.0, SineDb(32768.0 * 0.01)) << hz << " Hz at " << size;
        // Broadband noise at -60 dBFS spreads over the bins: per bin it stays below threshold.
        const double noisePerBin = 20.0 * std::log10(32768.0 * 0.001 / std::sqrt(size));
        for (std::size_t bin = 1; bin < table.size(); ++bin)
            EXPECT_GT(table[bin], noisePerBin + 6.0);
        // Hum and hiss need more level than the middle of the band.
        EXPECT_GT(at(50.0), at(1000.0) + 10.0);
        EXPECT_GT(at(16000.0), at(3000.0) + 10.0);
    }
}

TEST(ContrastTable, HundredWeightsFollowingTheNumber) {
    std::vector<float> previous;
    for (int number : kContrastNumbers) {
        const auto table = MakeContrastTable(number);
        ASSERT_EQ(table.size(), 100u);
        EXPECT_EQ(FloatsLittleEndian(table).size(), 400u);
        EXPECT_FLOAT_EQ(table[99], 1.0f);
        for (std::size_t i = 1; i < table.size(); ++i) {
            EXPECT_GE(table[i], table[i - 1]);
            EXPECT_LE(table[i], 1.0f);
        }
        if (number == 100) {
            for (float w : table) EXPECT_FLOAT_EQ(w, 1.0f);
        }
        // Smaller numbers weigh quiet levels down harder.
        if (!previous.empty()) {
            EXPECT_LT(table[30], previous[30]);
        }
        previous = table;
    }
}
