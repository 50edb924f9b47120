/*
 * Shows a small window of picture pages that the user leafs through, the last of which can carry a
 * link to a web site. The frame loads the pages from the main window's skin pack and hands them to
 * a content control, which shows one at a time and tracks whether the mouse is over the current
 * page's link area. Clicks on the buttons and the content come back to one static handler that
 * leafs, hides the window or opens the link. Pages that fail to load are left out, so a position
 * in the control and a page number are two different things, joined by m_pagesShown. The window is
 * made at its first showing and then kept.
 */
#include "app/InfoFrame.h"

#include <algorithm>

#include "app/MainWindow.h"
#include "app/ShellGlobals.h"
#include "panels/PanelSkin.h"
#include "panels/ProgramCursor.h"
#include "platform/ui/Application.h"
#include "platform/ui/Shell.h"

using namespace vtn;
using ui::LResult;

namespace {
// Indexed by page number, as is kPageLinkArea; the two tables have to stay in step.
const char* const kPages[UIInfoFrame::kPageCount] = {"info01.bmp", "info02_02.bmp", "info03.bmp",
                                                     "info04.bmp"};
// The link area of each page.
constexpr int kPageLinkArea[UIInfoFrame::kPageCount] = {0, 0, 1, 2};
// These two have to agree with the tables: page 3 is info04.bmp, and its link area is 2.
constexpr int kWebLinkArea = 2;
constexpr int kWebLinkPage = 3;
constexpr dib::ColorRef kLinkColour = 0x00F4C638;      // RGB(56, 198, 244), the skin's accent
// Red is in the low byte, so this is RGB(220, 227, 238).
constexpr dib::ColorRef kPageTextColour = 0x00EEE3DC;  // the pages' own text colour
// Written over the last page only when there is a site to name, on the line above its link.
constexpr const char* kWebSiteSentence = "The maker's web site:";
constexpr ui::Rect kWebSiteSentenceRect{22, 74, 418, 92};

// What OnCreate needs for one button: its place comes from layoutKey in the layout configuration,
// its two pictures from the normal and hover keys in imageSection of the control image
// configuration.
struct InfoButtonSpec {
    YUIBtnWnd UIInfoFrame::*button;
    const char* name;
    const char* layoutKey;
    const char* imageSection;
    const char* normal;
    const char* hover;
};
const InfoButtonSpec kInfoButtons[] = {
    {&UIInfoFrame::m_btnExit, "Exit_Btn", "Info_Exit_Btn", "Main", "Exit_Inact", "Exit_Act"},
    {&UIInfoFrame::m_btnPrev, "Prev_Btn", "Info_Prev_Btn", "Info", "Prev_Inact", "Prev_Act"},
    {&UIInfoFrame::m_btnNext, "Next_Btn", "Info_Next_Btn", "Info", "Next_Inact", "Next_Act"},
};
}  // namespace

// ------------------------------------------------------------------------------ UIContent

YUIWnd::Rect UIContent::LinkRect(int area) {
    // In the coordinates of the content control. Area 0 and unknown numbers give an empty
    // rectangle.
    switch (area) {
        case 1:
            return {318, 264, 425, 286};
        case 2:
            return {22, 104, 303, 117};
        default:
            return {};
    }
}

void UIContent::OnMouseMove(ui::WParam flags, Point p) {
    // Pages without a link take no notice of the mouse at all.
    if (m_linkArea == 0) return;
    if (LinkRect(m_linkArea).Contains(p)) {
        // Having the capture also marks that the pointer is already inside, so the cursor is
        // changed once on entering. The capture keeps the moves coming after the pointer has left
        // the control; without it the way out could go unseen and the cursor would not be
        // restored.
        if (!HasCapture()) {
            TakeHoverCursor();
            ui::SetCapture(Handle());
        }
        // OnControlEvent reads this to decide whether a click on the content opens the link.
        m_overLink = 1;
    } else {
        if (HasCapture()) {
            RestoreSavedCursor();
            ui::ReleaseCapture();
        }
        m_overLink = 0;
    }
    YUIWnd::OnMouseMove(flags, p);
}

// ---------------------------------------------------------------------------- UIInfoFrame

UIInfoFrame::~UIInfoFrame() {
    // Destroyed here, while the buttons and the content control still exist as members.
    Destroy();
}

bool UIInfoFrame::Create(WindowHandle owner) {
    const ui::Rect area = owner != nullptr ? ui::GetWindowRect(owner) : ui::Rect{0, 0, 0, 0};
    // Placed once the background gives the size.
    return CreateControl("UIInfoFrame Class", "UIInfoFrame", ui::WS_POPUP | ui::WS_VISIBLE,
                         {area.left, area.top, area.left + 1, area.top + 1}, owner, 0);
}

LResult UIInfoFrame::OnCreate() {
    // Returning -1 makes the creation fail. The main window is needed because its skin pack holds
    // the pictures.
    if (YUIWnd::OnCreate() == -1 || g_pMainWnd == nullptr) return -1;
    nPackFile& skin = g_pMainWnd->m_skinPack;
    auto back = panels::ReadPackEntry(skin, "infoWindow.bmp");
    if (!back || !LoadImageFromMemory(back->data(), back->size())) return -1;
    const ui::Cursor hand = panels::ProgramCursor(panels::kCursorHand);
    for (const InfoButtonSpec& s : kInfoButtons) {
        YUIBtnWnd& button = this->*s.button;
        const ui::Rect rect = panels::ProfileRect(g_layoutConfig, "Info", s.layoutKey);
        if (!button.Create(s.name, ui::WS_CHILD | ui::WS_VISIBLE, rect, Handle(), 0)) return -1;
        const ui::Rect normal = panels::ProfileRect(g_controlImageConfig, s.imageSection, s.normal);
        const ui::Rect hover = panels::ProfileRect(g_controlImageConfig, s.imageSection, s.hover);
        button.m_skinImage = &g_controlImage;
        button.SetStateRect(YUIButtonBase::kNormal, normal.left, normal.top, normal.right,
                            normal.bottom, -1);
        button.SetStateRect(YUIButtonBase::kHover, hover.left, hover.top, hover.right, hover.bottom,
                            -1);
        button.ShowState(YUIButtonBase::kNormal, 0, false);
        button.SetEventHandler(&UIInfoFrame::OnControlEvent);
        button.SetHoverCursor(hand);
    }
    const ui::Rect content = panels::ProfileRect(g_layoutConfig, "Info", "Info_Content");
    if (!m_content.Create("Content", ui::WS_CHILD | ui::WS_VISIBLE, content, Handle(), 0))
        return -1;
    // A page that cannot be loaded is skipped: without the second picture the list becomes {0, 2,
    // 3}, and position 1 shows page 2.
    m_pagesShown.clear();
    for (int page = 0; page < kPageCount; ++page)
        if (auto picture = PagePicture(page))
            if (m_content.SetStateImage(YUIButtonBase::kNormal, std::move(picture), -1))
                m_pagesShown.push_back(page);
    // The pages never change to a hover look.
    m_content.SetHoverEnabled(false);
    m_content.SetEventHandler(&UIInfoFrame::OnControlEvent);
    m_content.SetHoverCursor(hand);
    ShowPageAt(0);
    m_content.ShowState(YUIButtonBase::kNormal, 0, true);
    // The window takes its shape from the picture, with the colour key left out. If no region can
    // be made it stays rectangular.
    if (auto region = ComposedImage().CreateRegion(panels::kColourKey, 0)) {
        ui::SetWindowRegion(Handle(), *region, false);
        SaveWindowRegion();
    }
    SetDragMode(kYUIDragSelf);
    // Centred over the main window.
    const ui::Rect owner = ui::GetWindowRect(ui::GetParent(Handle()));
    const int w = ComposedImage().Width(), h = ComposedImage().Height();
    // A picture 400 wide over an owner at 100 that is 800 wide goes to 100 + (800 - 400) / 2 =
    // 300.
    ui::MoveWindow(Handle(), owner.left + (owner.Width() - w) / 2,
                   owner.top + (owner.Height() - h) / 2, w, h, false);
    return 0;
}

void UIInfoFrame::OnLButtonDown(ui::WParam flags, Point p) {
    if (g_pMainWnd != nullptr) {
        g_pMainWnd->CloseDropDowns();
        ui::SetForegroundWindow(g_pMainWnd->Handle());
    }
    YUIWnd::OnLButtonDown(flags, p);
}

// Reads the bitmap from the pack at each call, so a new address is drawn on a clean page and not
// over the old one. Null when the page cannot be loaded.
std::unique_ptr<YDibDC> UIInfoFrame::PagePicture(int page) const {
    if (g_pMainWnd == nullptr) return nullptr;
    auto block = panels::ReadPackEntry(g_pMainWnd->m_skinPack, kPages[page]);
    auto picture = std::make_unique<YDibDC>();
    if (!block || !picture->LoadBmp(block->data(), block->size())) return nullptr;
    if (page == kWebLinkPage && !m_webSite.empty()) {
        picture->SetTextColor(kPageTextColour);
        picture->SetBkMode(dib::BkMode::Transparent);
        DrawDibText(picture.get(), kWebSiteSentence, kWebSiteSentenceRect,
                    dib::dt::kSingleLine | dib::dt::kVCenter | dib::dt::kNoPrefix, "Arial", 400, 0);
        // The rectangle that the mouse is tested against, so the drawn text and the active area
        // coincide.
        const ui::Rect area = UIContent::LinkRect(kWebLinkArea);
        picture->SetTextColor(kLinkColour);
        picture->SetBkMode(dib::BkMode::Transparent);
        DrawDibText(picture.get(), m_webSite, area,
                    dib::dt::kSingleLine | dib::dt::kVCenter | dib::dt::kNoPrefix, "Arial", 700, 0);
        // The underline is as wide as the text but ends with the area: a text 200 wide gives a
        // line from 22 to 222, one 400 wide is cut to 281 and ends at 303. It is one pixel high,
        // in row 116.
        const int width = std::min(
            MeasureDibText(picture.get(), m_webSite, area, "Arial", 700, 0).cx, area.Width());
        picture->FillSolidRect({area.left, area.bottom - 1, area.left + width, area.bottom},
                               kLinkColour);
    }
    return picture;
}

void UIInfoFrame::SetWebSite(const std::string& url) {
    if (url == m_webSite) return;
    m_webSite = url;
    // Before the window exists the address is just stored; OnCreate draws it with the pages.
    if (!IsCreated()) return;
    // The picture is replaced at its position in the control, which is lower than the page number
    // when an earlier page was left out.
    for (size_t i = 0; i < m_pagesShown.size(); ++i)
        if (m_pagesShown[i] == kWebLinkPage)
            if (auto picture = PagePicture(kWebLinkPage))
                m_content.SetStateImage(YUIButtonBase::kNormal, std::move(picture),
                                        static_cast<int>(i));
    // Works out the link area again, since the address may have appeared or gone.
    ShowPageAt(m_pageIndex);
    m_content.ShowState(YUIButtonBase::kNormal, m_pageIndex, true);
}

void UIInfoFrame::ShowPageAt(int index) {
    const int count = static_cast<int>(m_pagesShown.size());
    // Wraps round both ways: with 4 pages, -1 gives (-1 + 4) % 4 = 3 and 4 gives 0. The second
    // addition is needed because % keeps the sign of a negative index. With no pages both numbers
    // are 0, which avoids a division by zero.
    m_pageIndex = count == 0 ? 0 : (index % count + count) % count;
    m_page = count == 0 ? 0 : m_pagesShown[m_pageIndex];
    // Without a web site the last page shows no link, so its area is no link either.
    const int area = kPageLinkArea[m_page];
    m_content.m_linkArea = area == kWebLinkArea && m_webSite.empty() ? 0 : area;
    m_content.SetIndex(m_pageIndex, YUIButtonBase::kNormal, false);
}

int UIInfoFrame::NextPage() {
    ShowPageAt(m_pageIndex + 1);
    return 1;
}

int UIInfoFrame::PrevPage() {
    ShowPageAt(m_pageIndex - 1);
    return 1;
}

// Hides the window without destroying it; ShowInfoWindow shows the same one again, starting from
// the first page.
void UIInfoFrame::Exit() {
    ui::ShowWindow(Handle(), ui::SW_HIDE);
    ShowPageAt(0);
    m_content.m_linkArea = 0;
}

void UIInfoFrame::OpenLink() {
    // Hovering over the link took the capture; it is given back before another window comes up,
    // and also when there is no site to open.
    if (ui::GetCapture() == m_content.Handle()) ui::ReleaseCapture();
    if (m_content.m_linkArea != kWebLinkArea || m_webSite.empty()) return;
    const WindowHandle main = ui::GetParent(Handle());
    const ui::Rect r = ui::GetWindowRect(main);
    // Noted before minimizing, because a minimized window no longer reports its normal place.
    // ShowMainWindow moves the window back to these coordinates.
    g_windowX = r.left;
    g_windowY = r.top;
    ui::ShowWindow(main, ui::SW_MINIMIZE);
    ui::OpenWithDesktop(m_webSite);
}

// Static, so the frame is found as the parent of the control that sent the event; an event from
// elsewhere is ignored. Events are told apart by the address of their id.
int32_t UIInfoFrame::OnControlEvent(void* args, const YUIEventId* event) {
    YUIWnd* sender = static_cast<YUIEventArgs*>(args)->sender;
    auto* frame = sender != nullptr ? dynamic_cast<UIInfoFrame*>(sender->YUIParent()) : nullptr;
    if (frame == nullptr) return 1;
    if (event == &YUIEVT_LBUTTONDOWN) {
        if (g_pMainWnd != nullptr) g_pMainWnd->CloseDropDowns();
    } else if (event == &YUIEVT_BTNDOWN) {
        if (sender == &frame->m_btnExit)
            frame->Exit();
        else if (sender == &frame->m_btnPrev)
            frame->PrevPage();
        else if (sender == &frame->m_btnNext)
            frame->NextPage();
        else if (sender == &frame->m_content && frame->m_content.m_overLink == 1)
            frame->OpenLink();
    }
    return 1;
}

// ----------------------------------------------------------------------- the main window's

void CVTN::ShowInfoWindow() {
    // Made at the first call. A frame that could not be created is dropped, so the next call tries
    // again.
    if (!m_infoFrame) {
        m_infoFrame = std::make_unique<UIInfoFrame>();
        if (!m_infoFrame->Create(Handle())) {
            m_infoFrame.reset();
            return;
        }
    }
    // Done before the window is shown, so that it appears with the current address.
    m_infoFrame->SetWebSite(GetOption("WEBSITE"));
    ui::ShowWindow(m_infoFrame->Handle(), ui::SW_SHOW);
    ui::SetForegroundWindow(m_infoFrame->Handle());
}
