/*
 * Builds skinned buttons from the layout and image profiles, and derives the state of the paging
 * buttons from a list's page and item count.
 */
#include "panels/PanelButtons.h"

#include <string>

#include "foundation/yui/YUIListWnd.h"
#include "panels/PanelSkin.h"
#include "panels/ProgramCursor.h"

namespace vtn::panels {

bool CreatePanelButton(YUIBtnWnd& button, const char* name, const char* layoutSection,
                       const char* imagePrefix, bool visible, ui::WindowHandle parent,
                       YUIEventHandler handler) {
    const ui::Rect rect = ProfileRect(g_layoutConfig, layoutSection, name);
    const std::uint32_t style = ui::WS_CHILD | (visible ? ui::WS_VISIBLE : 0);
    if (!button.Create(name, style, rect, parent, 0)) return false;
    // The button keeps a pointer to the shared image, not a copy.
    button.m_skinImage = &g_controlImage;
    struct Face {
        const char* suffix;
        int kind;
    };
    static const Face faces[] = {
        {"_Inact1", 0}, {"_Act1", 1}, {"_Inact2", 0}, {"_Act2", 1}, {"_Dis", 2}};
    for (const Face& f : faces) {
        const std::string key = std::string(imagePrefix) + f.suffix;
        const ui::Rect r = ProfileRect(g_controlImageConfig, "Set", key.c_str());
        button.SetStateRect(f.kind, r.left, r.top, r.right, r.bottom, -1);
    }
    // The normal face is chosen after the loop, once its rectangles have been set.
    button.ShowState(YUIButtonBase::kNormal, -1, false);
    button.SetEventHandler(handler);
    button.SetHoverCursor(panels::ProgramCursor(panels::kCursorHand));
    return true;
}

void EnableButton(YUIBtnWnd& button, bool enable) {
    // A button without a window is skipped, so paging can be updated before all the buttons exist.
    if (button.IsCreated() && button.IsEnabled() != enable) button.Enable(enable);
}

void UpdatePagingButtons(const YUIListWnd& list, YUIBtnWnd& prev, YUIBtnWnd& top, YUIBtnWnd& next) {
    // A negative page counts as the first one.
    const int page = std::max(0, list.CurrentPage());
    const int perPage = list.Columns() * list.Rows();
    // Pages count from 0, so (page + 1) * perPage items lie up to the end of this page. With 20
    // cells on page 0, 20 items leave Next disabled and 21 enable it.
    EnableButton(next, list.Count() > (page + 1) * perPage);
    EnableButton(prev, page > 0);
    EnableButton(top, page > 0);
}

}  // namespace vtn::panels
