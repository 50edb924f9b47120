/*
 * Builds a panel's thumbnail lists, switches which one is visible and pages it. The paging methods
 * share one path: they move the list to another page, then Update sets the three buttons from the
 * page reached. A null list is accepted and changes nothing.
 */
#include "panels/ListPanels.h"

#include <algorithm>

#include "panels/PanelButtons.h"
#include "panels/ProgramCursor.h"
#include "panels/UIListWnd.h"

namespace vtn::panels {

namespace {

constexpr dib::ColorRef kListFill = 0x827D79;  // RGB(121, 125, 130)

}  // namespace

bool CreatePanelList(UIListWnd& list, const char* name, const ui::Rect& rect,
                     ui::WindowHandle parent, int gap, int cellWidth, int cellHeight,
                     std::string* lastFolder) {
    if (!list.Create(name, ui::WS_CHILD | ui::WS_VISIBLE, rect, parent, 0)) return false;
    list.SetLayout(5, 4, gap, gap, cellWidth, cellHeight);
    list.m_backgroundColor = kListFill;
    list.m_originX = list.m_originY = 0;
    list.SetHoverCursor(panels::ProgramCursor(panels::kCursorHand));
    list.SetMoveCursor(panels::ProgramCursor(panels::kCursorDrag));
    list.SetLastFolder(lastFolder);
    // The page is set after the layout, whose 5 by 4 cells decide how many items a page holds.
    list.SetPage(0, true);
    return true;
}

// Lists without a window are skipped, and a null `shown` just hides the rest.
void ShowOnlyList(UIListWnd* shown, std::initializer_list<UIListWnd*> lists) {
    for (UIListWnd* list : lists)
        if (list != shown && list->IsCreated() && ui::IsWindowVisible(list->Handle()))
            ui::ShowWindow(list->Handle(), ui::SW_HIDE);
    if (shown != nullptr && shown->IsCreated()) {
        ui::ShowWindow(shown->Handle(), ui::SW_SHOWNA);
        // A negative current page becomes page 0.
        shown->SetPage(std::max(0, shown->CurrentPage()), true);
    }
}

int PageButtons::Update(UIListWnd* list) const {
    if (list != nullptr) UpdatePagingButtons(*list, prev, top, next);
    return 1;
}

int PageButtons::Prev(UIListWnd* list) const {
    if (list != nullptr) list->PrevPage();
    return Update(list);
}

int PageButtons::Top(UIListWnd* list) const {
    if (list != nullptr) list->FirstPage();
    return Update(list);
}

int PageButtons::Next(UIListWnd* list) const {
    if (list != nullptr) list->NextPage();
    return Update(list);
}

// One call moves one page at most: a delta of 360 goes back one page, not three, and a delta of 60
// does nothing.
void PageButtons::Wheel(UIListWnd* list, int delta) const {
    if (delta >= 120)
        Prev(list);
    else if (delta <= -120)
        Next(list);
}

int PageButtons::Open(UIListWnd* list) const {
    // Only a result of 1 jumps to the last page; the buttons are refreshed either way.
    if (list != nullptr && list->OpenDialog() == 1) list->LastPage();
    return Update(list);
}

}  // namespace vtn::panels
