/*
 * Tests for the life of a device, from Create through Present and loss to Release, and for the
 * wrappers around its buffers, surfaces and render targets. The fixture installs one fake 1024 x
 * 768 screen, enumerates it and selects 640 x 480, so the tests share a known starting point. Each
 * test then creates its own YDXDevice from that enumeration and compares sizes, return codes or
 * pixels.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "visual/d3d/YDXDevice.h"

using namespace vtn::gfx;

namespace {

// Keeps a copy of the last image it was shown, so a test can still inspect the pixels after
// Present has returned.
class FixedWindow : public PresentWindow {
public:
    uint32_t ClientWidth() const override { return 64; }
    uint32_t ClientHeight() const override { return 32; }
    void ShowImage(const uint32_t* px, uint32_t w, uint32_t h) override {
        // The width is widened before the multiplication, and the rows are taken as packed without
        // padding: 64 x 32 gives 2048 pixels.
        shown = std::vector<uint32_t>(px, px + size_t(w) * h);
    }
    std::vector<uint32_t> shown;
};

class YDXDeviceTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The screen lists no modes of its own, yet the SelectMode below must still find 640 x
        // 480.
        SetScreens({Screen{"fake", 0, 0, 1024, 768, 60, {}}});
        ASSERT_TRUE(enumeration.Enumerate(true));
        ASSERT_TRUE(enumeration.SelectMode({640, 480, Format::X8R8G8B8, 0, Format::D16}));
    }
    // The screen list outlives the fixture, so it is put back for the tests that follow.
    void TearDown() override { SetScreens({Screen{"default", 0, 0, 1280, 1024, 60, {}}}); }
    YDXEnum enumeration;
};

TEST_F(YDXDeviceTest, WindowedDeviceTakesTheClientSize) {
    FixedWindow window;
    YDXDevice device;
    // The client size of 64 x 32 must win over the selected 640 x 480 mode because the device is
    // windowed.
    ASSERT_EQ(device.Create(&enumeration, &window, true, 0), 1);
    EXPECT_EQ(device.GetBackBufferDesc().width, 64u);
    EXPECT_EQ(device.GetBackBufferDesc().height, 32u);
    Viewport vp;
    device.GetDevice()->GetViewport(&vp);
    EXPECT_EQ(vp.width, 64u);
    EXPECT_GE(device.GetCaps().maxTextureWidth, 2048u);
    device.GetDevice()->Clear(0, nullptr, kClearTarget | kClearZBuffer, 0xFF102030, 1.0f, 0);
    EXPECT_EQ(device.Present(), 1);
    ASSERT_EQ(window.shown.size(), 64u * 32u);
    EXPECT_EQ(window.shown[0], 0xFF102030u);
}

TEST_F(YDXDeviceTest, FullScreenDeviceTakesTheModeSizeAndNoWindowTheDesktop) {
    YDXDevice full, none;
    ASSERT_EQ(full.Create(&enumeration, nullptr, false, 0), 1);
    EXPECT_EQ(full.GetBackBufferDesc().width, 640u);
    // Windowed without a window falls back to the screen's width of 1024, not to the selected
    // mode's 640.
    ASSERT_EQ(none.Create(&enumeration, nullptr, true, 0), 1);
    EXPECT_EQ(none.GetBackBufferDesc().width, 1024u);
    EXPECT_EQ(YDXDevice().Create(nullptr, nullptr, true, 0), 0);
}

TEST_F(YDXDeviceTest, PresentMapsDeviceStates) {
    YDXDevice device;
    EXPECT_EQ(device.Present(), 0);  // no device
    ASSERT_EQ(device.Create(&enumeration, nullptr, true, 0), 1);
    EXPECT_EQ(device.Present(), 1);
    device.GetDevice()->SimulateDeviceLoss(true);
    EXPECT_EQ(device.Present(), -2);
    device.GetDevice()->SimulateDeviceLoss(false);
    // The end of the loss is not yet a working device: Present leaves -2 but returns 0, not 1.
    EXPECT_EQ(device.Present(), 0);
    device.Release();
    EXPECT_EQ(device.GetDevice(), nullptr);
}

TEST_F(YDXDeviceTest, RenderToTextureRestoresTheTarget) {
    YDXDevice device;
    ASSERT_EQ(device.Create(&enumeration, nullptr, true, 0), 1);
    Device* d = device.GetDevice();
    YDXTexture target;
    YDXDepthSurface depth;
    ASSERT_TRUE(target.Create(d, 64, 64, 1, kUsageRenderTarget, Format::A8R8G8B8, Pool::Default));
    ASSERT_TRUE(depth.Create(d, 64, 64, Format::D16));
    std::shared_ptr<Surface> before, during, after;
    d->GetRenderTarget(0, &before);
    RenderTargetState state;
    // A missing texture and a missing state are each refused, and the begin that succeeds comes
    // only after both.
    EXPECT_EQ(BeginRenderToTexture(d, nullptr, &depth, &state), 0);
    EXPECT_EQ(BeginRenderToTexture(d, &target, &depth, nullptr), 0);
    ASSERT_EQ(BeginRenderToTexture(d, &target, &depth, &state), 1);
    d->GetRenderTarget(0, &during);
    EXPECT_EQ(during->GetContainer(), target.Get());
    d->Clear(0, nullptr, kClearTarget | kClearZBuffer, 0xFFFF0000, 1.0f, 0);
    ASSERT_EQ(EndRenderToTexture(d, &state), 1);
    d->GetRenderTarget(0, &after);
    EXPECT_EQ(after, before);
    // The state must let go of its surfaces, or it would keep the old target and depth buffer
    // alive.
    EXPECT_FALSE(state.previousTarget || state.textureSurface || state.previousDepth);
    EXPECT_EQ(EndRenderToTexture(d, nullptr), 0);
    LockedRect lr;
    // Read after the target was switched back, so the red must have landed in the texture itself.
    ASSERT_EQ(target->LockRect(0, &lr, nullptr, kLockReadOnly), kOk);
    EXPECT_EQ(*static_cast<uint32_t*>(lr.bits), 0xFFFF0000u);
    target->UnlockRect(0);
}

TEST_F(YDXDeviceTest, WrappersCreateLockAndRelease) {
    YDXDevice device;
    ASSERT_EQ(device.Create(&enumeration, nullptr, true, 0), 1);
    Device* d = device.GetDevice();
    YDXVB vb;
    YDXIB ib;
    YDXSurface surface;
    ASSERT_TRUE(vb.Create(d, 9600, kUsageWriteOnly | kUsageDynamic, 0, Pool::Default));
    ASSERT_TRUE(ib.Create(d, 600, 0, Format::Index16, Pool::Managed));
    // A colour format cannot hold indices. ib still owns the buffer made one line above, so the
    // refusal must drop that one too.
    EXPECT_FALSE(ib.Create(d, 600, 0, Format::A8R8G8B8, Pool::Managed));
    EXPECT_FALSE(ib);  // a failed create leaves nothing behind
    void* p = nullptr;
    EXPECT_TRUE(vb.Lock(&p));
    EXPECT_NE(p, nullptr);
    EXPECT_TRUE(vb.Unlock());
    EXPECT_EQ(vb.GetLength(), 9600u);
    ASSERT_TRUE(surface.Create(d, 74, 54, Format::X8R8G8B8));
    EXPECT_EQ(surface.GetWidth(), 74u);
    EXPECT_EQ(surface.GetHeight(), 54u);
    vb.Release();
    EXPECT_FALSE(vb);
    EXPECT_FALSE(vb.Lock(&p));
}

TEST_F(YDXDeviceTest, RenderTargetFormatsOverX8Adapter) {
    YDXDevice device;
    ASSERT_EQ(device.Create(&enumeration, nullptr, true, 0), 1);
    auto* d3d = device.GetDirect3D().get();
    EXPECT_TRUE(CheckRenderTargetFormat(d3d, Format::A8R8G8B8, Format::X8R8G8B8));
    EXPECT_TRUE(CheckRenderTargetFormat(d3d, Format::X8R8G8B8, Format::X8R8G8B8));
    EXPECT_FALSE(CheckRenderTargetFormat(d3d, Format::A4R4G4B4, Format::X8R8G8B8));
}

}  // namespace
