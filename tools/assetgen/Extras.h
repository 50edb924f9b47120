#pragma once
// The smaller generated files: default settings, the overlay textures, the click sound and
// the cursors.
#include <QImage>
#include <string>

#include "tools/assetgen/Documents.h"

class YProfile;

namespace vtn::assetgen {

// config.ini: section "Info" with working values for every key the program reads.
void MakeDefaultSettings(YProfile& settings);

QImage DrawLogo();         // tex.dat "logo.bmp", 512 x 64, light on black
QImage DrawRangeHandle();  // tex.dat "FreButton.bmp", 64 x 32, light on black

// The capture click: PCM WAV, mono, 11025 samples per second, 8 bits, 5480 samples.
Bytes MakeClickSound();
inline constexpr int kClickSamples = 5480;
inline constexpr int kClickRate = 11025;

// Cursor pictures (32 x 32 PNG with alpha) by the program's cursor number: 107 pointing hand
// (hot spot 5, 0), 116 left-right, 119 up-down and 125 top-left to bottom-right resize (hot
// spot 15, 15), 138 drag (hot spot 5, 0).
Bytes MakeCursorPng(int id);
inline constexpr int kCursorIds[] = {107, 116, 119, 125, 138};

Bytes PngBytes(const QImage& image);

}  // namespace vtn::assetgen
