/*
 * Shows a button's faces by cutting rectangles out of one skin image. Normal and hover faces are
 * lists selected by index, while the disabled state has a single rectangle for all indexes.
 * ShowState and SetIndex record the new state before drawing, so it stays changed even when they
 * return false.
 */
#include "foundation/yui/YUIBtnWnd.h"

bool YUIBtnWnd::Create(const std::string& windowName, std::uint32_t style, const Rect& rect,
                       WindowHandle parent, int id) {
    return CreateControl("YUIBtnWnd", windowName, style, rect, parent, id);
}

bool YUIBtnWnd::SetStateRect(int kind, int left, int top, int right, int bottom, int index) {
    const Rect r{left, top, right, bottom};
    if (kind == kDisabled) {
        m_disabledRect = r;
        m_hasDisabledRect = true;
        return true;
    }
    if (kind != kNormal && kind != kHover) return false;
    std::vector<Rect>& list = kind == kNormal ? m_normalRects : m_hoverRects;
    // Index -1 appends; other indexes only replace an existing entry, so with two faces index 2 is
    // refused.
    if (index == -1) {
        list.push_back(r);
        return true;
    }
    if (index < 0 || index >= static_cast<int>(list.size())) return false;
    list[static_cast<std::size_t>(index)] = r;
    return true;
}

const YUIWnd::Rect* YUIBtnWnd::FaceRect(int kind, int index) const {
    if (kind == kDisabled) return m_hasDisabledRect ? &m_disabledRect : nullptr;
    const std::vector<Rect>& list = kind == kNormal ? m_normalRects : m_hoverRects;
    if (index < 0 || index >= static_cast<int>(list.size())) return nullptr;
    return &list[static_cast<std::size_t>(index)];
}

bool YUIBtnWnd::ShowRect(const Rect* rect) {
    // A null rectangle is how FaceRect reports a missing face, so callers pass its result on
    // unchecked.
    if (!rect || !m_skinImage || !m_skinImage->HasImage()) return false;
    auto face = CreateSubDib(m_skinImage, *rect);
    return face && ShowFace(face.get());
}

bool YUIBtnWnd::ShowState(int kind, int index, bool force) {
    if (kind == m_state && index == m_index && !force) return false;
    if (kind < kNormal || kind > kDisabled) return false;
    m_state = kind;
    // Here -1 means that the current index is kept.
    if (index != -1) m_index = index;
    if (ShowRect(FaceRect(kind, m_index))) return true;
    // A face that cannot be cut falls back to the normal face of the index.
    return kind != kNormal && ShowRect(FaceRect(kNormal, m_index));
}

bool YUIBtnWnd::SetIndex(int index, int kind, bool force) {
    if (!force && index == m_index) return false;
    m_index = index;
    if (kind != -1) m_state = kind;
    // In the disabled state the index is stored but nothing is drawn, as that face does not depend
    // on it. Unlike ShowState, a missing hover face does not fall back to the normal one.
    if (m_state != kNormal && m_state != kHover) return false;
    return ShowRect(FaceRect(m_state, m_index));
}
