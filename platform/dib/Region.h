#pragma once
// A region: a set of pixels made of rectangles, as window shapes and clip areas use it. A value
// type; copies are cheap and independent.
#include <QRegion>
#include <vector>

#include "platform/dib/Geometry.h"

namespace vtn::dib {

// Combine modes keep the numbers the callers pass.
enum class CombineMode {
    And = 1,   // pixels in both
    Or = 2,    // pixels in either
    Xor = 3,   // pixels in exactly one
    Diff = 4,  // pixels of the first not in the second
    Copy = 5,  // the first as is
};

class Region {
public:
    Region() = default;
    explicit Region(const Rect& r);
    explicit Region(const QRegion& r) : m_region(r) {}

    // The combination of a and b; the result replaces this region.
    void Combine(const Region& a, const Region& b, CombineMode mode);
    void Add(const Rect& r);
    void Offset(int dx, int dy) { m_region.translate(dx, dy); }

    bool IsEmpty() const { return m_region.isEmpty(); }
    bool Contains(Point p) const { return m_region.contains(QPoint(p.x, p.y)); }
    Rect Bounds() const;
    std::vector<Rect> Rects() const;
    int RectCount() const { return m_region.rectCount(); }
    const QRegion& ToQRegion() const { return m_region; }

    // Equal when they cover the same pixels, however their rectangles are cut.
    friend bool operator==(const Region& a, const Region& b) {
        return a.m_region.xored(b.m_region).isEmpty();
    }

private:
    QRegion m_region;
};

}  // namespace vtn::dib
