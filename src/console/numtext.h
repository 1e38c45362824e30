// Number text: the one text form of numbers used by formulas, free-format fields, range
// messages and the mask formatter. A sign position ("-" or a blank) comes first, then the
// value rounded to 7 significant digits (single) or 16 (double), with no leading zero
// before the point (".5"), no trailing zeros and no point for whole numbers. When the
// fixed form would need more digits than that, an exponent follows: "E" for a single,
// "D" for a double, a sign and at least two digits (" 1E+07", " 1.5D+16"). Every text
// reads back as a finite value: the largest double is " 1.79769313486231D+308".
// Infinities give the largest finite value of their sign, NaN gives " 0".
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kalmira::console {

std::string NumberText(float value);
std::string NumberText(double value);

// What a number text holds, before it is written: the sign, the significant digits
// without trailing zeros (none for zero and NaN) and the decimal exponent of the first,
// value = d1.d2d3... x 10^exponent.
struct NumberDigits {
  bool negative = false;
  int count = 0;
  int exponent = 0;
  char digits[16];
};
NumberDigits DigitsOf(float value);
NumberDigits DigitsOf(double value);

// The value of the number text of value, times 10^places and cut to a whole number,
// with the text's sign, found from the binary value without writing the text (places
// 0 to 17). False when that cannot be told without the text's digits: far from 1, or
// when the text's rounding could carry into the places kept.
bool ScaledNumberText(float value, int places, bool& negative, std::uint64_t& whole);
bool ScaledNumberText(double value, int places, bool& negative, std::uint64_t& whole);

// Number text without its leading blank (a "-" stays).
std::string TrimmedNumberText(float value);
std::string TrimmedNumberText(double value);

// The value of a text: the longest leading part that forms a number (blanks anywhere
// ignored; "E", "D", "e" or "d" as exponent letter), 0 when there is none. Values
// beyond the double range give the largest double of their sign.
double TextValue(std::string_view text);

// The nearest single to a double, the largest single of the sign beyond its range,
// 0 for NaN.
float ToSingle(double value);

}  // namespace kalmira::console
