/*
 * Builds and runs a panel that stacks three lists in one rectangle, shows one at a time and steers
 * them with tab, page, Open and Delete buttons. Creation runs in order: Create makes the window,
 * OnCreate loads its picture and cuts its outline, and CreateControls then adds the children,
 * which need the window handle. Button events arrive at the static OnControlEvent, which finds the
 * frame through the sender's parent and passes the press to OnPress. m_currentList ties the rest
 * together, since paging, the wheel, Open and Delete act on whatever CurrentList returns.
 */
#include "panels/UILibraryFrame.h"

#include "panels/ListPanels.h"
#include "panels/PanelButtons.h"
#include "panels/PanelControls.h"
#include "panels/PanelHost.h"
#include "panels/PanelSkin.h"
#include "panels/UIControlFrame.h"
#include "platform/ui/ToolTip.h"

using namespace vtn;

namespace {}  // namespace

UILibraryFrame::UILibraryFrame() {
    m_bgList.SetRole(ListRole::LibraryImage);
    m_shapeList.SetRole(ListRole::LibraryShape);
}

// Destroys the window here, while the member buttons and lists still exist; they are destructed
// after this body.
UILibraryFrame::~UILibraryFrame() {
    Destroy();
}

bool UILibraryFrame::Create(ui::WindowHandle parent) {
    return CreateControl("UILibraryFrame Class", "UILibraryFrame", ui::WS_CHILD | ui::WS_VISIBLE,
                         {}, parent, 0);
}

// Returning -1 makes the creation fail, which happens without a host, without the background
// picture or when it cannot be loaded.
ui::LResult UILibraryFrame::OnCreate() {
    if (YUIWnd::OnCreate() == -1) return -1;
    PanelHost* host = GetPanelHost();
    auto back =
        host != nullptr ? panels::ReadPackEntry(host->SkinPack(), "libraryWindow.bmp") : nullptr;
    if (!back || !LoadImageFromMemory(back->data(), back->size())) return -1;
    // Pixels in the key colour fall outside the window. The outline is saved because
    // ShowPanel(false) replaces it with an empty region and ShowPanel(true) has to bring it back.
    // Without a region the window stays uncut.
    if (auto region = ComposedImage().CreateRegion(panels::kColourKey, 0)) {
        ui::SetWindowRegion(Handle(), *region, false);
        SaveWindowRegion();
    }
    SetDragMode(kYUIDragTopLevel);
    return 0;
}

bool UILibraryFrame::CreateControls() {
    // Pointers to members instead of addresses let one static table serve any instance.
    struct Spec {
        YUIBtnWnd UILibraryFrame::*button;
        const char* name;
        const char* prefix;
        const char* tip;
    };
    static const Spec buttons[] = {
        {&UILibraryFrame::m_shapeBtn, "Shape_Btn", "Shape", "Choose Shape Window"},
        {&UILibraryFrame::m_imageBGBtn, "ImageBG_Btn", "ImageBG", "Choose Image Window"},
        {&UILibraryFrame::m_colorBGBtn, "ColorBG_Btn", "ColorBG", "Choose Color Window"},
        {&UILibraryFrame::m_prev20Btn, "Prev20_Btn", "Prev20", "View Previous 20"},
        {&UILibraryFrame::m_top20Btn, "Top20_Btn", "Top20", "View Top 20"},
        {&UILibraryFrame::m_next20Btn, "Next20_Btn", "Next20", "View Next 20"},
        {&UILibraryFrame::m_openBtn, "Open_Btn", "Open2", "Open(Ctrl+O)"},
        {&UILibraryFrame::m_delBtn, "Del_Btn", "Del", "Delete (Del)"},
    };
    for (const Spec& b : buttons)
        if (!panels::CreatePanelButton(this->*b.button, b.name, "Library", b.prefix, true, Handle(),
                                       &UILibraryFrame::OnControlEvent))
            return false;
    PanelHost* host = GetPanelHost();
    const ui::Rect rect = panels::ProfileRect(g_layoutConfig, "Set", "Library_List");
    struct ListSpec {
        UIListWnd* list;
        const char* name;
        std::string* folder;
    };
    // The folder strings stay the host's and are handed over by pointer; the colour list has none.
    // The lists get the same rectangle, so a tab change swaps them in place.
    const ListSpec lists[] = {
        {&m_bgList, "BG_List", host != nullptr ? &host->BackgroundFolder() : nullptr},
        {&m_shapeList, "Shape_List", host != nullptr ? &host->ShapeFolder() : nullptr},
        {&m_colorList, "Color_List", nullptr},
    };
    for (const ListSpec& s : lists)
        if (!panels::CreatePanelList(*s.list, s.name, rect, Handle(), 1, 62, 45, s.folder))
            return false;
    m_currentList = kShapeList;
    m_shapeBtn.SetIndex(1, -1, false);
    m_imageBGBtn.SetIndex(0, -1, false);
    m_colorBGBtn.SetIndex(0, -1, false);
    ui::ShowWindow(m_bgList.Handle(), ui::SW_HIDE);
    ui::ShowWindow(m_colorList.Handle(), ui::SW_HIDE);
    // A page index below 0 would be refused by SetPage; the forced call draws the page even when
    // it is already current.
    m_shapeList.SetPage(std::max(0, m_shapeList.CurrentPage()), true);
    UpdatePageButtons();
    for (const Spec& b : buttons) ui::ToolTip::SetText((this->*b.button).Handle(), b.tip);
    // Nothing shows the panel in this program, so none of its buttons is offered.
    for (const Spec& b : buttons) (this->*b.button).Enable(false);
    return true;
}

// Hiding also empties the region and shrinks the window to nothing, so that it adds no area when
// the main window's region is rebuilt from its children; that rebuild therefore comes after the
// move.
int UILibraryFrame::ShowPanel(bool show) {
    PanelHost* host = GetPanelHost();
    YUIWnd* main = host != nullptr ? YUIWnd::FromYUIHandle(host->MainWindowHandle()) : nullptr;
    if (show) {
        RestoreSavedRegion();
        // Beside the display control panel: right edges aligned, 79 pixels below its bottom. In
        // the main window's client coordinates, so a second showing lands in the same place.
        if (host != nullptr && host->ControlFrame() != nullptr) {
            const dib::Rect control = panels::RectInParent(*host->ControlFrame());
            const int width = ComposedImage().Width(), height = ComposedImage().Height();
            // With the control panel's right edge at 500 and its bottom at 400, a panel 200 wide
            // goes to x 300, y 479.
            ui::MoveWindow(Handle(), control.right - width, control.bottom + kBelowControlPanel,
                           width, height, false);
        }
        ui::ShowWindow(Handle(), ui::SW_SHOWNA);
    } else {
        ui::SetWindowRegion(Handle(), dib::Region(), false);
        ui::MoveWindow(Handle(), 0, 0, 0, 0, false);
        ui::ShowWindow(Handle(), ui::SW_HIDE);
    }
    if (main != nullptr) main->SetRegionFromChildren(true, dib::CombineMode::Or);
    if (show) Redraw();
    return 1;
}

UIListWnd* UILibraryFrame::CurrentList() {
    switch (m_currentList) {
        case kShapeList:
            return &m_shapeList;
        case kImageList:
            return &m_bgList;
        case kColorList:
            return &m_colorList;
        default:
            return nullptr;
    }
}

UIListWnd* UILibraryFrame::ListOfRole(ListRole role) {
    // The cast gives the braced list one element type; without it the colour list's own pointer
    // type would stop the deduction.
    for (UIListWnd* list : {&m_shapeList, &m_bgList, static_cast<UIListWnd*>(&m_colorList)})
        if (list->Role() == role) return list;
    return nullptr;
}

// kind must be one of the three list constants, since CurrentList returns null for other values.
// Returns 0 when that list is already showing.
int UILibraryFrame::SelectList(int kind) {
    if (kind == m_currentList) return 0;
    m_currentList = kind;
    for (YUIBtnWnd* b : {&m_shapeBtn, &m_imageBGBtn, &m_colorBGBtn}) b->SetIndex(0, -1, false);
    YUIBtnWnd& tab = kind == kShapeList   ? m_shapeBtn
                     : kind == kImageList ? m_imageBGBtn
                                          : m_colorBGBtn;
    tab.SetIndex(1, -1, false);
    panels::ShowOnlyList(CurrentList(),
                         {&m_shapeList, &m_bgList, static_cast<UIListWnd*>(&m_colorList)});
    UpdatePageButtons();
    return 1;
}

int UILibraryFrame::UpdatePageButtons() {
    return Pager().Update(CurrentList());
}

// Events are told apart by address. A press whose sender has another kind of parent is ignored.
std::int32_t UILibraryFrame::OnControlEvent(void* args, const YUIEventId* event) {
    if (event == &YUIEVT_LBUTTONDOWN) {
        panels::ClosePreferDropDowns(0);
        return 1;
    }
    if (event != &YUIEVT_BTNDOWN || args == nullptr) return 1;
    const YUIWnd* sender = static_cast<YUIPointEventArgs*>(args)->sender;
    if (sender == nullptr) return 1;
    if (auto* frame = dynamic_cast<UILibraryFrame*>(sender->YUIParent())) frame->OnPress(sender);
    return 1;
}

void UILibraryFrame::OnLButtonDown(ui::WParam flags, Point p) {
    panels::ClosePreferDropDowns(0);
    YUIWnd::OnLButtonDown(flags, p);
}

void UILibraryFrame::OnPress(const YUIWnd* sender) {
    if (sender == &m_shapeBtn)
        SelectList(kShapeList);
    else if (sender == &m_imageBGBtn)
        SelectList(kImageList);
    else if (sender == &m_colorBGBtn)
        SelectList(kColorList);
    else if (sender == &m_prev20Btn)
        ShowPrevPage();
    else if (sender == &m_top20Btn)
        ShowTopPage();
    else if (sender == &m_next20Btn)
        ShowNextPage();
    else if (sender == &m_openBtn)
        OnOpen();
    else if (sender == &m_delBtn)
        OnDelete();
}

int UILibraryFrame::ShowPrevPage() {
    return Pager().Prev(CurrentList());
}

int UILibraryFrame::ShowTopPage() {
    return Pager().Top(CurrentList());
}

int UILibraryFrame::ShowNextPage() {
    return Pager().Next(CurrentList());
}

ui::LResult UILibraryFrame::OnMouseWheel(ui::WParam flags, int delta, Point screen) {
    Pager().Wheel(CurrentList(), delta);
    return YUIWnd::OnMouseWheel(flags, delta, screen);
}

int UILibraryFrame::OnOpen() {
    return Pager().Open(CurrentList());
}

// Acts on the list directly; a null CurrentList makes it a no-op that still returns 1.
int UILibraryFrame::OnDelete() {
    if (UIListWnd* list = CurrentList()) list->DeleteSelection();
    return 1;
}
