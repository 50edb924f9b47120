#pragma once
// YUIIntroWnd: one class for three windows told apart by their window name: "IntroWnd" plays
// the intro movie, "HelpWnd" shows help pages the user clicks through (the third press hands
// the display back to the main window), "CacheWnd" shows pages without click handling.
// UI thread only.
#include <functional>
#include <memory>
#include <vector>

#include "foundation/yui/YUIWnd.h"
#include "platform/movie/CMciAviPlayer.h"

class YUIIntroWnd : public YUIWnd {
public:
    enum Mode : int {
        kNone = 0,
        kIntroMovie = 1,
        kHelpPages = 2,
        kCachePages = 3,
    };

    // The main window's side of the help hand-over; false while its help lock is set (the
    // press is then ignored).
    using HelpHandOver = std::function<bool()>;
    static void SetHelpHandOver(HelpHandOver handOver);

    YUIIntroWnd();
    ~YUIIntroWnd() override;

    bool Create(const std::string& windowName, std::uint32_t style, const Rect& rect,
                WindowHandle parent, int id);
    // A BMP file in memory becomes the next page; false when it does not load.
    bool AddPageBitmap(const void* bmp, std::size_t size);
    bool AddPage(std::unique_ptr<YDibDC> image);
    bool Start();

    int GetMode() const { return m_mode; }
    int CurrentPage() const { return m_currentPage; }
    int PageCount() const { return static_cast<int>(m_pages.size()); }
    int ClickCount() const { return m_clickCount; }
    CMciAviPlayer* MoviePlayer() const { return m_moviePlayer.get(); }
    // The intro movie's file: "intro_com.dll" in the program folder.
    static std::string MoviePath();

protected:
    void OnLButtonDown(vtn::ui::WParam flags, Point p) override;

private:
    void ShowNextPage();
    void ShowPage(int page);

    std::vector<std::unique_ptr<YDibDC>> m_pages;
    int m_currentPage{};
    std::unique_ptr<CMciAviPlayer> m_moviePlayer;
    int m_mode{kNone};
    int m_clickCount{};
};
