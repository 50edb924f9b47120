#include <gtest/gtest.h>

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
    view.SetBeforeNavigate([&](const std::string& url) { seen.push_back(url); });
    const fs::path second = WritePage("second.html", "<html><body>Second page</body></html>");
    const fs::path first = WritePage(
        "first.html",
        "<html><head><title>VTN-Voice</title></head><body>Hello <a href='#CMD_QUIT'>quit</a> "
        "<a href='second.html'>next</a></body></html>");
    ASSERT_TRUE(view.Navigate(first.string()));
    EXPECT_NE(view.PlainText().find("Hello"), std::string::npos);
    view.ClickLink("#CMD_QUIT");
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_NE(seen[1].find("#CMD_QUIT"), std::string::npos);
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
    EXPECT_FALSE(view.Navigate("http://example.invalid/vtn_voice/defaultpage.html"));
    view.SetFetcher([](const std::string& url) -> std::optional<std::string> {
        if (url.find("defaultpage") == std::string::npos) return std::nullopt;
        return "<html><body>Info page</body></html>";
    });
    EXPECT_TRUE(view.Navigate("http://example.invalid/vtn_voice/defaultpage.html"));
    EXPECT_NE(view.PlainText().find("Info page"), std::string::npos);
    EXPECT_FALSE(view.Navigate("http://example.invalid/missing.html"));
    EXPECT_NE(view.PlainText().find("Info page"), std::string::npos);
    EXPECT_FALSE(view.Navigate("/nonexistent/page.html"));
}
