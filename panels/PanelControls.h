#pragma once
// How the display panels build their skinned controls from the layout and image profiles, and
// the few things every panel asks of the main window (status text, closing the drop-down
// lists). One place, so the three panels build their groups alike.
// Threads: the user-interface thread only.
#include <string>
#include <utility>
#include <vector>

#include "foundation/yui/YUIBtnWnd.h"
#include "foundation/yui/YUIComboBtnWnd.h"
#include "foundation/yui/YUIPicWnd.h"
#include "foundation/yui/YUIRegionWnd.h"
#include "foundation/yui/YUISliderWnd.h"

namespace vtn::panels {

// Selects the on-screen status text and starts the main window's one-second clear.
void ShowStatus(int code);
// Selects the status text without the clear.
void ShowStatusNoClear(int code);
// No number is shown with the status texts.
void ClearStatusNumber();
// Marks a slide-out panel open or closed in the open-panel bits the composer reads.
void SetOpenPanelBit(int bit, bool open);
// Closes the preference panel's open drop-down lists (0 both, >0 resolution, <0 frame rate).
void ClosePreferDropDowns(int which = 0);

// Creates a window at the rectangle of a layout key.
bool CreateRegion(YUIRegionWnd& region, const char* section, const std::string& key,
                  const std::string& name, vtn::ui::WindowHandle parent);

struct SliderSetup {
    float minimum{};
    float maximum{};
    int decimals{};
    float step{1.0f};
    int thumbWidth{26};
    int thumbHeight{10};
};
// A panel slider: range, decimals, thumb, handler, length from the rectangle, the channel 11
// pixels down, horizontal placement, step and font. Ticks and the value follow at the caller.
bool CreateSlider(YUISliderWnd& slider, const char* section, const std::string& key,
                  const std::string& name, vtn::ui::WindowHandle parent, const SliderSetup& setup,
                  YUIEventHandler handler);
// The shared skin items: channel, normal thumb and disabled thumb; then a full redraw.
void SetSliderPieces(YUISliderWnd& slider);
// The drop-down frame, disabled frame and arrows of the shared skin items.
void SetComboPieces(YUIComboBtnWnd& combo);

// A label showing image 0 of two rectangles of the image profile.
bool CreateLabel(YUIPicWnd& label, const char* section, const std::string& key,
                 const std::string& name, vtn::ui::WindowHandle parent, const YDibDC* image,
                 const char* imageSection, const std::string& normal, const std::string& lit);

struct ButtonFaces {
    std::vector<std::pair<std::string, std::string>> normalHover;  // per index
    std::string disabled;                                          // empty: none
};
// A button with its faces per index, showing the normal face of index 0, reporting to handler,
// with the pointing-hand cursor.
bool CreateButton(YUIBtnWnd& button, const char* section, const std::string& key,
                  const std::string& name, vtn::ui::WindowHandle parent, const YDibDC* image,
                  const char* imageSection, const ButtonFaces& faces, YUIEventHandler handler);
// Shows the normal face of an index.
void ShowFace(YUIBtnWnd& button, int index);

// A child's window rectangle in its parent's client coordinates.
vtn::dib::Rect RectInParent(const YUIWnd& window);

void AddTip(const YUIWnd& control, const std::string& text);

}  // namespace vtn::panels
