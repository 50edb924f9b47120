/*
 * Turns the lines split by YTextFile into m_sections and back into text. ParseLines walks each
 * line with a Cursor and stores value texts; ParseValueText gives them a kind when Lookup asks,
 * and FormatValueText does the reverse for SetValue. Public calls take m_lock themselves or
 * through another public call or Lookup, while ParseLines, FindLocked and StoreLocked expect it to
 * be held. The mutex is not recursive, so code holding it must not call a member that locks.
 */
#include "foundation/profile/YProfile.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "foundation/profile/NumberText.h"
#include "platform/sys/SafeFile.h"

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}
// Plain ASCII ranges, independent of the locale: a byte of a UTF-8 letter is not a letter here and
// cannot be part of a section name or key.
bool IsLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}
bool IsNameStart(char c) {
    return IsLetter(c) || c == '_';
}

// A cursor over one NUL-terminated line.
class Cursor {
public:
    explicit Cursor(const char* text) : m_p(text) {}
    // Stops at the first NUL on the way, so looking ahead near the end of a line never reads past
    // it.
    char Peek(size_t ahead = 0) const {
        for (size_t i = 0; i < ahead; ++i) {
            if (!m_p[i]) return '\0';
        }
        return m_p[ahead];
    }
    // Does not check for the NUL; the caller must have peeked at what it skips, or read nothing
    // afterwards.
    void Skip(size_t n = 1) { m_p += n; }
    void SkipBlanks() {
        while (IsBlank(*m_p)) ++m_p;
    }
    const char* Position() const { return m_p; }
    // Takes a name start followed by characters that pass the test; empty when there is none.
    template <class Pred>
    std::string TakeName(Pred more) {
        std::string name;
        if (!IsNameStart(*m_p)) return name;
        name.push_back(*m_p++);
        while (*m_p && more(*m_p)) name.push_back(*m_p++);
        return name;
    }
    // An optional sign and at least one digit; false (nothing taken) otherwise.
    bool TakeInteger() {
        // Works on a copy of the position, so a sign without a digit, as in "+x", leaves the
        // cursor on the sign.
        const char* p = m_p;
        if (*p == '+' || *p == '-') ++p;
        if (!IsDigit(*p)) return false;
        while (IsDigit(*p)) ++p;
        m_p = p;
        return true;
    }

private:
    // Borrowed: the string behind it must outlive the cursor.
    const char* m_p;
};

enum class SectionLine { Good, Malformed };

// The caller has already seen the '['. "[ a.b ]" gives "a.b", while "[1a]" is malformed because a
// name cannot start with a digit. Text after the ']' is ignored.
SectionLine ParseSectionLine(Cursor& c, std::string& name) {
    c.Skip();  // '['
    c.SkipBlanks();
    name =
        c.TakeName([](char ch) { return IsLetter(ch) || IsDigit(ch) || ch == '_' || ch == '.'; });
    c.SkipBlanks();
    if (c.Peek() != ']') return SectionLine::Malformed;
    // "[]" is how the section with the empty name is written, so it reads back as that section.
    return SectionLine::Good;
}

// The value text after "=": an optional opening quote is skipped; the value runs over printable
// characters and bytes of 128 and above (UTF-8 text), takes blanks once it has begun, and ends
// before a control character, DEL or a double quote.
std::string TakeValueText(Cursor& c) {
    if (c.Peek() == '"') c.Skip();
    std::string value;
    for (const char* p = c.Position();; ++p) {
        // Unsigned, because a plain char may be negative for bytes of 128 and above and would then
        // pass for a control character. The terminating NUL counts as below 32, which is what ends
        // the loop on a line without CR LF. Blanks at the end of a value are kept.
        const auto ch = static_cast<unsigned char>(*p);
        if (IsBlank(static_cast<char>(ch))) {
            if (value.empty()) break;
        } else if (ch < 32 || ch == 127 || ch == '"') {
            break;
        }
        value.push_back(static_cast<char>(ch));
    }
    return value;
}

// Accepts two or four integers; other counts return false with `out` untouched, and the text then
// becomes a string. Text after the ')' is not looked at, so "(1, 2)x" is still a pair.
bool ParseTuple(const char* text, YValue& out) {
    Cursor c(text);
    c.Skip();  // '('
    int numbers[4] = {};
    int count = 0;
    for (;;) {
        c.SkipBlanks();
        const char* start = c.Position();
        if (!c.TakeInteger()) return false;
        // TakeInteger only checks the shape and moves the cursor; the number itself is read from
        // the remembered start.
        numbers[count++] = vtn::foundation::ParseLeadingInt(start);
        c.SkipBlanks();
        const char next = c.Peek();
        // May step over the terminating NUL, which is harmless because the checks below then
        // return before another read.
        c.Skip();
        if (next == ')') break;
        // The count check keeps a fifth number from being written past the array: in "(1,2,3,4,5)"
        // the comma after 4 ends the parse.
        if (next != ',' || count == 4) return false;
    }
    if (count == 2) {
        out.SetPair(numbers[0], numbers[1]);
        return true;
    }
    if (count == 4) {
        out.SetQuad(numbers[0], numbers[1], numbers[2], numbers[3]);
        return true;
    }
    return false;
}

// The written form decides the kind: "5" is an int, "2.5" a double and "2.5f" a float. What
// follows is not checked, so "12abc" and "1e3" are ints too. The 'f' counts only right after the
// fraction digits, which makes "1.5e3f" a double.
bool ParseNumber(const char* text, YValue& out) {
    Cursor c(text);
    if (!c.TakeInteger()) return false;
    if (c.Peek() != '.') {
        out.SetInt(vtn::foundation::ParseLeadingInt(text));
        return true;
    }
    c.Skip();
    if (!c.TakeInteger()) return false;  // "5." has no fraction digits
    const double value = vtn::foundation::ParseDecimal(text);
    if (c.Peek() == 'f') {
        out.SetFloat(static_cast<float>(value));
    } else {
        out.SetDouble(value);
    }
    return true;
}

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...) {
    va_list args;
    va_start(args, format);
    // vsnprintf uses up its argument list, so the measuring pass runs on a copy and the original
    // is kept for the writing pass.
    va_list copy;
    va_copy(copy, args);
    const int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string text(length > 0 ? static_cast<size_t>(length) : 0, '\0');
    // The extra byte is for the NUL, which lands on the string's own terminator. A failed or empty
    // measurement gives an empty string.
    if (length > 0) std::vsnprintf(text.data(), text.size() + 1, format, args);
    va_end(args);
    return text;
}

}  // namespace

YValue YProfile::ParseValueText(const std::string& text) {
    YValue value;
    const char* t = text.c_str();
    Cursor c(t);
    if (IsNameStart(c.Peek())) {
        // The whole word is taken before comparing, so "truely" stays a string, while "true x"
        // counts as true. "True" matches neither spelling and is a string.
        const std::string word =
            c.TakeName([](char ch) { return IsLetter(ch) || IsDigit(ch) || ch == '_'; });
        if (word == "true" || word == "TRUE") {
            value.SetBool(true);
            return value;
        }
        if (word == "false" || word == "FALSE") {
            value.SetBool(false);
            return value;
        }
    } else if (t[0] == '(') {
        if (ParseTuple(t, value)) return value;
    } else if (ParseNumber(t, value)) {
        return value;
    }
    // Reached by other words and by failed tuples and numbers; the string gets the whole text, not
    // the part after the cursor.
    value.SetString(t);
    return value;
}

std::string YProfile::FormatValueText(const YValue& value) {
    switch (value.GetKind()) {
        case YV_NONE:
            return {};
        case YV_BOOL:
            return value.AsBool() ? "true" : "false";
        case YV_INT:
            return Format("%d", value.AsInt());
        case YV_FLOAT:
            // The 'f' is what makes ParseNumber type the text as a float again. Six decimals are
            // kept, so 0.1234567 is stored as "0.123457f" and digits beyond that are lost.
            return vtn::foundation::FormatFixed(value.AsFloat(), 6) + "f";
        case YV_DOUBLE:
            return vtn::foundation::FormatFixed(value.AsDouble(), 6);
        case YV_PAIR: {
            const auto [a, b] = value.AsPair();
            return Format("(%d, %d)", a, b);
        }
        case YV_QUAD: {
            const auto q = value.AsQuad();
            return Format("(%d, %d, %d, %d)", q[0], q[1], q[2], q[3]);
        }
        case YV_STRING:
            // The quotes become part of the stored text; TakeValueText drops them when the written
            // file is loaded again.
            return Format("\"%s\"", value.AsText());
    }
    return {};
}

void YProfile::RemoveAll() {
    std::lock_guard lock(m_lock);
    m_sections.clear();
}

int YProfile::LoadFromBuffer(const char* bytes, unsigned length, int merge) {
    std::lock_guard lock(m_lock);
    // Emptied before the split, so without merge a failed load leaves no old sections behind.
    if (merge != 1) m_sections.clear();
    // The base splitter by name: a derived table may replace the virtual one with its own loader.
    if (!YTextFile::ParseBuffer(bytes, length)) return 0;
    return ParseLines();
}

int YProfile::LoadFromFile(const char* path, int merge) {
    // Held over both reading and parsing, because the lines in the base class are shared state as
    // well.
    std::lock_guard lock(m_lock);
    if (merge != 1) m_sections.clear();
    if (!YTextFile::ReadFile(path)) return 0;
    return ParseLines();
}

int YProfile::ParseLines() {
    // Keys before the first section line go into the section with the empty name.
    std::string current;
    const int count = GetLineCount();
    for (int i = 0; i < count; ++i) {
        const std::string line = GetLine(i);
        Cursor c(line.c_str());
        c.SkipBlanks();
        const char first = c.Peek();
        if (first == '\0' || (first == '\r' && c.Peek(1) == '\n' && c.Peek(2) == '\0')) continue;
        if (first == '/') {
            if (c.Peek(1) == '/') continue;
            // A single slash is a syntax error. As with the other -1 returns, what was stored from
            // earlier lines stays.
            return -1;
        }
        if (first == '[') {
            std::string name;
            if (ParseSectionLine(c, name) != SectionLine::Good) return -1;
            current = name;
            // A section line starts its section afresh, so a merge replaces whole sections:
            // loading "[x]" with b over an "[x]" with a leaves just b. The same happens when a
            // file repeats a section.
            m_sections[current].clear();
            continue;
        }
        const std::string key = c.TakeName([](char ch) {
            return IsLetter(ch) || IsDigit(ch) || ch == '_' || ch == '[' || ch == ']';
        });
        if (key.empty()) return -1;
        c.SkipBlanks();
        // A name without "=" is skipped, whereas a line that does not start with a name fails the
        // load.
        if (c.Peek() != '=') continue;
        c.Skip();
        c.SkipBlanks();
        // Repeats are appended, not replaced, and lookups return the first one. When merging, keys
        // before any section line therefore rank behind those already in the unnamed section.
        m_sections[current].emplace_back(key, TakeValueText(c));
    }
    return 1;
}

std::string YProfile::Text() {
    std::lock_guard lock(m_lock);
    std::string text;
    // The map yields sections sorted by name, not in file order, with the unnamed one first as
    // "[]". Entries keep their stored order.
    for (const auto& [name, entries] : m_sections) {
        text += "[" + name + "]\r\n";
        for (const auto& [key, value] : entries) text += key + " = " + value + "\r\n";
        text += "\r\n\r\n";
    }
    return text;
}

// The pointer leads into m_sections, so callers copy or type the text before they release the
// lock. A null section means the unnamed one.
const std::string* YProfile::FindLocked(const char* section, const char* key) {
    Section& entries = m_sections[section ? section : ""];
    if (!key) return nullptr;
    for (const auto& [k, v] : entries) {
        if (k == key) return &v;
    }
    return nullptr;
}

// Needs a key that is not null, which the setters check first. Later repeats of the key keep their
// old text.
void YProfile::StoreLocked(const char* section, const char* key, std::string text) {
    Section& entries = m_sections[section ? section : ""];
    for (auto& [k, v] : entries) {
        if (k == key) {
            v = std::move(text);
            return;
        }
    }
    entries.emplace_back(key, std::move(text));
}

bool YProfile::GetText(const char* section, const char* key, std::string& out) {
    std::lock_guard lock(m_lock);
    const std::string* text = FindLocked(section, key);
    if (!text) return false;
    out = *text;
    return true;
}

std::vector<std::string> YProfile::KeyNames(const char* section) {
    std::lock_guard lock(m_lock);
    std::vector<std::string> keys;
    // Uses find rather than operator[], so asking for names does not add a section as a lookup
    // does.
    const auto found = m_sections.find(section ? section : "");
    if (found == m_sections.end()) return keys;
    keys.reserve(found->second.size());
    for (const auto& entry : found->second) keys.push_back(entry.first);
    return keys;
}

// Takes no lock of its own, since the overload it calls does.
std::string YProfile::GetText(const char* section, const char* key) {
    std::string text;
    GetText(section, key, text);
    return text;
}

bool YProfile::Lookup(const char* section, const char* key, YValue& out) {
    std::lock_guard lock(m_lock);
    const std::string* text = FindLocked(section, key);
    if (!text) return false;
    out = ParseValueText(*text);
    return true;
}

YValue YProfile::GetValue(const char* section, const char* key) {
    YValue value;
    // A missing key thus looks the same as a stored false; Lookup's result tells them apart.
    if (!Lookup(section, key, value)) value.SetBool(false);
    return value;
}

// True means that the key exists, not that its text is an integer; AsInt decides what another kind
// gives. GetFloat and GetDouble work alike.
bool YProfile::GetInt(const char* section, const char* key, int& out) {
    YValue value;
    if (!Lookup(section, key, value)) return false;
    out = value.AsInt();
    return true;
}

bool YProfile::GetFloat(const char* section, const char* key, float& out) {
    YValue value;
    if (!Lookup(section, key, value)) return false;
    out = value.AsFloat();
    return true;
}

bool YProfile::GetDouble(const char* section, const char* key, double& out) {
    YValue value;
    if (!Lookup(section, key, value)) return false;
    out = value.AsDouble();
    return true;
}

void YProfile::SetText(const char* section, const char* key, const char* text) {
    if (!key) return;
    std::lock_guard lock(m_lock);
    StoreLocked(section, key, text ? text : "");
}

// Stores the text without quotes, unlike SetValue with a YV_STRING, so "5" set here is typed as an
// int at the next lookup.
void YProfile::SetString(const char* section, const char* key, std::string text) {
    if (!key) return;
    std::lock_guard lock(m_lock);
    StoreLocked(section, key, std::move(text));
}

int YProfile::SetValue(const char* section, const char* key, const YValue& value) {
    if (!key || value.GetKind() == YV_NONE) return 0;
    std::lock_guard lock(m_lock);
    StoreLocked(section, key, FormatValueText(value));
    return 1;
}

int YProfile::SetInt(const char* section, const char* key, int value) {
    return SetValue(section, key, YValue(value));
}

// Goes through the fixed format: 2.5 is stored as "2.500000f".
int YProfile::SetFloat(const char* section, const char* key, float value) {
    return SetValue(section, key, YValue(value));
}

int YProfile::SetDouble(const char* section, const char* key, double value) {
    return SetValue(section, key, YValue(value));
}
