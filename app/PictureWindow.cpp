/*
 * Keeps its own copies of the pictures in a list and paints the one at m_page, centred on a
 * cleared background. Clicks move m_page forward, and a click on the last page hides the window
 * and calls onFinished, if one is set. Start goes back to page 0 but does not show a hidden
 * window.
 */
#include "app/PictureWindow.h"

namespace vtn::app {

PictureWindow::~PictureWindow() {
    // Destroyed here, while the pages that WindowProc reads still exist.
    Destroy();
}

bool PictureWindow::Create(const std::string& name, const ui::Rect& rect, ui::WindowHandle parent) {
    return ui::Window::Create({.className = "PictureWindow",
                               .name = name,
                               .style = ui::WS_CHILD | ui::WS_VISIBLE,
                               .rect = rect,
                               .parent = parent});
}

void PictureWindow::AddPage(const YMemBlock* bmpFile) {
    auto page = std::make_unique<YDibDC>();
    // A null block still adds a page, which paints as bare background and takes a click to pass.
    if (bmpFile != nullptr) page->LoadBmp(*bmpFile);
    m_pages.push_back(std::move(page));
}

void PictureWindow::AddPage(const YDibDC& image) {
    auto page = std::make_unique<YDibDC>();
    if (image.HasImage()) page->CreateFrom(&image, {0, 0, image.Width(), image.Height()});
    m_pages.push_back(std::move(page));
}

void PictureWindow::Start() {
    m_page = 0;
    ui::InvalidateRect(Handle(), nullptr, false);
    ui::UpdateWindow(Handle());
}

ui::LResult PictureWindow::WindowProc(std::uint32_t message, ui::WParam w, ui::LParam l) {
    switch (message) {
        case ui::WM_PAINT:
            if (ui::PaintContext* dc = PaintDC()) {
                const ui::Rect client = ui::GetClientRect(Handle());
                dc->Fill(client, 0);
                if (m_page < PageCount() && m_pages[m_page]->HasImage()) {
                    const YDibDC& p = *m_pages[m_page];
                    // A 640x480 picture in an 800x600 client lands at (80, 60); a larger one gets
                    // negative offsets and is cut evenly.
                    dc->Blit(
                        p.Surface(), {0, 0, p.Width(), p.Height()},
                        {(client.Width() - p.Width()) / 2, (client.Height() - p.Height()) / 2});
                }
            }
            return 0;
        case ui::WM_ERASEBKGND:
            // Reports the background as erased, since WM_PAINT fills the whole client; this avoids
            // flicker.
            return 1;
        case ui::WM_LBUTTONDOWN:
            // With three pages, clicks on pages 0 and 1 turn; one on page 2 finishes.
            if (m_page + 1 < PageCount()) {
                ++m_page;
                ui::InvalidateRect(Handle(), nullptr, false);
            } else if (onFinished) {
                ui::ShowWindow(Handle(), ui::SW_HIDE);
                onFinished();
            }
            return 0;
        default:
            return DefWindowProc(message, w, l);
    }
}

}  // namespace vtn::app
