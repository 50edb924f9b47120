#include <gtest/gtest.h>

#include <chrono>

#include "app/InfoPage.h"
#include "platform/net/tests/LoopbackServer.h"

using namespace vtn::app;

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
    EXPECT_EQ(server.Requests(), 8);
    EXPECT_EQ(server.LastRequest().rfind("POST /vtn_voice/defaultpage.html", 0), 0u);
}

TEST(InfoPage, TitleAfterTheFirst1024BytesIsNotLookedAt) {
    const std::string late = std::string(1100, ' ') + "<TITLE>Other</TITLE>";
    EXPECT_TRUE(InfoPageTitleAccepted(late));
    EXPECT_FALSE(InfoPageTitleAccepted("<TITLE>VTN-Voic</TITLE>"));
}

TEST(InfoPage, ServerThatNeverAnswersIsGivenUpWithinFourSeconds) {
    nettest::LoopbackServer server;
    server.Silent();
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
