/*
 * Checks the generator's output at three stages: the data in memory, the folders the build wrote,
 * and the files of a fresh run of the tool. The in-memory tests look up entries, sizes, settings
 * and pixels in the shared generated data, and the click sound is made on the spot. The folder
 * test compares packages entry by entry through the package reader and plain files byte by byte.
 * The last test starts the tool as a separate process and compares whole files, so it needs the
 * built executable and the build's own output to exist.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "foundation/pack/nPackFile.h"
#include "foundation/profile/YProfile.h"
#include "tests/ProgramFolder.h"
#include "tests/TestPaths.h"
#include "tools/assetgen/Extras.h"
#include "tools/assetgen/Generator.h"
#include "tools/assetgen/ShapeArt.h"
#include "tools/assetgen/Writers.h"
#include "tools/assetgen/tests/Generated.h"

using namespace vtn::assetgen;
namespace fs = std::filesystem;

namespace {

// In one read: byte by byte, the packages and the movie take minutes under the sanitizers.
Bytes ReadAll(const fs::path& path) {
    // Opening at the end makes tellg return the file's size, which sets the buffer before seeking
    // back to the start.
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) return {};
    Bytes bytes(static_cast<std::size_t>(in.tellg()));
    in.seekg(0);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Cuts the buffer to what was really read, so a short read shows up as a length difference and
    // not as trailing zeros.
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    return bytes;
}

// Reads four bytes, lowest first; at + 3 must lie inside the buffer. The bytes 68 15 00 00 in hex
// give 0x1568 = 5480. The top byte is widened to unsigned before its shift, so it cannot run into
// the sign bit of an int.
std::uint32_t U32(const Bytes& b, std::size_t at) {
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) |
           (static_cast<std::uint32_t>(b[at + 3]) << 24);
}

// An entry read through the program's package reader; empty when it cannot be read.
Bytes ReadEntry(nPackFile& package, const std::string& name) {
    nPackStream* stream = package.OpenEntry(name.c_str());
    if (!stream) return {};
    Bytes bytes(stream->GetSize());
    // A short read counts as unreadable and clears the buffer; the stream is closed either way.
    if (stream->Read(bytes.data(), static_cast<unsigned>(bytes.size())) !=
        static_cast<int>(bytes.size()))
        bytes.clear();
    package.CloseEntry(stream);
    return bytes;
}

const GeneratedData& Data() {
    return Generated();
}

}  // namespace

// Fixed sizes follow from the tables: an FFT size N has N/2 thresholds of 8 bytes, so 512 gives
// 256 * 8 = 2048, and a contrast table has 100 floats of 4 bytes, so 400. A missing package makes
// at() throw, which fails the test.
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
    EXPECT_EQ(LoadBmp(*data.packages.at("tex.dat").Find("logo.bmp")).size(), QSize(512, 64));
    EXPECT_EQ(LoadBmp(*data.packages.at("tex.dat").Find("FreButton.bmp")).size(), QSize(64, 32));
    // The shape resources: every built-in name at each size.
    for (int size : kShapeSizes) {
        const Package& shapes = data.packages.at("Shape" + std::to_string(size) + ".dat");
        for (const auto& name : ShapeImageNames()) {
            const Bytes* bmp = shapes.Find(name);
            ASSERT_NE(bmp, nullptr) << name;
            const QImage image = LoadBmp(*bmp);
            // Names starting with 51 need only be present. They include the wave masks, and a mask
            // that is white at its inner edge would fail the black border check below.
            if (name.rfind("51", 0) == 0) continue;
            EXPECT_EQ(image.width(), size) << name;
            // Glow sprites fade to black at the border: no square edge under additive blending.
            EXPECT_EQ(image.pixel(0, size / 2) & 0xFFFFFF, 0u) << name;
            // Either of two points may be lit, so a shape with a dark centre still passes. At size
            // 128 they are (64, 64) and (89, 64).
            EXPECT_GT(qGray(image.pixel(size / 2, size / 2)) +
                          qGray(image.pixel(size / 2 + size / 5, size / 2)),
                      0)
                << name;
        }
    }
    EXPECT_TRUE(CheckGenerated(data).empty());
}

// The kind is checked besides the value, because a number stored in another form could still
// convert to the expected one.
TEST(Output, SettingsHoldWorkingValuesInTheirReadForms) {
    YProfile settings;
    ASSERT_TRUE(LoadProfileText(Data().files.at("config.ini"), settings));
    const struct {
        const char* key;
        int value;
    } ints[] = {{"FFT", 2048}, {"ShapeSize", 128}, {"Frame", 60},
                {"Time", 60},  {"Mute", 500},      {"FirstStart", 1}};
    for (const auto& i : ints) {
        EXPECT_EQ(settings.GetValue("Info", i.key).GetKind(), YV_INT) << i.key;
        EXPECT_EQ(settings.GetValue("Info", i.key).AsInt(), i.value) << i.key;
    }
    EXPECT_EQ(settings.GetValue("Info", "TransitionDelay").GetKind(), YV_FLOAT);
    EXPECT_FLOAT_EQ(settings.GetValue("Info", "TransitionDelay").AsFloat(), 1.5f);
}

TEST(Output, ClickSoundHasItsFixedFormat) {
    const Bytes wav = MakeClickSound();
    // Asserted first so that the fixed header offsets below are in range. With 8-bit mono each
    // sample is one byte, so the file is the 44-byte header plus the sample count.
    ASSERT_EQ(wav.size(), 44u + kClickSamples);
    EXPECT_EQ(std::string(wav.begin(), wav.begin() + 4), "RIFF");
    EXPECT_EQ(wav[22], 1);            // mono
    EXPECT_EQ(U32(wav, 24), 11025u);  // samples per second
    EXPECT_EQ(wav[34], 8);            // bits
    EXPECT_EQ(U32(wav, 40), 5480u);   // data bytes = samples
}

TEST(Output, TheBuildWroteTheDataFolderTheGeneratorMakes) {
    const GeneratedData& data = Data();
    // The program folder's copy too, but for config.ini: a run of the program from the build
    // saves its settings there when it closes.
    for (const fs::path dat : {fs::path(vtn::test::GeneratedData(VTN_BIN_DIR)),
                               fs::path(VTN_BIN_DIR) / "Veltrane" / "dat"}) {
        for (const char* name : kPackageNames) {
            nPackFile file;
            ASSERT_TRUE(file.Open((dat / name).c_str())) << dat << " " << name;
            for (const auto& [entry, bytes] : data.packages.at(name).Entries())
                EXPECT_TRUE(ReadEntry(file, entry) == bytes) << dat << " " << name << " " << entry;
        }
        // Tells the two folders apart by their last two path parts, Veltrane/dat, so config.ini is
        // left out for the program folder only.
        const bool programFolder =
            dat.filename() == "dat" && dat.parent_path().filename() == "Veltrane";
        for (const auto& [name, bytes] : data.files)
            if (!programFolder || name != "config.ini")
                EXPECT_EQ(ReadAll(dat / name), bytes) << dat << " " << name;
    }
    // Only a lower bound on the movie's size is checked here; its bytes are compared in the next
    // test.
    EXPECT_GT(fs::file_size(fs::path(VTN_BIN_DIR) / "intro_com.dll"), 10000u);
}

TEST(Output, AnotherRunOfTheGeneratorWritesTheSameBytesAsTheBuild) {
    // The build ran the generator once; a second run must give byte-identical files.
    const fs::path tool = fs::path(VTN_BIN_DIR).parent_path() / "tools" / "vtn_assetgen";
    const fs::path root = fs::temp_directory_path() / ("assetgen_" + std::to_string(::getpid()));
    // A folder left by an earlier process with the same id would add files to the count below, so
    // it is cleared first.
    fs::remove_all(root);
    // The movie goes straight into root. The tool creates root/dat with its parents before it
    // writes the movie, so that folder exists by then.
    const std::string command = tool.string() + " " + VTN_SOURCE_DIR + "/assets " +
                                (root / "dat").string() + " " + (root / "intro_com.dll").string();
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    std::size_t compared = 0;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (!entry.is_regular_file()) continue;
        const fs::path name = entry.path().filename();
        // The movie is compared with the copy in the build's binary folder, everything else with
        // the generated data folder. A missing counterpart reads as empty and so differs from any
        // file with content.
        const fs::path built = name == "intro_com.dll"
                                   ? fs::path(VTN_BIN_DIR) / name
                                   : fs::path(vtn::test::GeneratedData(VTN_BIN_DIR)) / name;
        EXPECT_TRUE(ReadAll(entry.path()) == ReadAll(built)) << entry.path();
        ++compared;
    }
    // The loop visits only what the tool wrote, so without this count a run that left files out
    // would pass.
    EXPECT_EQ(compared, 16u);  // eight packages, seven files and the movie
    fs::remove_all(root);
}
