#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <sstream>

#include "app/SingleInstance.h"

using vtn::app::SingleInstance;

namespace {
// A private runtime folder for each test.
struct RuntimeDir {
    RuntimeDir() {
        char tmpl[] = "/tmp/vtn_instance_XXXXXX";
        path = mkdtemp(tmpl);
        setenv("XDG_RUNTIME_DIR", path.c_str(), 1);
    }
    ~RuntimeDir() { std::system(("rm -rf " + path).c_str()); }
    std::string path;
};

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}
}  // namespace

TEST(SingleInstance, OnlyTheFirstStartClaimsAndTheSocketIsOwnerOnly) {
    RuntimeDir dir;
    SingleInstance first, second;
    EXPECT_TRUE(first.Claim());
    EXPECT_FALSE(second.Claim());
    struct stat st {};
    ASSERT_EQ(stat(first.SocketPath().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 077, 0u);
}

TEST(SingleInstance, AStaleSocketFromACrashIsTakenOver) {
    RuntimeDir dir;
    {
        SingleInstance crashed;
        ASSERT_TRUE(crashed.Claim());
        // Leave the socket file behind as a crash would.
        std::system(("cp -a " + crashed.SocketPath() + " " + dir.path + "/keep").c_str());
    }
    std::rename((dir.path + "/keep").c_str(), (dir.path + "/vtn_voice.sock").c_str());
    SingleInstance next;
    EXPECT_TRUE(next.Claim());
}

TEST(SingleInstance, NoArgumentsRaisesOnlyAndWritesNoFile) {
    RuntimeDir dir;
    SingleInstance first;
    ASSERT_TRUE(first.Claim());
    std::atomic<int> raised{0}, handed{0};
    first.Listen({[&] { ++raised; }, [&] { ++handed; }});
    SingleInstance later;
    const std::string file = dir.path + "/tempDat.dat";
    EXPECT_TRUE(later.HandOver("", file));
    EXPECT_EQ(raised.load(), 1);
    EXPECT_EQ(handed.load(), 0);
    EXPECT_NE(access(file.c_str(), F_OK), 0);
}

TEST(SingleInstance, ArgumentsAreHandedOverByteForByteBeforeTheMessage) {
    RuntimeDir dir;
    SingleInstance first;
    ASSERT_TRUE(first.Claim());
    const std::string file = dir.path + "/tempDat.dat";
    std::string seen;
    first.Listen({[] {}, [&] { seen = ReadFile(file); }});
    const std::string args = "\"/home/u/My Presets/a.PS2\" \"/tmp/b.PS\"";
    SingleInstance later;
    EXPECT_TRUE(later.HandOver(args, file));
    EXPECT_EQ(seen, args);
    EXPECT_EQ(ReadFile(file), args);
}

TEST(SingleInstance, AFileThatCannotBeWrittenSendsOnlyTheRaise) {
    RuntimeDir dir;
    SingleInstance first;
    ASSERT_TRUE(first.Claim());
    std::atomic<int> handed{0};
    first.Listen({[] {}, [&] { ++handed; }});
    SingleInstance later;
    EXPECT_TRUE(later.HandOver("x.PS", dir.path + "/missing/tempDat.dat"));
    EXPECT_EQ(handed.load(), 0);
}

TEST(SingleInstance, CommandLineTextQuotesEveryArgument) {
    char a0[] = "vtn_voice", a1[] = "/tmp/My File.PS", a2[] = "b.PS";
    char* argv[] = {a0, a1, a2};
    EXPECT_EQ(vtn::app::CommandLineText(3, argv), "\"/tmp/My File.PS\" \"b.PS\"");
    EXPECT_EQ(vtn::app::CommandLineText(1, argv), "");
}
