#pragma once
// The build's program folder and the source tree, for the test and benchmark programs. They live
// in one small file generated into the build folder (cmake/TestPaths.cpp.in) instead of on every
// test file's compile line, so that a second clone of the tree, whose folders differ, still takes
// the test objects from the compiler cache.

namespace vtn::test {
const char* BinDir();
const char* SourceDir();
// A file or folder of the build, named from the build folder (vtn_test_path_definition).
const char* BuildPath(const char* relative);
}  // namespace vtn::test

#define VTN_BIN_DIR (::vtn::test::BinDir())
#define VTN_SOURCE_DIR (::vtn::test::SourceDir())
