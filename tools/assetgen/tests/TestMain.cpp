// The painters need a GUI application for their fonts; one lives for the whole test run.
#include <gtest/gtest.h>

#include <QGuiApplication>

#include "tests/TestPaths.h"
#include "tools/assetgen/tests/Generated.h"

namespace {

// The test framework calls SetUp before the first test and TearDown after the last.
class GuiEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        // Qt keeps references to argc and argv, so they must outlive the application object; hence
        // static.
        static int argc = 1;
        static char name[] = "assetgen_tests";
        static char* argv[] = {name, nullptr};
        m_app = std::make_unique<QGuiApplication>(argc, argv);
    }
    void TearDown() override { m_app.reset(); }

private:
    std::unique_ptr<QGuiApplication> m_app;
};

// Registered during static initialisation; the framework owns and deletes the object.
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new GuiEnvironment);

}  // namespace

const vtn::assetgen::GeneratedData& Generated() {
    // Runs once, on first use, and is never freed, so references stay valid.
    static const auto* const data = [] {
        auto* out = new vtn::assetgen::GeneratedData;
        std::string error;
        EXPECT_TRUE(vtn::assetgen::Generate(std::string(VTN_SOURCE_DIR) + "/assets", *out, error))
            << error;
        return out;
    }();
    return *data;
}
