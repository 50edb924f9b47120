/*
 * Makes list item pictures on demand: from an item's own copy of a picture, from a rectangle of a
 * skin image, or from a plain colour. Each call builds a new image that the caller owns.
 */
#include "panels/ListItemKind.h"

ImageItemKind::ImageItemKind(const YMemBlock* picture) {
    // An empty block is treated like null, so HasPicture stays false and MakeThumbnail returns
    // null.
    if (picture != nullptr && picture->size() > 0)
        m_picture = std::make_unique<YMemBlock>(*picture);
}

std::unique_ptr<YDibDC> ImageItemKind::MakeThumbnail(int, int width, int height) {
    if (!m_picture) return nullptr;
    return CreateThumbnailDib(*m_picture, width, height);
}

std::unique_ptr<YDibDC> SkinCellItemKind::MakeThumbnail(int state, int, int) {
    // RectAt sends each state other than 0 to the active rectangle.
    const vtn::dib::Rect r = RectAt(state);
    if (m_source == nullptr || !m_source->HasImage() || r.IsEmpty()) {
        // An empty rectangle is an empty picture, not a missing one.
        auto empty = std::make_unique<YDibDC>();
        return empty;
    }
    return CreateSubDib(m_source, r);
}

std::unique_ptr<YDibDC> SwatchItemKind::MakeThumbnail(int, int width, int height) {
    auto image = std::make_unique<YDibDC>();
    if (width <= 0 || height <= 0 || !image->Create(width, height, 32)) return nullptr;
    image->Fill(m_color);
    return image;
}
