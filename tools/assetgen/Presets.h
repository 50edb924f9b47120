#pragma once
// The built-in presets: read from their source text in assets/, written as the preset table
// ("preset_config.ini"), the add-on table ("preset_extraConfig.ini"), and drawn as thumbnails.
#include <QImage>
#include <map>
#include <string>
#include <vector>

#include "tools/assetgen/Documents.h"

class YProfile;

namespace vtn::assetgen {

struct PresetSource {
    std::string name;  // "Preset1" ...
    std::string description;
    std::map<std::string, std::string> record;  // record keys; arrays as comma lists
    std::map<std::string, std::string> addon;   // add-on keys of the extra table
};

// Reads [Defaults], [AddonDefaults] and [Preset1]..[PresetN]; every preset takes the defaults
// for keys it does not name. False with a reason for an unknown key or a bad value.
bool LoadPresetSources(const Bytes& text, std::vector<PresetSource>& out, std::string& error);

// The preset table: section "Base" with the names, one section per preset written by the
// program's own preset record writer, and "Description" with the list texts. Each preset is
// first read into a preset record by the program's record reader, so the table holds exactly
// what the program will read back.
void WritePresetTable(const std::vector<PresetSource>& presets, YProfile& table);
// The add-on table: "Base" with the names and one section of 15 keys per preset.
void WriteAddonTable(const std::vector<PresetSource>& presets, YProfile& table);

// Every image name a preset refers to (shapes, shape library, backgrounds, background library).
std::vector<std::string> PresetImageNames(const PresetSource& preset);

// A small picture of what the preset shows; lit adds the selection frame.
QImage DrawPresetThumb(const PresetSource& preset, int width, int height, bool lit);

// Splits "a, b, c" into its items (empty items dropped).
std::vector<std::string> SplitCommaList(const std::string& text);

}  // namespace vtn::assetgen
