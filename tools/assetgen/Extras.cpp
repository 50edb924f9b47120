/*
 * Produces default settings, two pictures, a click sound and cursor images from constants in the
 * code. The pictures use the fonts, colours and tone wheel of Art. MakeClickSound computes its
 * samples first and then writes the WAV header, which needs their size. MakeCursorPng paints one
 * of two outlines chosen by id and encodes it with PngBytes.
 */
#include "tools/assetgen/Extras.h"

#include <QBuffer>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QTransform>
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "foundation/profile/YProfile.h"
#include "tools/assetgen/Art.h"

namespace vtn::assetgen {

void MakeDefaultSettings(YProfile& p) {
    const char* s = "Info";
    p.SetInt(s, "FirstStart", 1);
    p.SetInt(s, "ScreenResolution", 0);
    p.SetFloat(s, "TransitionDelay", 1.5f);
    p.SetInt(s, "Status", 0);
    p.SetInt(s, "Time", 60);
    p.SetInt(s, "Mute", 500);
    p.SetInt(s, "FFT", 2048);
    p.SetInt(s, "Frame", 60);
    p.SetInt(s, "Repeat", 0);
    p.SetInt(s, "SFL", 0);
    p.SetInt(s, "PositionX", 0);
    p.SetInt(s, "PositionY", 0);
    p.SetInt(s, "ShapeSize", 128);
    p.SetInt(s, "LastSongNumber", 0);
}

QImage DrawLogo() {
    QImage image(512, 64, QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    DrawToneBadge(p, QRectF(8, 8, 48, 48), 5, Qt::black);
    p.setFont(UiFont(34, true));
    p.setPen(QColor(0xf2, 0xf6, 0xfb));
    p.drawText(QPointF(70, 45), "Veltrane");
    // Measured while the bold font is still set and with the trailing space, so the second word
    // starts one space after the first. It must come before the font changes.
    const double after = 70 + QFontMetricsF(p.font()).horizontalAdvance("Veltrane ");
    p.setFont(UiFont(34, false));
    p.setPen(theme::kAccent);
    p.drawText(QPointF(after, 45), "voice");
    return image;
}

QImage DrawRangeHandle() {
    QImage image(64, 32, QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, true);
    QLinearGradient g(0, 4, 0, 28);
    g.setColorAt(0, QColor(0xe8, 0xf6, 0xff));
    g.setColorAt(1, QColor(0x38, 0xa6, 0xd6));
    p.setPen(QPen(QColor(0x9a, 0xdc, 0xf8), 1));
    p.setBrush(g);
    // The half-pixel offset lets the 1-pixel outline cover whole pixels, from 6 to 58 across and 6
    // to 26 down.
    p.drawRoundedRect(QRectF(6.5, 6.5, 51, 19), 9, 9);
    p.setPen(QPen(QColor(0x10, 0x2a, 0x3a), 2));
    // A 2-pixel pen centred on a whole coordinate fills exactly two columns; 32 is the middle of
    // the handle.
    for (int x : {26, 32, 38}) p.drawLine(QPointF(x, 11), QPointF(x, 21));
    return image;
}

Bytes MakeClickSound() {
    // A short camera-shutter tick: two damped bursts of a few kHz, deterministic noise.
    Bytes data;
    // The fixed seed and wrapping 32-bit arithmetic give the same noise on every run.
    std::uint32_t state = 12345;
    for (int i = 0; i < kClickSamples; ++i) {
        state = state * 1103515245u + 12345u;
        // Fifteen bits scaled to the range from -1 to just under 1: 0 gives -1 and 16384 gives 0.
        const double noise = ((state >> 16) & 0x7FFF) / 16384.0 - 1.0;
        const double t = static_cast<double>(i) / kClickRate;
        double v = 0.0;
        for (double start : {0.0, 0.11}) {
            if (t < start) continue;
            const double u = t - start;
            // The decay brings a burst to about 37% after 11 ms. When the second starts at 0.11 s,
            // the first is down to exp(-9.9), about 0.00005, so the two stay separate.
            v += std::exp(-u * 90.0) * (0.55 * std::sin(2 * M_PI * 2600 * u) + 0.45 * noise);
        }
        // Fades the last samples so that the sound doesn't end in a jump: the final one, i =
        // kClickSamples - 1, is scaled by 1/200.
        const double fade = i > kClickSamples - 200 ? (kClickSamples - i) / 200.0 : 1.0;
        // Unsigned 8-bit sound rests at 128. Clamping and the factor 110 keep values within 18 to
        // 238, so the cast to a byte can't wrap.
        const int sample =
            128 + static_cast<int>(std::lround(std::clamp(v * fade, -1.0, 1.0) * 110));
        data.push_back(static_cast<std::uint8_t>(sample));
    }
    Bytes out;
    PutChars(out, "RIFF");
    // RIFF counts what follows this field: 4 bytes for WAVE, 24 for the format chunk, 8 for the
    // data chunk's head, then the samples.
    PutU32(out, 36 + static_cast<std::uint32_t>(data.size()));
    PutChars(out, "WAVEfmt ");
    PutU32(out, 16);
    PutU16(out, 1);  // PCM
    PutU16(out, 1);  // mono
    PutU32(out, kClickRate);
    PutU32(out, kClickRate);  // bytes per second
    PutU16(out, 1);           // block align
    PutU16(out, 8);
    PutChars(out, "data");
    PutU32(out, static_cast<std::uint32_t>(data.size()));
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

Bytes PngBytes(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return Bytes(bytes.begin(), bytes.end());
}

Bytes MakeCursorPng(int id) {
    QImage image(32, 32, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, true);
    QPen outline(Qt::black, 1.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    if (id == 116 || id == 119 || id == 125) {
        // A double arrow through the centre: across, then turned upright (119) or to the
        // top-left to bottom-right diagonal (125).
        QPainterPath arrows;
        arrows.moveTo(3, 15.5);
        arrows.lineTo(10, 9);
        arrows.lineTo(10, 13);
        arrows.lineTo(21, 13);
        arrows.lineTo(21, 9);
        arrows.lineTo(28, 15.5);
        arrows.lineTo(21, 22);
        arrows.lineTo(21, 18);
        arrows.lineTo(10, 18);
        arrows.lineTo(10, 22);
        arrows.closeSubpath();
        QTransform turn;
        // Qt applies the last call first: the path moves to the origin, turns and moves back, so
        // its centre stays put. At 90 degrees the left tip (3, 15.5) lands on (15.5, 3).
        turn.translate(15.5, 15.5);
        turn.rotate(id == 119 ? 90 : id == 125 ? 45 : 0);
        turn.translate(-15.5, -15.5);
        p.setPen(outline);
        p.setBrush(Qt::white);
        p.drawPath(turn.map(arrows));
    } else {
        // Pointing hand: finger up with the tip at (5, 0).
        QPainterPath hand;
        hand.moveTo(3.5, 3);
        hand.cubicTo(3.5, 0.5, 7.5, 0.5, 7.5, 3);
        hand.lineTo(7.5, 11);
        hand.cubicTo(8, 9, 11.5, 9, 11.5, 11.5);
        hand.cubicTo(12, 10, 15.5, 10, 15.5, 12.5);
        hand.cubicTo(16, 11, 19.5, 11, 19.5, 14);
        hand.lineTo(19.5, 20);
        hand.cubicTo(19.5, 25, 17, 27, 13, 27);
        hand.lineTo(9.5, 27);
        hand.cubicTo(7, 27, 5.5, 25.5, 4, 23);
        hand.lineTo(0.8, 17);
        hand.cubicTo(0, 15, 2.5, 13.5, 3.5, 15.5);
        hand.closeSubpath();
        p.setPen(outline);
        p.setBrush(Qt::white);
        p.drawPath(hand);
        p.drawLine(QPointF(7.5, 11), QPointF(7.5, 16));
        p.drawLine(QPointF(11.5, 12), QPointF(11.5, 16));
        p.drawLine(QPointF(15.5, 13), QPointF(15.5, 16));
        if (id == 138) {
            // Dragging: a small page under the hand.
            p.setBrush(theme::kAccent);
            p.drawRect(QRectF(19.5, 21.5, 10, 8));
        }
    }
    // Painting has to end before the image is read for encoding.
    p.end();
    return PngBytes(image);
}

}  // namespace vtn::assetgen
