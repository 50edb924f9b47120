// Keeps the system's libraries and data files that the test run's programs map in memory, for as
// long as the run lasts.
//
// A neighbour on a shared machine can drop the page cache again and again (stress-ng's iomix
// workers do, run as root). Each start of the program then reads its 380 MB of libraries (Qt,
// Mesa's LLVM, FFmpeg, ICU's data) from a disk that others keep busy: 10-25 s instead of 1 s, and
// a few hundred starts make a run three times as long. The kernel drops no page a process maps,
// so this maps every such file it sees mapped by a process of the same user, once, whole.
// Mapped clean pages can still go under memory pressure; nothing is locked.
//
// Files that are read rather than mapped (the program folder each test copies, the keyboard maps
// every X server compiles) are named as trees and kept whole, looked at again as the mappings
// are: a build replaces the program folder's files.
//
//   vtn_keep_mapped [--tree DIR]... PREFIX...
//       keeps every file under each DIR, and each file a process maps whose path begins with one
//       of the prefixes; ends with the process that started it
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

// Past this much the rest is left to the page cache: a run's programs map about 400 MB.
constexpr off_t kMostBytes = off_t{1536} << 20;

struct Keeper {
    std::vector<std::string> prefixes;
    std::vector<std::string> trees;
    std::set<std::pair<dev_t, ino_t>> seen;  // a file rebuilt under the same name comes again
    off_t kept{0};

    bool Wanted(const std::string& path) const {
        for (const std::string& p : prefixes)
            if (path.compare(0, p.size(), p) == 0) return true;
        return false;
    }

    void Keep(const std::string& path) {
        struct stat st {};
        if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) ||
            !seen.insert({st.st_dev, st.st_ino}).second)
            return;
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return;
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0 &&
            kept + st.st_size <= kMostBytes) {
            // MAP_POPULATE reads the whole file in and maps every page; the mapping is never
            // unmapped, it ends with the process.
            void* at = ::mmap(nullptr, static_cast<size_t>(st.st_size), PROT_READ,
                              MAP_SHARED | MAP_POPULATE, fd, 0);
            if (at != MAP_FAILED) kept += st.st_size;
        }
        ::close(fd);
    }

    void KeepTree(const std::string& dir) {
        DIR* d = ::opendir(dir.c_str());
        if (d == nullptr) return;
        while (const dirent* e = ::readdir(d)) {
            const std::string name = e->d_name;
            if (name == "." || name == "..") continue;
            const std::string path = dir + "/" + name;
            struct stat st {};
            if (::lstat(path.c_str(), &st) != 0) continue;
            if (S_ISDIR(st.st_mode))
                KeepTree(path);
            else if (S_ISREG(st.st_mode))
                Keep(path);
        }
        ::closedir(d);
    }

    // One look at the trees and at every process's mappings.
    void Scan() {
        for (const std::string& t : trees) KeepTree(t);
        DIR* proc = ::opendir("/proc");
        if (proc == nullptr) return;
        while (const dirent* e = ::readdir(proc)) {
            if (e->d_name[0] < '0' || e->d_name[0] > '9') continue;
            std::ifstream maps(std::string("/proc/") + e->d_name + "/maps");
            std::string line;
            while (std::getline(maps, line)) {
                const size_t slash = line.find('/');
                if (slash == std::string::npos) continue;
                const std::string path = line.substr(slash);
                // A file replaced since it was mapped is gone from its path.
                if (path.size() > 10 && path.compare(path.size() - 10, 10, " (deleted)") == 0)
                    continue;
                if (Wanted(path)) Keep(path);
            }
        }
        ::closedir(proc);
    }
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s [--tree DIR]... PREFIX...\n", argv[0]);
        return 2;
    }
    const pid_t parent = ::getppid();
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (::getppid() != parent) return 0;
    Keeper keeper;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--tree") == 0 && i + 1 < argc)
            keeper.trees.emplace_back(argv[++i]);
        else
            keeper.prefixes.emplace_back(argv[i]);
    }
    while (::getppid() == parent) {
        keeper.Scan();
        ::sleep(2);
    }
    return 0;
}
