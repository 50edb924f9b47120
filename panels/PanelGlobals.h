#pragma once
// The program settings the display panels own: the analysis tables they choose from, the Info
// settings of config.ini that seed the preference panel, and the display state they publish.
// The shell loads and saves them; the panels choose and change them.
// Threads: written on the user-interface thread; the analysis worker reads the chosen tables
// through g_athTable and g_contrastTable.
#include <array>
#include <vector>

// Peak-picking tables read from ath.dat and contrast.dat.
constexpr int kAthTableCount = 4;
constexpr int kContrastTableCount = 5;
constexpr int kContrastValues = 100;
extern std::array<std::vector<double>, kAthTableCount> g_athTables;  // 512 .. 4096 sizes
extern std::array<std::array<float, kContrastValues>, kContrastTableCount> g_contrastTables;
// The threshold table of an FFT size (null for other sizes or before the tables are loaded).
const double* AthTableFor(int fftSize);

// Info settings of config.ini as read at start.
extern int g_screenResolution;
extern int g_autoPresetMode;
extern int g_byTimeSeconds;
extern int g_byVolumeLevel;
extern int g_savedFrameRate;

// 1 while the response range of the live preset can be dragged on the preview.
extern int g_responseRangeOn;

// Bits of the open slide-out panels (the composer reads them).
constexpr int kOpenPrefer = 1;
constexpr int kOpenControl = 2;
constexpr int kOpenSet = 4;
