#pragma once
// YUIToolTipWnd: a top-level popup showing a short text word-wrapped to a maximum width, on a
// light fill with a black frame. Its owner sets the text, then places and shows it. Every
// message is offered to the application's keyboard filter first, so shortcut keys keep working
// while a tip has the focus. UI thread only.
#include <functional>
#include <string>
#include <vector>

#include "foundation/yui/YUIWnd.h"

class YUIToolTipWnd : public YUIWnd {
public:
    // The application's keyboard filter: 0 means it took the message.
    using KeyboardFilter = std::function<int(std::uint32_t, vtn::ui::WParam, vtn::ui::LParam)>;
    static void SetKeyboardFilter(KeyboardFilter filter);

    static constexpr int kMinWidth = 75;

    bool Create(WindowHandle owner);
    void SetMaxWidth(int pixels) { m_maxWidth = pixels; }
    // Breaks the text into lines and resizes the window (topmost, not moved).
    void SetText(const std::string& text);
    bool DrawContent(YDibDC* image, int left, int top, int right, int bottom) override;

    const std::vector<std::string>& Lines() const { return m_lines; }
    const std::string& Text() const { return m_text; }
    int Height() const { return m_height; }

    vtn::dib::ColorRef m_fillColor{};
    vtn::dib::ColorRef m_secondColor{};
    // Kept for the owner; the tip never reads them.
    int m_tipItem{-1};
    int m_mouseItem{};
    int m_visible{};

protected:
    vtn::ui::LResult WindowProc(std::uint32_t message, vtn::ui::WParam w,
                                vtn::ui::LParam l) override;
    vtn::ui::LResult OnCreate() override;

private:
    int TextWidth(const std::string& text) const;

    std::string m_text;
    std::string m_fontFace;
    int m_maxWidth{};
    int m_height{};
    int m_topMargin{}, m_leftMargin{}, m_bottomMargin{}, m_rightMargin{}, m_lineGap{};
    std::vector<std::string> m_lines;
    int m_fontHeight{};
};
