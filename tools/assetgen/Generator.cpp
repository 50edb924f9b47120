#include "tools/assetgen/Generator.h"

#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>

#include "tools/assetgen/Bmp.h"
#include "tools/assetgen/Extras.h"
#include "tools/assetgen/ShapeArt.h"
#include "tools/assetgen/Tables.h"
#include "tools/assetgen/Writers.h"

namespace vtn::assetgen {

namespace {

bool ReadText(const std::string& path, std::string& out, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot read " + path;
        return false;
    }
    std::ostringstream text;
    text << in.rdbuf();
    out = text.str();
    return true;
}

std::string ContrastEntryName(int number) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "Contrast%03d.dat", number);
    return buffer;
}

// The sheet each image profile section is cut from.
std::string SheetOfKey(const SkinLayout& layout, const std::string& section,
                       const std::string& key) {
    for (const auto& sheet : layout.sheets)
        for (const auto& piece : sheet.pieces)
            if (piece.section == section && piece.key == key) return sheet.name;
    return {};
}

}  // namespace

bool Generate(const std::string& sourceDir, GeneratedData& out, std::string& error) {
    // Analysis tables.
    Package ath;
    for (int size : kAthSizes)
        ath.Add(std::to_string(size) + ".ath", DoublesLittleEndian(MakeAthTable(size)));
    Package contrast;
    for (int number : kContrastNumbers)
        contrast.Add(ContrastEntryName(number), FloatsLittleEndian(MakeContrastTable(number)));

    // Presets first: the preset panel's thumbnails draw them.
    std::string presetText;
    if (!ReadText(sourceDir + "/presets/presets.ini", presetText, error)) return false;
    if (!LoadPresetSources(Bytes(presetText.begin(), presetText.end()), out.presets, error))
        return false;

    std::string layoutText;
    if (!ReadText(sourceDir + "/skin/layout.txt", layoutText, error)) return false;
    if (!ParseSkinLayout(layoutText, out.layout, error)) {
        error = "skin layout: " + error;
        return false;
    }
    if (!PackSkinLayout(out.layout, error)) return false;
    const auto& presets = out.presets;
    SkinOutput skin;
    const PresetThumbPainter thumbs = [&presets](int number, int w, int h, bool lit) {
        if (number < 1 || number > static_cast<int>(presets.size())) return QImage();
        return DrawPresetThumb(presets[static_cast<std::size_t>(number - 1)], w, h, lit);
    };
    if (!PaintSkin(out.layout, thumbs, skin, error)) return false;

    Profile presetTable, addonTable;
    WritePresetTable(out.presets, presetTable);
    WriteAddonTable(out.presets, addonTable);
    out.profiles["UILayOut-config.ini"] = skin.layout;
    out.profiles["UIControl-Image-config.ini"] = skin.controlImage;
    out.profiles["uipresetimage_config.ini"] = skin.presetImage;
    out.profiles["preset_config.ini"] = presetTable;
    out.profiles["preset_extraConfig.ini"] = addonTable;
    Package config;
    for (const char* name :
         {"UILayOut-config.ini", "UIControl-Image-config.ini", "uipresetimage_config.ini",
          "preset_config.ini", "preset_extraConfig.ini"})
        config.Add(name, ProfileBytes(out.profiles[name]));

    Package tex;
    tex.Add("logo.bmp", EncodeBmp24(DrawLogo()));
    tex.Add("FreButton.bmp", EncodeBmp24(DrawRangeHandle()));

    // Shape packages: the same names at three sizes, plus every background a preset uses.
    std::set<std::string> known;
    for (const auto& name : ShapeImageNames()) known.insert(name);
    for (const auto& name : BackgroundImageNames()) known.insert(name);
    for (const auto& preset : out.presets)
        for (const auto& name : PresetImageNames(preset))
            if (!known.count(name)) {
                error = preset.name + " names an image the generator does not draw: " + name;
                return false;
            }
    std::vector<std::pair<std::string, Bytes>> backgrounds;
    for (const auto& name : BackgroundImageNames())
        backgrounds.emplace_back(name, EncodeBmp24(DrawBackgroundImage(name)));
    for (int size : kShapeSizes) {
        Package shapes;
        for (const auto& name : ShapeImageNames())
            shapes.Add(name, EncodeBmp24(DrawShapeImage(name, size)));
        for (const auto& [name, bytes] : backgrounds) shapes.Add(name, bytes);
        out.packages["Shape" + std::to_string(size) + ".dat"] = std::move(shapes);
    }

    out.packages["ath.dat"] = std::move(ath);
    out.packages["contrast.dat"] = std::move(contrast);
    out.packages["config.dat"] = std::move(config);
    out.packages["image.dat"] = std::move(skin.images);
    out.packages["tex.dat"] = std::move(tex);

    out.settings = MakeDefaultSettings();
    out.files["config.ini"] = ProfileBytes(out.settings);
    out.files["click.wav"] = MakeClickSound();
    for (int id : kCursorIds) out.files["cursor" + std::to_string(id) + ".png"] = MakeCursorPng(id);

    const auto problems = CheckGenerated(out);
    if (!problems.empty()) {
        error = problems.front();
        return false;
    }
    return true;
}

std::vector<std::string> CheckGenerated(const GeneratedData& data) {
    std::vector<std::string> problems;
    auto package = [&](const std::string& name) -> const Package* {
        const auto it = data.packages.find(name);
        if (it == data.packages.end()) problems.push_back("missing package " + name);
        return it == data.packages.end() ? nullptr : &it->second;
    };
    // Every image key must lie inside the bitmap it is cut from.
    const Package* images = package("image.dat");
    for (const char* profileName : {"UIControl-Image-config.ini", "uipresetimage_config.ini"}) {
        const auto it = data.profiles.find(profileName);
        if (it == data.profiles.end()) {
            problems.push_back(std::string("missing profile ") + profileName);
            continue;
        }
        for (const auto& [section, entries] : it->second.Sections())
            for (const auto& [key, value] : entries) {
                Rect r;
                if (!it->second.FindRect(section, key, r)) {
                    problems.push_back(section + "/" + key + " is not a rectangle");
                    continue;
                }
                const std::string sheet = SheetOfKey(data.layout, section, key);
                const Bytes* bytes = images ? images->Find(sheet) : nullptr;
                const QImage image = bytes ? DecodeBmp(*bytes) : QImage();
                if (image.isNull()) {
                    problems.push_back(section + "/" + key + ": no source image " + sheet);
                    continue;
                }
                if (r.left < 0 || r.top < 0 || r.right > image.width() ||
                    r.bottom > image.height() || r.Width() <= 0 || r.Height() <= 0)
                    problems.push_back(section + "/" + key + " lies outside " + sheet);
            }
    }
    // Every image a preset names is in every shape package.
    for (int size : kShapeSizes) {
        const Package* shapes = package("Shape" + std::to_string(size) + ".dat");
        if (!shapes) continue;
        for (const auto& preset : data.presets)
            for (const auto& name : PresetImageNames(preset))
                if (!shapes->Find(name))
                    problems.push_back(preset.name + " names " + name + " missing from Shape" +
                                       std::to_string(size) + ".dat");
    }
    return problems;
}

}  // namespace vtn::assetgen
