/*
 * Checks how the program, documents and pictures folders are found. User folders come from a
 * user-dirs file under XDG_CONFIG_HOME, with a fixed name under HOME as the fallback. Tests that
 * go through the environment must set both variables before asking, since setenv changes the whole
 * process.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/sys/Folders.h"

using namespace vtn::sys;

TEST(Folders, ProgramFolderHoldsTheRunningExecutable) {
    std::filesystem::path folder = ProgramFolder();
    EXPECT_TRUE(folder.is_absolute());
    EXPECT_TRUE(std::filesystem::exists(folder / "platform_sys_tests"));
}

TEST(Folders, UserDirsEntryExpandsHomeAndIgnoresOtherKeys) {
    const std::string text =
        "# comment\nXDG_DOCUMENTS_DIR=\"$HOME/Docs\"\nXDG_PICTURES_DIR=\"/data/pics\"\n";
    EXPECT_EQ(ParseUserDirsEntry(text, "XDG_DOCUMENTS_DIR", "/home/u"), "/home/u/Docs");
    EXPECT_EQ(ParseUserDirsEntry(text, "XDG_PICTURES_DIR", "/home/u"), "/data/pics");
    EXPECT_EQ(ParseUserDirsEntry(text, "XDG_MUSIC_DIR", "/home/u"), "");
    // A value that is neither absolute nor under $HOME counts as no entry, the same empty result
    // as a missing key.
    EXPECT_EQ(ParseUserDirsEntry("XDG_PICTURES_DIR=\"relative\"\n", "XDG_PICTURES_DIR", "/h"), "");
}

TEST(Folders, PicturesFallsBackUnderHome) {
    setenv("HOME", "/tmp/vtn-home-test", 1);
    setenv("XDG_CONFIG_HOME", "/tmp/vtn-home-test/none", 1);
    EXPECT_EQ(PicturesFolder(), "/tmp/vtn-home-test/Pictures");
    EXPECT_EQ(DocumentsFolder(), "/tmp/vtn-home-test/Documents");
}

// A user-dirs file far larger than any real one is passed over unread, like a missing one.
TEST(Folders, AHugeUserDirsFileIsPassedOver) {
    std::string folder = ::testing::TempDir() + "vtn_folders_XXXXXX";
    ASSERT_NE(mkdtemp(folder.data()), nullptr);
    setenv("HOME", folder.c_str(), 1);
    setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
    const std::string entry = "XDG_PICTURES_DIR=\"/data/pics\"\n";
    std::ofstream(folder + "/user-dirs.dirs", std::ios::binary) << entry;
    EXPECT_EQ(PicturesFolder(), "/data/pics");
    // The valid entry still comes first, followed by 2 << 20 = 2,097,152 filler bytes, so only the
    // size can explain the fallback.
    std::ofstream(folder + "/user-dirs.dirs", std::ios::binary)
        << entry << std::string(2 << 20, '#') << "\n";
    EXPECT_EQ(PicturesFolder(), folder + "/Pictures");
    std::filesystem::remove_all(folder);
}
