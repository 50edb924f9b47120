/*
 * Exercises PowerOff in recording mode only. The environment is read anew on each request, so
 * setting the variables just before the call is enough.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

#include "platform/power/Power.h"

TEST(Power, RecordingRunsWriteOneLinePerRequestAndNeverPowerOff) {
    // mkdtemp writes the final name over the X characters, so this must be a writable array.
    char dir[] = "/tmp/vtn_power_XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string record = std::string(dir) + "/record";
    setenv("VTN_POWER", "record", 1);
    setenv("VTN_POWER_RECORD", record.c_str(), 1);
    EXPECT_TRUE(vtn::power::IsRecording());
    EXPECT_TRUE(vtn::power::PowerOff());
    EXPECT_TRUE(vtn::power::PowerOff());
    std::ifstream in(record);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), "poweroff\npoweroff\n");
    // The file goes first, since rmdir removes only an empty folder.
    unlink(record.c_str());
    rmdir(dir);
}

TEST(Power, AnUnwritableRecordIsAFailureWithAReason) {
    setenv("VTN_POWER", "record", 1);
    setenv("VTN_POWER_RECORD", "/nonexistent-folder/record", 1);
    EXPECT_FALSE(vtn::power::PowerOff());
    EXPECT_FALSE(vtn::power::LastError().empty());
}
