#include "data/csv.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstring>

#include "console/dates.h"
#include "console/masks.h"
#include "console/numtext.h"

namespace kalmira::data::csv {

namespace {

bool LineEnd(char c) { return c == '\r' || c == '\n'; }

// Skips one line end at pos (CR LF, LF or CR); returns whether there was one.
bool SkipLineEnd(std::string_view t, std::size_t& pos) {
  if (pos >= t.size() || !LineEnd(t[pos])) return false;
  if (t[pos] == '\r' && pos + 1 < t.size() && t[pos + 1] == '\n') ++pos;
  ++pos;
  return true;
}

}  // namespace

std::vector<Row> Parse(std::string_view t) {
  std::vector<Row> rows;
  std::size_t pos = 0;
  if (t.substr(0, 3) == "\xEF\xBB\xBF") pos = 3;
  int line = 1;
  while (pos < t.size()) {
    if (SkipLineEnd(t, pos)) {  // an empty line
      ++line;
      continue;
    }
    Row row;
    row.line = line;
    for (;;) {  // one field per pass
      std::string field;
      if (t[pos] == '"') {
        ++pos;
        bool closed = false;
        while (pos < t.size()) {
          const char c = t[pos];
          if (c == '"') {
            if (pos + 1 < t.size() && t[pos + 1] == '"') {
              field += '"';
              pos += 2;
              continue;
            }
            ++pos;
            closed = true;
            break;
          }
          if (c == '\n' || (c == '\r' && (pos + 1 >= t.size() || t[pos + 1] != '\n'))) ++line;
          field += c;
          ++pos;
        }
        row.fields.push_back(std::move(field));
        if (!closed) {
          row.error = "a quoted field is not closed";
          break;
        }
        if (pos < t.size() && t[pos] != ',' && !LineEnd(t[pos])) {
          row.error = "text after the closing quote of a field";
          while (pos < t.size() && !LineEnd(t[pos])) ++pos;
        }
      } else {
        while (pos < t.size() && t[pos] != ',' && !LineEnd(t[pos])) {
          if (t[pos] == '"' && row.error.empty()) row.error = "a double quote inside a field that is not quoted";
          field += t[pos++];
        }
        row.fields.push_back(std::move(field));
      }
      if (pos < t.size() && t[pos] == ',' && row.error.empty()) {
        ++pos;
        if (pos >= t.size() || LineEnd(t[pos])) {  // a last, empty field
          row.fields.emplace_back();
          break;
        }
        continue;
      }
      break;
    }
    if (!row.error.empty())
      while (pos < t.size() && !LineEnd(t[pos])) ++pos;
    if (SkipLineEnd(t, pos)) ++line;
    rows.push_back(std::move(row));
  }
  return rows;
}

void AppendField(std::string& out, std::string_view text) {
  // One pass over the text for the four bytes that call for quotes (find_first_of
  // looks up every byte of the text among them, a search of its own for each).
  bool quoted = false;
  for (char c : text) quoted = quoted || c == ',' || c == '"' || c == '\r' || c == '\n';
  if (!quoted) {
    out.append(text);
    return;
  }
  out += '"';
  for (std::size_t q; (q = text.find('"')) != std::string_view::npos; text.remove_prefix(q + 1))
    out.append(text.substr(0, q + 1)).append(1, '"');
  out.append(text);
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

void AppendRow(std::string& out, const std::vector<std::string>& fields) {
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) out += ',';
    AppendField(out, fields[i]);
  }
  out += "\r\n";
}

namespace {

// The mask of a plain number with the places (0 to 11): integer positions enough for
// any value of the data files, no separators. Built once, before any use.
const std::string& PlainMask(int places, bool wide) {
  static const auto masks = [] {
    std::array<std::array<std::string, 12>, 2> m;
    for (int w = 0; w < 2; ++w)
      for (int p = 0; p < 12; ++p)
        m[w][p] = std::string(w ? 320 : 40, '#') + (p > 0 ? "." + std::string(static_cast<std::size_t>(p), '#') : "");
    return m;
  }();
  return masks[wide ? 1 : 0][static_cast<std::size_t>(places)];
}

template <class T>
bool RoundedDigitsOf(T value, int places, bool& negative, std::uint64_t& q) {
  if (places < 0 || places > 11 || !std::isfinite(value)) return false;
  std::uint64_t whole = 0;
  if (console::ScaledNumberText(value, places + 1, negative, whole)) {
    q = whole / 10 + (whole % 10 >= 5 ? 1 : 0);
    return true;
  }
  // From the number text's digits: those down to the last place kept, and one more up
  // when the first dropped digit is 5 or more.
  const console::NumberDigits d = console::DigitsOf(value);
  if (d.exponent + 1 + places > 18) return false;
  negative = d.negative;
  q = 0;
  for (int i = 0; i < d.count && d.exponent - i >= -places; ++i) q = q * 10 + static_cast<std::uint64_t>(d.digits[i] - '0');
  for (int p = d.exponent - d.count; p >= -places; --p) q *= 10;  // places past the last digit
  const int next = d.exponent + places + 1;  // index of the first dropped digit
  if (next >= 0 && next < d.count && d.digits[next] >= '5') ++q;
  return true;
}

template <class T>
bool WriteDecimalOf(char*& at, T value, int places) {
  if (!std::isfinite(value)) return true;  // no number: nothing written
  places = places < 0 ? 0 : places > 11 ? 11 : places;
  // Most values: the digits of the number text down to the first dropped place, as the
  // masks take them, rounded up from 5 in that place.
  bool negative = false;
  std::uint64_t q = 0;
  if (!RoundedDigitsOf(value, places, negative, q)) return false;
  static constexpr std::uint64_t kScale[12] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000,
                                               100000000, 1000000000, 10000000000, 100000000000};
  const std::uint64_t scale = kScale[places];
  char* p = at;
  if (negative && q != 0) *p++ = '-';
  p = std::to_chars(p, p + 24, q / scale).ptr;
  if (places > 0) {
    *p++ = '.';
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, q % scale).ptr;
    const auto n = static_cast<int>(end - digits);
    for (int i = n; i < places; ++i) *p++ = '0';
    std::memcpy(p, digits, static_cast<std::size_t>(n));
    p += n;
  }
  at = p;
  return true;
}

template <class T>
void AppendDecimalOf(std::string& out, T value, int places) {
  char fast[kDecimalRoom];
  char* end = fast;
  if (WriteDecimalOf(end, value, places)) {
    out.append(fast, end);
    return;
  }
  places = places < 0 ? 0 : places > 11 ? 11 : places;
  std::string text = console::FormatMask(value, PlainMask(places, false));
  if (text.find('%') != std::string::npos) text = console::FormatMask(value, PlainMask(places, true));
  std::size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) first = text.size();
  // A value that rounds to zero is written without a sign.
  if (first < text.size() && text[first] == '-' && text.find_first_not_of("-0.", first) == std::string::npos) ++first;
  out.append(text, first, std::string::npos);
}

}  // namespace

void AppendDecimal(std::string& out, double value, int places) { AppendDecimalOf(out, value, places); }
void AppendDecimal(std::string& out, float value, int places) { AppendDecimalOf(out, value, places); }
bool RoundedDigits(double value, int places, bool& negative, std::uint64_t& q) {
  return RoundedDigitsOf(value, places, negative, q);
}
bool RoundedDigits(float value, int places, bool& negative, std::uint64_t& q) {
  return RoundedDigitsOf(value, places, negative, q);
}
bool WriteDecimal(char*& at, double value, int places) { return WriteDecimalOf(at, value, places); }
bool WriteDecimal(char*& at, float value, int places) { return WriteDecimalOf(at, value, places); }

std::string Decimal(double value, int places) {
  std::string s;
  AppendDecimal(s, value, places);
  return s;
}
std::string Decimal(float value, int places) {
  std::string s;
  AppendDecimal(s, value, places);
  return s;
}

std::string IsoDate(std::int16_t day) {
  if (day < console::kFirstShownDay || day > console::kLastShownDay) return {};
  const std::string mdy = console::DayToDate(day);  // MM-DD-YYYY
  return mdy.substr(6, 4) + "-" + mdy.substr(0, 2) + "-" + mdy.substr(3, 2);
}

}  // namespace kalmira::data::csv
