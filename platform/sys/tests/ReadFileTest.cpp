// The reading routine: a regular file is read whole; anything else where a file is expected is
// refused at once with a reason, never a hang or an exception.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>

#include "platform/sys/SafeFile.h"

using namespace vtn::sys;
namespace fs = std::filesystem;

namespace {

// Gives each test its own new folder, so short names such as "f" cannot collide between tests.
class ReadFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = ::testing::TempDir() + "vtn_readfile_XXXXXX";
        // mkdtemp fills in the X characters in place, so the folder name is valid only after this
        // call.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_folder = pattern;
    }
    void TearDown() override {
        // The error_code overload keeps a failed cleanup from throwing out of TearDown.
        std::error_code ignored;
        fs::remove_all(m_folder, ignored);
    }
    std::string PathOf(const std::string& name) const { return m_folder + "/" + name; }
    std::string m_folder;
};

TEST_F(ReadFileTest, ReadsARegularFileWhole) {
    std::string bytes(200000, '\0');
    // The pattern passes through all 256 byte values, zero and line ends included: index 37 gives
    // 259, stored as 3. A read that stopped at a zero byte would fail the comparison.
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7);
    // The temporary stream closes at the end of this statement, so the bytes are in the file
    // before it is read.
    std::ofstream(PathOf("f"), std::ios::binary) << bytes;
    const ReadResult r = ReadFileSafely(PathOf("f"));
    ASSERT_TRUE(r.Ok()) << r.Describe();
    EXPECT_EQ(r.bytes, bytes);
    // An empty file is a success, not a refusal.
    std::ofstream(PathOf("empty"), std::ios::binary).flush();
    EXPECT_TRUE(ReadFileSafely(PathOf("empty")).Ok());
}

// One case: make builds the place inside the test's folder, and step is the failedStep the read
// must report.
struct OddPlace {
    const char* what;
    std::function<std::string(const std::string& folder)> make;  // returns the path to read
    const char* step;
};

class ReadFileOddPlaceTest : public ReadFileTest, public ::testing::WithParamInterface<OddPlace> {};

// Both ways in are tried on the same path: ReadFileSafely must name the step and return no bytes,
// and OpenFileForReading must return null and fill in the reason.
TEST_P(ReadFileOddPlaceTest, IsRefusedAtOnce) {
    const std::string path = GetParam().make(m_folder);
    const ReadResult r = ReadFileSafely(path);
    EXPECT_FALSE(r.Ok());
    EXPECT_EQ(r.failedStep, GetParam().step) << r.Describe();
    EXPECT_TRUE(r.bytes.empty());
    std::string why;
    std::FILE* file = OpenFileForReading(path, &why);
    EXPECT_EQ(file, nullptr);
    // Reached with a stream only when the expectation above has failed; closing it then avoids a
    // leak.
    if (file != nullptr) std::fclose(file);
    EXPECT_FALSE(why.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Places, ReadFileOddPlaceTest,
    ::testing::Values(
        OddPlace{"missing", [](const std::string& f) { return f + "/none"; }, "open"},
        OddPlace{"empty path", [](const std::string&) { return std::string(); }, "open"},
        OddPlace{"directory",
                 [](const std::string& f) {
                     fs::create_directory(f + "/dir");
                     return f + "/dir";
                 },
                 "not a regular file"},
        // Without a writer a blocking open would wait for good.
        OddPlace{"fifo",
                 [](const std::string& f) {
                     ::mkfifo((f + "/fifo").c_str(), 0600);
                     return f + "/fifo";
                 },
                 "not a regular file"},
        OddPlace{"device", [](const std::string&) { return std::string("/dev/null"); },
                 "not a regular file"},
        OddPlace{"link to a directory",
                 [](const std::string& f) {
                     fs::create_directory(f + "/target");
                     // The link is followed by default, so the refusal is the one its target
                     // earns.
                     fs::create_directory_symlink(f + "/target", f + "/link");
                     return f + "/link";
                 },
                 "not a regular file"}),
    [](const auto& info) {
        // GoogleTest accepts no spaces in parameter names, so "link to a directory" becomes
        // "link_to_a_directory".
        std::string name = info.param.what;
        for (char& c : name)
            if (c == ' ') c = '_';
        return name;
    });

TEST_F(ReadFileTest, RulesRefuseLinksAndLargeFiles) {
    std::ofstream(PathOf("f"), std::ios::binary) << "0123456789";
    fs::create_symlink(PathOf("f"), PathOf("link"));
    EXPECT_TRUE(ReadFileSafely(PathOf("link")).Ok());
    EXPECT_FALSE(ReadFileSafely(PathOf("link"), {.noFollow = true}).Ok());
    // The limit is inclusive: the file holds ten bytes, so 9 refuses it and 10 lets it through.
    EXPECT_EQ(ReadFileSafely(PathOf("f"), {.maxBytes = 9}).failedStep, "too large");
    EXPECT_TRUE(ReadFileSafely(PathOf("f"), {.maxBytes = 10}).Ok());
}

TEST_F(ReadFileTest, OpenForReadingGivesABlockingStream) {
    std::ofstream(PathOf("f"), std::ios::binary) << "abc";
    std::FILE* file = OpenFileForReading(PathOf("f"));
    ASSERT_NE(file, nullptr);
    char buffer[4] = {};
    // Reading three bytes into four leaves the last one zero, which EXPECT_STREQ needs as the
    // terminator.
    EXPECT_EQ(std::fread(buffer, 1, 3, file), 3u);
    EXPECT_STREQ(buffer, "abc");
    std::fclose(file);
}

}  // namespace
