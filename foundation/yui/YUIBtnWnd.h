#pragma once
// YUIBtnWnd: a skinned push button whose faces are rectangles of one shared skin image, one
// normal and one hover face per index and one disabled face. Buttons act on press: the owner
// reacts to YUIEVT_BTNDOWN. UI thread only.
#include <vector>

#include "foundation/yui/YUIButtonBase.h"

class YUIBtnWnd : public YUIButtonBase {
public:
    bool Create(const std::string& windowName, std::uint32_t style, const Rect& rect,
                WindowHandle parent, int id);

    // kind 0 normal, 1 hover (index -1 appends, else replaces), 2 disabled (index ignored).
    bool SetStateRect(int kind, int left, int top, int right, int bottom, int index);
    bool ShowState(int kind, int index, bool force) override;
    bool SetIndex(int index, int kind, bool force) override;
    int FaceCount() const override { return static_cast<int>(m_normalRects.size()); }

    // The image the rectangles refer to; the owner keeps it.
    const YDibDC* m_skinImage{};

protected:
    const YUIEventId& ReleaseEvent() const override { return YUIEVT_BTNUP; }

private:
    // The rectangle of a face, null when there is none at that index.
    const Rect* FaceRect(int kind, int index) const;
    bool ShowRect(const Rect* rect);

    std::vector<Rect> m_normalRects;
    std::vector<Rect> m_hoverRects;
    Rect m_disabledRect{};
    bool m_hasDisabledRect{};
};
