#pragma once
// The information page: a probe that asks for the page before the start sequence shows it in
// place of the help pictures, and the link that closes the program from the page.
#include <string>

namespace vtn::app {

constexpr int kInfoPageTimeoutMs = 3000;

// The title rule on the first bytes of an answer: when a title tag (any case) stands there, the
// title must begin with "VTN-Voice"; a page without one passes.
bool InfoPageTitleAccepted(const std::string& head);
// 1 when the page at `url` (a full http or https URL) answers with a 2xx status and passes the
// title rule within the time-out; 0 otherwise, and at once (no request) for an empty address.
int ProbeInfoPage(const std::string& url, int timeoutMs = kInfoPageTimeoutMs);
// A navigation to this address closes the program.
bool IsQuitLink(const std::string& url);

// What the page view does with a navigation from the page at `page` (empty before the first) to
// `target`. A page from the network may not make the program open local files: its links to
// other web pages open in the user's browser, as the web site does, and every other link does
// nothing. The program's own pages, and a move within the page shown, go on in the view.
enum class PageLink { kFollow, kOpenInBrowser, kRefuse };
PageLink InfoPageLink(const std::string& page, const std::string& target);

}  // namespace vtn::app
