/*
 * Turns the preset and skin sources into packages and loose files held in memory, then tests the
 * result. Generate works in dependent steps: the presets load first, the skin layout is parsed and
 * packed next, and painting then draws on both. The shared state is the GeneratedData it fills,
 * and packages are moved into it once their last entry is added. CheckGenerated takes that
 * finished data, reads sheets and profiles back from their bytes and compares them with the layout
 * and the presets.
 */
#include "tools/assetgen/Generator.h"

#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>

#include "foundation/profile/YProfile.h"
#include "tools/assetgen/Extras.h"
#include "tools/assetgen/ShapeArt.h"
#include "tools/assetgen/Tables.h"
#include "tools/assetgen/Writers.h"

namespace vtn::assetgen {

namespace {

// Binary mode keeps the line ends as they stand in the file. An empty file inserts nothing, which
// sets the fail bit of the string stream only, so out becomes empty and the result is still true.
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

// Pads to three digits: number 7 gives "Contrast007.dat".
std::string ContrastEntryName(int number) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "Contrast%03d.dat", number);
    return buffer;
}

}  // namespace

// Pass a fresh GeneratedData: LoadPresetSources appends to out.presets, so reuse would double the
// presets. The first failure ends the run with its message in error and leaves out partly filled,
// so use out only after true.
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
    // Preset numbers start at 1, so number 1 draws presets[0], and a number outside the list gives
    // a null image instead of an index past the end. The lambda holds a reference to out.presets,
    // which must not change while PaintSkin runs.
    const PresetThumbPainter thumbs = [&presets](int number, int w, int h, bool lit) {
        if (number < 1 || number > static_cast<int>(presets.size())) return QImage();
        return DrawPresetThumb(presets[static_cast<std::size_t>(number - 1)], w, h, lit);
    };
    if (!PaintSkin(out.layout, thumbs, skin, error)) return false;

    YProfile presetTable, addonTable;
    WritePresetTable(out.presets, presetTable);
    WriteAddonTable(out.presets, addonTable);
    Package config;
    // CheckGenerated looks in this package for the profile names given in layout.sheetProfile, so
    // a name changed on one side must change on the other.
    config.Add("UILayOut-config.ini", ProfileBytes(skin.layout));
    config.Add("UIControl-Image-config.ini", ProfileBytes(skin.controlImage));
    config.Add("uipresetimage_config.ini", ProfileBytes(skin.presetImage));
    config.Add("preset_config.ini", ProfileBytes(presetTable));
    config.Add("preset_extraConfig.ini", ProfileBytes(addonTable));

    Package tex;
    tex.Add("logo.bmp", BmpBytes(DrawLogo()));
    tex.Add("FreButton.bmp", BmpBytes(DrawRangeHandle()));

    // Shape packages: the same names at three sizes, plus every background a preset uses.
    std::set<std::string> known;
    // Gathers the names that can be drawn, so that a preset naming something else stops the run
    // here, before the shape bitmaps are made.
    for (const auto& name : ShapeImageNames()) known.insert(name);
    for (const auto& name : BackgroundImageNames()) known.insert(name);
    for (const auto& preset : out.presets)
        for (const auto& name : PresetImageNames(preset))
            if (!known.count(name)) {
                error = preset.name + " names an image the generator does not draw: " + name;
                return false;
            }
    // Backgrounds do not depend on the shape size, so each is drawn and encoded once and its bytes
    // are copied into the packages of all sizes.
    std::vector<std::pair<std::string, Bytes>> backgrounds;
    for (const auto& name : BackgroundImageNames())
        backgrounds.emplace_back(name, BmpBytes(DrawBackgroundImage(name)));
    for (int size : kShapeSizes) {
        Package shapes;
        for (const auto& name : ShapeImageNames())
            shapes.Add(name, BmpBytes(DrawShapeImage(name, size)));
        for (const auto& [name, bytes] : backgrounds) shapes.Add(name, bytes);
        out.packages["Shape" + std::to_string(size) + ".dat"] = std::move(shapes);
    }

    out.packages["ath.dat"] = std::move(ath);
    out.packages["contrast.dat"] = std::move(contrast);
    out.packages["config.dat"] = std::move(config);
    out.packages["image.dat"] = std::move(skin.images);
    out.packages["tex.dat"] = std::move(tex);

    YProfile settings;
    MakeDefaultSettings(settings);
    out.files["config.ini"] = ProfileBytes(settings);
    out.files["click.wav"] = MakeClickSound();
    for (int id : kCursorIds) out.files["cursor" + std::to_string(id) + ".png"] = MakeCursorPng(id);

    // Needs the moves above to be done, since the check sees only what is in out. Of several
    // problems the caller gets the first.
    const auto problems = CheckGenerated(out);
    if (!problems.empty()) {
        error = problems.front();
        return false;
    }
    return true;
}

// Only a result of 1 from LoadFromBuffer counts as loaded.
bool LoadProfileText(const Bytes& text, YProfile& out) {
    return out.LoadFromBuffer(reinterpret_cast<const char*>(text.data()),
                              static_cast<unsigned>(text.size()), 0) == 1;
}

// Gathers problems instead of stopping at the first; an empty result means that none was found.
// Without config.dat or image.dat it returns early, as the sheets cannot be compared.
std::vector<std::string> CheckGenerated(const GeneratedData& data) {
    std::vector<std::string> problems;
    // Records a missing package as well as returning null, so callers only test the pointer.
    auto package = [&](const std::string& name) -> const Package* {
        const auto it = data.packages.find(name);
        if (it == data.packages.end()) problems.push_back("missing package " + name);
        return it == data.packages.end() ? nullptr : &it->second;
    };
    const Package* config = package("config.dat");
    const Package* images = package("image.dat");
    if (!config || !images) return problems;
    // Every image key, read back as the panels read it, lies inside the bitmap it is cut from.
    std::map<std::string, QImage> decoded;
    for (const auto& sheet : data.layout.sheets) {
        const Bytes* bytes = images->Find(sheet.name);
        // A sheet that is missing or does not load is kept as a null image of size 0 x 0, so the
        // rectangles cut from it are reported as outside too.
        decoded[sheet.name] = bytes ? LoadBmp(*bytes) : QImage();
        if (decoded[sheet.name].isNull()) problems.push_back("sheet does not load: " + sheet.name);
        // Each sheet needs an entry in sheetProfile, because at() throws for an unknown name.
        const std::string& profileName = data.layout.sheetProfile.at(sheet.name);
        const Bytes* text = config->Find(profileName);
        YProfile profile;
        if (!text || !LoadProfileText(*text, profile)) {
            problems.push_back("profile does not load: " + profileName);
            continue;
        }
        for (const auto& piece : sheet.pieces) {
            if (piece.key.empty()) continue;
            const YValue value = profile.GetValue(piece.section.c_str(), piece.key.c_str());
            if (value.GetKind() != YV_QUAD) {
                problems.push_back(piece.section + "/" + piece.key + " is not a rectangle");
                continue;
            }
            const auto q = value.AsQuad();
            const QImage& image = decoded[sheet.name];
            // The four numbers are left, top, right and bottom, with right and bottom exclusive.
            // On a sheet 100 pixels wide a right edge of 100 fits and 101 does not; a rectangle
            // without width or height is refused.
            if (q[0] < 0 || q[1] < 0 || q[2] > image.width() || q[3] > image.height() ||
                q[2] <= q[0] || q[3] <= q[1])
                problems.push_back(piece.section + "/" + piece.key + " lies outside " + sheet.name);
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
