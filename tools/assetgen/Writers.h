#pragma once
// Turns the in-memory documents into the files the program reads: profile texts and packages.
#include <string>

#include "tools/assetgen/Documents.h"

namespace vtn::assetgen {

// The profile in the text form the program's profile reader takes (CR LF lines).
Bytes ProfileBytes(const Profile& profile);

// Writes the package file; false with a reason when it cannot.
bool WritePackageFile(const Package& package, const std::string& path, std::string& error);

// Writes plain bytes to a file; false with a reason when it cannot.
bool WriteBytesFile(const Bytes& bytes, const std::string& path, std::string& error);

}  // namespace vtn::assetgen
