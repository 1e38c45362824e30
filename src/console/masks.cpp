#include "console/masks.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <string>

#include "console/numtext.h"

namespace kalmira::console {
namespace {

using Mask = NumberMask;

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

// The significant digits of a number, the first of them not zero, in up to two pieces
// (a number text's digits before and after its point), with the place of the point:
// the number is 0.d1d2d3... x 10^point. Zero has no digits.
struct Figures {
  bool negative = false;
  std::string_view head, tail;
  long point = 0;

  // Digit k (0 the first); "0" before the first and after the last.
  char At(long k) const {
    if (k < 0) return '0';
    const auto u = static_cast<std::size_t>(k);
    if (u < head.size()) return head[u];
    if (u - head.size() < tail.size()) return tail[u - head.size()];
    return '0';
  }
};

Figures ParseFigures(std::string_view text) {
  Figures f;
  std::size_t i = 0;
  const std::size_t n = text.size();
  while (i < n && text[i] == ' ') ++i;
  if (i < n && (text[i] == '-' || text[i] == '+')) {
    f.negative = text[i] == '-';
    ++i;
  }
  const std::size_t start = i;
  std::size_t pointAt = std::string_view::npos;
  for (; i < n; ++i) {
    const char c = text[i];
    if (c >= '0' && c <= '9') continue;
    if (c == '.' && pointAt == std::string_view::npos) {
      pointAt = i;
      continue;
    }
    break;
  }
  if (pointAt == std::string_view::npos) {
    f.head = text.substr(start, i - start);
  } else {
    f.head = text.substr(start, pointAt - start);
    f.tail = text.substr(pointAt + 1, i - pointAt - 1);
  }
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
  // Leading zeros dropped; those after the point move the point.
  while (!f.head.empty() && f.head.front() == '0') f.head.remove_prefix(1);
  long point = static_cast<long>(f.head.size());
  if (f.head.empty()) {
    while (!f.tail.empty() && f.tail.front() == '0') {
      f.tail.remove_prefix(1);
      --point;
    }
    if (f.tail.empty()) return f;  // zero, its sign kept
  }
  f.point = point + exponent;
  return f;
}

// The text of the number in the mask, built from the right into the width characters
// at out: decimals rounded on the first dropped digit, the point, the integer digits
// with their separators, "$", the sign; a text wider than the field shows "%" and its
// rightmost characters.
void Format(const Figures& f, const Mask& m, char* out, std::size_t width) {
  std::fill_n(out, width, m.stars ? '*' : ' ');
  std::size_t placed = 0;
  // False when c does not fit: the field then shows its overflow.
  auto put = [&](char c) {
    if (placed == width) {
      out[0] = '%';
      return false;
    }
    out[width - 1 - placed++] = c;
    return true;
  };
  const long d = static_cast<long>(m.decimals);
  bool carry = f.At(f.point + d) >= '5';
  for (long j = d - 1; j >= 0; --j) {
    char c = f.At(f.point + j);
    if (carry) {
      carry = c == '9';
      c = carry ? '0' : static_cast<char>(c + 1);
    }
    if (!put(c)) return;
  }
  if (m.point && !put('.')) return;
  int inGroup = 0;
  auto putDigit = [&](char c) {
    if (m.separators && inGroup == 3) {
      if (!put(',')) return false;
      inGroup = 0;
    }
    ++inGroup;
    return put(c);
  };
  for (long i = f.point - 1; i >= 0; --i) {
    char c = f.At(i);
    if (carry) {
      carry = c == '9';
      c = carry ? '0' : static_cast<char>(c + 1);
    }
    if (!putDigit(c)) return;
  }
  if (carry) {
    if (!putDigit('1')) return;
  } else if (f.point <= 0 && m.integerPositions) {
    if (!putDigit('0')) return;
  }
  if (m.dollar && !put('$')) return;
  if (f.negative) {
    put('-');
  } else if (m.plus) {
    put('+');
  }
}

// Adds the mask's width of characters to out and formats into them; an invalid mask
// adds nothing.
void FormatInto(std::string& text, const Figures& f, const Mask& m, std::size_t width) {
  const std::size_t at = text.size();
  text.resize(at + width);
  Format(f, m, text.data() + at, width);
}

// The same text from the value's digits down to the first dropped place, as one whole
// number: rounding is then adding 5 and dropping that place, the carry included. Added
// to the end of out.
void AppendScaled(std::string& out, std::uint64_t whole, bool negative, const Mask& m) {
  constexpr std::size_t kRoom = 64;  // 17 decimals, 20 digits, 6 separators, "$", sign
  std::size_t width = m.width;
  char text[kRoom];
  char* const end = text + kRoom;
  char* p = end;
  std::uint64_t v = whole / 10 + (whole % 10 >= 5 ? 1 : 0);
  // Two digits at a time from a table of the pairs 00 to 99.
  static constexpr auto kPairs = [] {
    std::array<char, 200> t{};
    for (int i = 0; i < 100; ++i) {
      t[static_cast<std::size_t>(2 * i)] = static_cast<char>('0' + i / 10);
      t[static_cast<std::size_t>(2 * i + 1)] = static_cast<char>('0' + i % 10);
    }
    return t;
  }();
  auto pair = [&p](std::uint64_t two) {
    p -= 2;
    p[0] = kPairs[2 * two];
    p[1] = kPairs[2 * two + 1];
  };
  std::size_t j = m.decimals;
  for (; j >= 2; j -= 2) {
    pair(v % 100);
    v /= 100;
  }
  if (j == 1) {
    *--p = static_cast<char>('0' + v % 10);
    v /= 10;
  }
  if (m.point) *--p = '.';
  if (v == 0) {
    if (m.integerPositions) *--p = '0';
  } else if (m.separators) {
    // Whole groups of three, then the leading one to three digits.
    for (; v >= 1000; v /= 1000) {
      const std::uint64_t group = v % 1000;
      pair(group % 100);
      *--p = static_cast<char>('0' + group / 100);
      *--p = ',';
    }
    if (v >= 100) {
      pair(v % 100);
      *--p = static_cast<char>('0' + v / 100);
    } else if (v >= 10) {
      pair(v);
    } else {
      *--p = static_cast<char>('0' + v);
    }
  } else {
    for (; v >= 10; v /= 100) pair(v % 100);
    if (v != 0) *--p = static_cast<char>('0' + v);
  }
  if (m.dollar) *--p = '$';
  if (negative) {
    *--p = '-';
  } else if (m.plus) {
    *--p = '+';
  }
  const std::size_t length = static_cast<std::size_t>(end - p);
  if (length > width) {
    // The rightmost characters that fit, the leftmost position showing the overflow.
    p = end - width;
    *p = '%';
  } else if (width > kRoom) {
    out.append(width - length, m.stars ? '*' : ' ');
    width = length;
  } else {
    const char fill = m.stars ? '*' : ' ';
    while (static_cast<std::size_t>(end - p) < width) *--p = fill;
  }
  out.append(p, width);
}

template <class T>
void AppendValue(std::string& out, T value, const Mask& m) {
  if (m.width == 0) return;
  // Most values need only their digits down to the first dropped place.
  const int places = static_cast<int>(m.decimals) + 1;
  bool negative = false;
  std::uint64_t whole = 0;
  if (m.decimals < 17 && ScaledNumberText(value, places, negative, whole)) {
    AppendScaled(out, whole, negative, m);
    return;
  }
  const NumberDigits n = DigitsOf(value);
  Figures f;
  f.negative = n.negative;
  f.head = std::string_view(n.digits, static_cast<std::size_t>(n.count));
  f.point = n.count == 0 ? 0 : n.exponent + 1;
  FormatInto(out, f, m, m.width);
}

}  // namespace

std::string FormatMask(std::string_view numberText, std::string_view mask) {
  Mask m;
  std::string out;
  if (ParseMask(mask, m) && !mask.empty()) FormatInto(out, ParseFigures(numberText), m, mask.size());
  return out;
}

NumberMask ParseNumberMask(std::string_view mask) {
  NumberMask m;
  if (!ParseMask(mask, m) || mask.empty()) return NumberMask{};
  m.width = mask.size();
  return m;
}

std::string FormatMask(float value, std::string_view mask) {
  std::string out;
  AppendValue(out, value, ParseNumberMask(mask));
  return out;
}

std::string FormatMask(double value, std::string_view mask) {
  std::string out;
  AppendValue(out, value, ParseNumberMask(mask));
  return out;
}

void AppendMask(std::string& out, float value, std::string_view mask) { AppendValue(out, value, ParseNumberMask(mask)); }

void AppendMask(std::string& out, double value, std::string_view mask) { AppendValue(out, value, ParseNumberMask(mask)); }

void AppendMask(std::string& out, float value, const NumberMask& mask) { AppendValue(out, value, mask); }

void AppendMask(std::string& out, double value, const NumberMask& mask) { AppendValue(out, value, mask); }

}  // namespace kalmira::console
