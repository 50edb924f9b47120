/*
 * Gives a test a uniquely named folder under the system's temporary path and moves whole files in
 * and out of it as unchanged bytes.
 */
#pragma once
// A temporary folder for one test, removed with everything in it at the end.
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace vtn::foundation::test {

class TempFolder {
public:
    TempFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "vtn-test-XXXXXX").string();
        // mkdtemp fills in the X characters in place, so the pattern must be writable. On failure
        // m_path stays empty and the destructor removes nothing.
        if (::mkdtemp(pattern.data())) m_path = pattern;
    }
    ~TempFolder() {
        // With an error code, a failed removal does not throw out of the destructor.
        std::error_code ec;
        if (!m_path.empty()) std::filesystem::remove_all(m_path, ec);
    }
    std::string Path(const std::string& name) const { return (m_path / name).string(); }

    void Write(const std::string& name, const std::string& bytes) const {
        std::ofstream(Path(name), std::ios::binary) << bytes;
    }
    std::string Read(const std::string& name) const {
        std::ifstream in(Path(name), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

private:
    std::filesystem::path m_path;
};

}  // namespace vtn::foundation::test
