// The shutter click is read once at start: a file far larger than any click is refused unread,
// so it cannot hold the start, and the start can say why.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "app/ClickSound.h"

namespace {

TEST(ClickSound, AFileLargerThanAnyClickIsRefusedUnread) {
    std::string folder = ::testing::TempDir() + "vtn_click_XXXXXX";
    ASSERT_NE(::mkdtemp(folder.data()), nullptr);
    const std::string path = folder + "/click.wav";
    // A whole WAV of one sample frame, then zeros (sparse) that no chunk claims.
    const char header[] =
        "RIFF\x28\0\0\0WAVEfmt \x10\0\0\0\x01\0\x02\0\x44\xAC\0\0"
        "\x10\xB1\x02\0\x04\0\x10\0data\x04\0\0\0\x01\0\x02\0";
    std::ofstream(path, std::ios::binary).write(header, sizeof header - 1);
    vtn::app::ClickSound click;
    EXPECT_TRUE(click.Load(path));
    EXPECT_FALSE(click.TooLarge());
    ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(vtn::app::ClickSound::kMaxBytes) + 1), 0);
    EXPECT_FALSE(click.Load(path));
    EXPECT_TRUE(click.TooLarge());
    EXPECT_FALSE(click.Load(folder + "/missing.wav"));
    EXPECT_FALSE(click.TooLarge());
    ::unlink(path.c_str());
    ::rmdir(folder.c_str());
}

}  // namespace
