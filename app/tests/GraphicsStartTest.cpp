// The graphics step of the start on a device that renders into none of the formats the picture
// needs: the start fails with that step's message and its code, and no window is left.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "app/MainWindow.h"
#include "app/tests/InProcessShell.h"
#include "audio/AudioStartup.h"
#include "platform/gfx/Direct3D.h"
#include "platform/ui/Shell.h"
#include "tests/TestPaths.h"

TEST(GraphicsStart, NoRenderTargetFormatFailsTheStartWithItsCode) {
    vtn::test::ProgramFolderCopy folder("vtn_graphics");
    setenv("VTN_SOUND", "null", 1);
    setenv("VTN_MIXER", "null", 1);
    setenv("VTN_POWER", "record", 1);
    setenv("VTN_POWER_RECORD", (folder.dir + "/power").c_str(), 1);
    std::vector<std::string> messages;
    vtn::ui::SetMessageBoxAnswerer(
        [&](const std::string& text, const std::string& caption, unsigned) {
            messages.push_back(caption + ": " + text);
            return vtn::ui::IDOK;
        });
    vtn::gfx::SetRenderTargetFormats({vtn::gfx::Format::R5G6B5});
    // The modules of the build's own folder, beside the libraries this test is linked with.
    EXPECT_FALSE(vtn::test::CreateMainWindow(folder, VTN_BIN_DIR));
    EXPECT_EQ(messages, std::vector<std::string>{
                            "Error: Your graphic card Spec. is lower than what it is required. VTN "
                            "could not be open.. (-6) "});
    EXPECT_FALSE(g_mainWnd.IsCreated());
    vtn::gfx::SetRenderTargetFormats({});
    vtn::ui::SetMessageBoxAnswerer(nullptr);
    vtn::audio::DestroyAudioModules();
}
