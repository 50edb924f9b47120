/*
 * Turns font specs and classic layout flags into their Qt counterparts, then measures or draws
 * with them. MakeFont settles the face, weight and pixel size; DrawTextIn translates the flags,
 * measures the text, and either reports the extent or paints background and glyphs. The painter's
 * state is saved and restored around that work, so the caller's font, pen and clip survive.
 */
#include "platform/dib/Text.h"

#include <QFontMetrics>
#include <QString>
#include <cmath>

namespace vtn::dib {
namespace {

constexpr const char* kDefaultFace = "DejaVu Sans";
constexpr int kDefaultPixelSize = 13;

QString FaceFor(const std::string& face) {
    QString f = QString::fromStdString(face).trimmed();
    if (f.isEmpty() || f.compare("MS sans serif", Qt::CaseInsensitive) == 0 ||
        f.compare("Arial", Qt::CaseInsensitive) == 0 ||
        f.compare("MS Shell Dlg", Qt::CaseInsensitive) == 0)
        return kDefaultFace;
    return f;
}

}  // namespace

QFont MakeFont(const FontSpec& spec) {
    QFont font(FaceFor(spec.face));
    font.setStyleHint(QFont::SansSerif, QFont::PreferAntialias);
    // Zero or a negative weight means 400; others are held to 100 to 900, so 50 becomes 100.
    font.setWeight(
        static_cast<QFont::Weight>(std::clamp(spec.weight <= 0 ? 400 : spec.weight, 100, 900)));
    font.setKerning(false);
    if (spec.height < 0) {
        font.setPixelSize(std::max(1, -spec.height));
    } else if (spec.height > 0) {
        // A cell height: scale the character size so ascent + descent come to the height.
        QFont probe = font;
        // Measures the face at 100 pixels and scales from that. If ascent plus descent came to
        // 117, a height of 20 would give 20 * 100 / 117, rounded to 17 pixels.
        probe.setPixelSize(100);
        QFontMetrics m(probe);
        // At least 1, as it is the divisor below.
        const int cell = std::max(1, m.ascent() + m.descent());
        font.setPixelSize(std::max(1, static_cast<int>(std::lround(spec.height * 100.0 / cell))));
    } else {
        font.setPixelSize(kDefaultPixelSize);
    }
    return font;
}

int DrawTextIn(QPainter& painter, const std::string& text, Rect& rect, unsigned flags,
               const QFont& font, const TextStyle& style) {
    const QString s = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    int qtFlags = 0;
    // Centre wins when both kCenter and kRight are set. No mnemonic flag is ever passed to Qt, so
    // an ampersand is drawn as written, with or without kNoPrefix.
    if (flags & dt::kCenter)
        qtFlags |= Qt::AlignHCenter;
    else if (flags & dt::kRight)
        qtFlags |= Qt::AlignRight;
    else
        qtFlags |= Qt::AlignLeft;
    if (flags & dt::kSingleLine) {
        qtFlags |= Qt::TextSingleLine;
        if (flags & dt::kVCenter)
            qtFlags |= Qt::AlignVCenter;
        else if (flags & dt::kBottom)
            qtFlags |= Qt::AlignBottom;
        else
            qtFlags |= Qt::AlignTop;
    } else {
        // Text that may take several lines starts at the top; kVCenter and kBottom have no effect
        // here.
        qtFlags |= Qt::AlignTop;
        if (flags & dt::kWordBreak) qtFlags |= Qt::TextWordWrap;
    }
    const QRect box(rect.left, rect.top, std::max(0, rect.Width()), std::max(0, rect.Height()));
    painter.save();
    // Must come before boundingRect, which measures with the painter's current font.
    painter.setFont(font);
    QRect bounds = painter.boundingRect(box, qtFlags, s);
    if (flags & dt::kCalcRect) {
        // This early return needs its own restore to balance the save. Only the right and bottom
        // edges of the caller's rectangle change.
        painter.restore();
        rect.right = rect.left + bounds.width();
        rect.bottom = rect.top + bounds.height();
        return bounds.height();
    }
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    // Intersecting keeps any clip the caller had set. It precedes the fill, so a background wider
    // than the box is cut as well.
    if (!(flags & dt::kNoClip)) painter.setClipRect(box, Qt::IntersectClip);
    // Fills just the measured text area, not the whole box, and before the glyphs so as not to
    // cover them.
    if (style.bkMode == BkMode::Opaque)
        painter.fillRect(bounds, QColor::fromRgb(StoredPixel(ToPixel(style.bkColor))));
    painter.setPen(QColor::fromRgb(StoredPixel(ToPixel(style.textColor))));
    painter.drawText(box, qtFlags, s);
    painter.restore();
    return bounds.height();
}

Size MeasureText(const std::string& text, const QFont& font) {
    QFontMetrics m(font);
    const QString s = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    // The height comes from the font alone, so empty text has width 0 but a full line's height.
    return {m.horizontalAdvance(s), m.height()};
}

int CharWidth(const QFont& font, char32_t c) {
    QFontMetrics m(font);
    return m.horizontalAdvance(QString::fromUcs4(&c, 1));
}

}  // namespace vtn::dib
