#include "console/numtext.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <system_error>

namespace kalmira::console {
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

// The value rounded to precision digits, a 5 in the first dropped place of the exact
// decimal expansion rounding up, for the values whose shortest digits say nothing about
// it: those whose shortest digits are one more than precision and end in that 5.
template <class T>
Digits HalfwayRounded(T magnitude, int precision) {
  const auto keep = static_cast<std::size_t>(precision);
  char buf[64];
  // Rounding to the nearest (what to_chars does) and rounding a dropped 5 up differ only
  // when the value lies exactly halfway, and then its rounding to one digit more ends in
  // that 5 exactly; only such values need the exact expansion.
  auto r = std::to_chars(buf, buf + sizeof buf, magnitude, std::chars_format::scientific, precision);
  const Digits probe = SplitScientific(buf, r.ptr);
  if (probe.digits.size() == keep + 1 && probe.digits.back() == '5') {
    Digits d = ExactDigits(magnitude);
    const bool up = d.digits.size() > keep && d.digits[keep] >= '5';
    if (d.digits.size() > keep) d.digits.resize(keep);
    if (up) RoundUp(d);
    while (d.digits.size() > 1 && d.digits.back() == '0') d.digits.pop_back();
    return d;
  }
  r = std::to_chars(buf, buf + sizeof buf, magnitude, std::chars_format::scientific, precision - 1);
  return SplitScientific(buf, r.ptr);
}

// The shortest digits that read back as the value, when there are at most precision of
// them; otherwise the value rounded to precision digits, a 5 in the first dropped place
// of the exact decimal expansion rounding up.
//
// The shortest digits S are the ones nearest the value among the shortest that read
// back, so no number of as many digits lies between S and the value. Rounding S then
// gives what rounding the value gives: every point where the rounding to precision
// digits changes has precision + 1 digits ending in 5, and none lies between them. When
// S is itself such a point, only the exact value can tell.
template <class T>
NumberDigits Rounded(T magnitude, int precision) {
  NumberDigits out;
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, magnitude, std::chars_format::scientific);
  char digits[32];
  int k = 0;
  const char* p = buf;
  for (; p != r.ptr && *p != 'e'; ++p)
    if (*p >= '0' && *p <= '9') digits[k++] = *p;
  if (p != r.ptr) {  // "e", a sign, two or three digits
    const bool negative = p[1] == '-';
    int e = 0;
    for (p += 2; p != r.ptr; ++p) e = e * 10 + (*p - '0');
    out.exponent = negative ? -e : e;
  }
  while (k > 1 && digits[k - 1] == '0') --k;
  if (k <= precision) {
    std::copy(digits, digits + k, out.digits);
    out.count = k;
    return out;
  }
  if (k == precision + 1 && digits[precision] == '5') {
    const Digits d = HalfwayRounded(magnitude, precision);
    k = static_cast<int>(d.digits.size());
    std::copy(d.digits.begin(), d.digits.end(), digits);
    out.exponent = d.exponent;
  } else {
    const bool up = digits[precision] >= '5';
    k = precision;
    if (up) {
      int j = k - 1;
      for (; j >= 0 && digits[j] == '9'; --j) digits[j] = '0';
      if (j >= 0) {
        ++digits[j];
      } else {
        digits[0] = '1';
        k = 1;
        ++out.exponent;
      }
    }
    while (k > 1 && digits[k - 1] == '0') --k;
  }
  std::copy(digits, digits + k, out.digits);
  out.count = k;
  // The rounded value must read back as a finite number of the type; at the top of the
  // range it may not (the largest double rounds up past it), so cut the digits instead
  // of rounding them, one digit shorter. Below the largest power of ten of the type
  // every rounded value reads back.
  if (out.exponent < std::numeric_limits<T>::max_exponent10) return out;
  const std::string text = std::string(digits, 1) + "." + std::string(digits + 1, static_cast<std::size_t>(k - 1)) +
                           "e" + std::to_string(out.exponent);
  T back{};
  const auto rb = std::from_chars(text.data(), text.data() + text.size(), back);
  if (rb.ec != std::errc::result_out_of_range) return out;
  Digits d = ExactDigits(magnitude);
  d.digits.resize(std::min(d.digits.size(), static_cast<std::size_t>(precision) - 1));
  while (d.digits.size() > 1 && d.digits.back() == '0') d.digits.pop_back();
  std::copy(d.digits.begin(), d.digits.end(), out.digits);
  out.count = static_cast<int>(d.digits.size());
  out.exponent = d.exponent;
  return out;
}

template <class T>
NumberDigits DigitsOfValue(T value, int precision) {
  if (std::isnan(value)) return NumberDigits{};
  if (std::isinf(value)) {
    value = value < 0 ? std::numeric_limits<T>::lowest() : std::numeric_limits<T>::max();
  }
  if (value == 0) return NumberDigits{};  // negative zero included
  NumberDigits d = Rounded(std::fabs(value), precision);
  d.negative = value < 0;
  return d;
}

std::string Write(const NumberDigits& d, int precision, char letter) {
  if (d.count == 0) return " 0";
  std::string text(1, d.negative ? '-' : ' ');
  const int k = d.count;
  const int e = d.exponent;
  const char* digits = d.digits;
  const bool fixed = e >= 0 ? e + 1 <= precision : (-e - 1) + k <= precision;
  if (fixed) {
    if (e >= 0) {
      if (k <= e + 1) {
        text.append(digits, static_cast<std::size_t>(k));
        text.append(static_cast<std::size_t>(e + 1 - k), '0');
      } else {
        text.append(digits, static_cast<std::size_t>(e + 1));
        text += '.';
        text.append(digits + e + 1, static_cast<std::size_t>(k - e - 1));
      }
    } else {
      text += '.';
      text.append(static_cast<std::size_t>(-e - 1), '0');
      text.append(digits, static_cast<std::size_t>(k));
    }
    return text;
  }
  text += digits[0];
  if (k > 1) {
    text += '.';
    text.append(digits + 1, static_cast<std::size_t>(k - 1));
  }
  text += letter;
  text += e < 0 ? '-' : '+';
  const int a = std::abs(e);
  if (a < 10) text += '0';
  text += std::to_string(a);
  return text;
}

// value = m x 2^-k exactly, so value x 10^places = m x 10^places / 2^k: its whole part
// w and how far the value lies below the next whole number, in 128-bit integers. With
// T = w and T' = w + 1 at that scale, the text lies in [T, T'] and is T' only if T' is
// what the text says of the value:
// - the text cannot fall below T: T has fewer digits than the precision, and below the
//   limit on w two texts of that few digits lie further apart than the values that
//   read back as this one;
// - it is T' when T' reads back as the value (the shortest text is then T');
// - it is below T' when T' is further from the value than both half its last place
//   and half a unit in the precision-th digit (the two texts it could be);
// - in between only the text can tell.
template <class T, class Bits>
bool Scaled(T value, int places, int precision, std::uint64_t limit, bool& negative, std::uint64_t& whole) {
  constexpr int kFraction = std::numeric_limits<T>::digits - 1;
  constexpr int kBias = std::numeric_limits<T>::max_exponent - 1 + kFraction;
  constexpr Bits kExponentMask = (Bits{1} << (sizeof(T) * 8 - 1 - kFraction)) - 1;
  if (places < 0 || places > 17) return false;
  const Bits bits = std::bit_cast<Bits>(value);
  const Bits field = (bits >> kFraction) & kExponentMask;
  if (field == kExponentMask) return false;  // infinity, NaN
  Bits m = bits & ((Bits{1} << kFraction) - 1);
  int k = kBias - 1;  // subnormal
  if (field != 0) {
    m |= Bits{1} << kFraction;
    k = kBias - static_cast<int>(field);
  }
  if (k <= 0 || k > 120) return false;
  static constexpr std::uint64_t kPowers[18] = {1ULL,
                                                10ULL,
                                                100ULL,
                                                1000ULL,
                                                10000ULL,
                                                100000ULL,
                                                1000000ULL,
                                                10000000ULL,
                                                100000000ULL,
                                                1000000000ULL,
                                                10000000000ULL,
                                                100000000000ULL,
                                                1000000000000ULL,
                                                10000000000000ULL,
                                                100000000000000ULL,
                                                1000000000000000ULL,
                                                10000000000000000ULL,
                                                100000000000000000ULL};
  using U128 = unsigned __int128;
  const U128 p = static_cast<U128>(m) * kPowers[places];
  const U128 one = static_cast<U128>(1) << k;
  const U128 w = p >> k;
  const U128 rem = p & (one - 1);
  if (w >= limit) return false;
  const U128 below = one - rem;  // T' - value, in units of 2^-k / 10^places
  const auto w64 = static_cast<std::uint64_t>(w);  // below the limit, so it fits
  int wholeDigits = 1;
  while (wholeDigits < 18 && w64 >= kPowers[wholeDigits]) ++wholeDigits;
  // below > half a unit in the precision-th digit: below x 10^n > 2^(k - 1), n the
  // digits after the value's first within the precision; the product fits for k < 78.
  const std::uint64_t scale = kPowers[precision - wholeDigits];
  const bool beyondDigit = k < 78 ? below * scale > (one >> 1) : below > (one >> 1) / scale;
  const U128 halfPlace = kPowers[places];  // twice 'below' against it: half of 2^-k
  if (2 * below > halfPlace && beyondDigit) {
    whole = static_cast<std::uint64_t>(w);
  } else if (2 * below < halfPlace) {
    whole = static_cast<std::uint64_t>(w) + 1;
  } else {
    return false;
  }
  negative = value < 0;
  return true;
}

}  // namespace

bool ScaledNumberText(float value, int places, bool& negative, std::uint64_t& whole) {
  return Scaled<float, std::uint32_t>(value, places, 7, 100000, negative, whole);
}

bool ScaledNumberText(double value, int places, bool& negative, std::uint64_t& whole) {
  return Scaled<double, std::uint64_t>(value, places, 16, 100000000000000ULL, negative, whole);
}

NumberDigits DigitsOf(float value) { return DigitsOfValue(value, 7); }
NumberDigits DigitsOf(double value) { return DigitsOfValue(value, 16); }

std::string NumberText(float value) { return Write(DigitsOf(value), 7, 'E'); }
std::string NumberText(double value) { return Write(DigitsOf(value), 16, 'D'); }

std::string TrimmedNumberText(float value) {
  std::string t = NumberText(value);
  return t[0] == ' ' ? t.substr(1) : t;
}
std::string TrimmedNumberText(double value) {
  std::string t = NumberText(value);
  return t[0] == ' ' ? t.substr(1) : t;
}

double TextValue(std::string_view text) {
  // Take the longest leading number, skipping blanks: its sign, its significant
  // digits, where the first of them stands, and a complete exponent.
  std::size_t i = 0;
  const std::size_t n = text.size();
  auto skip = [&] {
    while (i < n && text[i] == ' ') ++i;
  };
  std::string plain;  // the significant digits
  skip();
  bool negative = false;
  if (i < n && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
    skip();
  }
  int mantissaDigits = 0;
  int integerDigits = 0;  // significant digits before the point
  bool seenPoint = false;
  bool leading = true;    // still in leading zeros
  int zerosAfterPoint = 0;
  while (i < n) {
    const char c = text[i];
    if (c >= '0' && c <= '9') {
      ++mantissaDigits;
      if (leading && c == '0') {
        if (seenPoint) ++zerosAfterPoint;
      } else {
        leading = false;
        if (!seenPoint) ++integerDigits;
        plain += c;
      }
    } else if (c == '.' && !seenPoint) {
      seenPoint = true;
    } else {
      break;
    }
    ++i;
    skip();
  }
  if (mantissaDigits == 0) return 0.0;
  if (leading) return 0.0;
  // Exponent, only when complete (a letter, an optional sign and at least one digit).
  long exponent = 0;
  std::size_t save = i;
  if (i < n && (text[i] == 'E' || text[i] == 'e' || text[i] == 'D' || text[i] == 'd')) {
    ++i;
    skip();
    bool expNegative = false;
    if (i < n && (text[i] == '+' || text[i] == '-')) {
      expNegative = text[i] == '-';
      ++i;
      skip();
    }
    int expDigits = 0;
    while (i < n && text[i] >= '0' && text[i] <= '9') {
      if (exponent < 100000) exponent = exponent * 10 + (text[i] - '0');
      ++expDigits;
      ++i;
      skip();
    }
    if (expDigits == 0) {
      exponent = 0;
      i = save;
    } else if (expNegative) {
      exponent = -exponent;
    }
  }
  // Decimal exponent of the first significant digit decides overflow and underflow.
  const long magnitude = (integerDigits > 0 ? integerDigits - 1 : -zerosAfterPoint - 1) + exponent;
  const double largest = std::numeric_limits<double>::max();
  if (magnitude > 400) return negative ? -largest : largest;
  if (magnitude < -400) return 0.0;
  // Written as digits with the point before them times a power of ten, the exponent of
  // from_chars stays small whatever the text held.
  const long scale = magnitude + 1;  // value = 0.digits x 10^scale
  std::string form = "0." + plain + "e" + std::to_string(scale);
  double value = 0;
  auto r = std::from_chars(form.data(), form.data() + form.size(), value);
  if (r.ec == std::errc::result_out_of_range) {
    value = scale > 0 ? largest : 0.0;
  }
  if (value == 0) return 0.0;
  return negative ? -value : value;
}

float ToSingle(double value) {
  if (std::isnan(value)) return 0.0f;
  const double largest = std::numeric_limits<float>::max();
  if (value > largest) return std::numeric_limits<float>::max();
  if (value < -largest) return std::numeric_limits<float>::lowest();
  return static_cast<float>(value);
}

}  // namespace kalmira::console
