#pragma once
// UILibraryFrame: the library panel, the user's shapes, background images and colours at hand,
// one list shown at a time, with tab, page, Open and Delete buttons. Its pictures live in the
// texture cache's "Library" folder for the run only. Built but hidden in this program; its lists
// still take part in drags and pastes. UI thread only.
#include "foundation/yui/YUIBtnWnd.h"
#include "foundation/yui/YUIWnd.h"
#include "panels/ListPanels.h"
#include "panels/UIColorLibraryListWnd.h"
#include "panels/UIListWnd.h"

class UILibraryFrame : public YUIWnd {
public:
    static constexpr int kShapeList = 1;
    static constexpr int kImageList = 2;
    static constexpr int kColorList = 4;
    // How far below the display control panel the shown panel sits.
    static constexpr int kBelowControlPanel = 79;

    UILibraryFrame();
    ~UILibraryFrame() override;

    bool Create(vtn::ui::WindowHandle parent);
    bool CreateControls();
    int ShowPanel(bool show);
    int SelectList(int kind);
    int UpdatePageButtons();
    static std::int32_t OnControlEvent(void* args, const YUIEventId* event);
    int ShowPrevPage();
    int ShowTopPage();
    int ShowNextPage();
    int OnOpen();
    int OnDelete();

    int CurrentKind() const { return m_currentList; }
    UIListWnd* CurrentList();
    UIListWnd* ListOfRole(ListRole role);
    UIListWnd& ShapeList() { return m_shapeList; }
    UIListWnd& ImageList() { return m_bgList; }
    UIColorLibraryListWnd& ColorList() { return m_colorList; }
    YUIBtnWnd& NextButton() { return m_next20Btn; }

protected:
    vtn::ui::LResult OnCreate() override;
    vtn::ui::LResult OnMouseWheel(vtn::ui::WParam flags, int delta, Point screen) override;
    void OnLButtonDown(vtn::ui::WParam flags, Point p) override;

private:
    vtn::panels::PageButtons Pager() { return {m_prev20Btn, m_top20Btn, m_next20Btn}; }
    void OnPress(const YUIWnd* sender);

    YUIBtnWnd m_shapeBtn;
    YUIBtnWnd m_imageBGBtn;
    YUIBtnWnd m_colorBGBtn;
    YUIBtnWnd m_prev20Btn;
    YUIBtnWnd m_top20Btn;
    YUIBtnWnd m_next20Btn;
    YUIBtnWnd m_openBtn;
    YUIBtnWnd m_delBtn;
    UIListWnd m_bgList;
    UIListWnd m_shapeList;
    UIColorLibraryListWnd m_colorList;
    int m_currentList{};
};
