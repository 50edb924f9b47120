#pragma once
// YUIBtnWnd2: a skinned push button that owns ready-made face images (one normal and one hover
// image per index, one disabled image). UI thread only.
#include <memory>
#include <vector>

#include "foundation/yui/YUIButtonBase.h"

class YUIBtnWnd2 : public YUIButtonBase {
public:
    bool Create(const std::string& windowName, std::uint32_t style, const Rect& rect,
                WindowHandle parent, int id);

    // kind 0 normal, 1 hover (index -1 appends, else replaces), 2 disabled.
    bool SetStateImage(int kind, std::unique_ptr<YDibDC> image, int index);
    // A BMP file in memory; stored only when it loads.
    bool AddStateBitmap(int kind, const void* bmp, std::size_t size, int index);
    bool ShowState(int kind, int index, bool force) override;
    bool SetIndex(int index, int kind, bool force) override;
    void PrevIndex();
    int FaceCount() const override { return static_cast<int>(m_normalImages.size()); }

protected:
    const YUIEventId& ReleaseEvent() const override { return YUIEVT_BTN2UP; }

private:
    const YDibDC* FaceImage(int kind, int index) const;

    std::vector<std::unique_ptr<YDibDC>> m_normalImages;
    std::vector<std::unique_ptr<YDibDC>> m_hoverImages;
    std::unique_ptr<YDibDC> m_disabledImage;
};
