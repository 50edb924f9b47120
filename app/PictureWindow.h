#pragma once
// A child window that shows one picture of a list of pages at a time: the help pictures (a click
// turns the page; past the last page the window hides itself) and the frozen picture.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/dib/YDibDC.h"
#include "platform/ui/Window.h"

namespace vtn::app {

class PictureWindow : public ui::Window {
public:
    ~PictureWindow() override;
    bool Create(const std::string& name, const ui::Rect& rect, ui::WindowHandle parent);
    // Pages are copied; an empty block adds an empty page.
    void AddPage(const YMemBlock* bmpFile);
    void AddPage(const YDibDC& image);
    // Back to the first page, repainted.
    void Start();
    int PageCount() const { return static_cast<int>(m_pages.size()); }
    int Page() const { return m_page; }
    // Called when a click goes past the last page (the window is then hidden).
    std::function<void()> onFinished;

    ui::LResult WindowProc(std::uint32_t message, ui::WParam w, ui::LParam l) override;

private:
    std::vector<std::unique_ptr<YDibDC>> m_pages;
    int m_page{};
};

}  // namespace vtn::app
