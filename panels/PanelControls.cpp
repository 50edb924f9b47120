/*
 * Builds the skinned regions, sliders, labels and buttons of the panels and passes small requests
 * on to the main window. The Create functions run alike: they look up a rectangle in the layout
 * profile, create the window and only then set it up, so after false no setup has been done.
 * Slider and drop-down pictures come from the host's shared items in a separate call, while labels
 * and buttons use rectangles of an image the caller passes. The status, panel-bit and drop-down
 * functions do nothing without a host.
 */
#include "panels/PanelControls.h"

#include "panels/PanelHost.h"
#include "panels/PanelSkin.h"
#include "panels/ProgramCursor.h"
#include "panels/UIPreferFrame.h"
#include "platform/ui/ToolTip.h"
#include "visual/SceneComposer.h"

namespace vtn::panels {

namespace {
// Shared skin items (see the main window's list): slider channel 0-2, normal thumb 3-11,
// disabled thumb 12-20, drop-down right column 33-38, drop-down arrows 39-40.
constexpr int kItemChannel = 0;
constexpr int kItemThumbNormal = 3;
constexpr int kItemThumbDisabled = 12;
constexpr int kItemComboNormalColumn = 33;
constexpr int kItemComboDisabledColumn = 36;
constexpr int kItemComboArrowDisabled = 39;
constexpr int kItemComboArrowNormal = 40;

// Gives the address of the host's own image, not a copy; null without a host.
const YDibDC* Item(int index) {
    PanelHost* host = GetPanelHost();
    return host != nullptr ? &host->SkinItem(index) : nullptr;
}
}  // namespace

void ShowStatus(int code) {
    if (PanelHost* host = GetPanelHost()) host->SetStatusCode(code);
}

// Writes the code straight into the scene, going round SetStatusCode and the timer it starts.
void ShowStatusNoClear(int code) {
    if (PanelHost* host = GetPanelHost())
        if (auto* scene = host->Scene()) scene->statusCode = code;
}

// `bit` is a mask, not a position: with state 5, opening kOpenControl (2) gives 7 and closing it
// gives 5 again. The other panels' bits are kept.
void SetOpenPanelBit(int bit, bool open) {
    PanelHost* host = GetPanelHost();
    auto* scene = host != nullptr ? host->Scene() : nullptr;
    if (scene == nullptr) return;
    if (open)
        scene->controlPanelState |= bit;
    else
        scene->controlPanelState &= ~bit;
}

void ClearStatusNumber() {
    PanelHost* host = GetPanelHost();
    auto* scene = host != nullptr ? host->Scene() : nullptr;
    if (scene == nullptr) return;
    // The values are read, changed and written back as a whole, so the other status values
    // survive; -1 stands for no number.
    visual::StatusValues values = scene->GetStatusValues();
    values.typedPresetNumber = -1;
    scene->SetStatusValues(values);
}

// The preference panel may not exist yet, in which case there is nothing to close.
void ClosePreferDropDowns(int which) {
    PanelHost* host = GetPanelHost();
    if (host != nullptr && host->PreferFrame() != nullptr)
        host->PreferFrame()->CloseDropDowns(which);
}

bool CreateRegion(YUIRegionWnd& region, const char* section, const std::string& key,
                  const std::string& name, ui::WindowHandle parent) {
    const ui::Rect rect = ProfileRect(g_layoutConfig, section, key.c_str());
    return region.Create(name, ui::WS_CHILD | ui::WS_VISIBLE, rect, parent, 0);
}

bool CreateSlider(YUISliderWnd& slider, const char* section, const std::string& key,
                  const std::string& name, ui::WindowHandle parent, const SliderSetup& setup,
                  YUIEventHandler handler) {
    const ui::Rect rect = ProfileRect(g_layoutConfig, section, key.c_str());
    if (!slider.Create(name, ui::WS_CHILD | ui::WS_VISIBLE, rect, parent, 0)) return false;
    slider.SetRange(setup.minimum, setup.maximum);
    slider.SetDecimals(setup.decimals);
    slider.SetThumbSize(setup.thumbWidth, setup.thumbHeight);
    slider.SetEventHandler(handler);
    // The length follows the window: a layout rectangle 200 wide gives a slider length of 200.
    slider.SetLength(rect.Width());
    slider.m_channelOriginX = 0;
    slider.m_channelOriginY = 11;
    slider.SetAlignMode(1);
    slider.m_step = setup.step;
    slider.SetFontName("MS sans serif");
    return true;
}

void SetSliderPieces(YUISliderWnd& slider) {
    for (int i = 0; i < 3; ++i) slider.SetImage(i, Item(kItemChannel + i));
    // Normal and disabled pieces run in the same order, nine items apart: i = 4 takes item 7 for
    // the normal thumb and item 16 for the disabled one.
    for (int i = 0; i < 9; ++i) {
        slider.SetImage(YUISliderWnd::kThumbNormal + i, Item(kItemThumbNormal + i));
        slider.SetImage(YUISliderWnd::kThumbDisabled + i, Item(kItemThumbDisabled + i));
    }
    // Redrawing once after the loops shows all the new pieces together.
    slider.Redraw();
}

void SetComboPieces(YUIComboBtnWnd& combo) {
    // Rows of the thumb's first two columns with the drop-down's own right column.
    for (int row = 0; row < 3; ++row) {
        // Frame pieces are numbered row by row, three to a row. Row 1, column 1 is piece 4, taken
        // from items 7 and 16.
        for (int col = 0; col < 2; ++col) {
            combo.SetImage(YUIComboBtnWnd::kFrameNormal + row * 3 + col,
                           Item(kItemThumbNormal + row * 3 + col));
            combo.SetImage(YUIComboBtnWnd::kFrameDisabled + row * 3 + col,
                           Item(kItemThumbDisabled + row * 3 + col));
        }
        // The right column has one item per row: row 1 fills piece 5 from items 34 and 37.
        combo.SetImage(YUIComboBtnWnd::kFrameNormal + row * 3 + 2,
                       Item(kItemComboNormalColumn + row));
        combo.SetImage(YUIComboBtnWnd::kFrameDisabled + row * 3 + 2,
                       Item(kItemComboDisabledColumn + row));
    }
    // The two arrow slots are adjacent, the disabled one first, in the same order as items 39 and
    // 40.
    combo.SetImage(YUIComboBtnWnd::kArrowDisabled, Item(kItemComboArrowDisabled));
    combo.SetImage(YUIComboBtnWnd::kArrowDisabled + 1, Item(kItemComboArrowNormal));
}

bool CreateLabel(YUIPicWnd& label, const char* section, const std::string& key,
                 const std::string& name, ui::WindowHandle parent, const YDibDC* image,
                 const char* imageSection, const std::string& normal, const std::string& lit) {
    const ui::Rect rect = ProfileRect(g_layoutConfig, section, key.c_str());
    if (!label.Create(name, ui::WS_CHILD | ui::WS_VISIBLE, rect, parent, 0)) return false;
    // The label keeps the caller's pointer, so the image must live as long as the label draws from
    // it.
    label.m_skinImage = image;
    // Both rectangles are cut from that one image; index 0 is the normal look and index 1 the lit
    // one.
    const ui::Rect a = ProfileRect(g_controlImageConfig, imageSection, normal.c_str());
    const ui::Rect b = ProfileRect(g_controlImageConfig, imageSection, lit.c_str());
    label.SetImageRect(0, a.left, a.top, a.right, a.bottom);
    label.SetImageRect(1, b.left, b.top, b.right, b.bottom);
    label.ShowImage(0, true);
    return true;
}

bool CreateButton(YUIBtnWnd& button, const char* section, const std::string& key,
                  const std::string& name, ui::WindowHandle parent, const YDibDC* image,
                  const char* imageSection, const ButtonFaces& faces, YUIEventHandler handler) {
    const ui::Rect rect = ProfileRect(g_layoutConfig, section, key.c_str());
    if (!button.Create(name, ui::WS_CHILD | ui::WS_VISIBLE, rect, parent, 0)) return false;
    button.m_skinImage = image;
    // Each pair gives the normal and hover faces of one index, so the order of the pairs decides
    // which picture ShowFace selects.
    for (const auto& [normal, hover] : faces.normalHover) {
        const ui::Rect n = ProfileRect(g_controlImageConfig, imageSection, normal.c_str());
        const ui::Rect h = ProfileRect(g_controlImageConfig, imageSection, hover.c_str());
        button.SetStateRect(YUIButtonBase::kNormal, n.left, n.top, n.right, n.bottom, -1);
        button.SetStateRect(YUIButtonBase::kHover, h.left, h.top, h.right, h.bottom, -1);
    }
    // A single disabled face is set, at index 0, however many pairs there are.
    if (!faces.disabled.empty()) {
        const ui::Rect d = ProfileRect(g_controlImageConfig, imageSection, faces.disabled.c_str());
        button.SetStateRect(YUIButtonBase::kDisabled, d.left, d.top, d.right, d.bottom, 0);
    }
    button.ShowState(YUIButtonBase::kNormal, button.Index(), false);
    button.SetEventHandler(handler);
    button.SetHoverCursor(panels::ProgramCursor(panels::kCursorHand));
    return true;
}

void ShowFace(YUIBtnWnd& button, int index) {
    button.ShowState(YUIButtonBase::kNormal, index, false);
}

// Only the top left corner is converted; the size is carried over. A window of 80 by 20 at screen
// (310, 220), in a parent whose client area starts at (300, 200), gives (10, 20, 90, 40). Without
// a parent the result stays in screen coordinates.
dib::Rect RectInParent(const YUIWnd& window) {
    const ui::Rect r = ui::GetWindowRect(window.Handle());
    const ui::WindowHandle parent = ui::GetParent(window.Handle());
    const ui::Point p =
        parent != nullptr ? ui::ScreenToClient(parent, {r.left, r.top}) : ui::Point{r.left, r.top};
    return {p.x, p.y, p.x + r.Width(), p.y + r.Height()};
}

void AddTip(const YUIWnd& control, const std::string& text) {
    // The tip is attached to the window handle, so call this after the control has been created.
    if (control.IsCreated()) ui::ToolTip::SetText(control.Handle(), text);
}

}  // namespace vtn::panels
