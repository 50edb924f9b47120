#pragma once
// YUIComboWnd: a skinned display box showing one item's name and second text over a frame;
// a press reports YUIEVT_BOXCLICK (the player's current title). Skin pieces belong to the owner.
// UI thread only.
#include <array>

#include "foundation/yui/YUIComboItem.h"
#include "foundation/yui/YUISkinPieces.h"
#include "foundation/yui/YUIWnd.h"

class YUIComboWnd : public YUIWnd {
public:
    static constexpr int kPieceCount = 29;
    static constexpr int kFrameDisabled = 0;
    static constexpr int kFrameEnabled = 9;
    static constexpr int kIconDisabled = 27;
    static constexpr int kIconEnabled = 28;

    bool Create(const std::string& windowName, std::uint32_t style, const Rect& rect,
                WindowHandle parent, int id);
    using YUIWnd::SetImage;
    bool SetImage(int index, const YDibDC* piece) { return m_pieces.Set(index, piece); }
    void SetFontName(const std::string& face) { m_fontFace = face; }
    void SetFrameSize(int width, int height) {
        m_frameWidth = width;
        m_frameHeight = height;
    }
    // Takes the item's texts and value; the owner redraws.
    void SetItem(const YUIComboItem& item);
    // Repaints the text area in the composed image; with repaint, shows it too.
    void DrawFill(bool repaint);

    void CancelHover() override;
    bool DrawContent(YDibDC* image, int left, int top, int right, int bottom) override;

    const std::string& Name() const { return m_name; }
    const std::string& SecondText() const { return m_secondText; }
    const YValue& Value() const { return m_value; }
    const Rect& TextRect() const { return m_textRect; }
    void SetHandCursor(bool on) { m_handCursor = on ? 1 : 0; }

    int m_state{};
    std::array<vtn::dib::ColorRef, 3> m_textColors{0x010101, 0x010101, 0x010101};
    vtn::dib::ColorRef m_fillColor{0xFBDA9F};
    int m_fontHeight{9};

protected:
    void OnLButtonDown(vtn::ui::WParam flags, Point p) override;
    void OnMouseMove(vtn::ui::WParam flags, Point p) override;
    void OnMouseLeave() override;

private:
    void DrawText(YDibDC* image);

    YUISkinPieces<kPieceCount> m_pieces;
    std::string m_fontFace;
    int m_frameWidth{};
    int m_frameHeight{};
    int m_handCursor{1};
    std::string m_name;
    std::string m_secondText;
    YValue m_value;
    YValue m_extraValue{""};
    Rect m_textRect{};
};
