/*
 * Judges a web page before it is shown and again at each navigation. The probe posts an empty
 * form, asks for only the first bytes of the answer and hands them to the title rule. The link
 * functions look at the addresses alone and keep no state.
 */
#include "app/InfoPage.h"

#include <QUrl>
#include <algorithm>
#include <cctype>

#include "platform/net/Http.h"

namespace vtn::app {

namespace {
constexpr size_t kProbeBytes = 1024;
const char* const kExpectedTitle = "VTN-Voice";
}  // namespace

bool InfoPageTitleAccepted(const std::string& head) {
    std::string lower = head.substr(0, kProbeBytes);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // Lower-casing byte by byte keeps the length, so the offset holds in head as well. In
    // "<TITLE>VTN-Voice 2" the tag is at 0 and bytes 7 to 15 are compared, in exact case.
    const size_t tag = lower.find("<title>");
    if (tag == std::string::npos) return true;
    return head.compare(tag + 7, 9, kExpectedTitle) == 0;
}

int ProbeInfoPage(const std::string& url, int timeoutMs) {
    if (url.empty()) return 0;
    const net::HttpAnswer answer =
        net::Send({.url = url,
                   .method = "POST",
                   .headers = {"Content-Type: application/x-www-form-urlencoded"},
                   .body = {},
                   .agent = "SimplePost",
                   .maxBody = kProbeBytes,
                   .timeoutMs = timeoutMs});
    // Whole division keeps 200 to 299: 204 gives 2 and passes, 302 gives 3 and fails.
    if (!answer.sent || answer.status / 100 != 2) return 0;
    return InfoPageTitleAccepted(answer.body) ? 1 : 0;
}

bool IsQuitLink(const std::string& url) {
    return url.find("#CMD_QUIT") != std::string::npos;
}

PageLink InfoPageLink(const std::string& page, const std::string& target) {
    const QUrl from(QString::fromStdString(page));
    const QUrl to(QString::fromStdString(target));
    // Pages are the program's own files (a path or a file: URL) or come from the network.
    if (page.empty() || from.scheme().isEmpty() || from.isLocalFile()) return PageLink::kFollow;
    if (to.adjusted(QUrl::RemoveFragment) == from.adjusted(QUrl::RemoveFragment))
        return PageLink::kFollow;
    // A relative target has neither scheme nor host, so from a network page it is refused.
    const bool web =
        to.isValid() && (to.scheme() == "http" || to.scheme() == "https") && !to.host().isEmpty();
    return web ? PageLink::kOpenInBrowser : PageLink::kRefuse;
}

}  // namespace vtn::app
