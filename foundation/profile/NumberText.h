#pragma once
// Decimal numbers in the program's files and texts, written and read the same in every locale:
// the desktop's language may set a decimal comma for the C library, but a file saved on one
// desktop must read back on any other.
#include <string>

namespace vtn::foundation {

// `value` with `decimals` digits after a decimal point, as "%.*f" prints it in the C locale.
std::string FormatFixed(double value, int decimals);

// The decimal number at the start of `text` as strtod reads it in the C locale: blanks, a sign,
// digits with a decimal point, an exponent, hexadecimal, "inf" and "nan"; a number too large
// gives an infinity and one too small 0. `end`, when given, receives the first character after
// the number, or `text` itself when there is none (and the result is 0).
double ParseDecimal(const char* text, const char** end = nullptr);
// The same as strtof reads it: rounded to a float once, not through a double.
float ParseFloatDecimal(const char* text, const char** end = nullptr);

}  // namespace vtn::foundation
