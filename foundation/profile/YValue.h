#pragma once
// The tagged value of a profile entry or a control: a flag, a number, a pair or four ints
// (a rectangle: left, top, right, bottom), or an owned text.
#include <array>
#include <utility>

enum YValueKind : int {
    YV_NONE = 0,
    YV_BOOL = 1,
    YV_INT = 2,
    YV_FLOAT = 3,
    YV_DOUBLE = 4,
    YV_PAIR = 5,
    YV_QUAD = 6,
    YV_STRING = 7,
};

class YValue {
public:
    YValue() = default;
    explicit YValue(int value) { SetInt(value); }
    explicit YValue(float value) { SetFloat(value); }
    explicit YValue(double value) { SetDouble(value); }
    explicit YValue(const int* pair) { SetPair(pair[0], pair[1]); }
    explicit YValue(const char* text) { SetString(text); }
    YValue(const YValue& other) { *this = other; }
    YValue(YValue&& other) noexcept;
    virtual ~YValue();

    YValue& operator=(const YValue& other);
    YValue& operator=(YValue&& other) noexcept;

    void SetBool(bool value);
    void SetInt(int value);
    void SetFloat(float value);
    void SetDouble(double value);
    void SetPair(int first, int second);
    void SetQuad(int a, int b, int c, int d);
    void SetString(const char* text);  // a null text is held as the empty text

    YValueKind GetKind() const { return m_kind; }
    // Payload size in bytes: 0, 1, 4, 4, 8, 8, 16, or the text's length + 1.
    unsigned GetSize() const;

    // Conversions; a kind without a meaningful answer gives 0, false, zeros or null.
    int AsInt() const;
    bool AsBool() const;
    float AsFloat() const;
    double AsDouble() const;
    std::pair<int, int> AsPair() const;
    std::array<int, 4> AsQuad() const;
    const char* AsText() const;  // null unless YV_STRING

private:
    void FreeText();

    union Payload {
        bool b;
        int i;
        float f;
        double d;
        int pair[2];
        int quad[4];
        char* text;
    };
    Payload m_payload{};
    YValueKind m_kind{YV_NONE};
};

namespace vtn::foundation {

// The leading integer of a text as C's atoi reads it (blanks, sign, digits), clamped to the
// int range instead of overflowing.
int ParseLeadingInt(const char* text);

}  // namespace vtn::foundation
