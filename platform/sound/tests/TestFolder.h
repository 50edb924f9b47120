#pragma once
// A folder of this test process's own under the temporary folder, removed when the process
// ends: tests of several worktrees run at once and must not share file names.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

namespace vtn::sound::testing {

inline const std::string& TestFolder() {
    struct Folder {
        std::string path;
        Folder() {
            std::string pattern = ::testing::TempDir() + "vtn_sound_XXXXXX";
            const char* made = ::mkdtemp(pattern.data());
            path = std::string(made ? made : ::testing::TempDir().c_str()) + "/";
        }
        ~Folder() {
            std::error_code ignored;
            if (path != ::testing::TempDir()) std::filesystem::remove_all(path, ignored);
        }
    };
    static const Folder folder;
    return folder.path;
}

}  // namespace vtn::sound::testing
