/*
 * Keeps ready-made pictures for a button and puts the right one in the window. A change of state
 * or index is stored in m_state and m_index first; FaceImage then looks the picture up and
 * ShowFace displays it. Because both fields are written before the lookup, they hold the requested
 * values even when no picture could be shown.
 */
#include "foundation/yui/YUIBtnWnd2.h"

bool YUIBtnWnd2::Create(const std::string& windowName, std::uint32_t style, const Rect& rect,
                        WindowHandle parent, int id) {
    return CreateControl("YUIBtnWnd2", windowName, style, rect, parent, id);
}

bool YUIBtnWnd2::SetStateImage(int kind, std::unique_ptr<YDibDC> image, int index) {
    if (kind == kDisabled) {
        m_disabledImage = std::move(image);
        return true;
    }
    if (kind != kNormal && kind != kHover) return false;
    auto& list = kind == kNormal ? m_normalImages : m_hoverImages;
    if (index == -1) {
        list.push_back(std::move(image));
        return true;
    }
    // Replacing needs an existing slot: with two images stored, index 1 is accepted and index 2 is
    // refused, which destroys the image passed in.
    if (index < 0 || index >= static_cast<int>(list.size())) return false;
    list[static_cast<std::size_t>(index)] = std::move(image);
    return true;
}

bool YUIBtnWnd2::AddStateBitmap(int kind, const void* bmp, std::size_t size, int index) {
    auto image = std::make_unique<YDibDC>();
    if (!image->LoadBmp(bmp, size)) return false;
    return SetStateImage(kind, std::move(image), index);
}

const YDibDC* YUIBtnWnd2::FaceImage(int kind, int index) const {
    if (kind == kDisabled) return m_disabledImage.get();
    const auto& list = kind == kNormal ? m_normalImages : m_hoverImages;
    if (index < 0 || index >= static_cast<int>(list.size())) return nullptr;
    return list[static_cast<std::size_t>(index)].get();
}

bool YUIBtnWnd2::ShowState(int kind, int index, bool force) {
    // A repeat of the current state and index also returns false, so false does not by itself mean
    // failure.
    if (kind == m_state && index == m_index && !force) return false;
    if (kind < kNormal || kind > kDisabled) return false;
    m_state = kind;
    if (index != -1) m_index = index;
    if (ShowFace(FaceImage(kind, m_index))) return true;
    // A normal face that can't be shown falls back to face 0, which also becomes m_index.
    // Excluding index 0 here ends the recursion.
    if (kind == kNormal && index != -1 && index != 0) return ShowState(kNormal, 0, false);
    return false;
}

bool YUIBtnWnd2::SetIndex(int index, int kind, bool force) {
    if (!force && index == m_index) return false;
    m_index = index;
    if (kind != -1) m_state = kind;
    // The disabled picture doesn't depend on the index, so the new index is only remembered for
    // later.
    if (m_state == kDisabled) {
        vtn::ui::InvalidateRect(Handle(), nullptr, true);
        return false;
    }
    if (m_state != kNormal && m_state != kHover) return false;
    return ShowFace(FaceImage(m_state, m_index));
}

void YUIBtnWnd2::PrevIndex() {
    SetIndex(m_index == 0 ? FaceCount() - 1 : m_index - 1, -1, false);
}
