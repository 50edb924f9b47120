#pragma once
// Drawing helpers shared by every painter: the one dark theme, fonts, rounded faces and icons.
#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QRectF>
#include <QString>

namespace vtn::assetgen {

namespace theme {
inline const QColor kKey{0, 0, 255};  // outside a panel's shape (window-region key)
inline const QColor kPanelTop{0x2a, 0x30, 0x3c};
inline const QColor kPanel{0x20, 0x25, 0x2e};
inline const QColor kPanelBottom{0x18, 0x1b, 0x22};
inline const QColor kDeck{0x14, 0x17, 0x1d};
inline const QColor kBezel{0x0b, 0x0d, 0x11};
inline const QColor kListWell{0x10, 0x13, 0x19};  // inside the play list's frame
inline const QColor kEdgeLight{0x46, 0x50, 0x62};
inline const QColor kWell{121, 125, 130};           // the sliders' and lists' own fill colour
inline const QColor kPlayerWell{0x12, 0x15, 0x1b};  // the player sliders' fill colour
inline const QColor kAccent{0x38, 0xc6, 0xf4};
inline const QColor kAccentDeep{0x13, 0x6f, 0x9c};
inline const QColor kText{0xdc, 0xe3, 0xee};
inline const QColor kTextDim{0x86, 0x90, 0xa0};
inline const QColor kTextDark{0x15, 0x18, 0x1f};
inline const QColor kDisabledText{0x5c, 0x63, 0x70};
}  // namespace theme

// Loads the bundled sans-serif faces once; every text of the skin uses them.
QFont UiFont(int pixelSize, bool bold = false);

// The button face states a key's ending stands for.
enum class FaceState {
    Normal,    // "_Inact": off, pointer away
    Hover,     // "_Act": off, pointer over it
    On,        // "_Inact2" and later: switched on (drawn pressed in)
    OnHover,   // "_Act2" and later
    Disabled,  // "_Dis"
};

// State and caption index of a key ending such as "_Act3" or "_Inact1".
FaceState StateOfSuffix(const std::string& suffix, int& captionIndex);

QColor BackgroundColour(const std::string& name);

// A rounded push-button face filling rect (bg shows in the corners).
void DrawButtonFace(QPainter& p, const QRectF& rect, FaceState state, double radius);

// Caption: "@icon", "text" or "@icon text"; colour by state.
void DrawCaption(QPainter& p, const QRectF& rect, const QString& caption, const QColor& colour,
                 int pixelSize, bool bold);

// A vector icon by name inside rect, in the given colour.
void DrawIcon(QPainter& p, const QRectF& rect, const QString& name, const QColor& colour);

QColor CaptionColour(FaceState state);

// Colour of a step (0..11) of the tone wheel at an octave, from the tone colour library.
QColor ToneColour(int step, int octave);

// The twelve-step wheel as a ring of pie slices around a hole of the given colour.
void DrawToneBadge(QPainter& p, const QRectF& wheel, int octave, const QColor& hole);

// New picture filled with one colour, with antialiasing switched on for its painter.
QImage NewImage(int width, int height, const QColor& fill);

}  // namespace vtn::assetgen
