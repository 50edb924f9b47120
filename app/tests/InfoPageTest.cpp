/*
 * Checks the info page from the first probe to the shown view, with a loopback server standing in
 * for the network. Tests that go over HTTP start their own server, set its reply, run the probe or
 * the view, then read back the request count to see what was sent. The title, quit-link and link
 * rules are plain functions and are checked on strings alone. The view test also swaps the shell's
 * opener for a recorder, which stays in place until it is reset at the end.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>

#include "app/InfoPage.h"
#include "app/InfoPageView.h"
#include "platform/net/tests/LoopbackServer.h"
#include "platform/ui/Shell.h"
#include "platform/ui/tests/UiEnvironment.h"
#include "tests/ProcessTempFolder.h"

using namespace vtn::app;

// The status decides first: a 404 fails even with the right title. After a good status only a
// title that is present and wrong fails, so a page without one, or an empty 204, still gives 1.
TEST(InfoPage, ProbeAnswersByStatusAndTitle) {
    struct Case {
        int status;
        const char* body;
        int expected;
    } cases[] = {
        {200, "<HTML><HEAD><TITLE>VTN-Voice news</TITLE></HEAD></HTML>", 1},
        {200, "<HTML><HEAD><TITLE>Other page</TITLE></HEAD></HTML>", 0},
        {200, "<html><head><title>VTN-Voice</title></head></html>", 1},
        {200, "<html><head><title>Parked domain</title></head></html>", 0},
        {200, "<html><body>no title at all</body></html>", 1},
        {404, "<HTML><HEAD><TITLE>VTN-Voice</TITLE></HEAD></HTML>", 0},
        {500, "", 0},
        {204, "", 1},
    };
    nettest::LoopbackServer server;
    ASSERT_TRUE(server.Ok());
    for (const Case& c : cases) {
        server.Answer(c.status, c.body);
        EXPECT_EQ(ProbeInfoPage(server.Url("/vtn_voice/defaultpage.html")), c.expected)
            << c.status << " " << c.body;
    }
    // One server serves the whole table, so the count adds up to one request a row; a new row
    // needs a new number here.
    EXPECT_EQ(server.Requests(), 8);
    EXPECT_EQ(server.LastRequest().rfind("POST /vtn_voice/defaultpage.html", 0), 0u);
}

TEST(InfoPage, TitleAfterTheFirst1024BytesIsNotLookedAt) {
    // The 1100 spaces push the title past byte 1024, so the text counts as having no title and
    // passes, although "Other" would fail nearer the start.
    const std::string late = std::string(1100, ' ') + "<TITLE>Other</TITLE>";
    EXPECT_TRUE(InfoPageTitleAccepted(late));
    EXPECT_FALSE(InfoPageTitleAccepted("<TITLE>VTN-Voic</TITLE>"));
}

TEST(InfoPage, ServerThatNeverAnswersIsGivenUpWithinFourSeconds) {
    nettest::LoopbackServer server;
    server.Silent();
    // The steady clock keeps a change of the system time out of the measurement.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(ProbeInfoPage(server.Url("/vtn_voice/defaultpage.html")), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(4));
}

TEST(InfoPage, EmptyAddressMakesNoRequest) {
    nettest::LoopbackServer server;
    EXPECT_EQ(ProbeInfoPage(""), 0);
    EXPECT_EQ(server.Requests(), 0);
}

TEST(InfoPage, QuitLinkIsFoundAnywhereInTheAddress) {
    EXPECT_TRUE(IsQuitLink("http://h/p.html#CMD_QUIT"));
    EXPECT_TRUE(IsQuitLink("#CMD_QUIT"));
    EXPECT_FALSE(IsQuitLink("http://h/p.html#cmd_quit"));
}

TEST(InfoPage, LinksOfAPageFromTheNetworkOpenOnlyWebPagesAndThoseInTheBrowser) {
    struct Case {
        const char* page;
        const char* target;
        PageLink expected;
    } cases[] = {
        {"", "http://h.test/vtn_voice/defaultpage.html", PageLink::kFollow},
        {"/opt/vtn/page.html", "/opt/vtn/second.html", PageLink::kFollow},
        {"file:///opt/vtn/page.html", "file:///opt/vtn/second.html", PageLink::kFollow},
        {"/opt/vtn/page.html", "http://h.test/", PageLink::kFollow},
        {"http://h.test/p.html", "http://h.test/p.html#news", PageLink::kFollow},
        {"http://h.test/p.html", "http://h.test/p.html#CMD_QUIT", PageLink::kFollow},
        {"http://h.test/p.html", "https://example.org/more", PageLink::kOpenInBrowser},
        {"https://h.test/p.html", "http://h.test/other.html", PageLink::kOpenInBrowser},
        {"HTTP://h.test/p.html", "HTTPS://h.test/other.html", PageLink::kOpenInBrowser},
        {"http://h.test/p.html", "file:///etc/passwd", PageLink::kRefuse},
        {"http://h.test/p.html", "/etc/passwd", PageLink::kRefuse},
        {"http://h.test/p.html", "file://h.test/share/x.html", PageLink::kRefuse},
        {"http://h.test/p.html", "mailto:someone@h.test", PageLink::kRefuse},
        {"http://h.test/p.html", "javascript:alert(1)", PageLink::kRefuse},
        {"http://h.test/p.html", "ftp://h.test/file", PageLink::kRefuse},
        {"http://h.test/p.html", "http:///etc/passwd", PageLink::kRefuse},
        {"http://h.test/p.html", "smb://h.test/share", PageLink::kRefuse},
    };
    for (const Case& c : cases)
        EXPECT_EQ(InfoPageLink(c.page, c.target), c.expected) << c.page << " -> " << c.target;
}

namespace {
class Frame : public vtn::ui::Window {};
}  // namespace

TEST(InfoPage, ViewOfAServedPageOpensNoLocalFile) {
    const std::string folder = vtn::testsupport::ProcessTempFolder();
    // The file really exists, so a view that opened it would show the word "secret"; the served
    // page has that word only in its link targets, not in its visible text.
    const std::string secret = folder + "/secret.html";
    std::ofstream(secret) << "<html><body>local secret</body></html>";
    nettest::LoopbackServer server;
    ASSERT_TRUE(server.Ok());
    server.Answer(200,
                  "<html><head><title>VTN-Voice</title></head><body>Info page "
                  "<a href='file://" +
                      secret + "'>a</a> <a href='" + secret +
                      "'>b</a> "
                      "<a href='https://example.org/more'>c</a> <a href='other.html'>d</a>"
                      "</body></html>");
    std::vector<std::string> opened;
    vtn::ui::SetShellRecorder([&](const std::string& what, const std::vector<std::string>&) {
        opened.push_back(what);
        return true;
    });
    Frame frame;
    ASSERT_TRUE(
        frame.Create({.name = "frame", .style = vtn::ui::WS_POPUP, .rect = {0, 0, 320, 240}}));
    CMyVw view;
    ASSERT_TRUE(view.Create(frame.Handle(), {0, 0, 320, 240}));
    const std::string page = server.Url("/vtn_voice/defaultpage.html");
    ASSERT_TRUE(view.Navigate(page));
    EXPECT_NE(view.PlainText().find("Info page"), std::string::npos);
    // Taken after the page has loaded, so the later comparison counts only what the clicks cause.
    const int requests = server.Requests();

    // Links to local files do nothing at all.
    for (const std::string& link :
         {"file://" + secret, "FILE://localhost" + secret, std::string("file:///etc/passwd")}) {
        view.ClickLink(link);
        EXPECT_EQ(view.Url(), page) << link;
        EXPECT_EQ(view.PlainText().find("secret"), std::string::npos) << link;
    }
    // The refusal also holds for a direct call, not just for clicks.
    EXPECT_FALSE(view.Navigate("file://" + secret));
    EXPECT_TRUE(opened.empty()) << opened.front();

    // Web pages, a path on the page's own server among them, open in the user's browser; the
    // view stays on its page and asks the server nothing more.
    view.ClickLink("https://example.org/more");
    view.ClickLink("other.html");
    // Without a scheme the path resolves against the page's server, so the browser gets an http
    // address and not the local file.
    view.ClickLink(secret);
    EXPECT_EQ(opened,
              (std::vector<std::string>{"https://example.org/more",
                                        server.Url("/vtn_voice/other.html"), server.Url(secret)}));
    EXPECT_EQ(view.Url(), page);
    EXPECT_NE(view.PlainText().find("Info page"), std::string::npos);
    EXPECT_EQ(server.Requests(), requests);
    // The recorder refers to the local vector, so it has to go before that does.
    vtn::ui::SetShellRecorder(nullptr);
}
