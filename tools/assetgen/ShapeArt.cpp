/*
 * Draws the glow sprites, wave band masks and background pictures in code, each chosen by its file
 * name. A sprite starts as a light drawing on a black square and then goes through Glow, which
 * adds a blurred halo and writes grey pixels; wave masks and backgrounds skip that step. The basic
 * outlines are built around the origin at about unit radius, and the painter's translate and scale
 * fit them to the asked size. Random values come from a generator seeded by the firework number or
 * the background name, and nothing is kept between calls.
 */
#include "tools/assetgen/ShapeArt.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "tintara/Tintara.h"
#include "tools/assetgen/Art.h"

namespace vtn::assetgen {

namespace {

// Also the number that BasicPath draws in its default branch, so a larger count needs a new case
// there first.
constexpr int kBasicCount = 20;
// Each number goes into the file name and also picks the drawing in DrawFirework, so changing one
// changes the picture too. Only 21, 47 and 51 are odd, and odd numbers get no trails.
constexpr int kFireworkNumbers[] = {2,  4,  6,  8,  10, 12, 14, 16, 18, 20, 21, 22, 24, 26, 28,
                                    30, 32, 34, 36, 38, 40, 42, 44, 46, 47, 48, 50, 51, 52};

// The buffer holds 63 characters and the terminator; snprintf cuts off anything longer. The format
// must take exactly one int.
std::string Numbered(const char* format, int n) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, n);
    return buffer;
}

// Small deterministic generator so every build draws the same sparks.
struct Lcg {
    // The seed fixes the whole sequence, so adding or removing one Next call in a drawing shifts
    // each value drawn after it.
    std::uint32_t state;
    double Next() {
        // Unsigned arithmetic wraps modulo 2^32, and the sequence relies on that.
        state = state * 1664525u + 1013904223u;
        // Keeps the upper 24 bits and divides by 2^24, so the result runs from 0 up to but not
        // including 1.
        return (state >> 8) / 16777216.0;
    }
};

// Grey levels of an image as floats 0..1.
std::vector<float> Levels(const QImage& image) {
    std::vector<float> out(static_cast<std::size_t>(image.width() * image.height()));
    for (int y = 0; y < image.height(); ++y) {
        // The cast needs four bytes per pixel, which the Format_RGB32 images from NewMask have.
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            out[static_cast<std::size_t>(y * image.width() + x)] = qGray(row[x]) / 255.0f;
    }
    return out;
}

// One pass of a running-sum box filter along a line of n values spaced stride apart; the ends
// repeat the edge value.
void BlurLine(float* v, int n, int stride, int radius, std::vector<float>& line) {
    // The old values are copied out first, because the results overwrite v while the window still
    // needs the originals. The caller passes the buffer in so that it is not allocated again for
    // each line.
    line.resize(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        line[static_cast<std::size_t>(i)] = v[static_cast<std::ptrdiff_t>(i) * stride];
    auto at = [&](int i) { return line[static_cast<std::size_t>(std::clamp(i, 0, n - 1))]; };
    float sum = 0;
    // The first window is centred on item 0, so its left half counts the edge value radius times.
    for (int k = -radius; k <= radius; ++k) sum += at(k);
    const float scale = 1.0f / static_cast<float>(2 * radius + 1);
    for (int i = 0; i < n; ++i) {
        v[static_cast<std::ptrdiff_t>(i) * stride] = sum * scale;
        sum += at(i + radius + 1) - at(i - radius);
    }
}

// Three box passes each way: close to a Gaussian.
void BoxBlur(std::vector<float>& v, int w, int h, int radius) {
    std::vector<float> line;
    for (int pass = 0; pass < 3; ++pass) {
        for (int y = 0; y < h; ++y)
            BlurLine(v.data() + static_cast<std::ptrdiff_t>(y) * w, w, 1, radius, line);
        // A column is the same filter with a stride of one row. It works on the result of the row
        // pass, which gives a two-dimensional blur from two cheap one-dimensional ones.
        for (int x = 0; x < w; ++x) BlurLine(v.data() + x, h, w, radius, line);
    }
}

// Mask drawn white on black, plus a soft halo around it; the edge of the image fades to pure
// black so no sprite shows its square under additive blending.
QImage Glow(const QImage& mask, double haloStrength, double haloRadius) {
    const int w = mask.width(), h = mask.height();
    std::vector<float> core = Levels(mask);
    // The blur works in place, so the halo needs its own copy and the core stays sharp.
    std::vector<float> halo = core;
    // The radius is a share of the width, so the halo looks alike at all sizes: 0.06 gives 3
    // pixels at 64 and 7 at 128. At least 1 is used, as radius 0 would blur nothing.
    BoxBlur(halo, w, h, std::max(1, static_cast<int>(haloRadius * w)));
    QImage out(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < w; ++x) {
            // Pixel centres mapped to -1..1, so the fade is symmetric on all four sides.
            const double dx = (x + 0.5) / w * 2 - 1, dy = (y + 0.5) / h * 2 - 1;
            // Full strength until 8 % of the half size from the nearest border, then a linear
            // fall. At width 64 the outermost pixel centre lies 1/64 from the border and keeps a
            // factor of about 0.2.
            const double edge =
                std::clamp((1.0 - std::max(std::fabs(dx), std::fabs(dy))) / 0.08, 0.0, 1.0);
            const std::size_t i = static_cast<std::size_t>(y * w + x);
            // The sum is capped before the fade is applied; otherwise a bright core with its halo
            // could stay at full white well into the border.
            const double v = std::min(1.0, core[i] + haloStrength * halo[i]) * edge;
            const int g = static_cast<int>(std::lround(v * 255));
            row[x] = qRgb(g, g, g);
        }
    }
    return out;
}

// A closed path through the points.
QPainterPath PathThrough(const QPolygonF& points) {
    QPainterPath path;
    path.addPolygon(points);
    // addPolygon leaves the outline open; without this the pen in DrawBasicNew would miss the last
    // edge.
    path.closeSubpath();
    return path;
}

// Corners alternate between the outer and inner radius, half a point apart: 5 points give 10
// corners, 36 degrees from each other. The quarter turn taken off puts the first tip at the top,
// since y grows downwards.
QPainterPath StarPath(int points, double outer, double inner, double rotation) {
    QPolygonF poly;
    for (int i = 0; i < points * 2; ++i) {
        const double r = i % 2 ? inner : outer;
        const double a = rotation + i * M_PI / points - M_PI / 2;
        poly << QPointF(r * std::cos(a), r * std::sin(a));
    }
    return PathThrough(poly);
}

// The first corner is at the top, as in StarPath, so 4 sides without rotation give a diamond
// standing on its tip. BasicPath turns the hexagon by 30 degrees to give it a flat top.
QPainterPath PolygonPath(int sides, double radius, double rotation) {
    QPolygonF poly;
    for (int i = 0; i < sides; ++i) {
        const double a = rotation + i * 2 * M_PI / sides - M_PI / 2;
        poly << QPointF(radius * std::cos(a), radius * std::sin(a));
    }
    return PathThrough(poly);
}

// Samples the well-known sine and cosine heart curve at 120 points. The minus sign turns it
// upright for a y axis that points down. The lower tip, at t = pi, has y = 17, so dividing by 17
// scales it to r before the small downward shift of 5 %.
QPainterPath HeartPath(double r) {
    QPolygonF poly;
    for (int i = 0; i < 120; ++i) {
        const double t = i * 2 * M_PI / 120;
        const double x = 16 * std::pow(std::sin(t), 3);
        const double y =
            -(13 * std::cos(t) - 5 * std::cos(2 * t) - 2 * std::cos(3 * t) - std::cos(4 * t));
        poly << QPointF(x * r / 17, y * r / 17 + r * 0.05);
    }
    return PathThrough(poly);
}

// One of the twenty basic outlines, centred at 0 with radius about 1.
QPainterPath BasicPath(int n) {
    // A new path fills by the odd-even rule, where an area covered twice is a hole. The ring
    // shapes depend on that; shapes made of overlapping parts switch to the winding rule to stay
    // solid.
    QPainterPath p;
    switch (n) {
        case 1:
            p.addEllipse(QPointF(0, 0), 1, 1);
            break;
        case 2:
            p.addEllipse(QPointF(0, 0), 1, 1);
            // The inner circle is covered twice and so becomes the hole of the ring.
            p.addEllipse(QPointF(0, 0), 0.7, 0.7);
            break;
        case 3:
            p = StarPath(5, 1, 0.45, 0);
            break;
        case 4:
            p = StarPath(6, 1, 0.55, 0);
            break;
        case 5:
            p = PolygonPath(4, 1, 0);
            break;
        case 6:
            p.addRoundedRect(QRectF(-0.8, -0.8, 1.6, 1.6), 0.2, 0.2);
            break;
        case 7:
            p = PolygonPath(3, 1, 0);
            break;
        case 8:
            p = HeartPath(1);
            break;
        case 9:
            for (int i = 0; i < 6; ++i) {
                const double a = i * M_PI / 3;
                p.addEllipse(QPointF(0.48 * std::cos(a), 0.48 * std::sin(a)), 0.42, 0.42);
            }
            p.addEllipse(QPointF(0, 0), 0.5, 0.5);
            // Without this the overlaps between neighbouring petals and the middle disc would be
            // cut out.
            p.setFillRule(Qt::WindingFill);
            break;
        case 10:
            p.addRect(QRectF(-0.28, -1, 0.56, 2));
            p.addRect(QRectF(-1, -0.28, 2, 0.56));
            p.setFillRule(Qt::WindingFill);
            break;
        case 11:
            p = PolygonPath(6, 1, M_PI / 6);
            break;
        case 12: {
            QPainterPath a, b;
            a.addEllipse(QPointF(0, 0), 1, 1);
            // The circle taken away reaches past the unit circle at the upper right, which leaves
            // a crescent that is thickest at the lower left.
            b.addEllipse(QPointF(0.42, -0.18), 0.82, 0.82);
            p = a.subtracted(b);
            break;
        }
        case 13:
            p = StarPath(4, 1, 0.22, 0);
            break;
        case 14: {
            p.moveTo(0, -1);
            p.cubicTo(0.55, -0.25, 0.75, 0.2, 0.7, 0.42);
            p.cubicTo(0.62, 0.85, 0.2, 1.0, 0, 1.0);
            p.cubicTo(-0.2, 1.0, -0.62, 0.85, -0.7, 0.42);
            p.cubicTo(-0.75, 0.2, -0.55, -0.25, 0, -1);
            break;
        }
        case 15:
            p = StarPath(8, 1, 0.6, 0);
            break;
        case 16:
            // Each pair of circles makes a band 0.12 wide. By the odd-even rule the fill lies at
            // 0.88 to 1, 0.54 to 0.66 and 0.21 to 0.33, and the centre, inside all six circles,
            // stays empty.
            for (double r : {1.0, 0.66, 0.33}) {
                p.addEllipse(QPointF(0, 0), r, r);
                p.addEllipse(QPointF(0, 0), r - 0.12, r - 0.12);
            }
            break;
        case 17:
            p = StarPath(12, 1, 0.35, 0);
            break;
        case 18:
            p = PolygonPath(5, 1, 0);
            break;
        case 19: {
            for (int i = 0; i < 3; ++i) {
                QPainterPath e;
                e.addEllipse(QPointF(0, 0), 1, 0.3);
                QTransform t;
                // Turns of 0, 60 and 120 degrees are enough, because an ellipse looks the same
                // after 180.
                t.rotate(i * 60);
                p.addPath(t.map(e));
            }
            p.setFillRule(Qt::WindingFill);
            break;
        }
        default: {  // 20: eighth note
            p.addEllipse(QPointF(-0.3, 0.55), 0.38, 0.28);
            p.addRect(QRectF(0.0, -0.9, 0.12, 1.45));
            QPainterPath flag;
            flag.moveTo(0.12, -0.9);
            flag.cubicTo(0.5, -0.6, 0.7, -0.3, 0.45, 0.05);
            flag.cubicTo(0.55, -0.3, 0.35, -0.5, 0.12, -0.55);
            flag.closeSubpath();
            p.addPath(flag);
            p.setFillRule(Qt::WindingFill);
            break;
        }
    }
    return p;
}

// A new QImage has undefined pixels, so the fill is needed before drawing. The 32-bit format is
// what Levels reads.
QImage NewMask(int size) {
    QImage mask(size, size, QImage::Format_RGB32);
    mask.fill(Qt::black);
    return mask;
}

// Filled basic shape: a soft bright core with a halo.
QImage DrawBasic(int n, int size) {
    QImage mask = NewMask(size);
    QPainter p(&mask);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.translate(size / 2.0, size / 2.0);
    // From here one unit is 34 % of the size, which leaves about 16 % on each side for the halo
    // and the border fade in Glow.
    p.scale(size * 0.34, size * 0.34);
    // The gradient reaches a little past the unit radius, so a tip at distance 1 still has a grey
    // of about 168, not the end value of 150.
    QRadialGradient g(QPointF(0, 0), 1.1);
    g.setColorAt(0, QColor(255, 255, 255));
    g.setColorAt(0.7, QColor(210, 210, 210));
    g.setColorAt(1, QColor(150, 150, 150));
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawPath(BasicPath(n));
    // Drawing must be finished before Glow reads the pixels.
    p.end();
    return Glow(mask, 0.9, 0.06);
}

// Neon outline of a basic shape.
QImage DrawBasicNew(int n, int size) {
    QImage mask = NewMask(size);
    QPainter p(&mask);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.translate(size / 2.0, size / 2.0);
    p.scale(size * 0.33, size * 0.33);
    // The pen width is in scaled units: 0.11 * 0.33 * 128 is about 4.6 pixels at size 128. Round
    // joins keep the sharp star tips from growing long spikes.
    p.setPen(QPen(Qt::white, 0.11, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // A faint fill, so the inside is not quite black behind the outline.
    p.setBrush(QColor(40, 40, 40));
    p.drawPath(BasicPath(n));
    p.end();
    return Glow(mask, 1.4, 0.05);
}

// A burst of rays with sparks; the number picks the pattern.
QImage DrawFirework(int number, int size) {
    QImage mask = NewMask(size);
    QPainter p(&mask);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.translate(size / 2.0, size / 2.0);
    const double radius = size * 0.4;
    Lcg rng{static_cast<std::uint32_t>(number * 7919 + 17)};
    // Gives 8 to 26 rays in steps of 3. Number 6, for example, has 8 + 6 * 3 = 26 rays with both
    // trails and ring, while 21 has 8 rays with a ring and no trails.
    const int rays = 8 + (number % 7) * 3;
    const bool trails = number % 2 == 0;
    const bool ring = number % 3 == 0;
    for (int i = 0; i < rays; ++i) {
        // Three random values are used per ray, for angle, length and dot, whatever the size or
        // the pattern. That keeps the same burst at 64, 128 and 256.
        const double a = i * 2 * M_PI / rays + rng.Next() * 0.2;
        const double len = radius * (0.65 + 0.35 * rng.Next());
        const QPointF tip(len * std::cos(a), len * std::sin(a));
        QLinearGradient g(QPointF(0, 0), tip);
        g.setColorAt(0, QColor(60, 60, 60));
        g.setColorAt(1, QColor(255, 255, 255));
        if (trails) {
            p.setPen(QPen(QBrush(g), std::max(1.0, size / 64.0), Qt::SolidLine, Qt::RoundCap));
            // The trail starts a quarter of the way out, which keeps the middle from filling up
            // with overlapping lines, and brightens towards the tip.
            p.drawLine(QPointF(tip.x() * 0.25, tip.y() * 0.25), tip);
        }
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        const double dot = size * (0.018 + 0.012 * rng.Next());
        p.drawEllipse(tip, dot, dot);
        if (ring) p.drawEllipse(QPointF(tip.x() * 0.6, tip.y() * 0.6), dot * 0.7, dot * 0.7);
    }
    // Drawn last, so it covers the inner ends of short trails. The pen is still off from the loop.
    QRadialGradient core(QPointF(0, 0), size * 0.09);
    core.setColorAt(0, Qt::white);
    core.setColorAt(1, Qt::black);
    p.setBrush(core);
    p.drawEllipse(QPointF(0, 0), size * 0.09, size * 0.09);
    p.end();
    return Glow(mask, 1.2, 0.04);
}

// Band masks along the horizontal texture axis (u): the wave ring's band runs from u 0 at its
// inner edge to u 1 at its outer edge.
QImage DrawWaveMask(bool middleBright, int size) {
    QImage image(size, size, QImage::Format_RGB32);
    for (int x = 0; x < size; ++x) {
        const double u = (x + 0.5) / size;
        double v;
        if (middleBright) {
            // Distance from the middle of the band, 0 at the centre and 1 at both edges; the
            // squared cosine then falls smoothly from 1 to 0.
            const double d = std::fabs(u - 0.5) * 2;
            v = std::pow(std::cos(d * M_PI / 2), 2.0);
        } else {
            // Stays bright from the inner edge and drops late: 0.875 is still left at u = 0.5.
            v = 1.0 - std::pow(u, 3.0);
        }
        const int g = static_cast<int>(std::lround(std::clamp(v, 0.0, 1.0) * 255));
        // The value depends on u alone, so each column has one grey.
        for (int y = 0; y < size; ++y) image.setPixel(x, y, qRgb(g, g, g));
    }
    return image;
}

}  // namespace

// The zero-padded numbers are part of the names; DrawShapeImage reads them back, so both must
// change together.
std::vector<std::string> ShapeImageNames() {
    std::vector<std::string> names;
    for (int i = 1; i <= kBasicCount; ++i) names.push_back(Numbered("Basic%02d.bmp", i));
    for (int i = 1; i <= kBasicCount; ++i) names.push_back(Numbered("BasicNew%02d.bmp", i));
    for (int n : kFireworkNumbers) names.push_back(Numbered("A-FireWorks%02d.bmp", n));
    names.push_back("51w-b.bmp");
    names.push_back("51b-w-b.bmp");
    return names;
}

std::vector<std::string> BackgroundImageNames() {
    return {"BG-Nebula.bmp", "BG-Dusk.bmp",  "BG-Deep.bmp",
            "BG-Aurora.bmp", "BG-Ember.bmp", "BG-Grid.bmp"};
}

// %d reads "08" as decimal 8 and does not match the N of "BasicNew", so the two basic families
// cannot be mixed up.
QImage DrawShapeImage(const std::string& name, int size) {
    int n = 0;
    if (std::sscanf(name.c_str(), "BasicNew%d.bmp", &n) == 1) return DrawBasicNew(n, size);
    if (std::sscanf(name.c_str(), "Basic%d.bmp", &n) == 1) return DrawBasic(n, size);
    if (std::sscanf(name.c_str(), "A-FireWorks%d.bmp", &n) == 1) return DrawFirework(n, size);
    // The wave masks are 64 x 64 whatever size is asked for.
    if (name == "51w-b.bmp") return DrawWaveMask(false, 64);
    if (name == "51b-w-b.bmp") return DrawWaveMask(true, 64);
    return {};
}

QImage DrawBackgroundImage(const std::string& name) {
    const int w = kBackgroundWidth, h = kBackgroundHeight;
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, true);
    const QRectF all(0, 0, w, h);
    // The seed mixes the name's length with its first letter after "BG-". Dusk and Deep get the
    // same one, 11 * 131 + 68 = 1509, but spend the values differently. The name must have at
    // least three characters.
    Lcg rng{static_cast<std::uint32_t>(name.size() * 131 + static_cast<unsigned char>(name[3]))};
    auto stars = [&](int count, int bright) {
        for (int i = 0; i < count; ++i) {
            const QPointF at(rng.Next() * w, rng.Next() * h);
            // Brightness varies from 30 % to nearly 100 % of the given value, with slightly more
            // blue.
            const int v = static_cast<int>(bright * (0.3 + 0.7 * rng.Next()));
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(v, v, std::min(255, v + 20)));
            p.drawEllipse(at, 0.7 + rng.Next(), 0.7 + rng.Next());
        }
    };
    auto glowBlob = [&](QPointF at, double r, QColor c) {
        QRadialGradient g(at, r);
        g.setColorAt(0, c);
        // Fully transparent at the rim, so a blob melts into what lies below it and overlapping
        // blobs blend.
        g.setColorAt(1, QColor(0, 0, 0, 0));
        p.setPen(Qt::NoPen);
        p.setBrush(g);
        p.drawEllipse(at, r, r);
    };
    if (name == "BG-Nebula.bmp") {
        glowBlob({w * 0.3, h * 0.4}, w * 0.45, QColor(70, 20, 90, 170));
        glowBlob({w * 0.7, h * 0.6}, w * 0.4, QColor(15, 40, 95, 170));
        glowBlob({w * 0.55, h * 0.35}, w * 0.2, QColor(120, 40, 90, 90));
        stars(260, 200);
    } else if (name == "BG-Dusk.bmp") {
        QLinearGradient g(all.topLeft(), all.bottomLeft());
        g.setColorAt(0, QColor(8, 10, 30));
        g.setColorAt(0.65, QColor(48, 22, 58));
        g.setColorAt(1, QColor(90, 38, 30));
        p.fillRect(all, g);
        stars(120, 170);
    } else if (name == "BG-Deep.bmp") {
        QRadialGradient g(QPointF(w / 2.0, h * 0.2), w * 0.8);
        g.setColorAt(0, QColor(0, 40, 70));
        g.setColorAt(1, QColor(0, 4, 12));
        p.fillRect(all, g);
        p.setPen(QPen(QColor(40, 110, 150, 60), 2));
        for (int i = 0; i < 14; ++i) {
            const double x = rng.Next() * w;
            // The lower end moves sideways by up to 80 pixels either way, so the rays are not
            // parallel.
            p.drawLine(QPointF(x, 0), QPointF(x + (rng.Next() - 0.5) * 160, h));
        }
    } else if (name == "BG-Aurora.bmp") {
        p.fillRect(all, QColor(2, 6, 14));
        for (int band = 0; band < 3; ++band) {
            QPainterPath path;
            // The bands sit at 35, 45 and 55 % of the height; the phase of 1.7 per band keeps
            // their waves from running in step.
            path.moveTo(0, h * (0.35 + 0.1 * band));
            for (int x = 0; x <= w; x += 16)
                path.lineTo(x, h * (0.35 + 0.1 * band) + std::sin(x / 70.0 + band * 1.7) * 30);
            QColor c = band == 1 ? QColor(40, 200, 140, 90) : QColor(30, 120, 170, 70);
            p.setPen(QPen(c, 26 - band * 6, Qt::SolidLine, Qt::RoundCap));
            p.setBrush(Qt::NoBrush);
            p.drawPath(path);
        }
        stars(140, 180);
    } else if (name == "BG-Ember.bmp") {
        QLinearGradient g(all.topLeft(), all.bottomLeft());
        g.setColorAt(0, QColor(6, 2, 2));
        g.setColorAt(1, QColor(70, 16, 4));
        p.fillRect(all, g);
        // Sparks keep to the lower 60 % of the picture, 2 to 7 pixels in radius, from orange to
        // yellowish.
        for (int i = 0; i < 90; ++i)
            glowBlob({rng.Next() * w, h * (0.4 + 0.6 * rng.Next())}, 2 + rng.Next() * 5,
                     QColor(255, 120 + static_cast<int>(rng.Next() * 80), 30, 160));
    } else {  // BG-Grid: a perspective floor
        p.fillRect(all, QColor(3, 3, 10));
        p.setPen(QPen(QColor(30, 70, 140), 1));
        const double horizon = h * 0.45;
        for (int i = -12; i <= 12; ++i)
            p.drawLine(QPointF(w / 2.0 + i * 10, horizon), QPointF(w / 2.0 + i * 90, h));
        for (int i = 1; i < 12; ++i) {
            const double y = horizon + (h - horizon) * std::pow(i / 12.0, 2.0);
            p.drawLine(QPointF(0, y), QPointF(w, y));
        }
        glowBlob({w / 2.0, horizon}, w * 0.35, QColor(90, 30, 120, 120));
    }
    return image;
}

}  // namespace vtn::assetgen
