// The information page of the start sequence: probed off the user-interface thread while the
// start sequence goes on, shown in place of the help pictures when the probe accepted it.
#include "app/InfoPageView.h"

#include "app/InfoPage.h"
#include "app/MainWindow.h"
#include "app/ShellGlobals.h"
#include "platform/library/Backend.h"
#include "platform/net/Http.h"
#include "platform/ui/Application.h"
#include "platform/ui/Shell.h"

using namespace vtn;

bool CMyVw::Create(ui::WindowHandle parent, const ui::Rect& rect) {
    if (!HtmlView::Create(parent, rect)) return false;
    ui::ShowWindow(Handle(), ui::SW_HIDE);
    SetBeforeNavigate([this](const std::string& url) {
        const app::PageLink link = app::InfoPageLink(Url(), url);
        if (app::IsQuitLink(url)) {
            // The program closes in order; only a link the view may follow goes on meanwhile.
            if (g_pMainWnd != nullptr) ui::PostMessage(g_pMainWnd->Handle(), ui::WM_CLOSE);
            return link == app::PageLink::kFollow;
        }
        if (link == app::PageLink::kOpenInBrowser) ui::OpenWithDesktop(url);
        return link == app::PageLink::kFollow;
    });
    SetFetcher([](const std::string& url) -> std::optional<std::string> {
        net::HttpRequest request;
        request.url = url;
        request.timeoutMs = app::kInfoPageTimeoutMs;
        const net::HttpAnswer a = net::Send(request);
        if (!a.sent || a.status / 100 != 2) return std::nullopt;
        return a.body;
    });
    return true;
}

void CVTN::StartInfoPageProbe() {
    const std::string url = GetOption("INFOPAGE");
    if (url.empty()) return;
    m_infoProbe = std::async(std::launch::async, [url] { return app::ProbeInfoPage(url); });
}

int CVTN::ProbeInfoPage() {
    if (!m_infoProbe.valid()) return 0;
    // The probe's own time-out ends it; the margin covers the thread's start.
    constexpr int kMarginMs = 500;
    if (m_infoProbe.wait_for(std::chrono::milliseconds(app::kInfoPageTimeoutMs + kMarginMs)) !=
        std::future_status::ready)
        return 0;
    return m_infoProbe.get();
}

bool CVTN::ShowInfoPage() {
    if (ProbeInfoPage() != 1) {
        // An unreachable page is the network's business; a missing web backend is the
        // program's, and the user who asked for the page is told, once the window is up.
        std::string why;
        if (!GetOption("INFOPAGE").empty() &&
            lib::ResolveBackend(net::kHttpBackendFile, "vtn_net_send", &why) == nullptr)
            ui::PostToUiThread([why] {
                ui::MessageBox(nullptr,
                               std::string("The information page cannot be fetched: the web "
                                           "backend ") +
                                   net::kHttpBackendFile + " could not be loaded (" + why + ").",
                               "Information page", ui::MB_ICONWARNING);
            });
        return false;
    }
    auto view = std::make_unique<CMyVw>();
    const ui::Rect rect = panels::ProfileRect(g_layoutConfig, "Main", "RenderSurface");
    if (!view->Create(m_mainFrame.Handle(), rect) || !view->Navigate(GetOption("INFOPAGE")))
        return false;
    m_pHtmlView = std::move(view);
    ui::ShowWindow(m_pHtmlView->Handle(), ui::SW_SHOW);
    ui::InvalidateRect(m_pHtmlView->Handle(), nullptr, true);
    ui::UpdateWindow(m_pHtmlView->Handle());
    return true;
}
