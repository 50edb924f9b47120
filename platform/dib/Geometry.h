/*
 * Small value types that start at zero and compare field by field. With the right and bottom edges
 * left out, a width is a plain difference and rectangles that touch share no pixel.
 */
#pragma once
// Points, sizes and rectangles in device pixels. A rectangle holds [left, right) x [top, bottom).
#include <algorithm>

namespace vtn::dib {

struct Point {
    int x{};
    int y{};
    friend bool operator==(const Point&, const Point&) = default;
};

struct Size {
    int cx{};
    int cy{};
    friend bool operator==(const Size&, const Size&) = default;
};

struct Rect {
    int left{};
    int top{};
    int right{};
    int bottom{};

    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    bool IsEmpty() const { return right <= left || bottom <= top; }
    // Stricter than IsEmpty: {4, 4, 4, 9} is empty but not null.
    bool IsNull() const { return left == 0 && top == 0 && right == 0 && bottom == 0; }
    bool Contains(Point p) const {
        return p.x >= left && p.x < right && p.y >= top && p.y < bottom;
    }
    Rect Offset(int dx, int dy) const { return {left + dx, top + dy, right + dx, bottom + dy}; }
    Rect Intersect(const Rect& o) const {
        Rect r{std::max(left, o.left), std::max(top, o.top), std::min(right, o.right),
               std::min(bottom, o.bottom)};
        // Rectangles that don't meet give crossed edges, such as left 20 and right 10; returning
        // all zeros makes every empty result compare equal.
        return r.IsEmpty() ? Rect{} : r;
    }
    friend bool operator==(const Rect&, const Rect&) = default;
};

}  // namespace vtn::dib
