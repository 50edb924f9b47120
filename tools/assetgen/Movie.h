#pragma once
// The short intro movie played while the program starts: MPEG-4 video in an AVI file.
#include <QImage>
#include <string>

namespace vtn::assetgen {

inline constexpr int kMovieWidth = 544;
inline constexpr int kMovieHeight = 408;
inline constexpr int kMovieFps = 25;
inline constexpr int kMovieFrames = 75;

// Frame i of the intro (0 .. kMovieFrames - 1).
QImage DrawIntroFrame(int index);

// Encodes the intro to path; bit-exact settings make two runs give the same bytes.
bool WriteIntroMovie(const std::string& path, std::string& error);

}  // namespace vtn::assetgen
