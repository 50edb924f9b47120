/*
 * Draws the images of the skin package and records where their parts lie. PaintSkin first writes
 * the window rectangles to a profile, then paints the composites, then the sheets, whose slice
 * pieces copy from those composites, and last the stand-alone pictures. A painter name in the
 * description picks the drawing function, and string options with defaults steer it. Sheet pieces
 * with a key also get their rectangle written to an image profile, so the drawing and the
 * coordinates come from the same Rect. Finished images go to the output twice, as BMP bytes in the
 * package and as QImage under the same name.
 */
#include "tools/assetgen/SkinPainter.h"

#include <QLinearGradient>
#include <QPainterPath>
#include <QRadialGradient>
#include <QStringList>
#include <cmath>

#include "tools/assetgen/Art.h"
#include "tools/assetgen/Writers.h"

namespace vtn::assetgen {

namespace {

using Options = std::map<std::string, std::string>;

// The fallback serves only when the name is absent. An option given with an empty value returns
// that empty value.
std::string Option(const Options& o, const std::string& name, const std::string& fallback = {}) {
    const auto it = o.find(name);
    return it == o.end() ? fallback : it->second;
}

// Text that is not a number becomes 0 through atoi, not the fallback; "12px" still reads as 12.
int IntOption(const Options& o, const std::string& name, int fallback) {
    const auto it = o.find(name);
    return it == o.end() ? fallback : std::atoi(it->second.c_str());
}

QString Q(const std::string& s) {
    return QString::fromStdString(s);
}

// QRectF::right() is left plus width, whereas the integer QRect::right() is one less, so the edge
// arithmetic in the painters below counts on the floating-point type.
QRectF ToQ(const Rect& r) {
    return QRectF(r.left, r.top, r.Width(), r.Height());
}

// --- pieces -------------------------------------------------------------------------------

void PaintFace(QPainter& p, const QRectF& r, const SkinPiece& piece) {
    int index = 0;
    const FaceState state = StateOfSuffix(Option(piece.options, "state"), index);
    const QStringList captions = Q(piece.text).split('|');
    // An index past the last caption is held at the last one, so one caption can serve several
    // states: with "Play|Stop", index 3 becomes 1. Empty text splits into one empty string, which
    // keeps the upper bound at 0.
    const QString caption = captions.value(std::min<int>(index, captions.size() - 1));
    const std::string style = Option(piece.options, "style", "btn");
    // Half the height, but at least 9: a 24 pixel face gets 12, a 16 pixel face gets 9 instead of
    // 8. A "font" option replaces the result as it stands, without that minimum.
    const int size =
        IntOption(piece.options, "font", std::max(9, static_cast<int>(r.height() * 0.5)));
    p.fillRect(r, BackgroundColour(Option(piece.options, "bg", "panel")));
    if (style == "scroll") {
        // A tab on the panel's edge; its shape is cut with the key colour around it.
        p.fillRect(r, theme::kKey);
        const std::string dir = Option(piece.options, "dir", "right");
        QRectF tab = r;
        const double round = 7;
        QPainterPath path;
        path.addRoundedRect(tab.adjusted(0.5, 0.5, -0.5, -0.5), round, round);
        p.save();
        // Smoothing would blend the outline with the key colour and leave edge pixels that are
        // neither the tab's colour nor exactly the key.
        p.setRenderHint(QPainter::Antialiasing, false);
        const bool on = state == FaceState::On || state == FaceState::OnHover;
        const bool hover = state == FaceState::Hover || state == FaceState::OnHover;
        // The shading runs across the tab for the side directions and from top to bottom for
        // "down".
        QLinearGradient g(tab.topLeft(), dir == "down" ? tab.bottomLeft() : tab.topRight());
        g.setColorAt(0, hover ? QColor(0x3c, 0x4a, 0x60) : QColor(0x2e, 0x35, 0x43));
        g.setColorAt(1, hover ? QColor(0x2a, 0x36, 0x48) : QColor(0x1d, 0x22, 0x2b));
        p.setPen(QPen(hover ? theme::kAccent : theme::kEdgeLight, 1));
        p.setBrush(g);
        p.drawPath(path);
        p.restore();
        // Arrow points the way the panel moves: out when closed, back when open.
        QString arrow;
        // The on states swap the arrow for its opposite, so "right" shows a left arrow while on.
        if (dir == "right") arrow = on ? "left" : "right";
        if (dir == "left") arrow = on ? "right" : "left";
        if (dir == "down") arrow = on ? "up" : "down";
        const QColor c = hover ? theme::kAccent : theme::kText;
        if (dir == "down") {
            // The arrows are squares as high as the tab, set 6 pixels in from each end. The
            // caption starts where the left square ends, at height + 6.
            DrawIcon(p, QRectF(r.left() + 6, r.top(), r.height(), r.height()), arrow, c);
            p.setFont(UiFont(10, true));
            p.setPen(c);
            p.drawText(r.adjusted(r.height() + 6, 0, -6, 0), Qt::AlignVCenter | Qt::AlignLeft,
                       Q(piece.text));
            DrawIcon(p, QRectF(r.right() - r.height() - 6, r.top(), r.height(), r.height()), arrow,
                     c);
        } else {
            // Arrows at both ends, the name written along the tab between them.
            const double w = r.width();
            DrawIcon(p, QRectF(r.left() + 2, r.top() + 6, w - 4, w - 4), arrow, c);
            DrawIcon(p, QRectF(r.left() + 2, r.bottom() - w - 2, w - 4, w - 4), arrow, c);
            p.save();
            // The origin moves to the tab's centre before the turn, so in the text rectangle below
            // x runs along the tab's height. For a tab 20 wide and 120 high it spans -36 to 36,
            // which leaves each 16 pixel arrow and a gap free at both ends.
            p.translate(r.center());
            p.rotate(dir == "right" ? 90 : -90);
            p.setFont(UiFont(10, true));
            p.setPen(c);
            p.drawText(QRectF(-r.height() / 2 + w + 4, -w / 2, r.height() - 2 * w - 8, w),
                       Qt::AlignCenter, Q(piece.text));
            p.restore();
        }
        return;
    }
    if (style == "flat") {
        // Text-only face (titles, tabs on a bar): lit text and an underline when on.
        QColor c = CaptionColour(state);
        // These two lines replace the colour CaptionColour gave for the normal and on states; the
        // other states keep it.
        if (state == FaceState::Normal) c = theme::kTextDim;
        if (state == FaceState::On || state == FaceState::OnHover) c = theme::kAccent;
        DrawCaption(p, r, caption, c, size, true);
        // Hover is underlined too, but in the dim colour, so it can be told from the accent line
        // of an on state.
        if (state == FaceState::On || state == FaceState::OnHover || state == FaceState::Hover)
            p.fillRect(QRectF(r.left() + 4, r.bottom() - 2, r.width() - 8, 2),
                       state == FaceState::Hover ? theme::kTextDim : theme::kAccent);
        return;
    }
    if (style == "title") {
        // The product name; hover lights the accent.
        const bool lit = state != FaceState::Normal;
        p.save();
        p.setRenderHint(QPainter::Antialiasing, true);
        const double d = r.height() * 0.62;
        const QRectF wheel(r.left() + 4, r.center().y() - d / 2, d, d);
        DrawToneBadge(p, wheel, 6, BackgroundColour(Option(piece.options, "bg", "panel")));
        p.setFont(UiFont(size, true));
        p.setPen(lit ? Qt::white : theme::kText);
        // The caption is split at blanks: the first word is drawn bold, the rest joined again in
        // the regular weight and an accent shade.
        const QStringList words = caption.split(' ');
        const double x = wheel.right() + 8;
        // The metrics are taken while the bold font is set, because they also measure the first
        // word to place the rest. Taken after the change to the regular font, the gap between the
        // two parts would be wrong.
        const QFontMetricsF m(p.font());
        // Drawing text at a point sets its baseline, so the baseline is moved below the centre by
        // half of ascent minus descent. With the centre at 20, ascent 14 and descent 4 it lands at
        // 25. Rounding keeps it on a whole pixel.
        const double base = std::round(r.center().y() + (m.ascent() - m.descent()) / 2);
        p.drawText(QPointF(x, base), words.value(0));
        if (words.size() > 1) {
            p.setFont(UiFont(size, false));
            p.setPen(lit ? theme::kAccent : QColor(0x6c, 0xb8, 0xd8));
            p.drawText(QPointF(x + m.horizontalAdvance(words.value(0)) + 6, base),
                       words.mid(1).join(' '));
        }
        p.restore();
        return;
    }
    // Styles other than the three handled above end here as a button. "main" differs only in its
    // rounder corners and in the last argument of DrawCaption.
    const double radius = style == "main" ? 6.0 : 4.0;
    DrawButtonFace(p, r, state, radius);
    QRectF inner = r.adjusted(2, 1, -2, -1);
    // The caption drops by one pixel in the on states, so the button looks pressed in.
    if (state == FaceState::On || state == FaceState::OnHover) inner.translate(0, 1);
    DrawCaption(p, inner, caption, CaptionColour(state), size, style == "main");
}

// Draws a one-line caption with a marker bar when lit. Only the hover state lights it; the others
// look alike, as the state is used for nothing else here.
void PaintLabel(QPainter& p, const QRectF& r, const SkinPiece& piece) {
    int index = 0;
    const FaceState state = StateOfSuffix(Option(piece.options, "state"), index);
    const bool lit = state == FaceState::Hover;
    const std::string bg = Option(piece.options, "bg", "well");
    p.fillRect(r, BackgroundColour(bg));
    // Only the "well" background counts as light. Another name switches the text and the marker to
    // the colours meant for a dark ground, so a new light background has to be added to this test.
    const bool darkOnLight = bg == "well";
    const QColor normal = darkOnLight ? theme::kTextDark : theme::kTextDim;
    const QColor bright = darkOnLight ? Qt::white : theme::kAccent;
    // Labels fill more of their height than faces do: 16 pixels give a size of 11, and 12 pixels
    // give the minimum of 9 instead of 8.
    const int size =
        IntOption(piece.options, "font", std::max(9, static_cast<int>(r.height() * 0.72)));
    p.save();
    p.setRenderHint(QPainter::TextAntialiasing, true);
    p.setRenderHint(QPainter::Antialiasing, true);
    if (lit) {
        p.setPen(Qt::NoPen);
        p.setBrush(darkOnLight ? theme::kAccentDeep : theme::kAccent);
        // The bar covers pixels 1 to 4 from the left and the text starts at 7 in both states, so
        // the caption does not shift when it lights up.
        p.drawRoundedRect(QRectF(r.left() + 1, r.top() + r.height() * 0.2, 3, r.height() * 0.6),
                          1.5, 1.5);
    }
    p.setFont(UiFont(size, true));
    p.setPen(lit ? bright : normal);
    const QFontMetricsF m(p.font());
    const double base = std::round(r.center().y() + (m.ascent() - m.descent()) / 2);
    p.drawText(QPointF(r.left() + 7, base), Q(piece.text));
    p.restore();
}

// The fill and disabled colours are the same as in the "thumb" composite, so change both together
// to keep the two parts matching.
void PaintArrowPiece(QPainter& p, const QRectF& r, const SkinPiece& piece) {
    const bool dis = Option(piece.options, "state") == "dis";
    p.fillRect(r, dis ? QColor(0x8d, 0x93, 0x9b) : QColor(0xdf, 0xe5, 0xec));
    DrawIcon(p, r.adjusted(2, 2, -2, -2), "tri-down",
             dis ? QColor(0x5b, 0x61, 0x6a) : theme::kTextDark);
}

void PaintThumbFrame(QPainter& p, const QRectF& r) {
    p.fillRect(r, Qt::black);
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(QPen(theme::kAccent, 2));
    p.setBrush(Qt::NoBrush);
    // A 2 pixel pen centred on a rectangle inset by 1 covers exactly the outer two pixels, so the
    // clip around the piece cuts nothing off the frame.
    p.drawRoundedRect(r.adjusted(1, 1, -1, -1), 3, 3);
    p.restore();
}

void PaintGrip(QPainter& p, const QRectF& r) {
    p.fillRect(r, theme::kPanelBottom);
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(QPen(theme::kTextDim, 1));
    // Three diagonals in the bottom right corner, each 3 pixels longer in both directions than the
    // one before. The longest starts 10 pixels from the right edge, so a smaller piece loses part
    // of it to the clip.
    for (int i = 1; i <= 3; ++i)
        p.drawLine(QPointF(r.right() - 3 * i - 1, r.bottom() - 1),
                   QPointF(r.right() - 1, r.bottom() - 3 * i - 1));
    p.restore();
}

// A missing "part" means the track, while an unknown value falls through to the scroll box.
void PaintScrollPiece(QPainter& p, const QRectF& r, const SkinPiece& piece) {
    const std::string part = Option(piece.options, "part", "track");
    p.fillRect(r, QColor(0x12, 0x15, 0x1b));
    if (part == "track") {
        // The line runs the full height and no row differs from another, so the track can be
        // repeated downwards without a seam.
        p.fillRect(QRectF(r.center().x() - 1, r.top(), 2, r.height()), QColor(0x2c, 0x33, 0x40));
    } else if (part == "up" || part == "down") {
        DrawButtonFace(p, r, FaceState::Normal, 3);
        DrawIcon(p, r.adjusted(3, 3, -3, -3), part == "up" ? "up" : "down", theme::kText);
    } else {  // the scroll box
        DrawButtonFace(p, r.adjusted(1, 0, -1, 0), FaceState::Hover, 3);
    }
}

void PaintRightSlider(QPainter& p, const QRectF& r) {
    p.fillRect(r, theme::kPlayerWell);
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(Qt::NoPen);
    p.setBrush(theme::kAccentDeep);
    // Cutting 30% from the top and the bottom leaves a bar of 40% of the height: in a 10 pixel
    // piece it covers 3 to 7.
    p.drawRoundedRect(r.adjusted(1, r.height() * 0.3, -1, -r.height() * 0.3), 2, 2);
    p.restore();
}

// --- composites (cut into slices afterwards) -------------------------------------------------

QImage PaintComposite(const SkinComposite& c) {
    // Draws one composite at full size; the "slice" pieces later copy parts of it. An unknown
    // painter is not reported here: the result is then just the background colour.
    const std::string bg = Option(c.options, "bg", "well");
    QImage image = NewImage(c.width, c.height, BackgroundColour(bg));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, true);
    const QRectF all(0, 0, c.width, c.height);
    const std::string state = Option(c.options, "state", "act");
    if (c.painter == "channel") {
        // A groove; the thumb rides on it.
        const QRectF groove = all.adjusted(0.5, 0.5, -0.5, -0.5);
        p.setPen(QPen(QColor(0x2b, 0x2f, 0x36), 1));
        p.setBrush(QColor(0x3c, 0x42, 0x4c));
        // A corner radius of half the height rounds the ends fully. Slices cut from the middle
        // hold only the straight part.
        p.drawRoundedRect(groove, c.height / 2.0, c.height / 2.0);
        p.setPen(QPen(QColor(0x9a, 0x9f, 0xa6), 1));
        p.drawLine(QPointF(3, c.height - 0.5), QPointF(c.width - 3, c.height - 0.5));
    } else if (c.painter == "thumb") {
        // Light cap so the dark value text the slider prints inside stays legible. The middle
        // row and column are flat so they tile.
        const bool dis = state == "dis";
        const QRectF r = all.adjusted(0.5, 0.5, -0.5, -0.5);
        p.setPen(QPen(dis ? QColor(0x5b, 0x61, 0x6a) : QColor(0x1d, 0x23, 0x2c), 1));
        p.setBrush(dis ? QColor(0x8d, 0x93, 0x9b) : QColor(0xdf, 0xe5, 0xec));
        p.drawRoundedRect(r, 3.5, 3.5);
        // The disabled thumb goes without the white top line and the accent bottom line and stays
        // plain grey.
        if (!dis) {
            p.setPen(QPen(QColor(0xff, 0xff, 0xff), 1));
            p.drawLine(QPointF(3, 1.5), QPointF(c.width - 3, 1.5));
            p.setPen(QPen(theme::kAccent, 1));
            p.drawLine(QPointF(3, c.height - 1.5), QPointF(c.width - 3, c.height - 1.5));
        }
    } else if (c.painter == "knob") {
        // Only the four corners are drawn by the player slider: they make one round knob.
        const int mw = IntOption(c.options, "mid", 2);
        // The round knob is drawn "mid" pixels smaller than the composite in both directions. The
        // copy loop below then moves its four quarters apart by that much.
        const int kw = c.width - mw, kh = c.height - mw;
        QImage knob = NewImage(kw, kh, BackgroundColour(bg));
        {
            // The inner block ends this painter before the knob's pixels are read.
            QPainter k(&knob);
            k.setRenderHint(QPainter::Antialiasing, true);
            QRadialGradient g(QPointF(kw * 0.4, kh * 0.35), kw * 0.7);
            g.setColorAt(0, QColor(0xff, 0xff, 0xff));
            g.setColorAt(1, QColor(0x9e, 0xa8, 0xb6));
            k.setPen(QPen(QColor(0x23, 0x2a, 0x35), 1));
            k.setBrush(g);
            k.drawEllipse(QRectF(0.5, 0.5, kw - 1, kh - 1));
            k.setPen(Qt::NoPen);
            k.setBrush(theme::kAccentDeep);
            k.drawEllipse(QPointF(kw / 2.0, kh / 2.0), kw * 0.14, kh * 0.14);
        }
        // The image is written pixel by pixel from here on, which must not happen while a painter
        // is active on it. That is why this branch finishes the painter and returns on its own.
        p.end();
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x) {
                // Maps a composite column to a knob column. With width 22 and mid 2 the knob is 20
                // wide: columns 0 to 9 map to themselves, 10 and 11 both repeat column 10, and 12
                // to 21 map to 10 to 19. Rows work the same way.
                const int sx = x < kw / 2 ? x : (x >= kw / 2 + mw ? x - mw : kw / 2);
                const int sy = y < kh / 2 ? y : (y >= kh / 2 + mw ? y - mw : kh / 2);
                image.setPixel(x, y, knob.pixel(sx, sy));
            }
        return image;
    } else if (c.painter == "listframe") {
        // This fill covers the background chosen by "bg", so that option has no effect on this
        // composite. The frame line lies on the fourth pixel from each side, with three pixels of
        // this colour outside it.
        p.fillRect(all, theme::kPanelBottom);
        p.setPen(QPen(theme::kEdgeLight, 1));
        p.setBrush(theme::kListWell);
        // Corners that fit the short top row, so its middle piece tiles as a straight edge.
        p.drawRoundedRect(all.adjusted(3.5, 3.5, -3.5, -3.5), 1.5, 1.5);
    } else if (c.painter == "playerframe") {
        p.fillRect(all, theme::kKey);
        QLinearGradient g(all.topLeft(), all.bottomLeft());
        g.setColorAt(0, theme::kPanelTop);
        g.setColorAt(1, theme::kPanelBottom);
        // Turned off again for the same reason as in FillPanel: the corners outside the path must
        // stay exactly the key colour, with no blended pixels between.
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setPen(QPen(theme::kEdgeLight, 1));
        p.setBrush(g);
        QPainterPath path;
        path.addRoundedRect(all.adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
        p.drawPath(path);
    }
    return image;
}

// --- pictures -------------------------------------------------------------------------------

void FillPanel(QPainter& p, const QRectF& r, double radius) {
    // Only the rounded body is painted; the corners keep what was there. Both callers therefore
    // fill the picture with the key colour first.
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, theme::kPanelTop);
    g.setColorAt(0.5, theme::kPanel);
    g.setColorAt(1, theme::kPanelBottom);
    QPainterPath path;
    // The half pixel inset puts the one pixel outline on pixel centres, so it covers whole pixels
    // and stays inside the rectangle.
    path.addRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    p.save();
    // Hard edges: the window region is cut where the key colour is exact.
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QPen(theme::kEdgeLight, 1));
    p.setBrush(g);
    p.drawPath(path);
    p.restore();
}

void DrawWell(QPainter& p, const QRectF& r, const QColor& fill) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(QPen(QColor(0x0c, 0x0e, 0x12), 1));
    p.setBrush(fill);
    p.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), 5, 5);
    // The nearly transparent white line lies over the bottom edge and lightens whatever is beneath
    // it, so it works with different fills.
    p.setPen(QPen(QColor(255, 255, 255, 40), 1));
    p.drawLine(QPointF(r.left() + 5, r.bottom() - 0.5), QPointF(r.right() - 5, r.bottom() - 0.5));
    p.restore();
}

// Leaves its font and pen set on the painter, since nothing is saved or restored here. Code that
// draws text afterwards must set its own.
void DrawTitleText(QPainter& p, const QRectF& r, const QString& text, int size, const QColor& c) {
    p.setFont(UiFont(size, true));
    p.setPen(c);
    p.drawText(r, Qt::AlignLeft | Qt::AlignVCenter, text);
}

// Twelve-step tone colour wheel; weight scales the colours (faint backgrounds use little).
void DrawToneWheel(QPainter& p, const QPointF& centre, double outer, double inner, double weight,
                   bool names) {
    static const char* kNames[] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    for (int i = 0; i < 12; ++i) {
        const QColor tc = ToneColour(i, 6);
        const int r = tc.red(), g = tc.green(), b = tc.blue();
        // Each channel is multiplied and cut to a whole number: 200 at weight 0.16 gives 32. Keep
        // the weight between 0 and 1, as a channel above 255 makes the QColor invalid.
        const QColor c(static_cast<int>(r * weight), static_cast<int>(g * weight),
                       static_cast<int>(b * weight));
        QPainterPath seg;
        // Qt counts angles anticlockwise from three o'clock, so 90 is the top and subtracting 30
        // per step goes clockwise. A segment covers 28 of its 30 degrees, leaving a gap of 2: step
        // 0 runs from 104 to 76, step 3 from 14 to -14.
        const double a0 = 90.0 - i * 30.0 + 14.0, span = -28.0;
        seg.arcMoveTo(QRectF(centre.x() - outer, centre.y() - outer, 2 * outer, 2 * outer), a0);
        seg.arcTo(QRectF(centre.x() - outer, centre.y() - outer, 2 * outer, 2 * outer), a0, span);
        // The inner arc runs backwards, from the end angle to the start, so the outline goes round
        // the segment without crossing itself. arcTo adds the straight side between the two arcs.
        seg.arcTo(QRectF(centre.x() - inner, centre.y() - inner, 2 * inner, 2 * inner), a0 + span,
                  -span);
        seg.closeSubpath();
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        p.drawPath(seg);
        if (names) {
            const double a = (90.0 - i * 30.0) * M_PI / 180.0;
            const double rr = outer + 14;
            // The sine is subtracted because y grows downwards on the image. With the names
            // centred 14 pixels outside the ring in boxes 28 wide, the wheel needs about 28 free
            // pixels beside it.
            const QPointF at(centre.x() + rr * std::cos(a), centre.y() - rr * std::sin(a));
            p.setPen(theme::kText);
            p.setFont(UiFont(11, true));
            p.drawText(QRectF(at.x() - 14, at.y() - 8, 28, 16), Qt::AlignCenter, kNames[i]);
        }
    }
    p.restore();
}

// Draws in layers: key colour, body, title, wells, then the captions, so a caption may lie on top
// of a well. The wells come from the layout's windows, so they follow when a window is moved.
void PaintPanelPicture(QPainter& p, const SkinLayout& layout, const SkinPicture& pic) {
    const QRectF all(0, 0, pic.width, pic.height);
    p.fillRect(all, theme::kKey);
    // A body inset from the edge where the panel's scroll tab sits.
    const std::string tab = Option(pic.options, "tab");
    const int tabSize = IntOption(pic.options, "tabsize", 0);
    QRectF body = all;
    // The strip left out of the body stays in the key colour. With a width of 200, tab "right" and
    // a tabsize of 20, the body covers 0 to 180.
    if (tab == "right") body.setRight(body.right() - tabSize);
    if (tab == "left") body.setLeft(body.left() + tabSize);
    if (tab == "bottom") body.setBottom(body.bottom() - tabSize);
    FillPanel(p, body, 10);
    const std::string section = Option(pic.options, "section");
    if (!pic.text.empty())
        DrawTitleText(p, QRectF(body.left() + 14, body.top() + 4, body.width() - 28, 22),
                      Q(pic.text), 12, theme::kTextDim);
    // Wells behind every control group (and the windows named in "wells"), in the colour the
    // sliders and lists fill themselves with.
    const QStringList extra = Q(Option(pic.options, "wells")).split(',', Qt::SkipEmptyParts);
    for (const auto& w : layout.windows) {
        // The length test comes first so that size() - 4 cannot wrap below zero. It also leaves
        // out a key that is only "_Rgn".
        const bool group = w.section == section && w.key.size() > 4 &&
                           w.key.compare(w.key.size() - 4, 4, "_Rgn") == 0;
        const bool named = extra.contains(Q(w.section + "/" + w.key));
        // find() == 0 means the key begins with "Color"; "_Slider" may stand anywhere in it.
        const bool slider = w.section == section && w.key.find("Color") == 0 &&
                            w.key.find("_Slider") != std::string::npos;
        // A window that meets several of the tests still gets one well. The well reaches 3 pixels
        // beyond the window on each side, so its border stays visible around the control.
        if (group || named || slider) DrawWell(p, ToQ(w.rect).adjusted(-3, -3, 3, 3), theme::kWell);
    }
    // Static captions: "x,y,text;..." with "_" for blanks.
    for (const QString& item : Q(Option(pic.options, "labels")).split(';', Qt::SkipEmptyParts)) {
        const QStringList parts = item.split(',');
        // An item with fewer than three fields is skipped without an error. Only the third field
        // is drawn, so a caption cannot contain a comma.
        if (parts.size() < 3) continue;
        p.setFont(UiFont(10, true));
        p.setPen(theme::kTextDim);
        // The 10 added to y turns a top position into a baseline for this font size:
        // "20,30,Key_shift" draws "Key shift" with its baseline at 40.
        p.drawText(QPointF(parts[0].toInt(), parts[1].toInt() + 10),
                   QString(parts[2]).replace('_', ' '));
    }
}

void PaintVoiceBack(QPainter& p, const SkinLayout& layout, const SkinPicture& pic) {
    const QRectF all(0, 0, pic.width, pic.height);
    p.fillRect(all, theme::kKey);
    FillPanel(p, all, 14);
    {
        // Flat title bar, so the title-bar buttons sit on exactly their own colour.
        QPainterPath shape;
        shape.addRoundedRect(all.adjusted(1.5, 1.5, -1.5, -1.5), 13, 13);
        p.save();
        // The clip lies inside the panel's outline, so the square-cornered bar fills neither the
        // edge line nor the key-coloured corners.
        p.setClipPath(shape);
        p.fillRect(QRectF(0, 0, pic.width, 48), theme::kPanelTop);
        p.fillRect(QRectF(0, 48, pic.width, 1), QColor(0x0e, 0x11, 0x16));
        p.fillRect(QRectF(0, 49, pic.width, 1), QColor(0x33, 0x3b, 0x4a));
        p.restore();
    }
    Rect surface{};
    // Without a "RenderSurface" window in section "Main" the rectangle keeps its initial value and
    // no error is raised. The bezel and the deck below are both placed from it.
    if (const auto* w = layout.FindWindow("Main", "RenderSurface")) surface = w->rect;
    const QRectF screen = ToQ(surface);
    // Bezel around the picture area.
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(QPen(QColor(0x0a, 0x0c, 0x10), 1));
    p.setBrush(QColor(0x0e, 0x11, 0x16));
    p.drawRoundedRect(screen.adjusted(-6.5, -6.5, 6.5, 6.5), 8, 8);
    p.setPen(QPen(QColor(0x3a, 0x43, 0x54), 1));
    p.setBrush(Qt::NoBrush);
    // This ring is one pixel further out than the first, so the dark and the light line lie side
    // by side.
    p.drawRoundedRect(screen.adjusted(-7.5, -7.5, 7.5, 7.5), 9, 9);
    p.restore();
    // Must follow the bezel, whose fill also covers the picture area.
    p.fillRect(screen, Qt::black);
    // Control deck below the picture.
    const double deckTop = screen.bottom() + 16;
    // The deck keeps 14 pixels from the sides and the bottom. With a height of 600 and the screen
    // ending at 450 it starts at 466 and is 120 high, ending at 586.
    QRectF deck(14, deckTop, pic.width - 28, pic.height - deckTop - 14);
    DrawWell(p, deck, theme::kDeck);
    // The colour wheel strip: the twelve steps the notes are shown in.
    const double stripY = pic.height - 26;
    // Twelve equal cells between margins of 12. A picture 652 wide has a deck of 624, so a cell is
    // 50 and its bar, one pixel short on each side, is 48.
    const double cell = (deck.width() - 24) / 12.0;
    for (int i = 0; i < 12; ++i) {
        p.fillRect(QRectF(deck.left() + 12 + i * cell + 1, stripY, cell - 2, 4), ToneColour(i, 6));
    }
    p.setFont(UiFont(10));
    p.setPen(theme::kTextDim);
    p.drawText(QRectF(deck.left() + 12, stripY - 16, deck.width() - 24, 14),
               Qt::AlignLeft | Qt::AlignVCenter, Q(pic.text));
}

void PaintVoiceBackground(QPainter& p, const SkinPicture& pic) {
    const QRectF all(0, 0, pic.width, pic.height);
    QRadialGradient g(all.center(), pic.width * 0.7);
    g.setColorAt(0, QColor(0x12, 0x16, 0x22));
    g.setColorAt(1, QColor(0x03, 0x04, 0x07));
    p.fillRect(all, g);
    // A faint staff of five lines and the tone wheel: present, but dark enough for the
    // shapes' additive glow to stay in front.
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(QPen(QColor(0x1c, 0x22, 0x30), 1));
    for (int i = 0; i < 5; ++i) {
        // The lines lie between 78% and 90% of the height: for 600 pixels at 468, 486, 504, 522
        // and 540.
        const double y = pic.height * (0.78 + i * 0.03);
        p.drawLine(QPointF(0, y), QPointF(pic.width, y));
    }
    p.restore();
    // Radii of 36% and 33% of the height leave a thin ring, and the low weight keeps it dark.
    DrawToneWheel(p, all.center(), pic.height * 0.36, pic.height * 0.33, 0.16, false);
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(QPen(QColor(0x1a, 0x20, 0x2c), 1));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(all.center(), pic.height * 0.2, pic.height * 0.2);
    p.restore();
}

// Text pages: "|" breaks lines, a line starting with "#" is a heading, "*" a bullet, "~wheel"
// draws the tone wheel.
void PaintPage(QPainter& p, const SkinPicture& pic) {
    const QRectF all(0, 0, pic.width, pic.height);
    QLinearGradient g(all.topLeft(), all.bottomRight());
    g.setColorAt(0, QColor(0x10, 0x14, 0x1d));
    g.setColorAt(1, QColor(0x05, 0x06, 0x0a));
    p.fillRect(all, g);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    const int margin = IntOption(pic.options, "margin", 28);
    // y is the top of the next line, and each kind of line advances it by its own height. Long
    // lines are not wrapped and nothing stops at the bottom edge, so the text has to be written to
    // fit.
    double y = margin;
    const QStringList lines = Q(pic.text).split('|');
    for (const QString& raw : lines) {
        QString line = raw.trimmed();
        if (line == "~wheel") {
            const double outer = std::min(pic.width, pic.height) * 0.2;
            // The wheel has a fixed place and does not advance y, so its line may stand anywhere
            // in the text. Lines after it are drawn over it where they meet.
            DrawToneWheel(p, QPointF(pic.width * 0.72, pic.height * 0.6), outer, outer * 0.55, 1.0,
                          true);
            continue;
        }
        if (line.startsWith('#')) {
            p.setFont(UiFont(20, true));
            p.setPen(Qt::white);
            p.drawText(QPointF(margin, y + 20), line.mid(1).trimmed());
            p.fillRect(QRectF(margin, y + 28, 40, 3), theme::kAccent);
            y += 46;
        } else if (line.startsWith('*')) {
            // A bullet is "* term :: explanation", with the explanation in a column 120 pixels
            // from the margin. Without "::" value(1) is empty and only the term appears.
            const QStringList parts = line.mid(1).trimmed().split("::");
            p.setFont(UiFont(13, true));
            p.setPen(theme::kAccent);
            p.drawText(QPointF(margin + 4, y + 14), parts.value(0).trimmed());
            p.setFont(UiFont(13));
            p.setPen(theme::kText);
            p.drawText(QPointF(margin + 120, y + 14), parts.value(1).trimmed());
            y += 22;
        } else if (line.isEmpty()) {
            y += 10;
        } else {
            p.setFont(UiFont(13));
            p.setPen(theme::kText);
            p.drawText(QPointF(margin, y + 14), line);
            y += 20;
        }
    }
    // A link line at a fixed place: "x,y,w,h,text".
    const QStringList link = Q(Option(pic.options, "link")).split(',');
    // Fewer than five fields mean no link, which also covers a missing option. Fields after the
    // fourth are joined again, so the text may contain commas, unlike the captions in
    // PaintPanelPicture.
    if (link.size() >= 5) {
        const QRectF area(link[0].toInt(), link[1].toInt(), link[2].toInt(), link[3].toInt());
        p.setFont(UiFont(13, true));
        p.setPen(theme::kAccent);
        p.drawText(area, Qt::AlignLeft | Qt::AlignVCenter, link.mid(4).join(','));
        // The underline is as wide as the measured text, not the area, so it must be drawn while
        // the link's font is still set.
        p.fillRect(QRectF(area.left(), area.bottom() - 2,
                          QFontMetricsF(p.font()).horizontalAdvance(link.mid(4).join(',')), 1),
                   theme::kAccent);
    }
    const std::string footer = Option(pic.options, "footer");
    if (!footer.empty()) {
        p.setFont(UiFont(11));
        p.setPen(theme::kTextDim);
        p.drawText(QRectF(margin, pic.height - margin, pic.width - 2 * margin, 16), Qt::AlignRight,
                   Q(footer));
    }
}

// Rectangles are stored as four-integer values, the form the panels read them in.
void SetRect(YProfile& profile, const std::string& section, const std::string& key, const Rect& r) {
    YValue value;
    // The last two numbers are the right and bottom edges, not a width and height.
    value.SetQuad(r.left, r.top, r.right, r.bottom);
    profile.SetValue(section.c_str(), key.c_str(), value);
}

}  // namespace

// Expects pieces that already have their places, so PackSkinLayout has to run first. On false the
// error names the cause, and out keeps what was written up to then, so the caller should discard
// it.
bool PaintSkin(const SkinLayout& layout, const PresetThumbPainter& presetThumb, SkinOutput& out,
               std::string& error) {
    for (const auto& w : layout.windows) SetRect(out.layout, w.section, w.key, w.rect);

    std::vector<QImage> composites;
    // The order must stay that of layout.composites, because a slice finds its composite by
    // position through its group number.
    for (const auto& c : layout.composites) composites.push_back(PaintComposite(c));

    for (const auto& sheet : layout.sheets) {
        QImage image = NewImage(sheet.width, sheet.height, BackgroundColour(sheet.background));
        {
            // The block ends the painter before the image is turned into bytes and copied to the
            // output.
            QPainter p(&image);
            p.setRenderHint(QPainter::Antialiasing, true);
            p.setRenderHint(QPainter::TextAntialiasing, true);
            for (const auto& piece : sheet.pieces) {
                const QRectF r = ToQ(piece.rect);
                // A right or bottom edge equal to the sheet's size is accepted, since these edges
                // lie just past the last pixel.
                if (piece.rect.left < 0 || piece.rect.right > sheet.width ||
                    piece.rect.bottom > sheet.height) {
                    error = sheet.name + ": " + piece.key + " lies outside the sheet";
                    return false;
                }
                p.save();
                // Text or icons larger than the piece are cut at its edge instead of spilling into
                // a neighbour. The restore after the drawing lifts the clip for the next piece.
                p.setClipRect(r);
                if (piece.painter == "face") {
                    PaintFace(p, r, piece);
                } else if (piece.painter == "label") {
                    PaintLabel(p, r, piece);
                } else if (piece.painter == "slice") {
                    // Copies without scaling: the source rectangle starts at the piece's offset in
                    // the composite and has the piece's own size.
                    p.drawImage(r.topLeft(), composites[static_cast<std::size_t>(piece.group)],
                                QRectF(piece.offsetX, piece.offsetY, r.width(), r.height()));
                } else if (piece.painter == "arrow") {
                    PaintArrowPiece(p, r, piece);
                } else if (piece.painter == "thumbframe") {
                    PaintThumbFrame(p, r);
                } else if (piece.painter == "grip") {
                    PaintGrip(p, r);
                } else if (piece.painter == "scrollpiece") {
                    PaintScrollPiece(p, r, piece);
                } else if (piece.painter == "rightslider") {
                    PaintRightSlider(p, r);
                } else if (piece.painter == "preset") {
                    const int number = std::atoi(piece.text.c_str());
                    const bool lit = Option(piece.options, "lit") == "1";
                    if (!presetThumb) {
                        error = "no preset painter for " + piece.key;
                        return false;
                    }
                    // The thumbnail is requested in the piece's size because drawing at a point
                    // does not scale; a larger image would be cut by the clip.
                    p.drawImage(r.topLeft(),
                                presetThumb(number, piece.rect.Width(), piece.rect.Height(), lit));
                } else {
                    // Reserved areas without a key pass through here too, so they also need a
                    // known painter.
                    error = "unknown painter " + piece.painter + " for " + piece.key;
                    return false;
                }
                p.restore();
                // A piece without a key is drawn but gets no profile entry.
                if (!piece.key.empty()) {
                    // at() throws when the sheet has no entry, so a sheet with keyed pieces must
                    // be listed in sheetProfile, even if it uses the usual profile.
                    const std::string& profile = layout.sheetProfile.at(sheet.name);
                    YProfile& target =
                        profile == "uipresetimage_config.ini" ? out.presetImage : out.controlImage;
                    SetRect(target, piece.section, piece.key, piece.rect);
                }
            }
        }
        out.images.Add(sheet.name, BmpBytes(image));
        out.sheets[sheet.name] = image;
    }

    for (const auto& pic : layout.pictures) {
        // The starting colour does not show in the result, as each of the four picture painters
        // first fills the whole area.
        QImage image = NewImage(pic.width, pic.height, theme::kPanel);
        {
            QPainter p(&image);
            p.setRenderHint(QPainter::Antialiasing, true);
            p.setRenderHint(QPainter::TextAntialiasing, true);
            if (pic.painter == "panel") {
                PaintPanelPicture(p, layout, pic);
            } else if (pic.painter == "voiceback") {
                PaintVoiceBack(p, layout, pic);
            } else if (pic.painter == "voicebg") {
                PaintVoiceBackground(p, pic);
            } else if (pic.painter == "page") {
                PaintPage(p, pic);
            } else {
                error = "unknown picture painter " + pic.painter;
                return false;
            }
        }
        // Sheets were added to the same package earlier, so picture names must differ from sheet
        // names as well as from each other.
        if (!out.images.Add(pic.name, BmpBytes(image))) {
            error = "picture named twice: " + pic.name;
            return false;
        }
        out.sheets[pic.name] = image;
    }
    return true;
}

}  // namespace vtn::assetgen
