/*
 * Loads presets from a profile text, checks them, and turns them into two profile tables and small
 * preview pictures. LoadPresetSources merges the default sections with each preset's own entries
 * and keeps the values as text in PresetSource. The table writers convert that text to typed
 * values without checking it again, so they rely on presets that have passed the loader. Lists
 * stay comma-separated until SplitCommaList cuts them, which gives the checks, the tables and the
 * drawing the same items.
 */
#include "tools/assetgen/Presets.h"

#include <QPainter>
#include <QRadialGradient>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>

#include "foundation/profile/NumberText.h"
#include "foundation/profile/YProfile.h"
#include "tools/assetgen/Art.h"
#include "tools/assetgen/ShapeArt.h"
#include "visual/preset/PresetRecord.h"
#include "visual/preset/PresetText.h"

namespace vtn::assetgen {

namespace {

// The kind decides both the check in LoadPresetSources and the setter in FillSourceSection, so a
// new kind needs a case in both. Flow and Delay are texts from a fixed set; Names and Colours are
// comma lists written out as numbered slots.
enum class Kind { Int, Float, Text, Flow, Delay, Names, Colours };

struct KeyInfo {
    const char* key;
    Kind kind;
};

// Every record key by kind; lists hold their own counts.
const KeyInfo kRecordKeys[] = {
    {"strEqualizer", Kind::Text},    {"bMixShape", Kind::Int},
    {"bInvertColor", Kind::Int},     {"nRotateScr", Kind::Int},
    {"nWidth", Kind::Int},           {"nHeight", Kind::Int},
    {"nShapeSize", Kind::Int},       {"nShapeNumber", Kind::Int},
    {"nSizeContrast", Kind::Int},    {"fTransitionTime", Kind::Float},
    {"bImageShape", Kind::Int},      {"bAnimateShape", Kind::Int},
    {"bRandomShape", Kind::Int},     {"nShapeChangeSpeed", Kind::Int},
    {"nRespSensitivity", Kind::Int}, {"fRespFreqMax", Kind::Float},
    {"fRespFreqMin", Kind::Float},   {"nFoStartValue", Kind::Int},
    {"nFoEndValue", Kind::Int},      {"fFoTime", Kind::Float},
    {"eFoFlow", Kind::Flow},         {"eDelayMode", Kind::Delay},
    {"nFoSpeed", Kind::Int},         {"bUserPreset", Kind::Int},
    {"presetFileName", Kind::Text},  {"nPanningx", Kind::Int},
    {"nPanningy", Kind::Int},        {"bAlphaBlend", Kind::Int},
    {"nShapeIndex", Kind::Int},      {"StrShapeDir", Kind::Text},
    {"aStrShape", Kind::Names},      {"nBgType", Kind::Int},
    {"nBgIndex", Kind::Int},         {"aStrBg", Kind::Names},
    {"nColorIndex", Kind::Int},      {"aCrBGColor", Kind::Colours},
    {"nBgRed", Kind::Int},           {"nBgGreen", Kind::Int},
    {"nBgBlue", Kind::Int},          {"aStrShapeRootBox", Kind::Names},
    {"nShapeBoxIndex", Kind::Int},   {"StrShapeBoxDir", Kind::Text},
    {"aStrShapeBox", Kind::Names},   {"nBgBoxIndex", Kind::Int},
    {"aStrBgBox", Kind::Names},
};

// A preset entry with one of these keys goes to the addon map instead of the record.
// WriteAddonTable writes them all, as whole numbers except for fFadeInTime.
const char* kAddonKeys[] = {"bMainTone",   "nMainAxis", "nTotalShape", "nAxisInternal",
                            "bSameFreq",   "freqMode",  "color",       "colorPercent",
                            "bSizeFreeze", "waveType",  "bFillInside", "bSmoothOutline",
                            "fFadeInTime", "cFadeSize", "nSoundSource"};

// Entry 0 is the empty text, which the loader accepts without a search. The search covers entries
// 1 to 4 by fixed bounds, so a further text needs those bounds changed.
const char* kFlowTexts[] = {"", "e_dt_left", "e_dt_up", "e_dt_right", "e_dt_down"};
const char* kDelayTexts[] = {"", "e_stay", "e_zoomin", "e_zoomout", "e_flow"};
constexpr int kMaxNames = 128;

// Null for a key outside the table. The loader turns that into an error, which lets
// FillSourceSection use the result untested.
const KeyInfo* FindRecordKey(const std::string& key) {
    for (const auto& info : kRecordKeys)
        if (key == info.key) return &info;
    return nullptr;
}

bool IsAddonKey(const std::string& key) {
    return std::find(std::begin(kAddonKeys), std::end(kAddonKeys), key) != std::end(kAddonKeys);
}

// A value text the profile reader takes back unchanged: printable ASCII, no quote, no blank
// at the start.
bool SafeText(const std::string& text) {
    if (!text.empty() && text[0] == ' ') return false;
    for (unsigned char c : text)
        if (c < 32 || c > 126 || c == '"') return false;
    return true;
}

// The whole text must be used up: "-5" passes and "12x" does not. Empty text needs its own test,
// because strtol then stops on the closing zero just as it does after a good number.
bool ParseInt(const std::string& text, int& out) {
    char* end = nullptr;
    const long v = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end) return false;
    out = static_cast<int>(v);
    return true;
}

// Takes "#" and six digits in red, green, blue order: "#FF8000" is read as 0xFF8000 and comes out
// as 0x0080FF.
bool ParseColour(const std::string& text, unsigned& colorref) {
    unsigned rgb = 0;
    if (text.size() != 7 || text[0] != '#' || std::sscanf(text.c_str() + 1, "%x", &rgb) != 1)
        return false;
    // COLORREF keeps red in the low byte.
    colorref = ((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16);
    return true;
}

// A missing key reads as empty text, and so as 0 in GetInt.
std::string Get(const PresetSource& p, const std::string& key) {
    const auto it = p.record.find(key);
    return it == p.record.end() ? std::string{} : it->second;
}

int GetInt(const PresetSource& p, const std::string& key) {
    return std::atoi(Get(p, key).c_str());
}

// Adds a sprite tinted by a colour: every channel of the white glow scaled and added.
void AddSprite(QImage& target, const QImage& sprite, QPointF centre, double size, const QColor& c) {
    // At least 2 pixels a side, so that a very small size still leaves something to scale.
    const QImage scaled =
        sprite.scaled(std::max(2, static_cast<int>(size)), std::max(2, static_cast<int>(size)),
                      Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const int x0 = static_cast<int>(centre.x() - scaled.width() / 2.0);
    const int y0 = static_cast<int>(centre.y() - scaled.height() / 2.0);
    for (int y = 0; y < scaled.height(); ++y)
        for (int x = 0; x < scaled.width(); ++x) {
            const int tx = x0 + x, ty = y0 + y;
            // Sprites may hang over the edge of the picture; the part outside is dropped.
            if (tx < 0 || ty < 0 || tx >= target.width() || ty >= target.height()) continue;
            const int v = qGray(scaled.pixel(x, y));
            const QRgb d = target.pixel(tx, ty);
            // The sprite's grey value is the weight of the colour, and sums stop at 255. With 200
            // in the target, 180 in the colour and grey 128, the sum is 200 + 90 and is stored as
            // 255.
            target.setPixel(tx, ty,
                            qRgb(std::min(255, qRed(d) + c.red() * v / 255),
                                 std::min(255, qGreen(d) + c.green() * v / 255),
                                 std::min(255, qBlue(d) + c.blue() * v / 255)));
        }
}

}  // namespace

// Cuts at commas, trims blanks around each item and drops empty ones: " a, ,b " gives "a" and "b".
// Blanks inside an item stay.
std::vector<std::string> SplitCommaList(const std::string& text) {
    std::vector<std::string> out;
    std::string item;
    auto flush = [&] {
        const auto a = item.find_first_not_of(' ');
        const auto b = item.find_last_not_of(' ');
        if (a != std::string::npos) out.push_back(item.substr(a, b - a + 1));
        item.clear();
    };
    for (char c : text) {
        if (c == ',')
            flush();
        else
            item += c;
    }
    // The last item has no comma after it, so it is stored here.
    flush();
    return out;
}

// Appends to out, and a failure leaves the presets accepted before it in place, so use out only
// after true.
bool LoadPresetSources(const Bytes& text, std::vector<PresetSource>& out, std::string& error) {
    Profile source;
    if (!ParseProfileText(text, source)) {
        error = "preset source is not a profile text";
        return false;
    }
    // The defaults are gathered in a pass of their own, so their sections may stand anywhere in
    // the text, even after the presets.
    std::map<std::string, std::string> defaults, addonDefaults;
    for (const auto& [section, entries] : source.Sections()) {
        if (section == "Defaults")
            for (const auto& [k, v] : entries) defaults[k] = v;
        if (section == "AddonDefaults")
            for (const auto& [k, v] : entries) addonDefaults[k] = v;
    }
    // Counts up from 1 and stops at the first number without a section: with Preset1, Preset2 and
    // Preset4 only two are loaded. While each section name occurs once, preset n therefore lies at
    // index n - 1 whatever the order in the text, which the thumbnails in Generate depend on.
    for (int n = 1;; ++n) {
        const std::string name = "Preset" + std::to_string(n);
        bool found = false;
        for (const auto& [section, entries] : source.Sections()) {
            if (section != name) continue;
            found = true;
            PresetSource p;
            p.name = name;
            // Both maps start as copies of the defaults, and the preset's own entries then replace
            // single values.
            p.record = defaults;
            p.addon = addonDefaults;
            // A key that is neither the title nor an addon key goes into the record, where the
            // check below refuses it if it is unknown. The Defaults section gets no such sorting,
            // so an addon key placed there is reported as unknown; it belongs in AddonDefaults.
            for (const auto& [k, v] : entries) {
                if (k == "title")
                    p.description = v;
                else if (IsAddonKey(k))
                    p.addon[k] = v;
                else
                    p.record[k] = v;
            }
            // Tests the merged record, so a bad default is reported under the name of the first
            // preset.
            for (const auto& [k, v] : p.record) {
                const KeyInfo* info = FindRecordKey(k);
                if (!info) {
                    error = name + ": unknown key " + k;
                    return false;
                }
                int i = 0;
                unsigned colour = 0;
                if (info->kind == Kind::Int && !ParseInt(v, i)) {
                    error = name + ": " + k + " needs a whole number";
                    return false;
                }
                if (info->kind == Kind::Names || info->kind == Kind::Colours) {
                    const auto items = SplitCommaList(v);
                    // Counted after splitting, so empty items do not count: 128 entries pass and
                    // 129 fail.
                    if (items.size() > kMaxNames) {
                        error = name + ": more than 128 entries in " + k;
                        return false;
                    }
                    for (const auto& item : items)
                        if ((info->kind == Kind::Colours && !ParseColour(item, colour)) ||
                            !SafeText(item)) {
                            error = name + ": bad entry " + item + " in " + k;
                            return false;
                        }
                }
                if ((info->kind == Kind::Flow || info->kind == Kind::Delay) && !v.empty()) {
                    const char* const* texts = info->kind == Kind::Flow ? kFlowTexts : kDelayTexts;
                    // Not finding the text leaves the search at its end position, texts + 5.
                    if (std::find(texts + 1, texts + 5, v) == texts + 5) {
                        error = name + ": " + k + " is none of its four texts";
                        return false;
                    }
                }
                if (!SafeText(v)) {
                    error = name + ": " + k + " holds characters the profile cannot keep";
                    return false;
                }
            }
            if (!SafeText(p.description)) {
                error = name + ": title holds characters the profile cannot keep";
                return false;
            }
            out.push_back(p);
        }
        if (!found) break;
    }
    if (out.empty()) {
        error = "no presets in the preset source";
        return false;
    }
    return true;
}

namespace {

// The count key that goes with each list key.
const char* CountKeyOf(const std::string& listKey) {
    // The last return serves aStrBgBox, the one list key without a line of its own. A new list key
    // needs its own line, or its count would be written over nBgBoxCnt.
    if (listKey == "aStrShape") return "nShapeCnt";
    if (listKey == "aStrBg") return "nBgCnt";
    if (listKey == "aCrBGColor") return "nColorCnt";
    if (listKey == "aStrShapeRootBox") return "nShapeRootBoxCnt";
    if (listKey == "aStrShapeBox") return "nShapeBoxCnt";
    return "nBgBoxCnt";
}

// The preset's source values in the text form, typed by key, ready for the record reader.
void FillSourceSection(const PresetSource& preset, YProfile& source) {
    const char* s = preset.name.c_str();
    for (const auto& [key, value] : preset.record) {
        // Not tested for null: the loader has refused unknown keys, and a PresetSource built in
        // another way must keep to the same keys.
        const KeyInfo* info = FindRecordKey(key);
        switch (info->kind) {
            case Kind::Int:
                source.SetInt(s, key.c_str(), std::atoi(value.c_str()));
                break;
            case Kind::Float:
                source.SetFloat(s, key.c_str(),
                                static_cast<float>(foundation::ParseDecimal(value.c_str())));
                break;
            case Kind::Text:
            case Kind::Flow:
            case Kind::Delay:
                source.SetText(s, key.c_str(), value.c_str());
                break;
            case Kind::Names:
            case Kind::Colours: {
                const auto items = SplitCommaList(value);
                // The count and the slots come from the same split. "a.bmp, b.bmp" under aStrShape
                // gives nShapeCnt = 2 with aStrShape[0] and aStrShape[1].
                source.SetInt(s, CountKeyOf(key), static_cast<int>(items.size()));
                for (std::size_t i = 0; i < items.size(); ++i) {
                    const std::string slot = key + "[" + std::to_string(i) + "]";
                    unsigned colour = 0;
                    // The parse tests the item and fills colour in one go. A 24-bit colour fits a
                    // double exactly: "#FF8000" is stored as 33023.
                    if (info->kind == Kind::Colours && ParseColour(items[i], colour))
                        source.SetDouble(s, slot.c_str(), static_cast<double>(colour));
                    else
                        source.SetText(s, slot.c_str(), items[i].c_str());
                }
                break;
            }
        }
    }
}

}  // namespace

// Names under "Base" and titles under "Description" share the index i, so both loops must run over
// the same vector in the same order.
void WritePresetTable(const std::vector<PresetSource>& presets, YProfile& table) {
    table.SetInt("Base", "nValidCnt", static_cast<int>(presets.size()));
    for (std::size_t i = 0; i < presets.size(); ++i)
        table.SetText("Base", ("strValid[" + std::to_string(i) + "]").c_str(),
                      presets[i].name.c_str());
    for (const auto& preset : presets) {
        // The values go through the record reader and writer instead of straight into the table,
        // so the section has the form that WritePresetSection gives it. Profile and record are new
        // for each preset, so nothing carries over from the one before.
        YProfile source;
        FillSourceSection(preset, source);
        PresetRecord record;
        ReadPresetSection(source, preset.name.c_str(), record);
        WritePresetSection(table, preset.name.c_str(), record);
    }
    for (std::size_t i = 0; i < presets.size(); ++i)
        table.SetText("Description", ("strContent[" + std::to_string(i) + "]").c_str(),
                      presets[i].description.c_str());
}

void WriteAddonTable(const std::vector<PresetSource>& presets, YProfile& table) {
    table.SetInt("Base", "nValidCnt", static_cast<int>(presets.size()));
    for (std::size_t i = 0; i < presets.size(); ++i)
        table.SetText("Base", ("strValid[" + std::to_string(i) + "]").c_str(),
                      presets[i].name.c_str());
    for (const auto& p : presets) {
        for (const char* key : kAddonKeys) {
            const auto it = p.addon.find(key);
            // A key the preset lacks is written as 0, so each section holds the full set of addon
            // keys.
            const std::string v = it == p.addon.end() ? "0" : it->second;
            // The one fractional value; atoi would cut 0.5 down to 0.
            if (std::string(key) == "fFadeInTime")
                table.SetFloat(p.name.c_str(), key,
                               static_cast<float>(foundation::ParseDecimal(v.c_str())));
            else
                table.SetInt(p.name.c_str(), key, std::atoi(v.c_str()));
        }
    }
}

// Joins the five image lists, and a name used in several of them appears several times. Generate
// and CheckGenerated only look the names up, so repeats do no harm.
std::vector<std::string> PresetImageNames(const PresetSource& preset) {
    std::vector<std::string> all;
    for (const char* key :
         {"aStrShape", "aStrShapeBox", "aStrBg", "aStrBgBox", "aStrShapeRootBox"}) {
        const auto it = preset.record.find(key);
        if (it == preset.record.end()) continue;
        for (const auto& n : SplitCommaList(it->second)) all.push_back(n);
    }
    return all;
}

// Builds the picture in layers: background, shapes, frame, number plate. The result depends on the
// arguments alone, so the lit and plain versions differ just in frame and label colour.
QImage DrawPresetThumb(const PresetSource& preset, int width, int height, bool lit) {
    QImage image(width, height, QImage::Format_RGB32);
    const auto bgs = SplitCommaList(Get(preset, "aStrBg"));
    // An image background needs both a type other than 0 and at least one name, and the first name
    // stands for the list. Otherwise the plain colour fills the picture. Either way all pixels are
    // set, which a new QImage does not do by itself.
    if (GetInt(preset, "nBgType") != 0 && !bgs.empty()) {
        image = DrawBackgroundImage(bgs.front())
                    .scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    } else {
        image.fill(QColor(GetInt(preset, "nBgRed"), GetInt(preset, "nBgGreen"),
                          GetInt(preset, "nBgBlue")));
    }
    const auto shapes = SplitCommaList(Get(preset, "aStrShape"));
    // Wave-ring presets draw rings, not their images.
    const bool rings = GetInt(preset, "bImageShape") == 0;
    // Drawn at size 64 whatever the thumbnail size; AddSprite scales it for each use.
    const QImage sprite = DrawShapeImage(
        rings ? "BasicNew01.bmp" : (shapes.empty() ? "Basic01.bmp" : shapes.front()), 64);
    const std::string kind = Get(preset, "strEqualizer");
    const QPointF c(width / 2.0, height / 2.0);
    const double s = std::min(width, height);
    if (kind == "StarGate" || kind == "Laser") {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setCompositionMode(QPainter::CompositionMode_Plus);
        for (int i = 0; i < 6; ++i) {
            const QColor col = ToneColour(i * 2, 5);
            // Six angles from 15 to 165 degrees. Each beam has a twin on the opposite side, so six
            // steps fill the circle with twelve beams 30 degrees apart.
            const double a = (i * 30 + 15) * M_PI / 180.0;
            if (kind == "Laser") {
                QPolygonF beam{
                    c, QPointF(c.x() + std::cos(a - 0.06) * s, c.y() + std::sin(a - 0.06) * s),
                    QPointF(c.x() + std::cos(a + 0.06) * s, c.y() + std::sin(a + 0.06) * s)};
                QPolygonF beam2{
                    c, QPointF(c.x() - std::cos(a - 0.06) * s, c.y() - std::sin(a - 0.06) * s),
                    QPointF(c.x() - std::cos(a + 0.06) * s, c.y() - std::sin(a + 0.06) * s)};
                p.setPen(Qt::NoPen);
                QRadialGradient g(c, s * 0.9);
                // Black adds nothing in Plus mode, so the beams start unseen at the centre and
                // reach full colour at 0.9 of the smaller side.
                g.setColorAt(0, Qt::black);
                g.setColorAt(1, col);
                p.setBrush(g);
                p.drawPolygon(beam);
                p.drawPolygon(beam2);
            } else {
                // The radius shrinks from 0.45 to 0.15 of the smaller side while each triangle
                // turns 30 degrees further, which nests them in a twist.
                const double r = s * (0.45 - i * 0.06);
                QPolygonF tri;
                for (int k = 0; k < 3; ++k) {
                    const double t = a + k * 2 * M_PI / 3;
                    tri << QPointF(c.x() + r * std::cos(t), c.y() + r * std::sin(t));
                }
                p.setPen(QPen(col, 1.6));
                p.setBrush(Qt::NoBrush);
                p.drawPolygon(tri);
            }
        }
    } else {
        // One sprite for each of the twelve tones; the preset's kind only changes where it lies
        // and how large it is.
        for (int i = 0; i < 12; ++i) {
            QPointF at;
            double size = s * 0.3;
            const double a = i * M_PI / 6;
            if (kind == "Ameba") {
                // Three rows of four, with the middle row moved right by 0.12. Sprite 5 lies at
                // 0.12 + 0.25 + 0.12 = 0.49 of the width and 0.50 of the height. Sprite 7 reaches
                // 0.99 of the width and is cut at the edge.
                at = QPointF(width * (0.12 + (i % 4) * 0.25 + ((i / 4) % 2) * 0.12),
                             height * (0.22 + (i / 4) * 0.28));
                size = s * 0.32;
            } else if (kind == "SonicRadar") {
                // The radius cycles through 0.14, 0.26 and 0.38 while the angle goes once round,
                // so the sprites lie on three rings.
                const double r = s * (0.14 + (i % 3) * 0.12);
                at = QPointF(c.x() + r * std::cos(a), c.y() + r * std::sin(a));
                size = s * 0.2;
            } else if (kind == "ColorStove") {
                // The absolute sine only lifts sprites, so none lies below the base line at 0.78
                // of the height.
                at = QPointF(c.x() + std::cos(a) * width * 0.32,
                             height * 0.78 - std::fabs(std::sin(a * 1.7)) * height * 0.55);
                size = s * 0.26;
            } else if (kind == "Cosmos") {
                // A spiral: each sprite lies 0.04 further out and 66 degrees further round, up to
                // 0.48 of the smaller side, and is a little larger than the one before.
                const double r = s * 0.04 * (i + 1);
                at = QPointF(c.x() + r * std::cos(a * 2.2), c.y() + r * std::sin(a * 2.2) * 0.8);
                size = s * (0.14 + i * 0.015);
            } else if (kind == "Spread") {
                // Low-discrepancy scatter: spread evenly, no visible pattern.
                const double u = std::fmod(0.13 + i * 0.618034, 1.0),
                             v = std::fmod(0.37 + i * 0.7548777, 1.0);
                // Maps both fractions into the middle of the picture, 0.1 to 0.9 across and 0.12
                // to 0.88 down.
                at = QPointF(width * (0.1 + 0.8 * u), height * (0.12 + 0.76 * v));
                size = s * (0.18 + (i % 4) * 0.07);
            } else {  // Original: by pitch up the view, by balance across it
                // Also serves a kind that matches no case above. Steps of 5 modulo 12 visit each
                // of the twelve columns once, so neighbouring tones lie apart: tone 1 takes column
                // 5, at 0.47 of the width. The height runs from 0.85 for tone 0 up to 0.15 for
                // tone 11.
                at = QPointF(width * (0.2 + 0.6 * ((i * 5) % 12) / 11.0),
                             height * (0.85 - 0.7 * i / 11.0));
                size = s * (0.2 + (i % 3) * 0.1);
            }
            AddSprite(image, sprite, at, size, ToneColour(i, 5));
        }
    }
    // Opened only now because a picture takes one painter at a time. The one for beams and
    // triangles has ended with its block, and AddSprite writes pixels directly.
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setBrush(Qt::NoBrush);
    if (lit) {
        // The insets are half the pen width: 1 for the 2-pixel pen and 0.5 for the 1-pixel pen.
        // Both frames thus lie fully inside the picture.
        p.setPen(QPen(theme::kAccent, 2));
        p.drawRect(QRectF(1, 1, width - 2, height - 2));
    } else {
        p.setPen(QPen(QColor(0x3a, 0x43, 0x54), 1));
        p.drawRect(QRectF(0.5, 0.5, width - 1, height - 1));
    }
    // The preset number in the corner, on a small plate.
    p.setFont(UiFont(10, true));
    // Cuts off the six letters of "Preset", so "Preset12" shows "12". A name shorter than six
    // characters would make substr throw.
    const QString label = QString::fromStdString(preset.name.substr(6));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 160));
    p.drawRoundedRect(QRectF(3, height - 16, 18, 13), 3, 3);
    p.setPen(lit ? theme::kAccent : theme::kText);
    p.drawText(QRectF(3, height - 16, 18, 13), Qt::AlignCenter, label);
    return image;
}

}  // namespace vtn::assetgen
