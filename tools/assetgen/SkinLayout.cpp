/*
 * Reads a line-based text description of skin sheets, pictures, windows and pieces into a
 * SkinLayout, then gives each piece a place on its sheet. ParseSkinLayout must run first: it
 * stores a piece without a position as left -1 with its size in right and bottom, and
 * PackSkinLayout turns that into a real rectangle. Both stop at the first problem and return false
 * with a reason, leaving in the layout what was done up to then.
 */
#include "tools/assetgen/SkinLayout.h"

#include <algorithm>
#include <sstream>

namespace vtn::assetgen {

namespace {

// Free pixels kept between pieces on a sheet, and between a packed piece and the sheet's border.
constexpr int kGap = 2;

// Splits a line into words; "quoted text" is one word (quotes removed), # starts a comment.
std::vector<std::string> SplitWords(const std::string& line) {
    // A quote or # counts only at the start of a word, so a#b stays one word and a # inside quotes
    // is plain text. A quote left open runs to the end of the line.
    std::vector<std::string> words;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
        if (i >= line.size() || line[i] == '#') break;
        std::string word;
        if (line[i] == '"') {
            ++i;
            while (i < line.size() && line[i] != '"') word += line[i++];
            ++i;
            // The mark lets ReadDirective tell text from other words, even when the text holds a =
            // sign or is empty.
            words.push_back("\"" + word);  // mark as quoted
            continue;
        }
        while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r')
            word += line[i++];
        words.push_back(word);
    }
    return words;
}

// The whole word must be a decimal number: "-5" passes, "12px" does not, and out is left alone on
// failure.
bool ToInt(const std::string& word, int& out) {
    // strtol would stop at once on an empty word, right at its terminator, and the check below
    // would take it for a valid 0.
    if (word.empty()) return false;
    char* end = nullptr;
    const long value = std::strtol(word.c_str(), &end, 10);
    if (*end != 0) return false;
    out = static_cast<int>(value);
    return true;
}

// Empty items are kept, so "a,,b" gives three and an empty word gives one. The slices directive
// matches suffixes by position and would go wrong if they were dropped.
std::vector<std::string> SplitList(const std::string& word, char separator) {
    std::vector<std::string> out;
    std::string item;
    for (char c : word) {
        if (c == separator) {
            out.push_back(item);
            item.clear();
        } else {
            item += c;
        }
    }
    out.push_back(item);
    return out;
}

// Positional words, quoted text and name=value options of one directive.
struct Directive {
    std::vector<std::string> args;
    std::string text;
    std::map<std::string, std::string> options;
};

Directive ReadDirective(const std::vector<std::string>& words) {
    Directive d;
    // Word 0 is the directive's name. Of several quoted texts, or of options with the same name,
    // the last one wins.
    for (std::size_t i = 1; i < words.size(); ++i) {
        const std::string& w = words[i];
        if (!w.empty() && w[0] == '"') {
            d.text = w.substr(1);
        } else if (const auto eq = w.find('='); eq != std::string::npos) {
            // Only the first = splits, so the value may contain more of them.
            d.options[w.substr(0, eq)] = w.substr(eq + 1);
        } else {
            d.args.push_back(w);
        }
    }
    return d;
}

}  // namespace

// A linear search. The result points into this layout and must not outlive it; callers must handle
// null for an unknown key.
const SkinWindow* SkinLayout::FindWindow(const std::string& section, const std::string& key) const {
    for (const auto& w : windows)
        if (w.section == section && w.key == key) return &w;
    return nullptr;
}

// Adds to out without clearing it, so pass a fresh layout. A sheet has to be described before the
// lines that put something on it.
bool ParseSkinLayout(const std::string& text, SkinLayout& out, std::string& error) {
    std::istringstream in(text);
    std::string line;
    int number = 0;
    // Returns false so that a caller can report and leave in one statement.
    auto fail = [&](const std::string& why) {
        error = "line " + std::to_string(number) + ": " + why;
        return false;
    };
    // The pointer leads into out.sheets and is used within one directive only, since adding a
    // sheet may move the others.
    auto sheetOf = [&](const std::string& name) -> SkinSheet* {
        for (auto& s : out.sheets)
            if (s.name == name) return &s;
        return nullptr;
    };
    // Window rectangles may be given relative to an origin set with "origin".
    int originX = 0, originY = 0;
    while (std::getline(in, line)) {
        // Counted before blank and comment lines are skipped, so messages give the line as an
        // editor shows it.
        ++number;
        const auto words = SplitWords(line);
        if (words.empty()) continue;
        const std::string& kind = words[0];
        const Directive d = ReadDirective(words);
        const auto& a = d.args;
        if (kind == "sheet") {
            SkinSheet sheet;
            if (a.size() < 3 || !ToInt(a[1], sheet.width) || !ToInt(a[2], sheet.height))
                return fail("sheet NAME W H [background] [profile=...]");
            sheet.name = a[0];
            sheet.background = a.size() > 3 ? a[3] : "panel";
            // Names must be unique, because pieces and the profile table find a sheet by name.
            if (sheetOf(sheet.name)) return fail("sheet named twice");
            out.sheetProfile[sheet.name] =
                d.options.count("profile") ? d.options.at("profile") : "UIControl-Image-config.ini";
            out.sheets.push_back(sheet);
        } else if (kind == "picture") {
            SkinPicture p;
            if (a.size() < 4 || !ToInt(a[1], p.width) || !ToInt(a[2], p.height))
                return fail("picture NAME W H PAINTER [\"text\"]");
            p.name = a[0];
            p.painter = a[3];
            p.text = d.text;
            p.options = d.options;
            out.pictures.push_back(p);
        } else if (kind == "origin") {
            // Holds for the win and box lines that follow, until the next origin line. Sheet
            // positions are not shifted by it.
            if (a.size() != 2 || !ToInt(a[0], originX) || !ToInt(a[1], originY))
                return fail("origin X Y");
        } else if (kind == "win" || kind == "box") {
            // win SECTION KEY L T R B    box SECTION KEY X Y W H
            SkinWindow w;
            int v[4];
            if (a.size() != 6 || !ToInt(a[2], v[0]) || !ToInt(a[3], v[1]) || !ToInt(a[4], v[2]) ||
                !ToInt(a[5], v[3]))
                return fail(kind + " SECTION KEY four numbers");
            w.section = a[0];
            w.key = a[1];
            w.rect = {v[0] + originX, v[1] + originY, v[2] + originX, v[3] + originY};
            // Same four numbers, but the last two are a size. With origin 100 50, "10 20 30 40"
            // gives the box 110,70,140,110, where win would give 110,70,130,90.
            if (kind == "box")
                w.rect = {v[0] + originX, v[1] + originY, v[0] + v[2] + originX,
                          v[1] + v[3] + originY};
            if (out.FindWindow(w.section, w.key)) return fail("window key given twice");
            out.windows.push_back(w);
        } else if (kind == "piece" || kind == "reserve") {
            // piece SHEET SECTION KEY W H PAINTER ["text"]   reserve SHEET L T R B PAINTER
            SkinPiece p;
            // The empty check comes first because a directive without arguments has no a[0].
            SkinSheet* sheet = a.empty() ? nullptr : sheetOf(a[0]);
            if (!sheet) return fail("unknown sheet");
            if (kind == "piece") {
                int w = 0, h = 0;
                if (a.size() != 6 || !ToInt(a[3], w) || !ToInt(a[4], h))
                    return fail("piece SHEET SECTION KEY W H PAINTER");
                p.section = a[1];
                p.key = a[2];
                p.rect = {-1, -1, w, h};  // unplaced: right and bottom hold the size
                p.painter = a[5];
            } else {
                int v[4];
                if (a.size() != 6 || !ToInt(a[1], v[0]) || !ToInt(a[2], v[1]) ||
                    !ToInt(a[3], v[2]) || !ToInt(a[4], v[3]))
                    return fail("reserve SHEET L T R B PAINTER");
                // A fixed area in sheet coordinates, without section or key. Left must be 0 or
                // more, or PackSkinLayout takes the piece for an unplaced one.
                p.rect = {v[0], v[1], v[2], v[3]};
                p.painter = a[5];
            }
            p.text = d.text;
            p.options = d.options;
            sheet->pieces.push_back(p);
        } else if (kind == "face" || kind == "label") {
            // face SHEET SECTION PREFIX W H SUFFIXES "cap0|cap1" [opts]
            // label SHEET SECTION PREFIX W H "text" [opts]  (suffixes _Inact,_Act)
            SkinSheet* sheet = a.empty() ? nullptr : sheetOf(a[0]);
            if (!sheet) return fail("unknown sheet");
            int w = 0, h = 0;
            // The suffix list is the sixth argument of face; label has a fixed pair instead.
            const std::size_t need = kind == "face" ? 6 : 5;
            if (a.size() != need || !ToInt(a[3], w) || !ToInt(a[4], h))
                return fail(kind + " SHEET SECTION PREFIX W H" +
                            (kind == "face" ? " SUFFIXES" : ""));
            const auto suffixes =
                kind == "face" ? SplitList(a[5], ',') : std::vector<std::string>{"_Inact", "_Act"};
            // One piece per state, all with the same size, text and options. Prefix Play with
            // "_Inact,_Act" gives the keys Play_Inact and Play_Act.
            for (const auto& suffix : suffixes) {
                SkinPiece p;
                p.section = a[1];
                p.key = a[2] + suffix;
                p.rect = {-1, -1, w, h};
                p.painter = kind;
                p.text = d.text;
                p.options = d.options;
                // Tells the painter which state to draw, and replaces a state option given on the
                // line.
                p.options["state"] = suffix;
                sheet->pieces.push_back(p);
            }
        } else if (kind == "slices") {
            // slices SHEET SECTION PREFIX PAINTER COLWIDTHS ROWHEIGHTS SUFFIXES ["text"]
            SkinSheet* sheet = a.empty() ? nullptr : sheetOf(a[0]);
            if (!sheet || a.size() != 7)
                return fail("slices SHEET SECTION PREFIX PAINTER COLS ROWS SUFFIXES");
            std::vector<int> cols, rows;
            for (const auto& s : SplitList(a[4], ',')) {
                int v = 0;
                if (!ToInt(s, v) || v <= 0) return fail("bad column width");
                cols.push_back(v);
            }
            for (const auto& s : SplitList(a[5], ',')) {
                int v = 0;
                if (!ToInt(s, v) || v <= 0) return fail("bad row height");
                rows.push_back(v);
            }
            const auto suffixes = SplitList(a[6], ',');
            // Suffixes are listed row by row, one for each cell: three columns and two rows need
            // six.
            if (suffixes.size() != cols.size() * rows.size()) return fail("one suffix per slice");
            SkinComposite c;
            c.painter = a[3];
            c.text = d.text;
            c.options = d.options;
            for (int v : cols) c.width += v;
            for (int v : rows) c.height += v;
            // Taken before the push, so it is the index of the new composite. The slices refer to
            // it by this number.
            const int group = static_cast<int>(out.composites.size());
            out.composites.push_back(c);
            // A lone dot stands for no prefix, as the field itself cannot be left out.
            const std::string prefix = a[2] == "." ? std::string{} : a[2];
            int y = 0;
            for (std::size_t r = 0; r < rows.size(); ++r) {
                int x = 0;
                for (std::size_t col = 0; col < cols.size(); ++col) {
                    // With columns 8,20,8 and rows 10,10, the cell in row 1, column 2 takes suffix
                    // 1 * 3 + 2 = 5 and is cut from offset 28,10.
                    const std::string& suffix = suffixes[r * cols.size() + col];
                    // A dash leaves the cell out of the sheet, but x still moves on so that the
                    // later offsets stay right.
                    if (suffix != "-") {
                        SkinPiece p;
                        p.section = a[1];
                        p.key = prefix + suffix;
                        p.rect = {-1, -1, cols[col], rows[r]};
                        p.painter = "slice";
                        p.group = group;
                        p.offsetX = x;
                        p.offsetY = y;
                        sheet->pieces.push_back(p);
                    }
                    x += cols[col];
                }
                y += rows[r];
            }
        } else {
            // Unknown words are an error, so a mistyped directive does not silently lose a piece.
            return fail("unknown directive " + kind);
        }
    }
    return true;
}

// Each sheet is packed on its own. Pieces that already have a position stay put and act as
// obstacles, so a second call after success changes nothing.
bool PackSkinLayout(SkinLayout& layout, std::string& error) {
    for (auto& sheet : layout.sheets) {
        std::vector<Rect> taken;
        for (const auto& p : sheet.pieces)
            if (p.rect.left >= 0) taken.push_back(p.rect);
        auto overlaps = [&](const Rect& r) {
            // Both rectangles must leave the gap free: one ending at x 10 and one starting at 12
            // do not collide, one starting at 11 does.
            for (const auto& t : taken)
                if (r.left < t.right + kGap && t.left < r.right + kGap && r.top < t.bottom + kGap &&
                    t.top < r.bottom + kGap)
                    return true;
            return false;
        };
        // Shelf packing in description order: each piece goes to the first free place scanning
        // rows of the current shelf; a piece that does not fit opens a new shelf below.
        // Tallest first (stable, so equal heights keep description order): shelves fill evenly.
        std::vector<SkinPiece*> order;
        // Pointers are collected so that sorting leaves the order of sheet.pieces alone while the
        // results still land in it.
        for (auto& p : sheet.pieces)
            if (p.rect.left < 0) order.push_back(&p);
        std::stable_sort(order.begin(), order.end(), [](const SkinPiece* a, const SkinPiece* b) {
            // For an unplaced piece, bottom is its height.
            return a->rect.bottom > b->rect.bottom;
        });
        int shelfTop = kGap, shelfHeight = 0, x = kGap;
        for (SkinPiece* piece : order) {
            SkinPiece& p = *piece;
            // The size must be read now, because placing the piece overwrites it.
            const int w = p.rect.right, h = p.rect.bottom;
            // Guarantees that a piece fits across an empty shelf, which the step to a new shelf
            // below relies on.
            if (w + 2 * kGap > sheet.width) {
                error = sheet.name + " is too small for " + p.section + "/" + p.key;
                return false;
            }
            bool placed = false;
            while (!placed) {
                if (x + w + kGap > sheet.width) {
                    // A shelf where obstacles left no room has height 0, so the search then moves
                    // down by just the gap. In a sheet 100 wide, pieces of 40 x 20 go to x 2 and
                    // 44; a third starts a shelf at y 24.
                    shelfTop += shelfHeight + kGap;
                    shelfHeight = 0;
                    x = kGap;
                }
                // shelfTop only grows, so the loop ends either with a place or here.
                if (shelfTop + h + kGap > sheet.height) {
                    error = sheet.name + " is too small for " + p.section + "/" + p.key;
                    return false;
                }
                const Rect r{x, shelfTop, x + w, shelfTop + h};
                if (overlaps(r)) {
                    // Slides right pixel by pixel past the obstacle, until the piece fits or the
                    // shelf is used up.
                    ++x;
                    continue;
                }
                p.rect = r;
                taken.push_back(r);
                x += w + kGap;
                // With the tallest pieces first, the first one placed on a shelf sets its height.
                shelfHeight = std::max(shelfHeight, h);
                placed = true;
            }
        }
    }
    return true;
}

}  // namespace vtn::assetgen
