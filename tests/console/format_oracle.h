// The number texts and mask formatting as they were before the formatter was made
// fast, kept here as the oracle the fast code must match byte for byte.
#pragma once

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <string_view>
#include <system_error>

namespace kalmira::console::oracle {
namespace numtext {
namespace {

// A positive finite value as significant digits d1 d2 ... (no trailing zeros) and the
// decimal exponent of d1: value = d1.d2d3... x 10^exponent.
struct Digits {
  std::string digits;
  int exponent = 0;
};

// Splits to_chars scientific output ("d.ddde+XX" or "de+XX") into digits and exponent.
Digits SplitScientific(const char* first, const char* last) {
  Digits d;
  const char* e = first;
  while (e != last && *e != 'e') ++e;
  const char* end = e;  // the digits without trailing zeros (one digit stays)
  while (end - first > 1 && (end[-1] == '0' || end[-1] == '.')) --end;
  d.digits.reserve(static_cast<std::size_t>(end - first));
  for (const char* p = first; p != end; ++p)
    if (*p >= '0' && *p <= '9') d.digits.push_back(*p);
  if (d.digits.empty()) d.digits = "0";
  if (e != last) {
    const char* p = e + 1;
    std::from_chars(*p == '+' ? p + 1 : p, last, d.exponent);
  }
  return d;
}

// Adds one in the last place of a digit string; a carry out of the first digit gives
// "1" and raises the exponent.
void RoundUp(Digits& d) {
  for (std::size_t k = d.digits.size(); k-- > 0;) {
    if (d.digits[k] != '9') {
      ++d.digits[k];
      return;
    }
    d.digits[k] = '0';
  }
  d.digits = "1";
  ++d.exponent;
}

// The exact decimal expansion of a value. A value of m x 2^(e - bits) with a bits-bit
// mantissa m ends at the (bits - e)-th decimal place, so it has at most that many
// significant digits plus those of its whole part (a single at most 112, a double 767).
template <class T>
Digits ExactDigits(T magnitude) {
  constexpr int kBits = std::numeric_limits<T>::digits;
  constexpr int kMaxPlaces = sizeof(T) == sizeof(float) ? 150 : 800;
  int e = 0;
  std::frexp(magnitude, &e);
  const int wholeDigits = e > 0 ? e * 30103 / 100000 + 2 : 0;  // log10(2) < 0.30103
  const int places = std::min(kMaxPlaces, wholeDigits + std::max(0, kBits - e) + 1);
  char buf[1024];
  const auto r = std::to_chars(buf, buf + sizeof buf, magnitude, std::chars_format::scientific, places);
  return SplitScientific(buf, r.ptr);
}

// The shortest digits that read back as the value, when there are at most precision of
// them; otherwise the value rounded to precision digits, a 5 in the first dropped place
// of the exact decimal expansion rounding up.
template <class T>
Digits RoundedDigits(T magnitude, int precision) {
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, magnitude, std::chars_format::scientific);
  Digits d = SplitScientific(buf, r.ptr);
  if (static_cast<int>(d.digits.size()) <= precision) return d;
  const auto keep = static_cast<std::size_t>(precision);
  // Rounding to the nearest (what to_chars does) and rounding a dropped 5 up differ only
  // when the value lies exactly halfway, and then its rounding to one digit more ends in
  // that 5 exactly; only such values need the exact expansion.
  r = std::to_chars(buf, buf + sizeof buf, magnitude, std::chars_format::scientific, precision);
  const Digits probe = SplitScientific(buf, r.ptr);
  if (probe.digits.size() == keep + 1 && probe.digits.back() == '5') {
    d = ExactDigits(magnitude);
    const bool up = d.digits.size() > keep && d.digits[keep] >= '5';
    if (d.digits.size() > keep) d.digits.resize(keep);
    if (up) RoundUp(d);
    while (d.digits.size() > 1 && d.digits.back() == '0') d.digits.pop_back();
  } else {
    r = std::to_chars(buf, buf + sizeof buf, magnitude, std::chars_format::scientific, precision - 1);
    d = SplitScientific(buf, r.ptr);
  }
  // The rounded value must read back as a finite number of the type; next to the top of
  // the range it may not (the largest double rounds up past it), so cut the digits
  // instead of rounding them, one digit shorter.
  if (d.exponent > 0) {
    std::string text = d.digits.substr(0, 1) + "." + d.digits.substr(1) + "e" +
                       std::to_string(d.exponent);
    T back{};
    const auto rb = std::from_chars(text.data(), text.data() + text.size(), back);
    if (rb.ec == std::errc::result_out_of_range) {
      d = ExactDigits(magnitude);
      d.digits.resize(std::min(d.digits.size(), keep - 1));
      while (d.digits.size() > 1 && d.digits.back() == '0') d.digits.pop_back();
    }
  }
  return d;
}

template <class T>
std::string Write(T value, int precision, char letter) {
  if (std::isnan(value)) return " 0";
  if (std::isinf(value)) {
    value = value < 0 ? std::numeric_limits<T>::lowest() : std::numeric_limits<T>::max();
  }
  if (value == 0) return " 0";  // negative zero included
  std::string text(1, value < 0 ? '-' : ' ');
  Digits d = RoundedDigits(std::fabs(value), precision);
  const int k = static_cast<int>(d.digits.size());
  const int e = d.exponent;
  const bool fixed = e >= 0 ? e + 1 <= precision : (-e - 1) + k <= precision;
  if (fixed) {
    if (e >= 0) {
      if (k <= e + 1) {
        text += d.digits;
        text.append(static_cast<std::size_t>(e + 1 - k), '0');
      } else {
        text.append(d.digits, 0, static_cast<std::size_t>(e + 1));
        text += '.';
        text.append(d.digits, static_cast<std::size_t>(e + 1));
      }
    } else {
      text += '.';
      text.append(static_cast<std::size_t>(-e - 1), '0');
      text += d.digits;
    }
    return text;
  }
  text += d.digits[0];
  if (k > 1) {
    text += '.';
    text.append(d.digits, 1);
  }
  text += letter;
  text += e < 0 ? '-' : '+';
  const int a = std::abs(e);
  if (a < 10) text += '0';
  text += std::to_string(a);
  return text;
}

}  // namespace

inline std::string NumberText(float value) { return Write(value, 7, 'E'); }
inline std::string NumberText(double value) { return Write(value, 16, 'D'); }

}  // namespace numtext

using numtext::NumberText;

namespace masks {
namespace {

struct Mask {
  bool plus = false;
  bool dollar = false;
  bool stars = false;
  bool point = false;
  bool separators = false;
  bool integerPositions = false;
  std::size_t decimals = 0;
};

bool ParseMask(std::string_view mask, Mask& m) {
  std::size_t i = 0;
  const std::size_t n = mask.size();
  if (i < n && mask[i] == '+') {
    m.plus = true;
    ++i;
  }
  if (i < n && mask[i] == '$') {
    if (i + 1 >= n || mask[i + 1] != '$') return false;
    m.dollar = true;
    i += 2;
  }
  if (i < n && mask[i] == '*') {
    if (i + 1 >= n || mask[i + 1] != '*') return false;
    m.stars = true;
    i += 2;
    if (i < n && mask[i] == '$') {
      m.dollar = true;
      ++i;
    }
  }
  int commas = 0;
  for (; i < n; ++i) {
    switch (mask[i]) {
      case '#':
        if (m.point) {
          ++m.decimals;
        } else {
          m.integerPositions = true;
        }
        break;
      case ',':
        ++commas;
        break;
      case '.':
        m.point = true;
        break;
      default:
        return false;
    }
  }
  m.separators = commas == 1;
  return true;
}

// The number text taken apart: sign, integer digits without leading zeros, fraction
// digits. The exponent has been applied by moving the point.
struct Number {
  bool negative = false;
  std::string integer;
  std::string fraction;
};

// keepInteger bounds the integer digits kept (the rightmost ones): a longer integer
// overflows any field of the mask's length anyway, and only its right end is shown.
// keepFraction bounds the fraction digits that can matter for rounding.
Number ParseNumber(std::string_view text, std::size_t keepInteger, std::size_t keepFraction) {
  Number num;
  std::size_t i = 0;
  const std::size_t n = text.size();
  while (i < n && text[i] == ' ') ++i;
  if (i < n && (text[i] == '-' || text[i] == '+')) {
    num.negative = text[i] == '-';
    ++i;
  }
  std::string digits;
  std::size_t pointAt = std::string::npos;
  for (; i < n; ++i) {
    const char c = text[i];
    if (c >= '0' && c <= '9') {
      digits += c;
    } else if (c == '.' && pointAt == std::string::npos) {
      pointAt = digits.size();
    } else {
      break;
    }
  }
  if (pointAt == std::string::npos) pointAt = digits.size();
  long exponent = 0;
  if (i < n && (text[i] == 'E' || text[i] == 'D' || text[i] == 'e' || text[i] == 'd')) {
    std::size_t j = i + 1;
    bool expNegative = false;
    if (j < n && (text[j] == '+' || text[j] == '-')) {
      expNegative = text[j] == '-';
      ++j;
    }
    for (; j < n && text[j] >= '0' && text[j] <= '9'; ++j) {
      if (exponent < 100000) exponent = exponent * 10 + (text[j] - '0');
    }
    if (expNegative) exponent = -exponent;
  }
  // Drop leading zeros; the point position moves with them.
  std::size_t lead = 0;
  while (lead < digits.size() && digits[lead] == '0') ++lead;
  if (lead == digits.size()) return num;  // zero
  long point = static_cast<long>(pointAt) - static_cast<long>(lead) + exponent;
  digits.erase(0, lead);
  const long count = static_cast<long>(digits.size());
  if (point <= 0) {
    // All digits after the point, behind -point zeros.
    if (static_cast<std::size_t>(-point) > keepFraction) return num;  // rounds to zero
    num.fraction.assign(static_cast<std::size_t>(-point), '0');
    num.fraction += digits;
  } else if (point >= count) {
    const std::size_t zeros = static_cast<std::size_t>(point - count);
    if (digits.size() + zeros > keepInteger) {
      // Only the rightmost keepInteger characters can show.
      if (zeros >= keepInteger) {
        num.integer.assign(keepInteger, '0');
      } else {
        num.integer = digits.substr(digits.size() - (keepInteger - zeros));
        num.integer.append(zeros, '0');
      }
    } else {
      num.integer = digits;
      num.integer.append(zeros, '0');
    }
  } else {
    num.integer = digits.substr(0, static_cast<std::size_t>(point));
    num.fraction = digits.substr(static_cast<std::size_t>(point));
    if (num.integer.size() > keepInteger) {
      num.integer.erase(0, num.integer.size() - keepInteger);
    }
  }
  if (num.fraction.size() > keepFraction) num.fraction.resize(keepFraction);
  return num;
}

// Adds one to a digit string; true when the carry runs out of its left end.
bool Increment(std::string& digits) {
  for (std::size_t k = digits.size(); k-- > 0;) {
    if (digits[k] == '9') {
      digits[k] = '0';
    } else {
      ++digits[k];
      return false;
    }
  }
  return true;
}

}  // namespace

inline std::string FormatMask(std::string_view numberText, std::string_view mask) {
  Mask m;
  if (!ParseMask(mask, m)) return std::string();
  const std::size_t width = mask.size();
  if (width == 0) return std::string();

  Number num = ParseNumber(numberText, width + 2, m.decimals + 1);

  // Decimals: cut to d places, rounding up on a first dropped digit of 5 or more.
  std::string fraction = num.fraction;
  if (fraction.size() > m.decimals) {
    const bool roundUp = fraction[m.decimals] >= '5';
    fraction.resize(m.decimals);
    if (roundUp && Increment(fraction)) {
      if (Increment(num.integer)) num.integer.insert(num.integer.begin(), '1');
    }
  } else {
    fraction.append(m.decimals - fraction.size(), '0');
  }
  std::string integer = num.integer;
  if (integer.empty() && m.integerPositions) integer = "0";

  std::string body;
  if (m.separators && integer.size() > 3) {
    const std::size_t first = integer.size() % 3 == 0 ? 3 : integer.size() % 3;
    body.append(integer, 0, first);
    for (std::size_t k = first; k < integer.size(); k += 3) {
      body += ',';
      body.append(integer, k, 3);
    }
  } else {
    body = integer;
  }
  if (m.point) body += '.';
  body += fraction;

  std::string head;
  if (num.negative) {
    head = "-";
  } else if (m.plus) {
    head = "+";
  }
  if (m.dollar) head += '$';
  std::string text = head + body;

  if (text.size() > width) {
    return "%" + text.substr(text.size() - (width - 1));
  }
  return std::string(width - text.size(), m.stars ? '*' : ' ') + text;
}

}  // namespace masks

using masks::FormatMask;

inline std::string FormatMask(float value, std::string_view mask) { return masks::FormatMask(NumberText(value), mask); }
inline std::string FormatMask(double value, std::string_view mask) { return masks::FormatMask(NumberText(value), mask); }

}  // namespace kalmira::console::oracle
