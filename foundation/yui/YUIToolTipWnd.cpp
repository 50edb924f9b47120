/*
 * Wraps a text into lines, sizes the popup to fit them and paints them centred inside a one-pixel
 * frame. SetText does the measuring and stores the lines, and DrawContent only places what is
 * stored, so both have to use the same face, height and weight 500. Create comes first, since
 * OnCreate sets the font and margins, then SetMaxWidth, then SetText, which reads the width once.
 * SetText also drops both images, so a Redraw must follow before the new text can be painted.
 */
#include "foundation/yui/YUIToolTipWnd.h"

#include <algorithm>

#include "platform/dib/Text.h"

using namespace vtn;

namespace {

// One filter serves all tips; being a local static, it can be set before any tip exists.
YUIToolTipWnd::KeyboardFilter& Filter() {
    static YUIToolTipWnd::KeyboardFilter filter;
    return filter;
}

bool IsWordByte(unsigned char c) {
    // Bytes of multi-byte characters count as letters, so such a character is never split.
    return c >= 0x80 || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Length of the character starting at text[i] (a whole UTF-8 sequence).
std::size_t CharLength(const std::string& text, std::size_t i) {
    const auto c = static_cast<unsigned char>(text[i]);
    // The lead byte gives the length: 0xE2 means 3. A stray continuation byte counts as 1, so
    // callers still advance, and a sequence cut off by the end of the text is clipped.
    std::size_t n = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
    return std::min(n, text.size() - i);
}

// The next word: a run of letters and digits plus the one character that ends it.
std::size_t WordLength(const std::string& text, std::size_t i) {
    std::size_t j = i;
    while (j < text.size() && IsWordByte(static_cast<unsigned char>(text[j])))
        j += CharLength(text, j);
    // "ab, cd" is therefore taken as "ab,", then " ", then "cd".
    if (j < text.size()) j += CharLength(text, j);
    return std::max<std::size_t>(j - i, 1);
}

}  // namespace

void YUIToolTipWnd::SetKeyboardFilter(KeyboardFilter filter) {
    Filter() = std::move(filter);
}

bool YUIToolTipWnd::Create(WindowHandle owner) {
    return CreateControl("YUIToolTip Class", "YUIToolTipWnd", ui::WS_POPUP, {0, 0, 100, 100}, owner,
                         0);
}

ui::LResult YUIToolTipWnd::OnCreate() {
    if (YUIWnd::OnCreate() == -1) return -1;
    m_fontFace = "MS sans serif";
    m_fontHeight = 10;
    m_topMargin = m_leftMargin = m_bottomMargin = m_rightMargin = m_lineGap = 3;
    return 0;
}

ui::LResult YUIToolTipWnd::WindowProc(std::uint32_t message, ui::WParam w, ui::LParam l) {
    // A filter has to return non-zero for messages it doesn't want: a 0 for WM_CREATE would skip
    // OnCreate and leave font and margins unset.
    if (Filter() && Filter()(message, w, l) == 0) return 0;
    return YUIWnd::WindowProc(message, w, l);
}

int YUIToolTipWnd::TextWidth(const std::string& text) const {
    return dib::MeasureText(text, dib::MakeFont({m_fontFace, 500, m_fontHeight})).cx;
}

void YUIToolTipWnd::SetText(const std::string& text) {
    m_text = text;
    m_lines.clear();
    const int room = m_maxWidth - m_leftMargin - m_rightMargin;
    std::string line;
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t n = WordLength(text, i);
        const std::string word = text.substr(i, n);
        if (TextWidth(line + word) < room) {
            line += word;
            i += n;
        } else if (!line.empty()) {
            // The word is not consumed here; the next pass tries it again on an empty line.
            m_lines.push_back(line);
            line.clear();
        } else {
            // One word wider than the room: split it between characters.
            std::size_t k = i;
            while (k < i + n) {
                const std::size_t c = CharLength(text, k);
                // The first character is accepted even if it is wider than the room, otherwise the
                // loop would never advance.
                if (!line.empty() && TextWidth(line + text.substr(k, c)) >= room) break;
                line += text.substr(k, c);
                k += c;
            }
            i = k;
            if (i < text.size()) {
                m_lines.push_back(line);
                line.clear();
            }
        }
    }
    // An empty text still yields one empty line.
    if (!line.empty() || m_lines.empty()) m_lines.push_back(line);

    int width =
        m_lines.size() == 1 ? TextWidth(m_lines[0]) + m_leftMargin + m_rightMargin : m_maxWidth;
    width = std::max(width, kMinWidth);
    // Two lines at font height 10 and spacing 3 give 2 * 13 + 3 + 3 + 3 = 35.
    m_height = static_cast<int>(m_lines.size()) * (m_fontHeight + m_lineGap) + m_topMargin +
               m_bottomMargin + m_lineGap;
    // The images are made again at the new size on the next Redraw.
    m_composed.Release();
    m_content.Release();
    if (IsCreated())
        ui::SetWindowPos(Handle(), ui::HWND_TOPMOST, 0, 0, width, m_height,
                         ui::SWP_NOMOVE | ui::SWP_NOACTIVATE);
}

bool YUIToolTipWnd::DrawContent(YDibDC* image, int left, int top, int right, int bottom) {
    image->FillSolidRect({left, top, right, bottom}, m_fillColor);
    image->FillSolidRect({left, top, right, top + 1}, 0);
    image->FillSolidRect({left, bottom - 1, right, bottom}, 0);
    image->FillSolidRect({left, top, left + 1, bottom}, 0);
    image->FillSolidRect({right - 1, top, right, bottom}, 0);
    image->SetBkMode(dib::BkMode::Transparent);
    image->SetTextColor(0);
    const int step = m_fontHeight + m_lineGap;
    for (std::size_t i = 0; i < m_lines.size(); ++i) {
        const int y = top + m_topMargin + static_cast<int>(i) * step;
        DrawDibText(image, m_lines[i], {left + m_leftMargin, y, right - m_rightMargin, y + step},
                    dib::dt::kCenter | dib::dt::kWordBreak, m_fontFace, 500, m_fontHeight);
    }
    return true;
}
