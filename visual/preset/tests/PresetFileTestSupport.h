/*
 * Supplies the inputs of the preset tests and cleans up after them. A test usually makes a
 * TempFolder, takes SampleEntry and MakeImage as raw material, and uses WritePackage or WriteBytes
 * to put the result on disk.
 */
#pragma once
// Shared helpers of the preset tests: a private temporary folder, images and small records.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "foundation/dib/YDibDC.h"
#include "foundation/pack/nPackBuilder.h"
#include "visual/preset/PresetServices.h"

namespace presettest {

class TempFolder {
public:
    TempFolder() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "vtn-preset-test-XXXXXX").string();
        // mkdtemp replaces the six X characters in the string itself and creates the folder, so
        // each object gets one of its own. If that fails, the path stays empty.
        if (mkdtemp(pattern.data()) != nullptr) m_path = pattern;
    }
    ~TempFolder() {
        // The error code overload reports failures through ec instead of throwing, which matters
        // inside a destructor.
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    // Returns a plain string, so the result can be used directly as a table key or compared with a
    // preset's file name.
    std::string operator/(const std::string& name) const { return m_path + "/" + name; }
    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
};

inline std::unique_ptr<YDibDC> MakeImage(int width, int height, int bpp, uint32_t colour) {
    auto image = std::make_unique<YDibDC>();
    EXPECT_TRUE(image->Create(width, height, bpp));
    image->Fill(colour);
    return image;
}

inline std::vector<uint8_t> ReadBytes(const std::string& path) {
    // Stream buffer iterators deliver every byte, including those that formatted reading would
    // skip as white space. A file that cannot be opened gives an empty vector.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

// A package at path with the given entries held in memory.
inline bool WritePackage(const std::string& path,
                         const std::vector<std::pair<std::string, std::vector<uint8_t>>>& entries) {
    nPackBuilder builder(20);
    for (const auto& [name, bytes] : entries)
        if (!builder.AddEntry(1, nullptr, name.c_str(), name.c_str(), 0, 0, 0, 0, nullptr,
                              static_cast<unsigned>(bytes.size()), bytes.data()))
            return false;
    return builder.Write(path.c_str());
}

// Other tests count on details here: star.bmp is missing from the shape box and sky.bmp from the
// background box. The fractions 4000.5, 80.25 and 2.5 are exact in binary.
inline PresetEntry SampleEntry() {
    PresetEntry e;
    e.strEqualizer = "Spread";
    e.presetFileName = "sample.PS2";
    e.nWidth = 80;
    e.nHeight = 60;
    e.fRespFreqMax = 4000.5f;
    e.fRespFreqMin = 80.25f;
    e.bImageShape = 1;
    e.nShapeCnt = 2;
    e.aStrShape[0] = "BasicNew01.bmp";
    e.aStrShape[1] = "star.bmp";
    // Fills the box with BasicNew01.bmp to BasicNew20.bmp; i = 8 still gets the leading zero and
    // gives 09, while i = 9 gives 10.
    for (int i = 0; i < 20; ++i)
        e.aStrShapeBox[i] =
            "BasicNew" + std::string(i < 9 ? "0" : "") + std::to_string(i + 1) + ".bmp";
    e.nShapeBoxCnt = 20;
    e.nBgType = 1;
    e.nBgIndex = 0;
    e.nBgCnt = 1;
    e.aStrBg[0] = "sky.bmp";
    e.nShapeRootBoxCnt = 1;
    e.aStrShapeRootBox[0] = "root.bmp";
    e.fTransitionTime = 2.5f;
    e.eFoFlow = 3;
    e.eDelayMode = 4;
    e.bAlphaBlend = 1;
    return e;
}

}  // namespace presettest
