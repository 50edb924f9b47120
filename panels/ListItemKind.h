#pragma once
// What a thumbnail-list item stands for. Each kind makes the item's picture on demand; the list
// owns the objects for as long as it lives. UI thread only.
#include <memory>

#include "foundation/dib/YDibDC.h"
#include "foundation/yui/YUIListWnd.h"

// The item kinds of the thumbnail lists.
class ListItemKind : public YUIListItemData {};

// A picture held as its decoded thumbnail (a BMP in memory), never as the whole file.
class ImageItemKind : public ListItemKind {
public:
    // A null or undecodable picture makes no thumbnail.
    explicit ImageItemKind(const YMemBlock* picture);
    // The state is ignored; the picture is fitted into width x height, centred.
    std::unique_ptr<YDibDC> MakeThumbnail(int state, int width, int height) override;
    bool HasPicture() const { return m_picture != nullptr; }

private:
    std::unique_ptr<YMemBlock> m_picture;
};

// A cell of a skin image: rectangle 0 is the normal picture, rectangle 1 the active one.
class SkinCellItemKind : public ListItemKind {
public:
    SkinCellItemKind(const YDibDC* source, vtn::dib::Rect normal, vtn::dib::Rect active)
        : m_source(source), m_rects{normal, active} {}
    // A copy of rectangle `state`; the size is ignored.
    std::unique_ptr<YDibDC> MakeThumbnail(int state, int width, int height) override;
    vtn::dib::Rect& RectAt(int i) { return m_rects[i == 0 ? 0 : 1]; }

private:
    const YDibDC* m_source;
    vtn::dib::Rect m_rects[2];
};

// A colour swatch (COLORREF 0x00BBGGRR).
class SwatchItemKind : public ListItemKind {
public:
    explicit SwatchItemKind(vtn::dib::ColorRef color) : m_color(color) {}
    std::unique_ptr<YDibDC> MakeThumbnail(int state, int width, int height) override;
    vtn::dib::ColorRef Color() const { return m_color; }

private:
    vtn::dib::ColorRef m_color;
};
