// Reader modules loaded by a program that is not in the program folder, as another host would
// load them: the codecs they need are found beside the modules.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/sys/Folders.h"
#include "tests/TestPaths.h"
#include "tolva/common/tests/FileReaderHost.h"

using tolva::uint;

namespace {

const std::string kFixtures = VTN_FIXTURE_DIR;

}  // namespace

TEST(ReaderBackends, ModulesLoadedFromElsewhereReadWhatNeedsTheirBackends) {
    // This program's own folder has no backends beside it.
    ASSERT_NE(access((vtn::sys::ProgramFolder() + "/backends").c_str(), F_OK), 0);
    struct Case {
        const char* module;
        const char* file;
    } cases[] = {{MODULE_PATH, "sweep.mp3"},
                 {MODULE_PATH, "sweep.wma"},
                 {WAV_MODULE_PATH, "ima_adpcm.wav"},
                 {WAV_MODULE_PATH, "mp3_in.wav"}};
    for (const Case& c : cases) {
        tolva::testing::FileReaderModule m;
        ASSERT_TRUE(m.Load(c.module));
        void* object = m.createObject();
        ASSERT_NE(object, nullptr);
        EXPECT_TRUE(m.openFile(object, (kFixtures + "/" + c.file).c_str())) << c.file;
        uint size = 0;
        EXPECT_TRUE(m.getDataSize(object, &size)) << c.file;
        EXPECT_GT(size, 0u) << c.file;
        // Decoded sound, not silence.
        const std::vector<uint8_t> all = m.ReadAll(object, 65536);
        EXPECT_GT(all.size(), size / 2) << c.file;
        EXPECT_NE(std::count(all.begin(), all.end(), 0), static_cast<long>(all.size())) << c.file;
        EXPECT_EQ(m.releaseObject(object), 0);
    }
}
