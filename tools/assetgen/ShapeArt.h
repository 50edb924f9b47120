#pragma once
// The shape images of the Shape64/128/256 packages: white glow sprites on black, so that under
// additive blending black adds nothing and the tone colour tints the glow; the two wave band
// masks; and the preset background pictures.
#include <QImage>
#include <string>
#include <vector>

namespace vtn::assetgen {

// Every shape image name in package order (Basic, BasicNew, FireWorks, wave masks).
std::vector<std::string> ShapeImageNames();
// The background pictures the built-in presets may use.
std::vector<std::string> BackgroundImageNames();

// Draws the named shape at size x size; a null image for an unknown name.
QImage DrawShapeImage(const std::string& name, int size);
// Draws the named background picture (fixed size, 4:3).
QImage DrawBackgroundImage(const std::string& name);

inline constexpr int kShapeSizes[] = {64, 128, 256};
inline constexpr int kBackgroundWidth = 512;
inline constexpr int kBackgroundHeight = 384;

}  // namespace vtn::assetgen
