/*
 * Carries the region operations over to QRegion, translating between half-open rectangles and Qt's
 * position-and-size form. Empty rectangles are dropped on the way in and an empty region comes out
 * as a zero Rect.
 */
#include "platform/dib/Region.h"

namespace vtn::dib {

Region::Region(const Rect& r) {
    if (!r.IsEmpty()) m_region = QRegion(r.left, r.top, r.Width(), r.Height());
}

void Region::Combine(const Region& a, const Region& b, CombineMode mode) {
    // Each operation builds a new QRegion before assigning it, so this region may also be a or b.
    // A value outside the five modes leaves it unchanged.
    switch (mode) {
        case CombineMode::And:
            m_region = a.m_region.intersected(b.m_region);
            break;
        case CombineMode::Or:
            m_region = a.m_region.united(b.m_region);
            break;
        case CombineMode::Xor:
            m_region = a.m_region.xored(b.m_region);
            break;
        case CombineMode::Diff:
            m_region = a.m_region.subtracted(b.m_region);
            break;
        case CombineMode::Copy:
            m_region = a.m_region;
            break;
    }
}

void Region::Add(const Rect& r) {
    if (!r.IsEmpty()) m_region += QRect(r.left, r.top, r.Width(), r.Height());
}

Rect Region::Bounds() const {
    QRect b = m_region.boundingRect();
    if (b.isEmpty()) return {};
    // QRect::right() is left + width - 1, so the outer edges are worked out from the size instead.
    return {b.left(), b.top(), b.left() + b.width(), b.top() + b.height()};
}

std::vector<Rect> Region::Rects() const {
    std::vector<Rect> out;
    for (const QRect& r : m_region)
        out.push_back({r.left(), r.top(), r.left() + r.width(), r.top() + r.height()});
    return out;
}

}  // namespace vtn::dib
