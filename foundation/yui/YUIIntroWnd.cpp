/*
 * Runs one of three behaviours, picked once in Create from the window name and kept in m_mode.
 * Pages are added first and owned by m_pages; Start then plays the movie or shows page 0. In help
 * mode each press either turns a page or asks the shared hand-over callback, whose answer decides
 * whether the base class sees the press.
 */
#include "foundation/yui/YUIIntroWnd.h"

#include "platform/sys/Folders.h"

using namespace vtn;

namespace {

// One callback serves every window of the class. Being a local static, it is built on first use,
// so it can be set before a window exists.
YUIIntroWnd::HelpHandOver& HandOver() {
    static YUIIntroWnd::HelpHandOver handOver;
    return handOver;
}

constexpr int kHelpPressesBeforeHandOver = 2;

}  // namespace

void YUIIntroWnd::SetHelpHandOver(HelpHandOver handOver) {
    HandOver() = std::move(handOver);
}

YUIIntroWnd::YUIIntroWnd() = default;

YUIIntroWnd::~YUIIntroWnd() {
    m_moviePlayer.reset();  // closes the movie before the window goes
    Destroy();
}

std::string YUIIntroWnd::MoviePath() {
    return sys::ProgramFolder() + "/intro_com.dll";
}

bool YUIIntroWnd::Create(const std::string& windowName, std::uint32_t style, const Rect& rect,
                         WindowHandle parent, int id) {
    // A name other than the three below still creates the window but leaves m_mode at kNone, and
    // Start then returns false.
    if (!CreateControl(windowName, windowName, style, rect, parent, id)) return false;
    if (windowName == "IntroWnd") {
        m_moviePlayer = std::make_unique<CMciAviPlayer>(rect.left - 10, rect.top - 25, rect.Width(),
                                                        rect.Height(), MoviePath(), Handle());
        m_mode = kIntroMovie;
    } else if (windowName == "HelpWnd") {
        ui::ShowWindow(Handle(), ui::SW_HIDE);
        m_mode = kHelpPages;
    } else if (windowName == "CacheWnd") {
        ui::ShowWindow(Handle(), ui::SW_HIDE);
        m_mode = kCachePages;
    }
    return true;
}

bool YUIIntroWnd::AddPageBitmap(const void* bmp, std::size_t size) {
    auto page = std::make_unique<YDibDC>();
    if (!page->LoadBmp(bmp, size)) return false;
    m_pages.push_back(std::move(page));
    return true;
}

bool YUIIntroWnd::AddPage(std::unique_ptr<YDibDC> image) {
    if (!image || !image->HasImage()) return false;
    m_pages.push_back(std::move(image));
    return true;
}

// The caller must pass a valid page, as the index is not checked. The base gets a bare pointer;
// m_pages keeps the ownership.
void YUIIntroWnd::ShowPage(int page) {
    m_currentPage = page;
    SetImage(m_pages[static_cast<std::size_t>(page)].get());
    if (IsCreated()) ui::InvalidateRect(Handle(), nullptr, true);
}

bool YUIIntroWnd::Start() {
    if (m_mode == kIntroMovie) return m_moviePlayer && m_moviePlayer->Play() != 0;
    if (m_mode != kHelpPages && m_mode != kCachePages) return false;
    m_clickCount = 0;
    if (m_pages.empty()) return false;
    ShowPage(0);
    return true;
}

void YUIIntroWnd::ShowNextPage() {
    if (m_currentPage + 1 < PageCount()) ShowPage(m_currentPage + 1);
}

void YUIIntroWnd::OnLButtonDown(ui::WParam flags, Point p) {
    if (m_mode == kHelpPages) {
        // With three pages, presses one and two show pages 1 and 2 and the third asks for the
        // hand-over. With fewer pages ShowNextPage stays on the last one, but the press still
        // counts.
        if (m_clickCount < kHelpPressesBeforeHandOver) {
            ++m_clickCount;
            ShowNextPage();
        } else if (HandOver() && !HandOver()()) {
            return;  // the help lock holds: the press is ignored entirely
        }
    }
    YUIWnd::OnLButtonDown(flags, p);
}
