/*
 * Moves generated content between memory and disk: profiles and images become byte buffers, BMP
 * bytes become images again, and packages or plain bytes go to files. Profiles, bitmaps and
 * packages pass through the foundation classes, so the output has the form those classes write.
 * The two byte makers and the loader signal failure by an empty result, the two file writers by
 * false with the reason in error.
 */
#include "tools/assetgen/Writers.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

#include "foundation/dib/YDibDC.h"
#include "foundation/pack/nPackBuilder.h"
#include "foundation/profile/YProfile.h"

namespace vtn::assetgen {

namespace {

// Bucket count the program's own package writers use.
constexpr int kPackageBuckets = 20;

// Lets the unique_ptr close the file on each return path. unique_ptr calls its deleter for a
// non-null pointer only, so a failed fopen never reaches fclose.
struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

}  // namespace

Bytes ProfileBytes(YProfile& profile) {
    // The profile writes to files only: write into a private temporary file and read it back.
    static std::atomic<int> counter{0};
    // The process id keeps parallel runs apart and the counter keeps calls within one process
    // apart, so no two share a file.
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() /
        ("vtn_assetgen_" + std::to_string(::getpid()) + "_" + std::to_string(counter++) + ".ini");
    Bytes bytes;
    if (profile.WriteFile(path.c_str())) {
        std::ifstream in(path, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // The reader has left its scope and closed the file by now. The error_code overload does not
    // throw, so a failed removal still returns the bytes.
    std::error_code ec;
    std::filesystem::remove(path, ec);
    return bytes;
}

Bytes BmpBytes(const QImage& source) {
    const QImage image = source.convertToFormat(QImage::Format_RGB32);
    YDibDC dib;
    if (!dib.Create(image.width(), image.height(), 32)) return {};
    // Rows are copied one at a time because the surface's pitch and the image's row stride are
    // each their own.
    for (int y = 0; y < image.height(); ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        auto* out = reinterpret_cast<std::uint32_t*>(dib.Bits() +
                                                     static_cast<std::ptrdiff_t>(y) * dib.Pitch());
        // The fourth byte carries no colour: written as 0.
        for (int x = 0; x < image.width(); ++x) out[x] = in[x] & 0x00FFFFFFu;
    }
    const auto blob = dib.ToBmpBlob();
    return blob ? blob->bytes : Bytes{};
}

QImage LoadBmp(const Bytes& bytes) {
    YDibDC dib;
    if (bytes.empty() || !dib.LoadBmp(bytes.data(), bytes.size())) return {};
    if (dib.BitsPerPixel() != 32) {
        QImage image(dib.Width(), dib.Height(), QImage::Format_RGB32);
        for (int y = 0; y < dib.Height(); ++y)
            for (int x = 0; x < dib.Width(); ++x) {
                // Red sits in the low byte: c = 0x00112233 gives red 0x33, green 0x22 and blue
                // 0x11.
                const auto c = dib.GetPixel(x, y);  // 0x00BBGGRR
                image.setPixel(x, y, qRgb(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF));
            }
        return image;
    }
    // 32-bit rows are 0x00RRGGBB words, as QImage holds them but for the unused byte.
    QImage image(dib.Width(), dib.Height(), QImage::Format_RGB32);
    for (int y = 0; y < dib.Height(); ++y) {
        const auto* in = reinterpret_cast<const std::uint32_t*>(
            dib.Bits() + static_cast<std::ptrdiff_t>(y) * dib.Pitch());
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
        // Format_RGB32 expects 0xFF in the top byte, which BmpBytes wrote as 0: 0xFF102030 is
        // stored as 0x00102030 and returns as 0xFF102030.
        for (int x = 0; x < dib.Width(); ++x) out[x] = 0xFF000000u | in[x];
    }
    return image;
}

bool WriteBytesFile(const Bytes& bytes, const std::string& path, std::string& error) {
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "wb"));
    if (!file) {
        error = "cannot create " + path;
        return false;
    }
    // An empty buffer skips fwrite and leaves an empty file, which counts as success.
    if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), file.get()) != bytes.size()) {
        error = "cannot write " + path;
        return false;
    }
    return true;
}

bool WritePackageFile(const Package& package, const std::string& path, std::string& error) {
    nPackBuilder builder(kPackageBuckets);
    // A refused entry returns before Write is called, so a partly filled builder is never written
    // out.
    for (const auto& [name, bytes] : package.Entries()) {
        if (!builder.AddEntry(0, nullptr, name.c_str(), name.c_str(), 0, 0, 0, 0, nullptr,
                              static_cast<unsigned>(bytes.size()), bytes.data())) {
            error = path + ": entry refused: " + name;
            return false;
        }
    }
    if (!builder.Write(path.c_str())) {
        error = path + ": " + builder.GetErrorText();
        return false;
    }
    return true;
}

}  // namespace vtn::assetgen
