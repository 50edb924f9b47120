/*
 * Builds the copy entry by entry, so that Veltrane's dat can be swapped for the generated one
 * while everything else comes from the program folder.
 */
#include "tests/ProgramFolder.h"

#include <filesystem>
#include <system_error>

namespace vtn::test {

namespace fs = std::filesystem;

// "/b/bin" gives "/b/generated/dat"; with a trailing slash parent_path() would only strip the
// slash and give "/b/bin/generated/dat".
std::string GeneratedData(const std::string& binDir) {
    return (fs::path(binDir).parent_path() / "generated" / "dat").string();
}

bool CopyProgramFolder(const std::string& binDir, const std::string& to, std::string* error) {
    const fs::path from(binDir), data(GeneratedData(binDir));
    constexpr auto kHow = fs::copy_options::recursive | fs::copy_options::copy_symlinks;
    std::error_code ec;
    // A missing data folder may leave ec set; create_directory below overwrites it.
    const bool generated = fs::is_directory(data, ec);
    fs::create_directory(to, from, ec);
    for (fs::directory_iterator entry(from, ec), end; !ec && entry != end; entry.increment(ec)) {
        const fs::path name = entry->path().filename();
        if (!generated || name != "Veltrane") {
            fs::copy(entry->path(), to / name, kHow, ec);
            continue;
        }
        fs::create_directory(to / name, entry->path(), ec);
        for (fs::directory_iterator inner(entry->path(), ec), last; !ec && inner != last;
             inner.increment(ec))
            if (inner->path().filename() != "dat")
                fs::copy(inner->path(), to / name / inner->path().filename(), kHow, ec);
        // The loop above left dat out because this copy, having no overwrite option, fails on
        // files already there.
        if (!ec) fs::copy(data, to / name / "dat", kHow, ec);
        // Leaves before the loop's increment can overwrite ec.
        if (ec) break;
    }
    if (ec && error != nullptr)
        *error = "cannot copy " + binDir + " to " + to + ": " + ec.message();
    return !ec;
}

}  // namespace vtn::test
