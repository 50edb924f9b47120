/*
 * Picks one of two rectangles of m_skinImage, cuts it out and hands it to SetImage as the
 * control's picture; only Highlight also asks the window to repaint.
 */
#include "foundation/yui/YUIPicWnd.h"

bool YUIPicWnd::Create(const std::string& windowName, std::uint32_t style, const Rect& rect,
                       WindowHandle parent, int id) {
    return CreateControl("YUIPicWnd", windowName, style, rect, parent, id);
}

bool YUIPicWnd::SetImageRect(int index, int left, int top, int right, int bottom) {
    if (index == 0 || index == 1)
        m_rects[static_cast<std::size_t>(index)] = {left, top, right, bottom};
    return true;
}

bool YUIPicWnd::CopyRect(int index) {
    if (index != 0 && index != 1) return false;
    if (!m_skinImage || !m_skinImage->HasImage()) return false;
    auto cut = CreateSubDib(m_skinImage, m_rects[static_cast<std::size_t>(index)]);
    return cut && SetImage(cut.get());
}

bool YUIPicWnd::ShowImage(int index, bool force) {
    if (index == m_current && !force) return false;
    // The index is stored before the copy, so after a failed copy the same index needs force to be
    // tried again.
    m_current = index;
    return CopyRect(index);
}

void YUIPicWnd::Highlight(bool on) {
    m_current = on ? 1 : 0;
    CopyRect(m_current);
    if (IsCreated()) vtn::ui::InvalidateRect(Handle(), nullptr, true);
}
