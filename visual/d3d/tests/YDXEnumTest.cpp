/*
 * Tests for building the adapter, device and mode lists from the screens and for moving the
 * current selection through them. Enumerate works from the global screen list, so each test
 * installs its fake screens first and the fixture restores a default screen afterwards. Together
 * they pin down which modes survive, how they are ordered, which one becomes current and what a
 * refused selection leaves behind.
 */
#include <gtest/gtest.h>

#include "visual/d3d/YDXEnum.h"

using namespace vtn::gfx;

namespace {

Screen FakeScreen(std::vector<DisplayMode> modes) {
    Screen s{"fake", 0, 0, 1024, 768, 60, std::move(modes)};
    return s;
}

class YDXEnumTest : public ::testing::Test {
protected:
    void TearDown() override { SetScreens({Screen{"default", 0, 0, 1280, 1024, 60, {}}}); }
};

// Seven modes go in and four come out: the 75 Hz twin, the 350-line mode and the R5G6B5 mode are
// dropped.
TEST_F(YDXEnumTest, ModesAreDistinctSortedAndLargeEnough) {
    SetScreens({FakeScreen({{1024, 768, 60, Format::X8R8G8B8},
                            {800, 600, 60, Format::X8R8G8B8},
                            {1024, 768, 75, Format::X8R8G8B8},  // refresh rate only differs
                            {640, 480, 60, Format::X8R8G8B8},
                            {640, 350, 60, Format::X8R8G8B8},  // too low
                            {1024, 600, 60, Format::X8R8G8B8},
                            {800, 600, 60, Format::R5G6B5}})});  // not X8R8G8B8
    YDXEnum e;
    ASSERT_TRUE(e.Enumerate(true));
    ASSERT_EQ(e.GetAdapterCount(), 1u);
    EXPECT_EQ(e.GetCurrentDevice().typeName, "HAL");
    const auto& modes = e.GetCurrentDeviceModes();
    ASSERT_EQ(modes.size(), 4u);
    // Sorted by width first and then by height, so 1024 x 600 stands before 1024 x 768.
    const std::pair<uint32_t, uint32_t> expected[] = {
        {640, 480}, {800, 600}, {1024, 600}, {1024, 768}};
    for (size_t i = 0; i < modes.size(); ++i) {
        EXPECT_EQ(modes[i].width, expected[i].first);
        EXPECT_EQ(modes[i].height, expected[i].second);
        EXPECT_EQ(modes[i].format, Format::X8R8G8B8);
        EXPECT_EQ(modes[i].depthFormat, Format::D16);
        EXPECT_EQ(modes[i].behaviorFlags, 0x54u);  // hardware, pure, multithreaded
    }
    EXPECT_EQ(e.GetCurrentModeIndex(), 0u);  // the 640 x 480 mode
    EXPECT_TRUE(e.GetCurrentDevice().windowed);
}

TEST_F(YDXEnumTest, WithoutSixForty480TheFirstModeIsCurrent) {
    SetScreens({FakeScreen({{1024, 768, 60, Format::X8R8G8B8}, {800, 600, 60, Format::X8R8G8B8}})});
    YDXEnum e;
    ASSERT_TRUE(e.Enumerate(true));
    EXPECT_EQ(e.GetCurrentModeIndex(), 0u);
    // Index 0 counts in the sorted list: 800 x 600 comes first although the screen names 1024 x
    // 768 first.
    EXPECT_EQ(e.GetCurrentMode().width, 800u);
}

TEST_F(YDXEnumTest, NoUsableModeMeansNoDevice) {
    // One mode has too few lines and the other the wrong format, so the only screen offers
    // nothing.
    SetScreens({FakeScreen({{640, 399, 60, Format::X8R8G8B8}, {800, 600, 60, Format::R5G6B5}})});
    YDXEnum e;
    EXPECT_FALSE(e.Enumerate(true));
    // The same object is enumerated again, so this also shows that no adapter of an earlier run
    // stays in the count.
    SetScreens({});
    EXPECT_FALSE(e.Enumerate(true));
    EXPECT_EQ(e.GetAdapterCount(), 0u);
}

TEST_F(YDXEnumTest, TwoScreensAreTwoAdaptersAndSelectionChecksBounds) {
    SetScreens({FakeScreen({{1024, 768, 60, Format::X8R8G8B8}}),
                FakeScreen({{800, 600, 60, Format::X8R8G8B8}})});
    YDXEnum e;
    ASSERT_TRUE(e.Enumerate(true));
    ASSERT_EQ(e.GetAdapterCount(), 2u);
    EXPECT_TRUE(e.SelectDevice(1, 0));
    EXPECT_EQ(e.GetCurrentAdapterIndex(), 1u);
    EXPECT_EQ(e.GetCurrentMode().width, 800u);
    // Adapter 2 is past the last one, and adapter 0 has no second device. Both refusals must leave
    // adapter 1 selected.
    EXPECT_FALSE(e.SelectDevice(2, 0));
    EXPECT_FALSE(e.SelectDevice(0, 1));
    EXPECT_EQ(e.GetCurrentAdapterIndex(), 1u);
}

TEST_F(YDXEnumTest, SelectModeMatchesSizeFormatAndDepth) {
    SetScreens({FakeScreen({{1024, 768, 60, Format::X8R8G8B8}, {640, 480, 60, Format::X8R8G8B8}})});
    YDXEnum e;
    ASSERT_TRUE(e.Enumerate(true));
    // The behaviour flags are passed as 0 and the mode is still found, so they take no part in the
    // match.
    EXPECT_TRUE(e.SelectMode({1024, 768, Format::X8R8G8B8, 0, Format::D16}));
    EXPECT_EQ(e.GetCurrentModeIndex(), 1u);
    // Only the depth format differs from the mode that was just found.
    EXPECT_FALSE(e.SelectMode({1024, 768, Format::X8R8G8B8, 0, Format::D24S8}));
    EXPECT_FALSE(e.SelectMode({1280, 1024, Format::X8R8G8B8, 0, Format::D16}));
    EXPECT_EQ(e.GetCurrentModeIndex(), 1u);
}

TEST_F(YDXEnumTest, DeviceWithoutHardwareTransformGetsSoftwareProcessing) {
    SetScreens({FakeScreen({{640, 480, 60, Format::X8R8G8B8}})});
    YDXEnum e;
    std::vector<uint32_t> offered;
    // Each refusal makes the enumeration offer the next set of flags. The first accepted set ends
    // the search and is stored in the mode, here the fourth, 0x24.
    e.SetConfirmDevice([&offered](const Caps&, uint32_t flags, Format) {
        offered.push_back(flags);
        return flags == 0x24 ? 1 : 0;  // accept only software processing
    });
    ASSERT_TRUE(e.Enumerate(true));
    EXPECT_EQ(offered, (std::vector<uint32_t>{0x54, 0x44, 0x84, 0x24}));
    EXPECT_EQ(e.GetCurrentMode().behaviorFlags, 0x24u);
}

}  // namespace
