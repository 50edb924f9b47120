#pragma once
// A private folder for one test or fuzzing process, removed when it ends: runs of several
// worktrees and parallel test programs never share a file name.
#include <stdlib.h>

#include <filesystem>
#include <string>

namespace vtn::testsupport {

// Without a trailing slash; empty when no folder could be made.
inline const std::string& ProcessTempFolder() {
    struct Folder {
        std::string path;
        Folder() {
            const char* tmp = std::getenv("TMPDIR");
            std::string pattern =
                std::string(tmp != nullptr && *tmp == '/' ? tmp : "/tmp") + "/vtn-test-XXXXXX";
            if (::mkdtemp(pattern.data()) != nullptr) path = pattern;
        }
        ~Folder() {
            std::error_code ignored;
            if (!path.empty()) std::filesystem::remove_all(path, ignored);
        }
    };
    static const Folder folder;
    return folder.path;
}

}  // namespace vtn::testsupport
