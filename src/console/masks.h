// Picture-mask formatting of numbers for screens and reports.
//
// Mask grammar, from the left: an optional "+" (positive numbers show "+"); an
// optional "$$" ("$" directly before the number); an optional "**" (fill the free
// positions with "*"), which may be followed by one "$"; then any run of "#", "," and
// ".": "#" before the first "." is an integer position, after it a decimal place; one
// "," (exactly one in the mask) turns on thousands separators; "." prints the point.
// Anything else makes the mask invalid.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kalmira::console {

// Formats numberText (a number text as NumberText writes it: sign position, digits,
// optional point and exponent) with the mask. The result is exactly as long as the mask,
// right-aligned; a number too wide shows "%" followed by its rightmost characters that
// fit. An invalid mask gives the empty text. Note the order: number first, mask second.
std::string FormatMask(std::string_view numberText, std::string_view mask);

// The same for a value, through its number text.
std::string FormatMask(float value, std::string_view mask);
std::string FormatMask(double value, std::string_view mask);

// The same text added to the end of out, which makes no new text when out has room:
// for report lines built in one buffer.
void AppendMask(std::string& out, float value, std::string_view mask);
void AppendMask(std::string& out, double value, std::string_view mask);

// A mask read once, for the many numbers of a report formatted with it; an invalid mask
// has width 0 and formats nothing.
struct NumberMask {
  bool plus = false;
  bool dollar = false;
  bool stars = false;
  bool point = false;
  bool separators = false;
  bool integerPositions = false;
  std::size_t decimals = 0;
  std::size_t width = 0;
};
NumberMask ParseNumberMask(std::string_view mask);
void AppendMask(std::string& out, float value, const NumberMask& mask);
void AppendMask(std::string& out, double value, const NumberMask& mask);

}  // namespace kalmira::console
