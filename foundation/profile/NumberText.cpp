#include "foundation/profile/NumberText.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <limits>

namespace vtn::foundation {

namespace {

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool IsMantissaDigit(char c, bool hex) {
    return (c >= '0' && c <= '9') || (hex && ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')));
}

// Whether a number that does not fit a double is too large rather than too small, by the
// place of its first nonzero digit and its exponent (decimal, or binary for hexadecimal).
bool TooLarge(const char* first, const char* last, bool hex) {
    long long place = 0;  // 1 for the units digit, 0 for the first after the point, -1 next
    bool point = false, nonzero = false;
    const char* p = first;
    for (; p < last && (IsMantissaDigit(*p, hex) || *p == '.'); ++p) {
        if (*p == '.') {
            point = true;
        } else if (nonzero) {
            if (!point) ++place;
        } else if (*p != '0') {
            nonzero = true;
            if (!point) place = 1;
        } else if (point) {
            --place;
        }
    }
    long long exponent = 0;
    if (p < last && (*p == (hex ? 'p' : 'e') || *p == (hex ? 'P' : 'E'))) {
        ++p;
        const bool negative = p < last && *p == '-';
        if (p < last && (*p == '-' || *p == '+')) ++p;
        for (; p < last && *p >= '0' && *p <= '9'; ++p)
            exponent = std::min<long long>(exponent * 10 + (*p - '0'), 1LL << 40);
        if (negative) exponent = -exponent;
    }
    return (hex ? 4 : 1) * (place - 1) + exponent >= 0;
}

}  // namespace

std::string FormatFixed(double value, int decimals) {
    // The longest fixed text of a double: 309 integer digits, a sign, a point, the decimals.
    char text[400];
    const int precision = std::clamp(decimals, 0, 60);
    const auto [end, error] =
        std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, precision);
    if (error != std::errc()) return {};
    return std::string(text, end);
}

namespace {

template <typename Number>
Number ParseAs(const char* text, const char** end) {
    if (end != nullptr) *end = text;
    if (text == nullptr) return 0;
    const char* p = text;
    while (IsSpace(*p)) ++p;
    const bool negative = *p == '-';
    if (*p == '-' || *p == '+') ++p;
    if (*p == '-' || *p == '+') return 0;  // one sign only
    const char* last = p + std::strlen(p);
    const bool hex = p[0] == '0' && (p[1] == 'x' || p[1] == 'X') &&
                     (IsMantissaDigit(p[2], true) || (p[2] == '.' && IsMantissaDigit(p[3], true)));
    const char* first = hex ? p + 2 : p;
    Number value = 0;
    const auto [stop, error] = std::from_chars(
        first, last, value, hex ? std::chars_format::hex : std::chars_format::general);
    if (error == std::errc::invalid_argument) return 0;
    if (error == std::errc::result_out_of_range)
        value = TooLarge(first, stop, hex) ? std::numeric_limits<Number>::infinity() : 0;
    if (end != nullptr) *end = stop;
    return negative ? -value : value;
}

}  // namespace

double ParseDecimal(const char* text, const char** end) {
    return ParseAs<double>(text, end);
}

float ParseFloatDecimal(const char* text, const char** end) {
    return ParseAs<float>(text, end);
}

}  // namespace vtn::foundation
