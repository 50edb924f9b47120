/*
 * Defines the tables and settings the panels share, and finds a threshold table by FFT size.
 */
#include "panels/PanelGlobals.h"

std::array<std::vector<double>, kAthTableCount> g_athTables;
std::array<std::array<float, kContrastValues>, kContrastTableCount> g_contrastTables{};

const double* AthTableFor(int fftSize) {
    // Slot i serves size 512 << i, so 2048 finds slot 2; an empty slot counts as not found.
    for (int i = 0; i < kAthTableCount; ++i)
        if (fftSize == (512 << i) && !g_athTables[i].empty()) return g_athTables[i].data();
    return nullptr;
}

int g_screenResolution = 0;
int g_autoPresetMode = 0;
int g_byTimeSeconds = 0;
int g_byVolumeLevel = 0;
int g_savedFrameRate = 0;
int g_responseRangeOn = 0;
