/*
 * Sends real requests through Send to a server on the loopback address and checks both sides: the
 * answer returned and the request text the server received. A 404 still counts as sent, since only
 * a missing answer is a failure.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "platform/net/Http.h"
#include "platform/net/tests/LoopbackServer.h"

using namespace vtn::net;

TEST(Http, PostWithEmptyBodyGetsStatusAndBody) {
    nettest::LoopbackServer server;
    ASSERT_TRUE(server.Ok());
    server.Answer(404, "<html>gone</html>");
    const HttpAnswer a = Send({.url = server.Url("/vtn_voice/defaultpage.html"),
                               .method = "POST",
                               .headers = {"Content-Type: application/x-www-form-urlencoded"},
                               .agent = "SimplePost"});
    EXPECT_TRUE(a.sent) << a.error;
    EXPECT_EQ(a.status, 404);
    EXPECT_EQ(a.body, "<html>gone</html>");
    const std::string head = server.LastRequest();
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(head.rfind("POST /vtn_voice/defaultpage.html HTTP/1.1\r\n", 0), 0u) << head;
    EXPECT_NE(head.find("User-Agent: SimplePost\r\n"), std::string::npos) << head;
    // An empty POST body must still announce its length.
    EXPECT_NE(head.find("Content-Length: 0\r\n"), std::string::npos) << head;
    EXPECT_NE(head.find("Cache-Control: no-cache\r\n"), std::string::npos) << head;
}

TEST(Http, BodyIsCutAtTheLimitWithoutFailing) {
    nettest::LoopbackServer server;
    server.Answer(200, std::string(5000, 'a'));
    const HttpAnswer a = Send({.url = server.Url("/"), .maxBody = 1024});
    EXPECT_TRUE(a.sent) << a.error;
    EXPECT_EQ(a.body.size(), 1024u);
}

TEST(Http, ServerThatNeverAnswersEndsAtTheTimeOut) {
    nettest::LoopbackServer server;
    server.Silent();
    const auto start = std::chrono::steady_clock::now();
    const HttpAnswer a = Send({.url = server.Url("/"), .timeoutMs = 500});
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_FALSE(a.sent);
    EXPECT_FALSE(a.error.empty());
    // Well above the 500 ms asked for, yet no more than the default of 3000 ms, which a request
    // ignoring its own limit would use up.
    EXPECT_LT(took, std::chrono::seconds(3));
}

TEST(Http, OtherSchemesAreRefused) {
    for (const char* url : {"file:///etc/passwd", "ftp://127.0.0.1/", "not a url"}) {
        const HttpAnswer a = Send({.url = url, .timeoutMs = 500});
        EXPECT_FALSE(a.sent) << url;
    }
}
