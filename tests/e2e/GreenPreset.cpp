/*
 * Builds a preset in memory and writes it as a pack file. The entry's settings and a thumbnail
 * filled with the same colour go into one PresetFile, whose stream becomes the pack's single
 * entry. The green variant only supplies a colour.
 */
#include "tests/e2e/GreenPreset.h"

#include <memory>

#include "foundation/pack/nPackBuilder.h"
#include "visual/preset/PresetData.h"
#include "visual/preset/PresetFile.h"

namespace vtn::e2e {

bool WriteGreenPreset(const std::string& path) {
    return WriteColourPreset(path, 0x00C800);
}

bool WriteColourPreset(const std::string& path, uint32_t rgb, bool invertColours) {
    PresetEntry e;
    e.strEqualizer = "Original";
    e.nWidth = e.nHeight = 60;
    e.nShapeSize = 60;
    e.nShapeNumber = 40;
    e.nSizeContrast = 25;
    e.fTransitionTime = 0.5f;
    e.bImageShape = 1;
    e.nShapeCnt = 1;
    e.aStrShape[0] = "Basic01.bmp";
    e.nShapeChangeSpeed = 50;
    e.nRespSensitivity = 40;
    e.fRespFreqMax = 4000.0f;
    e.fRespFreqMin = 80.0f;
    e.nFoStartValue = 90;
    e.fFoTime = 1.5f;
    e.eDelayMode = kDelayNone;  // the background is drawn straight under the shapes
    e.nFoSpeed = 20;
    e.nBgType = 0;
    // 0x00C800 splits into red 0, green 200, blue 0.
    e.nBgRed = static_cast<int32_t>((rgb >> 16) & 0xFF);
    e.nBgGreen = static_cast<int32_t>((rgb >> 8) & 0xFF);
    e.nBgBlue = static_cast<int32_t>(rgb & 0xFF);
    e.bInvertColor = invertColours ? 1 : 0;
    PresetFile file;
    file.FromEntry(e);
    auto thumb = std::make_unique<YDibDC>();
    thumb->Create(74, 54, 32);
    // Red and blue trade places while green stays: 0x0000FF becomes 0xFF0000.
    thumb->Fill(((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16));  // BGR
    file.SetImage(0, std::move(thumb));
    const std::vector<uint8_t> stream = file.BuildStream(kPresetMagic20);
    nPackBuilder builder(20);
    // Nothing is written to the path when adding the entry fails, and either failure makes the
    // result false.
    return builder.AddEntry(1, nullptr, "PresetData", "PresetData", 0, 0, 0, 0, nullptr,
                            static_cast<unsigned>(stream.size()), stream.data()) &&
           builder.Write(path.c_str());
}

}  // namespace vtn::e2e
