#include "data/csv.h"

#include <cmath>
#include <cstdio>

namespace kalmira::data::csv {

void AppendField(std::string& out, std::string_view text) {
  bool quoted = false;
  for (char c : text) quoted = quoted || c == ',' || c == '"' || c == '\r' || c == '\n';
  if (!quoted) {
    out += text;
    return;
  }
  out += '"';
  for (char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

void AppendRow(std::string& out, std::initializer_list<std::string_view> fields) {
  bool first = true;
  for (std::string_view f : fields) {
    if (!first) out += ',';
    AppendField(out, f);
    first = false;
  }
  out += "\r\n";
}

std::string Decimal(double value, int places) {
  if (!std::isfinite(value)) return {};
  // Amounts of everyday size are rounded to whole units of the last place and written
  // digit by digit; others go through the C library.
  static constexpr double kScale[] = {1, 10, 100, 1e3, 1e4, 1e5, 1e6};
  if (places >= 0 && places <= 6 && std::fabs(value) * kScale[places] < 1e15) {
    long long units = std::llround(value * kScale[places]);
    const bool negative = units < 0;
    if (negative) units = -units;
    char digits[32];
    int n = 0;
    do {
      digits[n++] = static_cast<char>('0' + units % 10);
      units /= 10;
    } while (units > 0 || n <= places);
    std::string out;
    out.reserve(static_cast<std::size_t>(n) + 2);
    if (negative && !(n == places + 1 && std::string_view(digits, static_cast<std::size_t>(n)).find_first_not_of('0') == std::string_view::npos))
      out += '-';
    for (int i = n - 1; i >= 0; --i) {
      out += digits[i];
      if (i == places && places > 0) out += '.';
    }
    return out;
  }
  char text[400];
  std::snprintf(text, sizeof text, "%.*f", places, value);
  if (std::string_view(text).find_first_not_of("-0.") == std::string_view::npos && text[0] == '-')
    return text + 1;
  return text;
}

}  // namespace kalmira::data::csv
