// The keeper ./test.sh starts (tests/KeepMapped.cpp): it maps the files of its trees, and those
// other processes map under its prefixes, again when a build replaces one, and ends with the
// process that started it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>

#include "tests/Beside.h"

namespace {

using vtn::test::Beside;

void Write(const std::string& path, const std::string& text) {
    std::ofstream(path) << text;
}

// The lines of the process's maps that name `path`.
std::string MapsOf(pid_t pid, const std::string& path) {
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    std::string line, found;
    while (std::getline(maps, line))
        if (line.find(path) != std::string::npos) found += line.substr(line.find('/')) + "\n";
    return found;
}

bool WaitFor(const std::function<bool()>& done, int ms) {
    for (const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
         std::chrono::steady_clock::now() < end;) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return done();
}

// Ended: reaped, or a zombie where nothing reaps the orphans.
bool Gone(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return true;
    const size_t paren = line.rfind(')');
    return paren != std::string::npos && line.compare(paren + 1, 3, " Z ") == 0;
}

class KeepMapped : public ::testing::Test {
protected:
    void SetUp() override {
        // As the kernel names it in the maps: no doubled slash.
        std::string pattern = ::testing::TempDir();
        while (!pattern.empty() && pattern.back() == '/') pattern.pop_back();
        pattern += "/vtn_keep_XXXXXX";
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_dir = pattern;
        for (const char* sub : {"/tree", "/tree/deeper", "/lib", "/other"})
            std::filesystem::create_directory(m_dir + sub);
    }
    void TearDown() override {
        if (m_middle > 0) {
            ::kill(m_middle, SIGKILL);
            ::waitpid(m_middle, nullptr, 0);
        }
        std::error_code ignored;
        std::filesystem::remove_all(m_dir, ignored);
    }

    // Starts the keeper from a middle process, which ends when told: the keeper's pid.
    pid_t Start() {
        int channel[2];
        if (::pipe(channel) != 0) return -1;
        const std::string keeper = Beside("vtn_keep_mapped");
        const std::string tree = m_dir + "/tree", prefix = m_dir + "/lib/";
        m_middle = ::fork();
        if (m_middle == 0) {
            ::close(channel[0]);
            const pid_t child = ::fork();
            if (child == 0) {
                ::execl(keeper.c_str(), keeper.c_str(), "--tree", tree.c_str(), prefix.c_str(),
                        static_cast<char*>(nullptr));
                ::_exit(127);
            }
            (void)!::write(channel[1], &child, sizeof child);
            ::pause();  // until the test ends this process
            ::_exit(0);
        }
        ::close(channel[1]);
        pid_t keeperPid = -1;
        if (::read(channel[0], &keeperPid, sizeof keeperPid) != sizeof keeperPid) keeperPid = -1;
        ::close(channel[0]);
        return keeperPid;
    }

    std::string m_dir;
    pid_t m_middle{-1};
};

TEST_F(KeepMapped, HoldsItsTreesAndWhatOthersMapUnderItsPrefixesAndEndsWithItsStarter) {
    Write(m_dir + "/tree/deeper/data.dat", "in the tree");
    Write(m_dir + "/lib/used.so", "mapped by a program");
    Write(m_dir + "/lib/unused.so", "mapped by nobody");
    Write(m_dir + "/other/used.so", "mapped outside the prefixes");
    // This process stands for a program of the run: it maps two of them.
    void* maps[2] = {};
    int i = 0;
    for (const char* name : {"/lib/used.so", "/other/used.so"}) {
        const int fd = ::open((m_dir + name).c_str(), O_RDONLY);
        ASSERT_GE(fd, 0);
        maps[i++] = ::mmap(nullptr, 4096, PROT_READ, MAP_PRIVATE, fd, 0);
        ::close(fd);
    }
    ASSERT_NE(maps[0], MAP_FAILED);
    ASSERT_NE(maps[1], MAP_FAILED);

    const pid_t keeper = Start();
    ASSERT_GT(keeper, 0);
    EXPECT_TRUE(WaitFor(
        [&] {
            return !MapsOf(keeper, m_dir + "/tree/deeper/data.dat").empty() &&
                   !MapsOf(keeper, m_dir + "/lib/used.so").empty();
        },
        10000))
        << MapsOf(keeper, m_dir);
    EXPECT_EQ(MapsOf(keeper, m_dir + "/lib/unused.so"), "");
    EXPECT_EQ(MapsOf(keeper, m_dir + "/other/"), "");

    // A build writes a new file and renames it over the old one: the new one is kept too.
    Write(m_dir + "/tree/deeper/data.new", "built again");
    std::filesystem::rename(m_dir + "/tree/deeper/data.new", m_dir + "/tree/deeper/data.dat");
    EXPECT_TRUE(WaitFor(
        [&] {
            std::istringstream lines(MapsOf(keeper, m_dir + "/tree/deeper/data.dat"));
            for (std::string line; std::getline(lines, line);)
                if (line.find("(deleted)") == std::string::npos) return true;
            return false;
        },
        10000))
        << MapsOf(keeper, m_dir);

    // Its starter gone, it ends.
    ::kill(m_middle, SIGKILL);
    ::waitpid(m_middle, nullptr, 0);
    m_middle = -1;
    EXPECT_TRUE(WaitFor([&] { return Gone(keeper); }, 10000));
    for (void* m : maps) ::munmap(m, 4096);
}

}  // namespace
