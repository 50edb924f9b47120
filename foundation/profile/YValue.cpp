/*
 * Holds one value together with a kind that says which member of the payload union is in use. The
 * setters release the old content through FreeText and then store payload and kind together, so
 * the two agree. Only a text owns memory: copying duplicates it, while moving hands the pointer
 * over and leaves the source empty. The As readers check the kind before they touch the payload
 * and convert between a few kinds, giving zero, false or null for the rest.
 */
#include "foundation/profile/YValue.h"

#include <climits>
#include <cstdlib>
#include <cstring>

namespace vtn::foundation {

// strtol stops at the first character that is no digit, so "12abc" gives 12 and "abc" gives 0. It
// saturates at the range of long; the two checks narrow that to int, so "3000000000" gives
// INT_MAX.
int ParseLeadingInt(const char* text) {
    if (!text) return 0;
    const long value = std::strtol(text, nullptr, 10);
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}

}  // namespace vtn::foundation

namespace {

// A null text becomes an array with just the NUL, so the payload of a YV_STRING is never null and
// GetSize can call strlen on it. The caller owns the array and must release it with delete[].
char* DuplicateText(const char* text) {
    const size_t length = text ? std::strlen(text) : 0;
    char* copy = new char[length + 1];
    if (length) std::memcpy(copy, text, length);
    copy[length] = '\0';
    return copy;
}

}  // namespace

YValue::YValue(YValue&& other) noexcept : m_payload(other.m_payload), m_kind(other.m_kind) {
    // If the source kept its kind, both destructors would delete the same array.
    other.m_kind = YV_NONE;
    other.m_payload = {};
}

YValue::~YValue() {
    FreeText();
}

YValue& YValue::operator=(const YValue& other) {
    if (this == &other) return *this;
    // Copy first, so a failed allocation leaves this value as it was.
    char* text = other.m_kind == YV_STRING ? DuplicateText(other.m_payload.text) : nullptr;
    FreeText();
    m_payload = other.m_payload;
    // The union copy above took over the other value's pointer; the own copy must replace it, or
    // both values would free one array.
    if (text) m_payload.text = text;
    m_kind = other.m_kind;
    return *this;
}

YValue& YValue::operator=(YValue&& other) noexcept {
    if (this == &other) return *this;
    FreeText();
    m_payload = other.m_payload;
    m_kind = other.m_kind;
    other.m_kind = YV_NONE;
    other.m_payload = {};
    return *this;
}

void YValue::FreeText() {
    if (m_kind == YV_STRING) delete[] m_payload.text;
    m_payload = {};
    m_kind = YV_NONE;
}

void YValue::SetBool(bool value) {
    FreeText();
    m_payload.b = value;
    m_kind = YV_BOOL;
}

void YValue::SetInt(int value) {
    FreeText();
    m_payload.i = value;
    m_kind = YV_INT;
}

void YValue::SetFloat(float value) {
    FreeText();
    m_payload.f = value;
    m_kind = YV_FLOAT;
}

void YValue::SetDouble(double value) {
    FreeText();
    m_payload.d = value;
    m_kind = YV_DOUBLE;
}

void YValue::SetPair(int first, int second) {
    FreeText();
    m_payload.pair[0] = first;
    m_payload.pair[1] = second;
    m_kind = YV_PAIR;
}

void YValue::SetQuad(int a, int b, int c, int d) {
    FreeText();
    m_payload.quad[0] = a;
    m_payload.quad[1] = b;
    m_payload.quad[2] = c;
    m_payload.quad[3] = d;
    m_kind = YV_QUAD;
}

void YValue::SetString(const char* text) {
    char* copy = DuplicateText(text);  // before freeing: the text may be our own
    FreeText();
    m_payload.text = copy;
    m_kind = YV_STRING;
}

unsigned YValue::GetSize() const {
    switch (m_kind) {
        case YV_NONE:
            return 0;
        case YV_BOOL:
            return 1;
        case YV_INT:
        case YV_FLOAT:
            return 4;
        case YV_DOUBLE:
        case YV_PAIR:
            return 8;
        case YV_QUAD:
            return 16;
        case YV_STRING:
            return static_cast<unsigned>(std::strlen(m_payload.text) + 1);
    }
    return 0;
}

int YValue::AsInt() const {
    switch (m_kind) {
        case YV_BOOL:
            return m_payload.b ? 1 : 0;
        case YV_INT:
            return m_payload.i;
        case YV_FLOAT: {
            // Truncation toward zero; out-of-range floats saturate rather than overflow.
            const float f = m_payload.f;
            // Only NaN differs from itself; it must go first, since both range checks below are
            // false for it.
            if (!(f == f)) return 0;
            // As a float this literal rounds up to 2147483648, so the largest float that reaches
            // the cast is 2147483520, which fits an int.
            if (f >= 2147483647.0f) return INT_MAX;
            if (f <= -2147483648.0f) return INT_MIN;
            return static_cast<int>(f);
        }
        case YV_STRING:
            return vtn::foundation::ParseLeadingInt(m_payload.text);
        default:
            return 0;
    }
}

bool YValue::AsBool() const {
    switch (m_kind) {
        case YV_BOOL:
            return m_payload.b;
        case YV_INT:
            // Only 1 counts as true; 2 or -1 gives false, unlike a C condition.
            return m_payload.i == 1;
        default:
            return false;
    }
}

float YValue::AsFloat() const {
    switch (m_kind) {
        case YV_BOOL:
            return m_payload.b ? 1.0f : 0.0f;
        case YV_INT:
            return static_cast<float>(m_payload.i);
        case YV_FLOAT:
            return m_payload.f;
        default:
            return 0.0f;
    }
}

double YValue::AsDouble() const {
    return m_kind == YV_DOUBLE ? m_payload.d : 0.0;
}

std::pair<int, int> YValue::AsPair() const {
    if (m_kind != YV_PAIR) return {0, 0};
    return {m_payload.pair[0], m_payload.pair[1]};
}

std::array<int, 4> YValue::AsQuad() const {
    if (m_kind != YV_QUAD) return {0, 0, 0, 0};
    return {m_payload.quad[0], m_payload.quad[1], m_payload.quad[2], m_payload.quad[3]};
}

const char* YValue::AsText() const {
    return m_kind == YV_STRING ? m_payload.text : nullptr;
}
