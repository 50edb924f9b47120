#pragma once
// YUIPicWnd: a label that shows one of two rectangles of a shared skin image, the normal one or
// the lit one while its group is highlighted. UI thread only.
#include <array>

#include "foundation/yui/YUIWnd.h"

class YUIPicWnd : public YUIWnd {
public:
    bool Create(const std::string& windowName, std::uint32_t style, const Rect& rect,
                WindowHandle parent, int id);

    // index 0 normal, 1 lit.
    bool SetImageRect(int index, int left, int top, int right, int bottom);
    // Copies the rectangle into the composed image without a repaint.
    bool ShowImage(int index, bool force);
    void Highlight(bool on) override;
    int CurrentIndex() const { return m_current; }

    // The image the rectangles refer to; the owner keeps it.
    const YDibDC* m_skinImage{};

private:
    bool CopyRect(int index);

    std::array<Rect, 2> m_rects{};
    int m_current{};
};
