#pragma once
// Small movies made by the ffmpeg tool for the tests that play one.
#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/ProcessTempFolder.h"

namespace moviefixture {

// A solid-colour AVI movie (colour as ffmpeg names it); empty when ffmpeg is missing.
inline std::string MakeMovie(const std::string& name, const std::string& colour, double seconds) {
    const auto path = std::filesystem::path(vtn::testsupport::ProcessTempFolder()) / name;
    const std::string command = "ffmpeg -loglevel error -y -f lavfi -i color=c=" + colour +
                                ":s=32x24:r=25:d=" + std::to_string(seconds) +
                                " -pix_fmt yuv420p -c:v mpeg4 -f avi '" + path.string() + "'";
    if (std::system(command.c_str()) != 0) return {};
    return path.string();
}

}  // namespace moviefixture
