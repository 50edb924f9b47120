#pragma once
// UISetFrame: the preset and background panel. Four thumbnail lists at one place, one shown at a
// time (presets, shapes, image and colour backgrounds), page buttons, Open and Delete, and a
// scroll button that slides the panel out below the voice frame. In this program it is built,
// kept current with every preset and driven by keys and options, but stays hidden.
// UI thread only.
#include <optional>
#include <string>
#include <vector>

#include "foundation/yui/YUIBtnWnd.h"
#include "foundation/yui/YUIWnd.h"
#include "panels/ListPanels.h"
#include "panels/UIBGListWnd.h"
#include "panels/UIColorListWnd.h"
#include "panels/UIPresetListWnd.h"
#include "panels/UIShapeListWnd.h"

class UIControlFrame;
class UIPreferFrame;
struct PresetEntry;

class UISetFrame : public YUIWnd {
public:
    static constexpr int SETTAB_PRESET = 1;
    static constexpr int SETTAB_SHAPE = 2;
    static constexpr int SETTAB_IMAGEBG = 4;
    static constexpr int SETTAB_COLORBG = 8;
    static constexpr int kSlideStep = 300;
    static constexpr int kOpenOffset = 338;

    UISetFrame();
    ~UISetFrame() override;

    bool Create(vtn::ui::WindowHandle parent);
    bool CreateControls();
    static std::int32_t OnControlEvent(void* args, const YUIEventId* event);

    int TogglePanel();
    bool SlideStep(int step, int x, int y);
    int SelectTab(int tab);
    int UpdatePageButtons();
    int ShowPrevPage();
    int ShowTopPage();
    int ShowNextPage();
    int OnAddPreset();
    // Opens the preset files among `paths` (.PS, .PS2; a .PSL list is refused, other types are
    // passed over) into the preset list: each added (or found) item selected, the first applied,
    // the preset tab shown on the list's last page. With replaceUserPresets (a second start's
    // hand-over) the added presets take the place of the user's own, but only once one was added.
    // 1 when none was refused, else 0 with the refused ones in `refused`; `replaced` tells
    // whether the user's presets were replaced.
    int OpenPresetFiles(const std::vector<std::string>& paths, bool replaceUserPresets,
                        std::vector<std::string>* refused, bool* replaced = nullptr);
    int OnOpen();
    int OnDelete();
    void EnableDeleteButton(bool enable);
    void EnablePrevButton(bool enable);
    void EnableTopButton(bool enable);
    void EnableNextButton(bool enable);
    int OnPresetApplied(int code, PresetEntry* entry);
    // The Mode Change button and the X key: the next preset of the list.
    void NextPreset();
    // The start option "PRESETLIST": the numbers between "(" and ")", or nothing without "(".
    static std::optional<std::vector<int>> ParsePresetListOption(const std::string& value);
    void ApplyPresetListOption(const std::string& value);

    int Tab() const { return m_nTab; }
    UIListWnd* ShownList();
    UIListWnd* ListOfRole(ListRole role);
    UIPresetListWnd& PresetList() { return m_presetList; }
    UIShapeListWnd& ShapeList() { return m_shapeList; }
    UIBGListWnd& BGList() { return m_bgList; }
    UIColorListWnd& ColorList() { return m_colorList; }
    YUIBtnWnd& DeleteButton() { return m_delBtn; }
    YUIBtnWnd& NextButton() { return m_next20Btn; }
    YUIBtnWnd& PrevButton() { return m_prev20Btn; }

    UIControlFrame* m_pControlFrame{};
    UIPreferFrame* m_pPreferFrame{};

protected:
    vtn::ui::LResult OnCreate() override;
    vtn::ui::LResult OnMouseWheel(vtn::ui::WParam flags, int delta, Point screen) override;
    void OnLButtonDown(vtn::ui::WParam flags, Point p) override;

private:
    vtn::panels::PageButtons Pager() { return {m_prev20Btn, m_top20Btn, m_next20Btn}; }
    void OnPress(const YUIWnd* sender);
    int ClosedX() const;
    int ClosedY() const;

    YUIBtnWnd m_scrollBtn;
    YUIBtnWnd m_shapeBtn;
    YUIBtnWnd m_imageBGBtn;
    YUIBtnWnd m_colorBGBtn;
    YUIBtnWnd m_presetBtn;
    YUIBtnWnd m_prev20Btn;
    YUIBtnWnd m_top20Btn;
    YUIBtnWnd m_next20Btn;
    YUIBtnWnd m_addPresetBtn;
    YUIBtnWnd m_openBtn;
    YUIBtnWnd m_delBtn;
    UIBGListWnd m_bgList;
    UIShapeListWnd m_shapeList;
    UIPresetListWnd m_presetList;
    UIColorListWnd m_colorList;

public:
    int m_nTab{};
    int m_nSlideDir{-1};
    int m_nSlideOffset{};
};
