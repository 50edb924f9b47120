#include "platform/html/HtmlView.h"

#include <QFileInfo>
#include <QImage>
#include <QTextBrowser>
#include <QUrl>
#include <QWidget>

#include "platform/sys/SafeFile.h"

namespace vtn::html {
namespace {

QUrl ToUrl(const std::string& s) {
    const QString text = QString::fromStdString(s);
    if (text.startsWith('/')) return QUrl::fromLocalFile(text);
    return QUrl(text);
}

}  // namespace

// Pictures of a page come from the page's own folder; a page from anywhere else loads none, so it
// can make the program read no local file.
class HtmlView::Browser : public QTextBrowser {
public:
    using QTextBrowser::QTextBrowser;
    bool localPage{};

protected:
    QVariant loadResource(int type, const QUrl& name) override {
        if (localPage) return QTextBrowser::loadResource(type, name);
        // An empty picture rather than none: for none the text layout would read the file itself.
        if (type == QTextDocument::ImageResource) {
            QImage blank(1, 1, QImage::Format_ARGB32);
            blank.fill(Qt::transparent);
            return blank;
        }
        return {};
    }
};

HtmlView::~HtmlView() {
    Destroy();
}

bool HtmlView::Create(ui::WindowHandle parent, const ui::Rect& rect) {
    if (!Window::Create({.className = "HtmlView",
                         .name = "HtmlView",
                         .style = ui::WS_CHILD | ui::WS_VISIBLE,
                         .rect = rect,
                         .parent = parent}))
        return false;
    m_browser = new Browser(Widget());
    m_browser->setOpenLinks(false);
    m_browser->setOpenExternalLinks(false);
    m_browser->setGeometry(0, 0, rect.Width(), rect.Height());
    QObject::connect(m_browser, &QTextBrowser::anchorClicked,
                     [this](const QUrl& url) { ClickLink(url.toString().toStdString()); });
    m_browser->show();
    return true;
}

ui::LResult HtmlView::WindowProc(std::uint32_t message, ui::WParam w, ui::LParam l) {
    if (message == ui::WM_SIZE && m_browser) {
        const ui::Point size = ui::PointFromLParam(l);
        m_browser->setGeometry(0, 0, size.x, size.y);
    }
    if (message == ui::WM_DESTROY) m_browser = nullptr;  // dies with the window
    return DefWindowProc(message, w, l);
}

void HtmlView::ClickLink(const std::string& href) {
    const QUrl base = ToUrl(m_url);
    const QUrl target = base.isValid() ? base.resolved(QUrl(QString::fromStdString(href)))
                                       : QUrl(QString::fromStdString(href));
    const std::string url = target.isEmpty() ? href : target.toString().toStdString();
    // The page may only be told about; a fragment in this page scrolls to it.
    if (target.isValid() &&
        target.adjusted(QUrl::RemoveFragment) == base.adjusted(QUrl::RemoveFragment) &&
        !base.isEmpty()) {
        if (m_beforeNavigate && !m_beforeNavigate(url)) return;
        if (m_browser) m_browser->scrollToAnchor(target.fragment());
        return;
    }
    Navigate(url);
}

bool HtmlView::Navigate(const std::string& url) {
    if (m_beforeNavigate && !m_beforeNavigate(url)) return false;
    if (!m_browser) return false;
    const QUrl target = ToUrl(url);
    if (target.isLocalFile()) {
        const sys::ReadResult file = sys::ReadFileSafely(target.toLocalFile().toStdString());
        if (!file) return false;
        SetHtml(file.bytes, target.toString().toStdString());
        m_url = url;
        if (target.hasFragment()) m_browser->scrollToAnchor(target.fragment());
        return true;
    }
    if (!m_fetcher) return false;
    auto page = m_fetcher(url);
    if (!page) return false;
    SetHtml(*page, url);
    m_url = url;
    return true;
}

void HtmlView::SetHtml(const std::string& html, const std::string& baseUrl) {
    if (!m_browser) return;
    // Local pictures next to a local page still load; nothing is fetched from elsewhere.
    m_browser->document()->setBaseUrl(ToUrl(baseUrl));
    m_browser->setSearchPaths({});
    const QUrl base = ToUrl(baseUrl);
    m_browser->localPage = base.isLocalFile();
    if (base.isLocalFile())
        m_browser->setSearchPaths({QFileInfo(base.toLocalFile()).absolutePath()});
    m_browser->setHtml(QString::fromUtf8(html.data(), static_cast<qsizetype>(html.size())));
    m_url = baseUrl;
}

std::string HtmlView::PlainText() const {
    return m_browser ? m_browser->toPlainText().toStdString() : std::string();
}

}  // namespace vtn::html
