/*
 * Converts hue, saturation and value to a packed colour, and paints a slider whose thumb carries a
 * swatch of its current hue. Painting runs from back to front: background, channel with its caps,
 * thumb frame, then the swatch over the frame. Each draw also stores the colour and the swatch's
 * rectangle in the public members.
 */
#include "panels/cColorSliderWnd.h"

vtn::dib::ColorRef HsvToRgb(int hue, int saturation, int value, int scale) {
    if (scale == 100) {
        // The single-precision constants in wider arithmetic: 100 % gives 254.
        constexpr double kPercent = 0.01f, kFull = 255.0f;
        saturation = static_cast<int>(saturation * kPercent * kFull);
        value = static_cast<int>(value * kPercent * kFull);
    }
    if (saturation > 255) saturation = 255;
    auto pack = [](int r, int g, int b) {
        return static_cast<vtn::dib::ColorRef>((r & 0xFF) | (g & 0xFF) << 8 | (b & 0xFF) << 16);
    };
    if (saturation == 0) return pack(value, value, value);
    // 360 is the same red as 0; left alone it would give sector 6 and come out black.
    if (hue == 360) hue = 0;
    const int sector = hue / 60;
    const int f = hue % 60;
    const float sv = static_cast<float>(saturation * value);
    const float v = static_cast<float>(value);
    const int p = static_cast<int>(v - sv * 0.0039215689f);
    // f is the place within a 60 degree sector: q falls along it and t rises. Hue 90 at full
    // saturation and value gives sector 1 and f 30, so q is 127 and p is 0: red 127, green 255,
    // blue 0.
    const int q = static_cast<int>(v - static_cast<float>(f) * sv * 0.000065359476f);
    const int t = static_cast<int>(v - static_cast<float>(60 - f) * sv * 0.000065359476f);
    switch (sector) {
        case 0:
            return pack(value, t, p);
        case 1:
            return pack(q, value, p);
        case 2:
            return pack(p, value, t);
        case 3:
            return pack(p, q, value);
        case 4:
            return pack(t, p, value);
        case 5:
            return pack(value, p, q);
        default:
            return 0;
    }
}

bool cColorSliderWnd::DrawContent(YDibDC* image, int left, int top, int right, int bottom) {
    image->FillSolidRect({left, top, right, bottom}, m_backgroundColor);
    // In any other state base is -1: the pieces are null and no frame is drawn, but the swatch
    // still is.
    const int base = !IsEnabled()   ? kThumbDisabled
                     : State() == 0 ? kThumbNormal
                     : State() == 1 ? kThumbLit
                                    : -1;
    auto piece = [&](int i) { return base < 0 ? nullptr : Piece(base + i); };
    enum { TL, T, TR, L, C, R, BL, B, BR };
    const int innerW = ThumbWidth(), innerH = ThumbHeight();
    const int across = DibWidth(piece(T)) ? innerW / DibWidth(piece(T)) : 0;
    const int down = DibHeight(piece(L)) ? innerH / DibHeight(piece(L)) : 0;
    const int thumbW = DibWidth(piece(L)) + across * DibWidth(piece(C)) + DibWidth(piece(R));
    const int thumbH = DibHeight(piece(T)) + down * DibHeight(piece(C)) + DibHeight(piece(B));
    RaiseLength(DibWidth(piece(L)) + DibWidth(piece(C)) + DibWidth(piece(R)));

    const YDibDC* capLeft = Piece(0);
    const YDibDC* middle = Piece(1);
    const YDibDC* capRight = Piece(2);
    // Whole tiles only: length 100 with two caps of 10 and a middle of 8 gives 10. Caps longer
    // than the slider make this negative, hence the max below.
    const int tiles = DibWidth(middle)
                          ? (Length() - DibWidth(capLeft) - DibWidth(capRight)) / DibWidth(middle)
                          : 0;
    const int ox = m_channelOriginX, oy = m_channelOriginY;
    DrawDib(image, capLeft, ox, oy);
    if (middle != nullptr && tiles > 0)
        DrawDibTiled(image, middle, ox + DibWidth(capLeft), oy, tiles, 1);
    DrawDib(image, capRight, ox + DibWidth(capLeft) + std::max(0, tiles) * DibWidth(middle), oy);

    int x = 0, y = 0;
    if (LayoutMode() == 1) {
        x = std::max(0, ThumbCentre() - thumbW / 2);
    } else {
        y = ThumbCentre() - thumbH / 2;
        if (y < 0) y = 2;
    }
    if (base >= 0) DrawDibFrame(image, x, y + 2, innerW, innerH, Pieces().Frame(base));

    m_color = HsvToRgb(static_cast<int>(Value()), 255, 255, 255);
    // The size must match the bitmap created below, innerW + 2 by innerH + 4.
    m_swatch = {x + 6, y + 2 + 4, x + 6 + innerW + 2, y + 2 + 4 + innerH + 4};
    YDibDC swatch;
    if (swatch.Create(innerW + 2, innerH + 4, 32)) {
        swatch.Fill(m_color);
        DrawDib(image, &swatch, m_swatch.left, m_swatch.top);
    }
    return true;
}
