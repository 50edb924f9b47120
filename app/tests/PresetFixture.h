/*
 * Takes the Preset1 entry from the preset table in config.dat, points its backgrounds at one
 * generated bitmap and writes the preset data and that bitmap into a new package. Each stage needs
 * the one before it, and the first that fails ends the work with its reason.
 */
#pragma once
// A preset file for the tests that open presets: the program copy's first built-in preset with
// one background picture of a single colour carried inside the file.
#include <algorithm>
#include <memory>
#include <string>

#include "foundation/dib/YDibDC.h"
#include "foundation/pack/nPackBuilder.h"
#include "foundation/pack/nPackFile.h"
#include "visual/preset/PresetFile.h"
#include "visual/preset/PresetTable.h"

namespace vtn::test {

// On failure the comma expression stores the reason and yields false, so `why` must not be null;
// on success it is left untouched.
inline bool WriteColourPreset(const std::string& programFolder, const std::string& path,
                              uint32_t colour, std::string* why) {
    nPackFile config;
    if (!config.Open((programFolder + "/Veltrane/dat/config.dat").c_str()))
        return *why = "no config.dat", false;
    nPackStream* s = config.OpenEntry("preset_config.ini");
    if (s == nullptr) return *why = "no preset table", false;
    std::string table(static_cast<size_t>(s->GetSize()), '\0');
    s->Read(table.data(), static_cast<unsigned>(table.size()));
    // The bytes are already copied into `table`, so the entry can be closed before they are
    // parsed.
    config.CloseEntry(s);
    PresetTable presets;
    if (presets.Load(table.data(), static_cast<unsigned>(table.size())) == 0)
        return *why = "preset table unreadable", false;
    const PresetEntry* first = presets.Find("Preset1");
    if (first == nullptr) return *why = "no Preset1", false;
    // A copy, because `first` points to a const entry of the table.
    PresetEntry e = *first;
    // At most 20 shape boxes are kept: 35 becomes 20, while 12 stays 12.
    e.nShapeBoxCnt = std::min(e.nShapeBoxCnt, 20);
    e.nBgType = 1;
    e.nBgCnt = 1;
    e.nBgIndex = 0;
    // This name and the one in aStrBgBox match the bitmap's entry name in the package below;
    // change them together.
    e.aStrBg[0] = "colour.bmp";
    e.nBgBoxCnt = 1;
    e.aStrBgBox[0] = "colour.bmp";
    e.nBgBoxIndex = 0;
    PresetFile file;
    file.FromEntry(e);
    auto thumb = std::make_unique<YDibDC>();
    auto picture = std::make_unique<YDibDC>();
    if (!thumb->Create(74, 54, 32) || !picture->Create(546, 410, 24))
        return *why = "no images", false;
    thumb->Fill(colour);
    picture->Fill(colour);
    // The thumbnail is filled before this point because the move leaves `thumb` empty, and it is
    // handed over before the stream is built.
    file.SetImage(0, std::move(thumb));
    const std::vector<uint8_t> stream = file.BuildStream(kPresetMagic20);
    const auto bmp = picture->ToBmpBlob();
    if (stream.empty() || !bmp) return *why = "no stream", false;
    nPackBuilder builder(20);
    // Holds pointers only, so `stream` and `bmp` must stay alive and unchanged until the loop has
    // added both entries.
    const std::pair<const char*, const std::vector<uint8_t>*> entries[] = {
        {"PresetData", &stream}, {"colour.bmp", &bmp->bytes}};
    for (const auto& [name, bytes] : entries)
        if (!builder.AddEntry(1, nullptr, name, name, 0, 0, 0, 0, nullptr,
                              static_cast<unsigned>(bytes->size()), bytes->data()))
            return *why = "package entry", false;
    if (!builder.Write(path.c_str())) return *why = "package not written", false;
    return true;
}

}  // namespace vtn::test
