#pragma once
// Draws the skin described by a packed layout: the sheets, the whole pictures, and the three
// profiles that say where everything lies.
#include <QImage>
#include <functional>
#include <string>

#include "foundation/profile/YProfile.h"
#include "tools/assetgen/Documents.h"
#include "tools/assetgen/SkinLayout.h"

namespace vtn::assetgen {

// Draws the thumbnail of built-in preset number (1-based) into an image of the given size.
using PresetThumbPainter = std::function<QImage(int preset, int width, int height, bool lit)>;

struct SkinOutput {
    Package images;                        // image.dat
    YProfile layout;                       // UILayOut-config.ini
    YProfile controlImage;                 // UIControl-Image-config.ini
    YProfile presetImage;                  // uipresetimage_config.ini
    std::map<std::string, QImage> sheets;  // drawn sheets and pictures by entry name
};

bool PaintSkin(const SkinLayout& layout, const PresetThumbPainter& presetThumb, SkinOutput& out,
               std::string& error);

}  // namespace vtn::assetgen
