#pragma once
// The embedded HTML view: a child window that shows a page (rich text, images, links) and
// asks its owner before every navigation, which the owner may cancel.
//
//   HtmlView view;
//   view.Create(parent, {0, 0, 640, 480});
//   view.SetBeforeNavigate([](const std::string& url) { return url is one we go to; });
//   view.Navigate("/path/page.html");
//
// Local files and file: URLs load directly; other URLs (http) go through the fetcher the owner
// sets, which returns the page's text; without one they show nothing. Links never run code, and
// a page that did not come from a local file loads no pictures. UI thread only.
#include <functional>
#include <optional>
#include <string>

#include "platform/ui/Window.h"

namespace vtn::html {

class HtmlView : public ui::Window {
public:
    // Told the address before each navigation (a link, or Navigate); false cancels it and the
    // view stays on its page.
    using BeforeNavigate = std::function<bool(const std::string& url)>;
    using Fetcher = std::function<std::optional<std::string>(const std::string& url)>;

    ~HtmlView() override;

    bool Create(ui::WindowHandle parent, const ui::Rect& rect);
    // Navigates to a file or URL; false when the owner cancelled it or the page cannot be had
    // (the view keeps what it showed).
    bool Navigate(const std::string& url);
    // Shows html as given; relative links and images resolve against baseUrl.
    void SetHtml(const std::string& html, const std::string& baseUrl = {});
    void SetBeforeNavigate(BeforeNavigate handler) { m_beforeNavigate = std::move(handler); }
    void SetFetcher(Fetcher fetcher) { m_fetcher = std::move(fetcher); }

    std::string Url() const { return m_url; }
    std::string PlainText() const;
    // Follows a link of the page as a click on it would.
    void ClickLink(const std::string& href);

    ui::LResult WindowProc(std::uint32_t message, ui::WParam w, ui::LParam l) override;

private:
    class Browser;
    Browser* m_browser{};
    std::string m_url;
    BeforeNavigate m_beforeNavigate;
    Fetcher m_fetcher;
};

}  // namespace vtn::html
