#pragma once
// The skin layout description: which images the skin package holds, where every image key lies
// in its sheet, and every window rectangle the panels read. One description feeds both the
// bitmaps and the profiles, so a key can neither be missing nor point outside its image.
#include <map>
#include <string>
#include <vector>

#include "tools/assetgen/Documents.h"

namespace vtn::assetgen {

// One image key (or one keyless reserved area) cut from a sheet.
struct SkinPiece {
    std::string section;  // empty for a reserved area without a key
    std::string key;
    Rect rect;            // place in the sheet, filled by packing or given
    std::string painter;  // how the piece is drawn
    std::string text;     // caption or argument of the painter
    std::map<std::string, std::string> options;
    // Pieces cut from one composite drawing (slices): the composite's size and this piece's
    // offset inside it.
    int group{-1};
    int offsetX{};
    int offsetY{};
};

struct SkinComposite {
    std::string painter;
    std::string text;
    int width{};
    int height{};
    std::map<std::string, std::string> options;
};

struct SkinSheet {
    std::string name;  // entry name in the skin package
    int width{};
    int height{};
    std::string background;
    std::vector<SkinPiece> pieces;
};

// A whole picture of the skin package (panel backgrounds, help pages).
struct SkinPicture {
    std::string name;
    int width{};
    int height{};
    std::string painter;
    std::string text;
    std::map<std::string, std::string> options;
};

struct SkinWindow {
    std::string section;
    std::string key;
    Rect rect;
};

struct SkinLayout {
    std::vector<SkinSheet> sheets;
    std::vector<SkinPicture> pictures;
    std::vector<SkinWindow> windows;
    std::vector<SkinComposite> composites;
    // Which profile each sheet's keys go to ("UIControl-Image-config.ini" unless told).
    std::map<std::string, std::string> sheetProfile;

    const SkinWindow* FindWindow(const std::string& section, const std::string& key) const;
};

// Reads the description; false with "line N: reason" when it is malformed.
bool ParseSkinLayout(const std::string& text, SkinLayout& out, std::string& error);

// Places every unplaced piece of each sheet (rows left to right, top to bottom, 2 pixels apart,
// around the reserved areas); false when a sheet is too small.
bool PackSkinLayout(SkinLayout& layout, std::string& error);

}  // namespace vtn::assetgen
