#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/sys/SafeFile.h"
#include "platform/sys/tests/FileSizeLimit.h"

using namespace vtn::sys;
namespace fs = std::filesystem;

namespace {

class SafeFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = ::testing::TempDir() + "vtn_safefile_XXXXXX";
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_folder = pattern;
    }
    void TearDown() override {
        ::chmod(m_folder.c_str(), 0700);
        std::error_code ignored;
        fs::remove_all(m_folder, ignored);
    }

    std::string PathOf(const std::string& name) const { return m_folder + "/" + name; }

    static std::string Read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    static void Put(const std::string& path, const std::string& bytes) {
        std::ofstream(path, std::ios::binary) << bytes;
    }
    // As a write killed that long ago left it.
    static void PutChangedAgo(const std::string& path, time_t seconds) {
        Put(path, "cut");
        const timespec times[2] = {{std::time(nullptr) - seconds, 0},
                                   {std::time(nullptr) - seconds, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
    }
    // Names in the folder: a failed or finished write leaves no temporary file behind.
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(m_folder))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    std::string m_folder;
};

// Runs the write in a child without the right to change the folder; root ignores folder modes,
// so the child becomes an ordinary user first.
WriteResult WriteWithoutRights(const std::string& folder, const std::string& path,
                               const std::string& bytes) {
    ::chmod(folder.c_str(), 0555);
    int channel[2];
    if (::pipe(channel) != 0) return {"pipe", errno};
    const pid_t child = ::fork();
    if (child == 0) {
        if (::getuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(2);
        const WriteResult result = WriteFileSafely(path, bytes);
        const int error = result.Ok() ? 0 : result.error;
        (void)!::write(channel[1], &error, sizeof(error));
        (void)!::write(channel[1], result.failedStep.c_str(), result.failedStep.size());
        ::_exit(0);
    }
    ::close(channel[1]);
    int error = 0;
    char step[32] = {};
    (void)!::read(channel[0], &error, sizeof(error));
    (void)!::read(channel[0], step, sizeof(step) - 1);
    ::close(channel[0]);
    ::waitpid(child, nullptr, 0);
    ::chmod(folder.c_str(), 0700);
    return {step, error};
}

}  // namespace

TEST_F(SafeFileTest, CreatesANewFileWithExactlyTheBytes) {
    const std::string bytes("[Info]\r\nA = 1\r\n\0tail", 20);
    const WriteResult result = WriteFileSafely(PathOf("config.ini"), bytes);
    EXPECT_TRUE(result.Ok()) << result.Describe();
    EXPECT_EQ(Read(PathOf("config.ini")), bytes);
    EXPECT_EQ(Names(), std::vector<std::string>{"config.ini"});
}

TEST_F(SafeFileTest, ReplacesTheOldFileAndKeepsItsMode) {
    Put(PathOf("option.dat"), "old content that is longer than the new");
    ::chmod(PathOf("option.dat").c_str(), 0640);
    ASSERT_TRUE(WriteFileSafely(PathOf("option.dat"), "new"));
    EXPECT_EQ(Read(PathOf("option.dat")), "new");
    struct stat info {};
    ASSERT_EQ(::stat(PathOf("option.dat").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    EXPECT_EQ(Names(), std::vector<std::string>{"option.dat"});
}

TEST_F(SafeFileTest, EmptyContentGivesAnEmptyFile) {
    Put(PathOf("directory.dat"), "x\r\n");
    ASSERT_TRUE(WriteFileSafely(PathOf("directory.dat"), ""));
    EXPECT_EQ(Read(PathOf("directory.dat")), "");
}

TEST_F(SafeFileTest, AReadOnlyFolderKeepsTheOldFileAndSaysWhatFailed) {
    Put(PathOf("config.ini"), "old");
    ::chmod(PathOf("config.ini").c_str(), 0644);
    ::chmod(m_folder.c_str(), 0755);  // the unprivileged child must reach the folder
    const WriteResult result = WriteWithoutRights(m_folder, PathOf("config.ini"), "new");
    EXPECT_FALSE(result.Ok());
    EXPECT_EQ(result.failedStep, "create");
    EXPECT_EQ(result.error, EACCES);
    EXPECT_EQ(Read(PathOf("config.ini")), "old");
    EXPECT_EQ(Names(), std::vector<std::string>{"config.ini"});
}

TEST_F(SafeFileTest, AWriteThatFailsMidwayKeepsTheOldFile) {
    Put(PathOf("directory.dat"), "C:/old/folder\r\n");
    vtn::sys::testing::ScopedFileSizeLimit limit(4096);
    const WriteResult result = WriteFileSafely(PathOf("directory.dat"), std::string(100000, 'x'));
    limit.Lift();

    EXPECT_FALSE(result.Ok());
    EXPECT_EQ(result.failedStep, "write");
    EXPECT_EQ(result.error, EFBIG);
    EXPECT_EQ(result.Describe(), std::string("write: ") + std::strerror(EFBIG));
    EXPECT_EQ(Read(PathOf("directory.dat")), "C:/old/folder\r\n");
    EXPECT_EQ(Names(), std::vector<std::string>{"directory.dat"});
}

TEST_F(SafeFileTest, WhatIsNotARegularFileIsLeftAloneAndNoTemporaryFileStays) {
    const struct Case {
        const char* what;
        void (*make)(const std::string& path, const std::string& folder);
        bool (*stillThere)(const std::string& path);
    } cases[] = {
        {"folder", [](const std::string& p, const std::string&) { fs::create_directory(p); },
         [](const std::string& p) { return fs::is_directory(fs::symlink_status(p)); }},
        {"FIFO", [](const std::string& p, const std::string&) { ::mkfifo(p.c_str(), 0600); },
         [](const std::string& p) { return fs::is_fifo(fs::symlink_status(p)); }},
        {"link to a FIFO",
         [](const std::string& p, const std::string& folder) {
             ::mkfifo((folder + "/pipe").c_str(), 0600);
             fs::create_symlink("pipe", p);
         },
         [](const std::string& p) {
             return fs::is_symlink(fs::symlink_status(p)) && fs::is_fifo(fs::status(p));
         }},
    };
    for (const Case& c : cases) {
        fs::remove_all(m_folder);
        fs::create_directory(m_folder);
        c.make(PathOf("userpresetlist.dat"), m_folder);
        const std::vector<std::string> before = Names();
        const WriteResult result = WriteFileSafely(PathOf("userpresetlist.dat"), "list");
        EXPECT_EQ(result.failedStep, "not a regular file") << c.what;
        EXPECT_EQ(result.Describe(), "not a regular file") << c.what;
        EXPECT_TRUE(c.stillThere(PathOf("userpresetlist.dat"))) << c.what;
        EXPECT_EQ(Names(), before) << c.what;
    }
}

TEST_F(SafeFileTest, AWriteThroughALinkReplacesTheFileItNamesAndKeepsTheLink) {
    fs::create_directory(PathOf("real"));
    const struct Case {
        const char* what;
        std::string link;    // what the link holds
        std::string target;  // the file that must receive the bytes
        bool targetExists;
    } cases[] = {
        {"relative", "real/option.dat", PathOf("real/option.dat"), true},
        {"absolute", PathOf("real/option.dat"), PathOf("real/option.dat"), true},
        {"to a link", "second", PathOf("real/option.dat"), true},
        {"dangling", "real/new.dat", PathOf("real/new.dat"), false},
    };
    for (const Case& c : cases) {
        fs::remove(PathOf("option.dat"));
        fs::remove(PathOf("second"));
        fs::remove(PathOf("real/new.dat"));
        Put(PathOf("real/option.dat"), "old");
        ::chmod(PathOf("real/option.dat").c_str(), 0640);
        fs::create_symlink("real/option.dat", PathOf("second"));
        fs::create_symlink(c.link, PathOf("option.dat"));
        const WriteResult result = WriteFileSafely(PathOf("option.dat"), "new");
        ASSERT_TRUE(result.Ok()) << c.what << ": " << result.Describe();
        EXPECT_TRUE(fs::is_symlink(fs::symlink_status(PathOf("option.dat")))) << c.what;
        EXPECT_EQ(fs::read_symlink(PathOf("option.dat")).string(), c.link) << c.what;
        EXPECT_EQ(Read(c.target), "new") << c.what;
        if (c.targetExists) {
            struct stat info {};
            ASSERT_EQ(::stat(c.target.c_str(), &info), 0);
            EXPECT_EQ(info.st_mode & 07777, 0640u) << c.what;
        }
        EXPECT_EQ(Names(), (std::vector<std::string>{"option.dat", "real", "second"})) << c.what;
    }
    // A loop of links names no file: nothing is written.
    fs::remove(PathOf("option.dat"));
    fs::create_symlink("option.dat", PathOf("option.dat"));
    const WriteResult loop = WriteFileSafely(PathOf("option.dat"), "new");
    EXPECT_EQ(loop.failedStep, "create");
    EXPECT_EQ(loop.error, ELOOP);
}

TEST_F(SafeFileTest, AMissingFolderFailsAtCreate) {
    const WriteResult result = WriteFileSafely(PathOf("none/config.ini"), "x");
    EXPECT_EQ(result.failedStep, "create");
    EXPECT_EQ(result.error, ENOENT);
    EXPECT_FALSE(WriteFileSafely("", "x"));
}

TEST_F(SafeFileTest, TemporariesLeftByAKilledWriteGoAtTheNextWriteOfThatFile) {
    const auto makeOld = [&](const std::string& name) { PutChangedAgo(PathOf(name), 3600); };
    makeOld(".config.ini.0123456789ab.tmp");  // killed before its rename
    makeOld(".config.ini.notahexnumb.tmp");   // not a name the writer makes
    makeOld(".option.dat.0123456789ab.tmp");  // another file's: its own write removes it
    Put(PathOf(".config.ini.ba9876543210.tmp"), "a write going on right now");
    ASSERT_TRUE(WriteFileSafely(PathOf("config.ini"), "new"));
    EXPECT_EQ(Names(), (std::vector<std::string>{".config.ini.ba9876543210.tmp",
                                                 ".config.ini.notahexnumb.tmp",
                                                 ".option.dat.0123456789ab.tmp", "config.ini"}));
}

// A start removes the temporaries of killed writes, and only those: names of the writer's own
// pattern that are this user's regular files, left long enough ago that no write can still be
// going on (another copy of the program, in another session, may be writing into the folder).
TEST_F(SafeFileTest, AStartRemovesTheTemporariesOfKilledWritesAndNothingElse) {
    const std::vector<std::string> leftovers = {
        ".config.ini.0123456789ab.tmp",    // killed
        ".playlist.dat.fedcba987654.tmp",  // any file's
        "..m3u.000000000000.tmp",          // a name that begins with a dot itself
    };
    const std::vector<std::string> kept = {
        "config.ini",
        ".config.ini.tmp",                // no number
        ".config.ini.0123456789.tmp",     // ten digits
        ".config.ini.0123456789abc.tmp",  // thirteen
        ".config.ini.0123456789AB.tmp",   // upper case: never written so
        ".config.ini.0123456789ag.tmp",   // not hex
        "config.ini.0123456789ab.tmp",    // no leading dot
        "..0123456789ab.tmp",             // no file name
        ".config.ini.0123456789ab.tmp.bak",
        ".config.ini_0123456789ab.tmp",
    };
    for (const std::string& name : leftovers) PutChangedAgo(PathOf(name), 3600);
    for (const std::string& name : kept) PutChangedAgo(PathOf(name), 3600);
    // A write going on now, and one that has just been slow: the writer's own rule waits 60 s.
    const std::vector<std::string> live = {".userpresetlist.dat.00000000000a.tmp",
                                           ".directory.dat.00000000000b.tmp"};
    Put(PathOf(live[0]), "being written");
    PutChangedAgo(PathOf(live[1]), 45);
    // Of the pattern, but a folder and a link: not files the writer left.
    ASSERT_EQ(::mkdir(PathOf(".folder.0123456789ab.tmp").c_str(), 0700), 0);
    ASSERT_EQ(::symlink("config.ini", PathOf(".link.0123456789ab.tmp").c_str()), 0);
    // Another user's (only root can make one here).
    const std::string others = ".config.ini.00000000000c.tmp";
    if (::geteuid() == 0) {
        PutChangedAgo(PathOf(others), 3600);
        ASSERT_EQ(::lchown(PathOf(others).c_str(), 65534, 65534), 0);
    }

    EXPECT_EQ(RemoveLeftoverTemporaries(m_folder), static_cast<int>(leftovers.size()));

    std::vector<std::string> expected = kept;
    expected.insert(expected.end(), live.begin(), live.end());
    if (::geteuid() == 0) expected.push_back(others);
    expected.push_back(".folder.0123456789ab.tmp");
    expected.push_back(".link.0123456789ab.tmp");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Names(), expected);
    EXPECT_EQ(RemoveLeftoverTemporaries(PathOf("missing")), 0);
}

// A file kept aside goes to the first free backup name, moved or copied: whatever was kept there
// before (a file, a folder, a link to nothing) stays as it was.
TEST_F(SafeFileTest, AFileKeptAsideTakesTheFirstFreeBackupNameAndReplacesNone) {
    const struct {
        const char* name;
        std::vector<std::string> before;  // backup names taken, each a file holding its name
        bool folder;                      // the first of them a folder
        bool link;                        // the first of them a link to nothing
        std::string kept;                 // the name the file goes to
    } cases[] = {
        {"none kept before", {}, false, false, "list.dat.bak"},
        {"one kept before", {"list.dat.bak"}, false, false, "list.dat.bak.1"},
        {"two kept before", {"list.dat.bak", "list.dat.bak.1"}, false, false, "list.dat.bak.2"},
        {"a gap", {"list.dat.bak", "list.dat.bak.2"}, false, false, "list.dat.bak.1"},
        {"a folder", {"list.dat.bak"}, true, false, "list.dat.bak.1"},
        {"a link to nothing", {"list.dat.bak"}, false, true, "list.dat.bak.1"},
    };
    const std::string path = PathOf("list.dat");
    for (const bool move : {true, false}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(move ? "moved: " : "copied: ") + c.name);
            for (const std::string& name : Names()) fs::remove_all(PathOf(name));
            for (std::size_t i = 0; i < c.before.size(); ++i) {
                if (i == 0 && c.folder)
                    ASSERT_TRUE(fs::create_directory(PathOf(c.before[i])));
                else if (i == 0 && c.link)
                    fs::create_symlink(PathOf("gone"), PathOf(c.before[i]));
                else
                    Put(PathOf(c.before[i]), c.before[i]);
            }
            Put(path, "unreadable");
            EXPECT_EQ(FreeBackupName(path), PathOf(c.kept));
            std::string error;
            const std::string kept =
                move ? MoveToFreeBackupName(path, &error) : CopyToFreeBackupName(path, &error);
            EXPECT_EQ(kept, PathOf(c.kept)) << error;
            EXPECT_EQ(error, "");
            EXPECT_EQ(Read(PathOf(c.kept)), "unreadable");
            EXPECT_EQ(fs::exists(path), !move);
            for (std::size_t i = 0; i < c.before.size(); ++i) {
                if (i == 0 && c.folder)
                    EXPECT_TRUE(fs::is_directory(PathOf(c.before[i])));
                else if (i == 0 && c.link)
                    EXPECT_TRUE(fs::is_symlink(PathOf(c.before[i])));
                else
                    EXPECT_EQ(Read(PathOf(c.before[i])), c.before[i]);
            }
        }
    }
    // Nothing to move: no name, no error; nothing to copy: the reason.
    fs::remove(path);
    std::string error;
    EXPECT_EQ(MoveToFreeBackupName(path, &error), "");
    EXPECT_EQ(error, "");
    EXPECT_EQ(CopyToFreeBackupName(path, &error), "");
    EXPECT_NE(error, "");
}
