#pragma once
// The shared skin pieces a control draws from (owned by its panel): a fixed number of image
// slots, read safely by index, and nine-slice frames taken from a run of them.
#include <array>
#include <cstddef>

#include "foundation/dib/YDibDC.h"

template <int N>
class YUISkinPieces {
public:
    // False for an index outside the slots.
    bool Set(int index, const YDibDC* piece) {
        if (index < 0 || index >= N) return false;
        m_pieces[static_cast<std::size_t>(index)] = piece;
        return true;
    }
    // Null outside the slots or where nothing is set.
    const YDibDC* Get(int index) const {
        return index >= 0 && index < N ? m_pieces[static_cast<std::size_t>(index)] : nullptr;
    }
    int Width(int index) const { return DibWidth(Get(index)); }
    int Height(int index) const { return DibHeight(Get(index)); }
    // The nine pieces from first on, in nine-slice order.
    YNineSlice Frame(int first) const {
        YNineSlice nine;
        for (int i = 0; i < 9; ++i)
            nine.pieces[static_cast<std::size_t>(i)] = const_cast<YDibDC*>(Get(first + i));
        return nine;
    }

private:
    std::array<const YDibDC*, N> m_pieces{};
};
