/*
 * Drives a real HtmlView inside a parent window and checks which pages it shows, which addresses
 * it reports and where its pictures may come from. Pages are written to one temporary folder,
 * opened with Navigate, and followed further with ClickLink; the outcome is read back as plain
 * text, as the stored address or as grabbed pixels. In each test the view is declared after its
 * frame, so it is destroyed before its parent window.
 */
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QWidget>
#include <filesystem>
#include <fstream>

#include "platform/html/HtmlView.h"
#include "platform/ui/Application.h"
#include "platform/ui/tests/UiEnvironment.h"
#include "tests/ProcessTempFolder.h"

using namespace vtn;
namespace fs = std::filesystem;

namespace {

class Frame : public ui::Window {};

// The stream is a temporary that closes at the end of its statement, so the page is complete on
// disk before its path is returned. Pages share one folder, which lets a relative link such as
// second.html resolve from a page beside it.
fs::path WritePage(const char* name, const std::string& html) {
    const fs::path p = fs::path(vtn::testsupport::ProcessTempFolder()) / name;
    std::ofstream(p) << html;
    return p;
}

}  // namespace

TEST(HtmlView, ShowsALocalPageAndReportsEveryLinkBeforeFollowingIt) {
    Frame frame;
    ASSERT_TRUE(frame.Create(
        {.name = "frame", .style = ui::WS_POPUP | ui::WS_VISIBLE, .rect = {0, 0, 300, 200}}));
    html::HtmlView view;
    ASSERT_TRUE(view.Create(frame.Handle(), {0, 0, 300, 200}));
    EXPECT_EQ(ui::GetParent(view.Handle()), frame.Handle());
    std::vector<std::string> seen;
    view.SetBeforeNavigate([&](const std::string& url) {
        seen.push_back(url);
        return true;
    });
    const fs::path second = WritePage("second.html", "<html><body>Second page</body></html>");
    const fs::path first = WritePage(
        "first.html",
        "<html><head><title>VTN-Voice</title></head><body>Hello <a href='#CMD_QUIT'>quit</a> "
        "<a href='second.html'>next</a></body></html>");
    ASSERT_TRUE(view.Navigate(first.string()));
    EXPECT_NE(view.PlainText().find("Hello"), std::string::npos);
    // A fragment alone resolves to the page already shown, so ClickLink asks the handler itself
    // and scrolls instead of loading. The count goes from 1, for the Navigate above, to 2.
    view.ClickLink("#CMD_QUIT");
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_NE(seen[1].find("#CMD_QUIT"), std::string::npos);
    // This link resolves against first.html to another file and goes through Navigate, which is
    // where the handler is asked; the count must be 3, not 4, as ClickLink does not ask as well.
    view.ClickLink("second.html");
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_NE(seen[2].find("second.html"), std::string::npos);
    EXPECT_NE(view.PlainText().find("Second page"), std::string::npos);
}

TEST(HtmlView, RemotePagesComeOnlyThroughTheOwnersFetcher) {
    Frame frame;
    ASSERT_TRUE(frame.Create({.name = "frame", .style = ui::WS_POPUP, .rect = {0, 0, 100, 100}}));
    html::HtmlView view;
    ASSERT_TRUE(view.Create(frame.Handle(), {0, 0, 100, 100}));
    // With no fetcher set, an address that is not a local file is refused.
    EXPECT_FALSE(view.Navigate("http://example.invalid/vtn_voice/defaultpage.html"));
    view.SetFetcher([](const std::string& url) -> std::optional<std::string> {
        if (url.find("defaultpage") == std::string::npos) return std::nullopt;
        return "<html><body>Info page</body></html>";
    });
    EXPECT_TRUE(view.Navigate("http://example.invalid/vtn_voice/defaultpage.html"));
    EXPECT_NE(view.PlainText().find("Info page"), std::string::npos);
    // The fetcher returns nothing here, and Navigate gives up before SetHtml, so the earlier page
    // must still be showing.
    EXPECT_FALSE(view.Navigate("http://example.invalid/missing.html"));
    EXPECT_NE(view.PlainText().find("Info page"), std::string::npos);
    EXPECT_FALSE(view.Navigate("/nonexistent/page.html"));
}

TEST(HtmlView, OwnerCancelsANavigationAndTheViewStaysOnItsPage) {
    Frame frame;
    ASSERT_TRUE(frame.Create({.name = "frame", .style = ui::WS_POPUP, .rect = {0, 0, 200, 100}}));
    html::HtmlView view;
    ASSERT_TRUE(view.Create(frame.Handle(), {0, 0, 200, 100}));
    const fs::path other = WritePage("other.html", "<html><body>Other page</body></html>");
    const fs::path start =
        WritePage("start.html", "<html><body>Start page <a name='end'>end</a></body></html>");
    ASSERT_TRUE(view.Navigate(start.string()));
    // The handler is set after the start page has loaded, so that first navigation is not among
    // the three counted below.
    std::vector<std::string> asked;
    view.SetBeforeNavigate([&](const std::string& url) {
        asked.push_back(url);
        return false;
    });
    EXPECT_FALSE(view.Navigate(other.string()));
    view.ClickLink("other.html");
    view.ClickLink("#end");
    EXPECT_EQ(asked.size(), 3u);
    // Navigate stores the address as it was passed in, a plain path here, after SetHtml has stored
    // the file URL form; the comparison with start.string() relies on that order.
    EXPECT_EQ(view.Url(), start.string());
    EXPECT_NE(view.PlainText().find("Start page"), std::string::npos);
}

TEST(HtmlView, OnlyAPageFromALocalFileShowsPicturesFromLocalFiles) {
    QImage red(40, 40, QImage::Format_RGB32);
    red.fill(Qt::red);
    const fs::path picture = fs::path(vtn::testsupport::ProcessTempFolder()) / "red.png";
    ASSERT_TRUE(red.save(QString::fromStdString(picture.string())));
    // The same picture is named twice, by absolute file URL and by relative name, to cover both
    // ways a page can reach it.
    const std::string html =
        "<html><body><img src='file://" + picture.string() + "'><img src='red.png'></body></html>";
    // Gives the share of the view's pixels that are clearly red. One 40 by 40 picture covers 1600
    // of 200 x 100 = 20000 pixels, or 0.08, so a single picture is enough to pass the 0.05 limit
    // below.
    const auto redShare = [](html::HtmlView& view) {
        const QImage shown = view.Widget()->grab().toImage();
        int reds = 0;
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x) {
                const QColor c = shown.pixelColor(x, y);
                if (c.red() > 200 && c.green() < 60 && c.blue() < 60) ++reds;
            }
        return static_cast<double>(reds) / (shown.width() * shown.height());
    };
    Frame frame;
    ASSERT_TRUE(frame.Create(
        {.name = "frame", .style = ui::WS_POPUP | ui::WS_VISIBLE, .rect = {0, 0, 200, 100}}));
    html::HtmlView view;
    ASSERT_TRUE(view.Create(frame.Handle(), {0, 0, 200, 100}));
    const fs::path local = WritePage("pictures.html", html);
    ASSERT_TRUE(view.Navigate(local.string()));
    EXPECT_GT(redShare(view), 0.05) << "a local page shows its pictures";
    // The served page has the very same HTML, so only where it came from can account for the
    // missing red.
    view.SetFetcher([&](const std::string&) -> std::optional<std::string> { return html; });
    ASSERT_TRUE(view.Navigate("http://example.invalid/vtn_voice/defaultpage.html"));
    EXPECT_EQ(redShare(view), 0.0) << "a served page read a local picture";
}
