// Writes the program's data folder: vtn_assetgen SOURCE_DIR DATA_DIR [MOVIE_PATH]
#include <QGuiApplication>
#include <cstdio>
#include <filesystem>

#include "tools/assetgen/Generator.h"
#include "tools/assetgen/Movie.h"
#include "tools/assetgen/Writers.h"

int main(int argc, char** argv) {
    // Exit status 2 means wrong usage, 1 a failed step and 0 success.
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s SOURCE_DIR DATA_DIR [MOVIE_PATH]\n", argv[0]);
        return 2;
    }
    // Fonts need a GUI application; no display is used.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt picks its platform plugin while this object is constructed, so the variable has to be set
    // before it.
    QGuiApplication app(argc, argv);
    using namespace vtn::assetgen;
    GeneratedData data;
    std::string error;
    // All packages and files are built in memory first, so a failure here leaves the data folder
    // untouched.
    if (!Generate(argv[1], data, error)) {
        std::fprintf(stderr, "assetgen: %s\n", error.c_str());
        return 1;
    }
    const std::string dat = argv[2];
    std::error_code ec;
    // Missing parent folders are made too, and a folder that already exists is no error.
    std::filesystem::create_directories(dat, ec);
    for (const auto& [name, package] : data.packages)
        if (!WritePackageFile(package, dat + "/" + name, error)) {
            std::fprintf(stderr, "assetgen: %s\n", error.c_str());
            return 1;
        }
    for (const auto& [name, bytes] : data.files)
        if (!WriteBytesFile(bytes, dat + "/" + name, error)) {
            std::fprintf(stderr, "assetgen: %s\n", error.c_str());
            return 1;
        }
    // The movie is drawn only when a third argument is given, after the data folder is complete.
    if (argc > 3 && !WriteIntroMovie(argv[3], error)) {
        std::fprintf(stderr, "assetgen: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
