#pragma once
// The info window: four information pages shown one at a time with Exit, Prev and Next. The
// third and fourth pages carry a link area; a click in the fourth page's area minimises the
// main window and opens the web site. A top-level skinned window owned by the main window,
// created on first use and hidden (not destroyed) by Exit. UI thread only.
#include <memory>
#include <string>
#include <vector>

#include "foundation/yui/YUIBtnWnd.h"
#include "foundation/yui/YUIBtnWnd2.h"
#include "foundation/yui/YUIWnd.h"

// The page pictures, tracking the mouse over the link area of the page shown.
class UIContent : public YUIBtnWnd2 {
public:
    // The link area's rectangle in client coordinates (area 1 or 2; empty for 0).
    static Rect LinkRect(int area);

    int m_linkArea{};
    int m_overLink{};

protected:
    void OnMouseMove(vtn::ui::WParam flags, Point p) override;
};

class UIInfoFrame : public YUIWnd {
public:
    static constexpr int kPageCount = 4;

    UIInfoFrame() = default;
    ~UIInfoFrame() override;
    // Registers the class "UIInfoFrame Class" and creates the window "UIInfoFrame", owned by
    // `owner` and centred over it.
    bool Create(WindowHandle owner);
    static int32_t OnControlEvent(void* args, const YUIEventId* event);
    int NextPage();
    int PrevPage();
    // Exit: hidden, back on the first page.
    void Exit();
    // The web site the last page links to: its address is written on the page in the link
    // area. Empty: the page shows no link and its area takes no notice of the mouse.
    void SetWebSite(const std::string& url);
    // A page's picture from the skin, with the web site's address on the last one.
    std::unique_ptr<YDibDC> PagePicture(int page) const;

    YUIBtnWnd m_btnExit;
    YUIBtnWnd m_btnPrev;
    YUIBtnWnd m_btnNext;
    UIContent m_content;
    int m_page{};

protected:
    vtn::ui::LResult OnCreate() override;
    void OnLButtonDown(vtn::ui::WParam flags, Point p) override;

private:
    void ShowPageAt(int index);
    void OpenLink();

    // The page number of each picture the content holds (a missing picture is skipped).
    std::vector<int> m_pagesShown;
    int m_pageIndex{};
    std::string m_webSite;
};
