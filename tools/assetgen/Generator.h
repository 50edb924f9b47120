#pragma once
// Builds every data file of the program's data folder in memory from the sources in assets/.
#include <map>
#include <string>
#include <vector>

#include "tools/assetgen/Documents.h"
#include "tools/assetgen/Presets.h"
#include "tools/assetgen/SkinPainter.h"

namespace vtn::assetgen {

struct GeneratedData {
    // Packages by file name, kept for the checks; the profile texts are entries of config.dat.
    std::map<std::string, Package> packages;
    std::vector<PresetSource> presets;
    SkinLayout layout;
    // Every file of the data folder by name, as written.
    std::map<std::string, Bytes> files;
};

// Reads assets/skin/layout.txt and assets/presets/presets.ini under sourceDir.
bool Generate(const std::string& sourceDir, GeneratedData& out, std::string& error);

// Loads a profile text the way the program does; false when it does not load.
bool LoadProfileText(const Bytes& text, YProfile& out);

// Consistency checks on generated data: every key resolves inside its image, every image a
// preset names exists in every shape package, table sizes. Returns the problems found.
std::vector<std::string> CheckGenerated(const GeneratedData& data);

inline constexpr const char* kPackageNames[] = {"ath.dat",      "contrast.dat", "config.dat",
                                                "image.dat",    "tex.dat",      "Shape64.dat",
                                                "Shape128.dat", "Shape256.dat"};

}  // namespace vtn::assetgen
