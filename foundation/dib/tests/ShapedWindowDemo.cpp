// A skinned, shaped window with text drawn through YDibDC, checked on a real X server: the
// colour-keyed parts of the skin are holes that show what lies behind. Set
// VTN_DEMO_SECONDS=N to keep the windows up for a look.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <cstdlib>
#include <string>

#include "foundation/dib/YDibDC.h"
#include "platform/ui/Application.h"
#include "platform/ui/Window.h"
#include "platform/ui/tests/UiEnvironment.h"

using namespace vtn;
using dib::Rgb;

namespace {

constexpr dib::ColorRef kKey = Rgb(0, 0, 255);
constexpr dib::ColorRef kPanel = Rgb(200, 200, 200);
constexpr dib::ColorRef kBehind = Rgb(0, 160, 0);

// Paints one image, as every skinned window does.
class SkinWindow : public ui::Window {
public:
    explicit SkinWindow(YDibDC* image) : m_image(image) {}
    ~SkinWindow() override { Destroy(); }
    ui::LResult WindowProc(std::uint32_t m, ui::WParam w, ui::LParam l) override {
        if (m == ui::WM_PAINT) {
            if (ui::PaintContext* dc = PaintDC())
                dc->Blit(m_image->Surface(), dc->Invalid(),
                         {dc->Invalid().left, dc->Invalid().top});
            return 0;
        }
        return DefWindowProc(m, w, l);
    }

private:
    YDibDC* m_image;
};

// The skin: a panel with the key colour around its corners and in a square hole.
void DrawSkin(YDibDC& skin) {
    skin.Create(240, 120, 32);
    skin.Fill(kKey);
    skin.FillSolidRect({10, 10, 230, 110}, kPanel);
    skin.FillSolidRect({180, 40, 220, 80}, kKey);
    skin.SetBkMode(dib::BkMode::Transparent);
    skin.SetTextColor(Rgb(0, 0, 0));
    DrawDibText(&skin, "Voice colour", {20, 20, 170, 100},
                dib::dt::kSingleLine | dib::dt::kVCenter | dib::dt::kCenter, "Arial", 700, 18);
}

QImage Screenshot(const ui::Rect& r) {
    return QGuiApplication::primaryScreen()
        ->grabWindow(0, r.left, r.top, r.Width(), r.Height())
        .toImage();
}

bool Near(QRgb p, dib::ColorRef c) {
    return std::abs(qRed(p) - dib::RedOf(c)) < 8 && std::abs(qGreen(p) - dib::GreenOf(c)) < 8 &&
           std::abs(qBlue(p) - dib::BlueOf(c)) < 8;
}

}  // namespace

TEST(ShapedWindowDemo, HolesOfTheSkinShowWhatIsBehindOnTheXServer) {
    if (!ui::HasNativeWindows()) GTEST_SKIP() << "needs an X server (run under xvfb-run)";
    YDibDC behindImage, skin;
    behindImage.Create(300, 160, 32);
    behindImage.Fill(kBehind);
    DrawSkin(skin);
    auto region = skin.CreateRegion(kKey, 0);
    ASSERT_TRUE(region);

    SkinWindow behind(&behindImage), front(&skin);
    ASSERT_TRUE(behind.Create(
        {.name = "Behind", .style = ui::WS_POPUP | ui::WS_VISIBLE, .rect = {40, 40, 340, 200}}));
    ASSERT_TRUE(front.Create({.name = "Skin", .style = ui::WS_POPUP, .rect = {70, 60, 310, 180}}));
    ASSERT_TRUE(ui::SetWindowRegion(front.Handle(), *region, true));
    ui::ShowWindow(front.Handle(), ui::SW_SHOW);
    ui::PumpMessages(300);
    ui::UpdateWindow(front.Handle());
    ui::PumpMessages(200);

    const QImage shot = Screenshot(ui::GetWindowRect(front.Handle()));
    ASSERT_FALSE(shot.isNull());
    EXPECT_TRUE(Near(shot.pixel(200, 60), kBehind)) << std::hex << shot.pixel(200, 60);  // the hole
    EXPECT_TRUE(Near(shot.pixel(2, 2), kBehind)) << std::hex << shot.pixel(2, 2);        // a corner
    EXPECT_TRUE(Near(shot.pixel(15, 15), kPanel)) << std::hex << shot.pixel(15, 15);
    int text = 0;
    for (int y = 20; y < 100; ++y)
        for (int x = 20; x < 170; ++x) text += qRed(shot.pixel(x, y)) < 100;
    EXPECT_GT(text, 50);

    if (const char* s = std::getenv("VTN_DEMO_SECONDS")) ui::PumpMessages(std::atoi(s) * 1000);
}

TEST(ShapedWindowDemo, RenderersGetANativeChildWindow) {
    if (!ui::HasNativeWindows()) GTEST_SKIP() << "needs an X server (run under xvfb-run)";
    YDibDC image;
    image.Create(10, 10, 32);
    SkinWindow top(&image);
    ASSERT_TRUE(top.Create(
        {.name = "Main", .style = ui::WS_POPUP | ui::WS_VISIBLE, .rect = {0, 0, 320, 240}}));
    ui::Window render;
    ASSERT_TRUE(render.Create({.name = "RenderSurface",
                               .style = ui::WS_CHILD | ui::WS_VISIBLE,
                               .rect = {10, 10, 170, 130},
                               .parent = top.Handle(),
                               .native = true}));
    ui::PumpMessages(100);
    const std::uintptr_t id = ui::NativeWindowId(render.Handle());
    ASSERT_NE(id, 0u);
    // The X server knows the window and its size.
    const std::string cmd = "xwininfo -id " + std::to_string(id) + " | grep -q 'Width: 160'";
    EXPECT_EQ(std::system(cmd.c_str()), 0);
    EXPECT_NE(ui::NativeWindowId(top.Handle()), id);  // a window of its own, not its parent's
}
