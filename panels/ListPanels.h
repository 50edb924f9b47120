#pragma once
// What the library panel and the preset panel do alike with their thumbnail lists: build them,
// show one at a time and page the shown one. UI thread only.
#include <initializer_list>
#include <string>

#include "foundation/yui/YUIBtnWnd.h"
#include "platform/ui/Types.h"

class UIListWnd;

namespace vtn::panels {

// One list of a panel: 5 columns by 4 rows, the panel's gap and cell size, the list fill colour,
// the hand as hover cursor, the given last folder (none for null) and page 0.
bool CreatePanelList(UIListWnd& list, const char* name, const ui::Rect& rect,
                     ui::WindowHandle parent, int gap, int cellWidth, int cellHeight,
                     std::string* lastFolder);

// Hides every other list that is showing, then shows `shown` at its current page.
void ShowOnlyList(UIListWnd* shown, std::initializer_list<UIListWnd*> lists);

// The three paging buttons of a panel, kept in line with the list they page.
struct PageButtons {
    YUIBtnWnd& prev;
    YUIBtnWnd& top;
    YUIBtnWnd& next;

    int Update(UIListWnd* list) const;
    int Prev(UIListWnd* list) const;
    int Top(UIListWnd* list) const;
    int Next(UIListWnd* list) const;
    // A wheel notch up is the previous page, one down the next.
    void Wheel(UIListWnd* list, int delta) const;
    // The list's open dialog; what it added shows on the last page.
    int Open(UIListWnd* list) const;
};

}  // namespace vtn::panels
