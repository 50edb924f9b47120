/*
 * Prints a solid red image into a PDF file, has pdftoppm turn the page into a picture and measures
 * where the red landed. SetPrintToFile has to come before Print and is reset right after it, so
 * that the target does not stay set for later tests.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <cstdlib>
#include <filesystem>

#include "foundation/dib/YDibDC.h"
#include "platform/ui/Print.h"
#include "platform/ui/tests/UiEnvironment.h"

using namespace vtn::dib;
namespace fs = std::filesystem;

namespace {

// Renders the first page of a PDF with pdftoppm at a low resolution.
QImage RenderPage(const fs::path& pdf) {
    const fs::path stem = pdf.parent_path() / "page";
    // With -singlefile the output is named page.png, without a page number, which is the name read
    // back below.
    const std::string cmd =
        "pdftoppm -png -r 30 -singlefile '" + pdf.string() + "' '" + stem.string() + "'";
    if (std::system(cmd.c_str()) != 0) return {};
    return QImage(QString::fromStdString(stem.string() + ".png"));
}

bool IsRed(QRgb p) {
    return qRed(p) > 200 && qGreen(p) < 60 && qBlue(p) < 60;
}

}  // namespace

TEST(YDibPrint, WideImageSpansThePageWidthFromTheTopLeft) {
    const fs::path dir = fs::path(::testing::TempDir()) / "ydibprint";
    fs::create_directories(dir);
    const fs::path pdf = dir / "out.pdf";
    // A PDF left by an earlier run could otherwise be measured in place of a new one.
    fs::remove(pdf);
    vtn::ui::SetPrintToFile(pdf.string());
    YDibDC image;
    ASSERT_TRUE(image.Create(400, 100, 32));
    image.Fill(Rgb(255, 0, 0));
    ASSERT_TRUE(image.Print(1, false));  // portrait
    vtn::ui::SetPrintToFile({});
    const QImage page = RenderPage(pdf);
    ASSERT_FALSE(page.isNull());
    ASSERT_GT(page.height(), page.width());
    // The picture fills the printable width from its top-left corner, a quarter as high.
    QRect red;
    // Uniting one-pixel rectangles gives the bounding box of the red pixels.
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x)
            if (IsRed(page.pixel(x, y))) red |= QRect(x, y, 1, 1);
    ASSERT_FALSE(red.isEmpty());
    // At 30 dots per inch a width of 8 inches is 240 pixels by 60, and one row more or less
    // already moves the ratio by about 0.07.
    EXPECT_NEAR(static_cast<double>(red.width()) / red.height(), 4.0, 0.25);
    EXPECT_LT(red.left(), page.width() / 8);
    EXPECT_LT(red.top(), page.height() / 8);
    EXPECT_GT(red.width(), page.width() * 3 / 4);
    EXPECT_EQ(page.pixel(page.width() / 2, red.bottom() + 10) & 0xFFFFFF, 0xFFFFFFu);
}

TEST(YDibPrint, EmptyImagePrintsNothing) {
    YDibDC empty;
    EXPECT_FALSE(empty.Print(2, false));
}
