#pragma once
// Turns the generated content into the files the program reads, through the program's own
// profile, package and bitmap classes.
#include <QImage>
#include <string>

#include "tools/assetgen/Documents.h"

class YProfile;

namespace vtn::assetgen {

// The profile text exactly as the program's profile writer puts it on disk.
Bytes ProfileBytes(YProfile& profile);

// A 32-bit BMP file image as the program's drawing surface saves it (pixels at offset 54).
Bytes BmpBytes(const QImage& image);
// Loads a BMP file image the way the skin reader does; a null image when it does not load.
QImage LoadBmp(const Bytes& bytes);

// Writes the package with the program's package writer; false with a reason when it cannot.
bool WritePackageFile(const Package& package, const std::string& path, std::string& error);

// Writes plain bytes to a file; false with a reason when it cannot.
bool WriteBytesFile(const Bytes& bytes, const std::string& path, std::string& error);

}  // namespace vtn::assetgen
