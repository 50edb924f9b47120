#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tools/assetgen/Extras.h"
#include "tools/assetgen/Generator.h"
#include "tools/assetgen/ShapeArt.h"
#include "tools/assetgen/Writers.h"

using namespace vtn::assetgen;
namespace fs = std::filesystem;

namespace {

Bytes ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::uint32_t U32(const Bytes& b, std::size_t at) {
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) |
           (static_cast<std::uint32_t>(b[at + 3]) << 24);
}

// Directory of a written package: entry name to (offset, size).
std::map<std::string, std::pair<std::uint32_t, std::uint32_t>> Directory(const Bytes& file) {
    std::map<std::string, std::pair<std::uint32_t, std::uint32_t>> out;
    if (file.size() < 12 || std::string(file.begin(), file.begin() + 4) != "InFi") return out;
    const int count = file[10] | (file[11] << 8);
    std::size_t at = 12;
    for (int i = 0; i < count; ++i) {
        std::string name(reinterpret_cast<const char*>(&file[at]));
        at += name.size() + 1;
        at += std::string(reinterpret_cast<const char*>(&file[at])).size() + 1;
        at += 2 + 32;
        out[name] = {U32(file, at), U32(file, at + 4)};
        at += 8;
    }
    return out;
}

const GeneratedData& Data() {
    static GeneratedData data;
    static bool done = false;
    if (!done) {
        done = true;
        std::string error;
        EXPECT_TRUE(Generate(std::string(VTN_SOURCE_DIR) + "/assets", data, error)) << error;
    }
    return data;
}

}  // namespace

TEST(Output, EveryEntryTheStartSequenceOpensIsPresentWithItsSize) {
    const GeneratedData& data = Data();
    const struct {
        const char* package;
        const char* entry;
        std::size_t size;  // 0: any non-empty size
    } entries[] = {
        {"ath.dat", "512.ath", 2048},
        {"ath.dat", "1024.ath", 4096},
        {"ath.dat", "2048.ath", 8192},
        {"ath.dat", "4096.ath", 16384},
        {"contrast.dat", "Contrast100.dat", 400},
        {"contrast.dat", "Contrast055.dat", 400},
        {"contrast.dat", "Contrast040.dat", 400},
        {"contrast.dat", "Contrast030.dat", 400},
        {"contrast.dat", "Contrast020.dat", 400},
        {"config.dat", "UILayOut-config.ini", 0},
        {"config.dat", "UIControl-Image-config.ini", 0},
        {"config.dat", "uipresetimage_config.ini", 0},
        {"config.dat", "preset_config.ini", 0},
        {"config.dat", "preset_extraConfig.ini", 0},
        {"tex.dat", "logo.bmp", 0},
        {"tex.dat", "FreButton.bmp", 0},
    };
    for (const auto& e : entries) {
        const Bytes* bytes = data.packages.at(e.package).Find(e.entry);
        ASSERT_NE(bytes, nullptr) << e.package << " " << e.entry;
        if (e.size)
            EXPECT_EQ(bytes->size(), e.size) << e.entry;
        else
            EXPECT_FALSE(bytes->empty());
    }
    EXPECT_EQ(DecodeBmp(*data.packages.at("tex.dat").Find("logo.bmp")).size(), QSize(512, 64));
    EXPECT_EQ(DecodeBmp(*data.packages.at("tex.dat").Find("FreButton.bmp")).size(), QSize(64, 32));
    // The shape resources: every built-in name at each size.
    for (int size : kShapeSizes) {
        const Package& shapes = data.packages.at("Shape" + std::to_string(size) + ".dat");
        for (const auto& name : ShapeImageNames()) {
            const Bytes* bmp = shapes.Find(name);
            ASSERT_NE(bmp, nullptr) << name;
            const QImage image = DecodeBmp(*bmp);
            if (name.rfind("51", 0) == 0) continue;
            EXPECT_EQ(image.width(), size) << name;
            // Glow sprites fade to black at the border: no square edge under additive blending.
            EXPECT_EQ(image.pixel(0, size / 2) & 0xFFFFFF, 0u) << name;
            EXPECT_GT(qGray(image.pixel(size / 2, size / 2)) +
                          qGray(image.pixel(size / 2 + size / 5, size / 2)),
                      0)
                << name;
        }
    }
    EXPECT_TRUE(CheckGenerated(data).empty());
}

TEST(Output, SettingsHoldWorkingValuesInTheirReadForms) {
    const Profile& settings = Data().settings;
    EXPECT_EQ(*settings.Find("Info", "FFT"), "1024");
    EXPECT_EQ(*settings.Find("Info", "ShapeSize"), "128");
    EXPECT_EQ(*settings.Find("Info", "Frame"), "60");
    EXPECT_EQ(*settings.Find("Info", "TransitionDelay"), "1.500000f");
}

TEST(Output, ClickSoundHasItsFixedFormat) {
    const Bytes wav = MakeClickSound();
    ASSERT_EQ(wav.size(), 44u + kClickSamples);
    EXPECT_EQ(std::string(wav.begin(), wav.begin() + 4), "RIFF");
    EXPECT_EQ(wav[22], 1);            // mono
    EXPECT_EQ(U32(wav, 24), 11025u);  // samples per second
    EXPECT_EQ(wav[34], 8);            // bits
    EXPECT_EQ(U32(wav, 40), 5480u);   // data bytes = samples
}

TEST(Output, GeneratingTwiceGivesTheSameBytes) {
    GeneratedData again;
    std::string error;
    ASSERT_TRUE(Generate(std::string(VTN_SOURCE_DIR) + "/assets", again, error)) << error;
    for (const auto& [name, package] : Data().packages) {
        const Package& other = again.packages.at(name);
        ASSERT_EQ(package.Entries().size(), other.Entries().size()) << name;
        for (std::size_t i = 0; i < package.Entries().size(); ++i)
            EXPECT_TRUE(package.Entries()[i] == other.Entries()[i])
                << name << " " << package.Entries()[i].first;
    }
    EXPECT_EQ(Data().files, again.files);
}

TEST(Output, TheBuildWroteTheDataFolderTheGeneratorMakes) {
    const fs::path dat = fs::path(VTN_BIN_DIR) / "Veltrane" / "dat";
    const GeneratedData& data = Data();
    for (const char* name : kPackageNames) {
        const Bytes file = ReadAll(dat / name);
        ASSERT_FALSE(file.empty()) << name;
        const auto directory = Directory(file);
        const Package& package = data.packages.at(name);
        ASSERT_EQ(directory.size(), package.Entries().size()) << name;
        for (const auto& [entry, bytes] : package.Entries()) {
            const auto it = directory.find(entry);
            ASSERT_NE(it, directory.end()) << name << " " << entry;
            ASSERT_EQ(it->second.second, bytes.size());
            ASSERT_LE(it->second.first + it->second.second, file.size());
            EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), file.begin() + it->second.first))
                << entry;
        }
    }
    for (const auto& [name, bytes] : data.files) EXPECT_EQ(ReadAll(dat / name), bytes) << name;
    EXPECT_GT(fs::file_size(fs::path(VTN_BIN_DIR) / "intro_com.dll"), 10000u);
}

TEST(Output, TheGeneratorProgramWritesIdenticalFilesTwice) {
    const fs::path tool = fs::path(VTN_BIN_DIR).parent_path() / "tools" / "vtn_assetgen";
    const fs::path root = fs::temp_directory_path() / ("assetgen_" + std::to_string(::getpid()));
    fs::remove_all(root);
    for (const char* run : {"a", "b"}) {
        const std::string command = tool.string() + " " + VTN_SOURCE_DIR + "/assets " +
                                    (root / run / "dat").string() + " " +
                                    (root / run / "intro.avi").string();
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
    }
    std::size_t compared = 0;
    for (const auto& entry : fs::recursive_directory_iterator(root / "a")) {
        if (!entry.is_regular_file()) continue;
        const fs::path other = root / "b" / fs::relative(entry.path(), root / "a");
        EXPECT_EQ(ReadAll(entry.path()), ReadAll(other)) << entry.path();
        ++compared;
    }
    EXPECT_EQ(compared, 14u);  // eight packages, five files and the movie
    fs::remove_all(root);
}
