/*
 * Draws the shared look of the generated pictures: fonts, button faces, captions, vector icons and
 * the tone wheel. A key's ending becomes a FaceState in StateOfSuffix, and that state picks the
 * gradient in DrawButtonFace and the text colour in CaptionColour. DrawCaption splits its string
 * into text and icon name, measures the text in UiFont and passes the icon to DrawIcon. The
 * drawing functions save and restore the painter, so callers keep their own pen, brush and font.
 */
#include "tools/assetgen/Art.h"

#include <QFontDatabase>
#include <QLinearGradient>
#include <QPainterPath>
#include <QStringList>
#include <cmath>

#include "tintara/Tintara.h"

namespace vtn::assetgen {

namespace {

// Font files are taken by path so that every machine draws with the same faces.
constexpr const char* kRegularFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr const char* kBoldFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

// The lambda runs on the first call only; later calls return the stored name. QFontDatabase needs
// a QGuiApplication, so one must exist before any text is drawn.
QString FontFamily() {
    static const QString family = [] {
        const int id = QFontDatabase::addApplicationFont(kRegularFont);
        // The bold file's id isn't needed: registering it is enough for setBold to find a real
        // bold face of the same family instead of a thickened regular one.
        QFontDatabase::addApplicationFont(kBoldFont);
        const QStringList families = QFontDatabase::applicationFontFamilies(id);
        // A file that can't be loaded gives id -1 and an empty list; the fixed name then leaves
        // the choice to the installed fonts.
        return families.isEmpty() ? QString("DejaVu Sans") : families.first();
    }();
    return family;
}

// Turns fractions of a rectangle into a point, so one icon outline fits any size: in a 20 by 20
// box at (10, 10), (.5, .25) gives (20, 15).
QPointF P(const QRectF& r, double fx, double fy) {
    return {r.left() + fx * r.width(), r.top() + fy * r.height()};
}

}  // namespace

QFont UiFont(int pixelSize, bool bold) {
    QFont font(FontFamily());
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    font.setHintingPreference(QFont::PreferFullHinting);
    font.setStyleStrategy(QFont::PreferAntialias);
    return font;
}

FaceState StateOfSuffix(const std::string& suffix, int& captionIndex) {
    captionIndex = 0;
    const char last = suffix.empty() ? 0 : suffix.back();
    // Only the last character counts, and a '1' or no digit leaves index 0: "_Act3" gives 2,
    // "_Inact1" gives 0. The index is set before the Disabled test, so "_Dis2" still reports
    // caption 1.
    if (last >= '2' && last <= '9') captionIndex = last - '1';
    if (suffix.find("Dis") != std::string::npos) return FaceState::Disabled;
    // The search is case sensitive, so "_Inact" doesn't contain "Act". The second test matters
    // only for an ending that holds both words, which counts as not hovered.
    const bool hover =
        suffix.find("Act") != std::string::npos && suffix.find("Inact") == std::string::npos;
    if (captionIndex > 0) return hover ? FaceState::OnHover : FaceState::On;
    return hover ? FaceState::Hover : FaceState::Normal;
}

QColor BackgroundColour(const std::string& name) {
    if (name == "well") return theme::kWell;
    if (name == "playerwell") return theme::kPlayerWell;
    if (name == "key") return theme::kKey;
    if (name == "deck") return theme::kDeck;
    if (name == "titlebar") return theme::kPanelTop;
    if (name == "black") return Qt::black;
    if (name == "bezel") return theme::kBezel;
    if (name == "listwell") return theme::kListWell;
    return theme::kPanel;
}

// Steps past 11 wrap, so 14 gives the colour of step 2. The step must not be negative: -1 % 12
// stays -1 in C++ and the cast would make it 255.
QColor ToneColour(int step, int octave) {
    CTintara tone;
    unsigned char r, g, b;
    tone.GetRGB(static_cast<unsigned char>(octave), static_cast<unsigned char>(step % 12), &r, &g,
                &b);
    return QColor(r, g, b);
}

void DrawToneBadge(QPainter& p, const QRectF& wheel, int octave, const QColor& hole) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 12; ++i) {
        p.setBrush(ToneColour(i, octave));
        // Qt counts pie angles in sixteenths of a degree, counter-clockwise from three o'clock.
        // Slice 0 starts at 90 degrees, the top, and the negative span runs clockwise, so slice 3
        // starts at 0. Filling 28 of each 30 degrees leaves a gap where the background shows.
        p.drawPie(wheel, (90 - i * 30) * 16, -28 * 16);
    }
    p.setBrush(hole);
    // Taken from the width for both directions, so the hole is round only in a square wheel: at 48
    // pixels the inset is 14.4 and the hole 19.2 across.
    const double inset = wheel.width() * 0.3;
    p.drawEllipse(wheel.adjusted(inset, inset, -inset, -inset));
    p.restore();
}

QImage NewImage(int width, int height, const QColor& fill) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(fill);
    return image;
}

QColor CaptionColour(FaceState state) {
    switch (state) {
        case FaceState::Normal:
            return theme::kText;
        case FaceState::Hover:
            return Qt::white;
        case FaceState::On:
            return Qt::white;
        case FaceState::OnHover:
            return Qt::white;
        case FaceState::Disabled:
            return theme::kDisabledText;
    }
    return theme::kText;
}

void DrawButtonFace(QPainter& p, const QRectF& rect, FaceState state, double radius) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    // Half a pixel in puts the 1-pixel border on pixel centres: a 20-wide rect at 0 gets its
    // outline at 0.5 and 19.5, which covers whole columns and stays inside rect.
    const QRectF r = rect.adjusted(0.5, 0.5, -0.5, -0.5);
    QLinearGradient fill(r.topLeft(), r.bottomLeft());
    QColor border;
    QColor inner;
    switch (state) {
        case FaceState::Normal:
            fill.setColorAt(0, QColor(0x44, 0x4d, 0x5f));
            fill.setColorAt(1, QColor(0x2b, 0x31, 0x3d));
            border = QColor(0x0e, 0x11, 0x16);
            inner = QColor(0x5a, 0x65, 0x7a);
            break;
        case FaceState::Hover:
            fill.setColorAt(0, QColor(0x55, 0x63, 0x7c));
            fill.setColorAt(1, QColor(0x38, 0x42, 0x55));
            border = theme::kAccent;
            inner = QColor(0x7a, 0x88, 0xa2);
            break;
        case FaceState::On:  // pressed in: dark top, lit accent
            fill.setColorAt(0, QColor(0x0b, 0x4a, 0x6a));
            fill.setColorAt(1, QColor(0x17, 0x84, 0xb4));
            border = QColor(0x05, 0x1c, 0x29);
            inner = QColor(0x06, 0x2c, 0x40);
            break;
        case FaceState::OnHover:
            fill.setColorAt(0, QColor(0x15, 0x6e, 0x98));
            fill.setColorAt(1, QColor(0x2a, 0xb2, 0xe8));
            border = QColor(0xa8, 0xe8, 0xff);
            inner = QColor(0x0c, 0x3f, 0x5a);
            break;
        case FaceState::Disabled:
            fill.setColorAt(0, QColor(0x2b, 0x2f, 0x37));
            fill.setColorAt(1, QColor(0x26, 0x2a, 0x31));
            border = QColor(0x1c, 0x1f, 0x25);
            inner = QColor(0x31, 0x35, 0x3e);
            break;
    }
    p.setPen(QPen(border, 1.0));
    p.setBrush(fill);
    p.drawRoundedRect(r, radius, radius);
    // One inner line: a highlight on raised faces, a shadow on pressed ones.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(inner, 1.0));
    const QRectF in = r.adjusted(1, 1, -1, -1);
    if (in.width() > 2 && in.height() > 2) {
        QPainterPath top;
        // Shortened by 0.6 of the radius at both ends to keep off the rounded corners: radius 10
        // leaves out 6 pixels a side.
        top.moveTo(in.left() + radius * 0.6, in.top());
        top.lineTo(in.right() - radius * 0.6, in.top());
        p.drawPath(top);
    }
    p.restore();
}

void DrawIcon(QPainter& p, const QRectF& r, const QString& name, const QColor& c) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    const double s = std::min(r.width(), r.height());
    // The largest centred square, so icons keep their proportions: a 30 by 20 rect gives s = 20
    // and a square that starts 5 pixels in from the left.
    const QRectF b(r.center().x() - s / 2, r.center().y() - s / 2, s, s);
    // Strokes grow with the icon but don't get thinner than 1.2: s = 18 gives 2, while s = 9 would
    // give 1 and is raised.
    const double w = std::max(1.2, s / 9.0);
    QPen pen(c, w, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    // Fills without a pen, so the triangle keeps its exact corners, then puts back the stroke pen
    // and empty brush. The "repeatoff" stroke, drawn after a triangle, relies on that.
    auto tri = [&](QPointF a, QPointF bb, QPointF cc) {
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        p.drawPolygon(QPolygonF({a, bb, cc}));
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
    };
    if (name == "play") {
        tri(P(b, .28, .18), P(b, .28, .82), P(b, .82, .5));
    } else if (name == "pause") {
        p.fillRect(QRectF(P(b, .25, .2), P(b, .42, .8)), c);
        p.fillRect(QRectF(P(b, .58, .2), P(b, .75, .8)), c);
    } else if (name == "startstop") {
        tri(P(b, .08, .22), P(b, .08, .78), P(b, .5, .5));
        p.fillRect(QRectF(P(b, .58, .22), P(b, .7, .78)), c);
        p.fillRect(QRectF(P(b, .8, .22), P(b, .92, .78)), c);
    } else if (name == "stop") {
        p.fillRect(QRectF(P(b, .24, .24), P(b, .76, .76)), c);
    } else if (name == "rew") {
        tri(P(b, .5, .22), P(b, .5, .78), P(b, .12, .5));
        tri(P(b, .88, .22), P(b, .88, .78), P(b, .5, .5));
    } else if (name == "ff") {
        tri(P(b, .12, .22), P(b, .12, .78), P(b, .5, .5));
        tri(P(b, .5, .22), P(b, .5, .78), P(b, .88, .5));
    } else if (name == "left" || name == "right" || name == "up" || name == "down") {
        QPolygonF poly;
        if (name == "left") poly = {P(b, .68, .2), P(b, .32, .5), P(b, .68, .8)};
        if (name == "right") poly = {P(b, .32, .2), P(b, .68, .5), P(b, .32, .8)};
        if (name == "up") poly = {P(b, .2, .68), P(b, .5, .32), P(b, .8, .68)};
        if (name == "down") poly = {P(b, .2, .32), P(b, .5, .68), P(b, .8, .32)};
        p.drawPolyline(poly);
    } else if (name == "tri-down") {
        tri(P(b, .2, .35), P(b, .8, .35), P(b, .5, .7));
    } else if (name == "close" || name == "x") {
        p.drawLine(P(b, .28, .28), P(b, .72, .72));
        p.drawLine(P(b, .72, .28), P(b, .28, .72));
    } else if (name == "min") {
        p.drawLine(P(b, .25, .68), P(b, .75, .68));
    } else if (name == "max") {
        p.drawRect(QRectF(P(b, .22, .26), P(b, .78, .74)));
        p.drawLine(P(b, .22, .36), P(b, .78, .36));
    } else if (name == "help") {
        p.drawEllipse(QRectF(P(b, .12, .12), P(b, .88, .88)));
        p.setFont(UiFont(static_cast<int>(s * 0.55), true));
        p.drawText(b, Qt::AlignCenter, "?");
    } else if (name == "mic") {
        p.drawRoundedRect(QRectF(P(b, .38, .1), P(b, .62, .58)), s * .12, s * .12);
        p.drawArc(QRectF(P(b, .26, .3), P(b, .74, .7)), 180 * 16, 180 * 16);
        p.drawLine(P(b, .5, .7), P(b, .5, .86));
        p.drawLine(P(b, .36, .88), P(b, .64, .88));
    } else if (name == "line") {
        p.drawLine(P(b, .1, .5), P(b, .42, .5));
        p.drawRoundedRect(QRectF(P(b, .42, .32), P(b, .72, .68)), 2, 2);
        p.drawLine(P(b, .72, .42), P(b, .9, .42));
        p.drawLine(P(b, .72, .58), P(b, .9, .58));
    } else if (name == "midi") {
        p.drawEllipse(QRectF(P(b, .12, .12), P(b, .88, .88)));
        for (int i = 0; i < 5; ++i) {
            // Five dots from 27 to 153 degrees, with i = 2 at the top. Subtracting the sine moves
            // them up, as y grows downwards, and s * .06 lowers the whole arc a little. The
            // round-capped pen makes each point a dot of its own width.
            const double a = M_PI * (0.15 + 0.175 * i);
            p.drawPoint(QPointF(b.center().x() - std::cos(a) * s * .24,
                                b.center().y() - std::sin(a) * s * .24 + s * .06));
        }
    } else if (name == "open" || name == "folder") {
        QPolygonF f{P(b, .12, .3),  P(b, .4, .3),   P(b, .48, .38),
                    P(b, .88, .38), P(b, .88, .78), P(b, .12, .78)};
        p.drawPolygon(f);
    } else if (name == "save") {
        p.drawRoundedRect(QRectF(P(b, .18, .16), P(b, .82, .84)), 2, 2);
        p.drawRect(QRectF(P(b, .32, .16), P(b, .68, .38)));
        p.drawRect(QRectF(P(b, .3, .56), P(b, .7, .84)));
    } else if (name == "print") {
        p.drawRect(QRectF(P(b, .3, .14), P(b, .7, .36)));
        p.drawRoundedRect(QRectF(P(b, .14, .36), P(b, .86, .68)), 2, 2);
        p.drawRect(QRectF(P(b, .3, .58), P(b, .7, .86)));
    } else if (name == "shuffle") {
        p.drawLine(P(b, .12, .3), P(b, .38, .3));
        p.drawLine(P(b, .38, .3), P(b, .62, .7));
        p.drawLine(P(b, .62, .7), P(b, .86, .7));
        p.drawLine(P(b, .12, .7), P(b, .38, .7));
        p.drawLine(P(b, .38, .7), P(b, .62, .3));
        p.drawLine(P(b, .62, .3), P(b, .86, .3));
        tri(P(b, .8, .18), P(b, .8, .42), P(b, .94, .3));
        tri(P(b, .8, .58), P(b, .8, .82), P(b, .94, .7));
    } else if (name == "repeat" || name == "repeat1" || name == "repeatoff") {
        // Runs from 30 to 330 degrees, leaving a 60 degree opening on the right with the arrowhead
        // at its upper end.
        p.drawArc(QRectF(P(b, .14, .2), P(b, .86, .8)), 30 * 16, 300 * 16);
        tri(P(b, .78, .14), P(b, .96, .36), P(b, .7, .4));
        if (name == "repeat1") {
            p.setFont(UiFont(static_cast<int>(s * 0.42), true));
            p.drawText(b, Qt::AlignCenter, "1");
        }
        if (name == "repeatoff") p.drawLine(P(b, .16, .84), P(b, .84, .16));
    } else if (name == "mode") {
        p.drawEllipse(QRectF(P(b, .14, .14), P(b, .86, .86)));
        p.drawLine(P(b, .5, .14), P(b, .5, .86));
        p.drawLine(P(b, .14, .5), P(b, .86, .5));
    } else if (name == "input") {
        p.drawRoundedRect(QRectF(P(b, .06, .38), P(b, .38, .62)), 2, 2);
        p.drawLine(P(b, .42, .5), P(b, .86, .5));
        tri(P(b, .74, .34), P(b, .74, .66), P(b, .94, .5));
    } else if (name == "zoomin" || name == "zoomout") {
        p.drawEllipse(QRectF(P(b, .12, .12), P(b, .66, .66)));
        p.drawLine(P(b, .6, .6), P(b, .88, .88));
        p.drawLine(P(b, .26, .39), P(b, .52, .39));
        if (name == "zoomin") p.drawLine(P(b, .39, .26), P(b, .39, .52));
    } else if (name == "rotate") {
        p.drawArc(QRectF(P(b, .16, .16), P(b, .84, .84)), 90 * 16, 270 * 16);
        tri(P(b, .5, .04), P(b, .5, .3), P(b, .68, .17));
    } else if (name == "plus") {
        p.drawLine(P(b, .5, .22), P(b, .5, .78));
        p.drawLine(P(b, .22, .5), P(b, .78, .5));
    } else if (name == "list") {
        for (double y : {.3, .5, .7}) p.drawLine(P(b, .2, y), P(b, .8, y));
    } else if (name == "top") {
        p.drawLine(P(b, .22, .2), P(b, .78, .2));
        p.drawPolyline(QPolygonF({P(b, .24, .66), P(b, .5, .36), P(b, .76, .66)}));
    } else if (name == "trash") {
        p.drawLine(P(b, .18, .26), P(b, .82, .26));
        p.drawLine(P(b, .4, .16), P(b, .6, .16));
        p.drawPolyline(QPolygonF({P(b, .26, .26), P(b, .32, .86), P(b, .68, .86), P(b, .74, .26)}));
    } else if (name == "dot") {
        // The pen stays on, so half its width is added all round: at s = 18 the 5.4 circle comes
        // out 7.4 across.
        p.setBrush(c);
        p.drawEllipse(QRectF(P(b, .35, .35), P(b, .65, .65)));
    }
    p.restore();
}

void DrawCaption(QPainter& p, const QRectF& rect, const QString& caption, const QColor& colour,
                 int pixelSize, bool bold) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    // "@icon text", "text @icon" or either alone.
    QString icon, text = caption;
    bool iconAfter = false;
    // A leading '@' is tested first. "@play Go" has its space at 5, so icon is the 4 characters
    // "play" and text is "Go". Without a space, length -1 takes the whole rest as icon and text
    // stays empty.
    if (caption.startsWith('@')) {
        const int space = caption.indexOf(' ');
        icon = caption.mid(1, space < 0 ? -1 : space - 1);
        text = space < 0 ? QString() : caption.mid(space + 1);
    } else if (const int at = caption.lastIndexOf(" @"); at > 0) {
        // "Next @right" has at = 4, giving icon "right" and text "Next". The last " @" is used and
        // needs something before it, so an earlier one stays part of the text.
        icon = caption.mid(at + 2);
        text = caption.left(at);
        iconAfter = true;
    }
    const QFont font = UiFont(pixelSize, bold);
    p.setFont(font);
    const QFontMetricsF metrics(font);
    // Beside text the icon follows the height alone; on its own it must also fit the width: 10 by
    // 20 gives 7 rather than 12.4.
    const double iconSize =
        std::min(rect.height() * 0.62, text.isEmpty() ? rect.width() * 0.7 : rect.height() * 0.62);
    const double gap = icon.isEmpty() || text.isEmpty() ? 0.0 : 4.0;
    const double textWidth = text.isEmpty() ? 0.0 : metrics.horizontalAdvance(text);
    const double total = (icon.isEmpty() ? 0.0 : iconSize) + gap + textWidth;
    // Whole pixels keep the letters sharp. Nothing is shrunk to fit, so a caption wider than rect
    // sticks out on both sides.
    double x = std::round(rect.center().x() - total / 2);
    // Draws at x and then moves x on, so the order of the steps below decides the layout: leading
    // icon, text, trailing icon.
    const auto drawIcon = [&] {
        DrawIcon(p, QRectF(x, rect.center().y() - iconSize / 2, iconSize, iconSize), icon, colour);
        x += iconSize + gap;
    };
    if (!icon.isEmpty() && !iconAfter) drawIcon();
    if (!text.isEmpty()) {
        p.setPen(colour);
        // Centres the span from ascent to descent: with 12 and 4 around y = 20 the baseline is 24,
        // and the text reaches from 12 to 28.
        const double baseline =
            std::round(rect.center().y() + (metrics.ascent() - metrics.descent()) / 2);
        p.drawText(QPointF(x, baseline), text);
        x += textWidth + gap;
    }
    if (!icon.isEmpty() && iconAfter) drawIcon();
    p.restore();
}

}  // namespace vtn::assetgen
