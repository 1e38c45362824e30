#include "console/masks.h"

#include <algorithm>
#include <string>

#include "console/numtext.h"

namespace kalmira::console {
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

std::string FormatMask(std::string_view numberText, std::string_view mask) {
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

std::string FormatMask(float value, std::string_view mask) {
  return FormatMask(NumberText(value), mask);
}

std::string FormatMask(double value, std::string_view mask) {
  return FormatMask(NumberText(value), mask);
}

}  // namespace kalmira::console
