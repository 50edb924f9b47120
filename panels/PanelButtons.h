#pragma once
// What the list panels share in building and driving their buttons and page buttons.
// UI thread only.
#include "foundation/yui/YUIBtnWnd.h"

class YUIListWnd;

namespace vtn::panels {

// Creates a button whose place is key `name` of the layout section and whose faces are the
// images "<prefix>_Inact1", "_Act1", "_Inact2", "_Act2", "_Dis" of section "Set" of the image
// profile (or the given list of keys and kinds). False when the window cannot be created.
bool CreatePanelButton(YUIBtnWnd& button, const char* name, const char* layoutSection,
                       const char* imagePrefix, bool visible, ui::WindowHandle parent,
                       YUIEventHandler handler);
// Enables the button only when its state differs.
void EnableButton(YUIBtnWnd& button, bool enable);
// Next enabled when there is a later page, Prev and Top when this is not the first page.
void UpdatePagingButtons(const YUIListWnd& list, YUIBtnWnd& prev, YUIBtnWnd& top, YUIBtnWnd& next);

}  // namespace vtn::panels
