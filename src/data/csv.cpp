#include "data/csv.h"

#include <cmath>
#include <cstdio>

namespace kalmira::data::csv {

void AppendField(std::string& out, std::string_view text) {
  if (text.find_first_of(",\"\r\n") == std::string_view::npos) {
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
  char text[400];
  std::snprintf(text, sizeof text, "%.*f", places, value);
  if (std::string_view(text).find_first_not_of("-0.") == std::string_view::npos && text[0] == '-')
    return text + 1;
  return text;
}

}  // namespace kalmira::data::csv
