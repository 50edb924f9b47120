#pragma once
// YUIComboBtnWnd: a skinned drop-down chooser. A press opens (or closes) its popup list; a
// chosen row or a wheel step reports YUIEVT_COMBOSELCHANGE. Skin pieces belong to the owner.
// UI thread only.
#include <array>

#include "foundation/yui/YUIComboBtnPopup.h"
#include "foundation/yui/YUISkinPieces.h"

class YUIComboBtnWnd : public YUIWnd {
public:
    static constexpr int kPieceCount = 30;
    // First frame piece of each look (nine-slice order), and the arrows.
    static constexpr int kFrameDisabled = 0;
    static constexpr int kFrameNormal = 9;
    static constexpr int kFrameLit = 18;
    static constexpr int kArrowDisabled = 27;

    bool Create(const std::string& windowName, std::uint32_t style, const Rect& rect,
                WindowHandle parent, int id);
    bool AddItem(const std::string& name, const YValue& value);
    using YUIWnd::SetImage;
    bool SetImage(int index, const YDibDC* piece) { return m_pieces.Set(index, piece); }
    void SetFontName(const std::string& face) { m_fontFace = face; }
    void SetFrameSize(int width, int height) {
        m_frameWidth = width;
        m_frameHeight = height;
    }
    // Out-of-range indexes are only remembered.
    void SetCurSel(int index);
    const YValue& GetValue() const { return m_value; }

    void OnChildCommand(void* payload) override;
    void CancelHover() override;
    bool DrawContent(YDibDC* image, int left, int top, int right, int bottom) override;

    bool IsOpen() const { return m_open != 0; }
    void SetOpen(bool open) { m_open = open ? 1 : 0; }
    int CurrentIndex() const { return m_currentIndex; }
    void SetCurrentIndex(int index) { m_currentIndex = index; }
    const std::string& ShownText() const { return m_shownText; }
    YUIComboBtnPopup& Popup() { return m_popup; }
    int PopupExtraHeight() const { return m_popupExtraHeight; }
    void SetHandCursor(bool on) { m_handCursor = on ? 1 : 0; }

    int m_state{};
    std::array<vtn::dib::ColorRef, 3> m_textColors{0x010101, 0x010101, 0x010101};

protected:
    void OnLButtonDown(vtn::ui::WParam flags, Point p) override;
    void OnMouseMove(vtn::ui::WParam flags, Point p) override;
    void OnMouseLeave() override;
    vtn::ui::LResult OnMouseWheel(vtn::ui::WParam flags, int delta, Point screen) override;

private:
    // First frame piece and arrow of the look shown now.
    int FrameBase() const;
    void Open();

    YUISkinPieces<kPieceCount> m_pieces;
    YUIComboBtnPopup m_popup;
    std::string m_fontFace;
    int m_frameWidth{};
    int m_frameHeight{};
    int m_handCursor{1};
    std::string m_shownText;
    YValue m_value;
    int m_open{};
    int m_currentIndex{};
    int m_popupExtraHeight{2};
};
