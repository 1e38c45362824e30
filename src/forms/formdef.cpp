/*
 * Reads form definition text into a field table and a string table, and builds single elements for
 * forms made in code. Values are taken strictly in sequence: the elements with the header first,
 * then a help text for each element, then a formula for each, so one missing or extra value shifts
 * everything after it. Formulas are prepared last, once the whole field table is known.
 */
#include "forms/formdef.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <optional>

#include "forms/qscalc.h"

namespace kalmira::forms {

// Created on the first call and shared by all callers, so a Dim through the returned reference
// replaces the table for everyone.
TextTable& ChoiceTable() {
  static TextTable table(0, 1);
  return table;
}

// FieldType keeps its default 0, which is kPageHeader.
FieldDef MakePageHeader(int fieldCount, int recordLength) {
  FieldDef h;
  h.Position = static_cast<std::int16_t>(fieldCount);
  h.Row = static_cast<std::int16_t>(recordLength);
  return h;
}

// The integers are narrowed to 16 bits without a check, so callers must keep them in that range.
FieldDef MakeField(int position, int row, int leftCol, int rightCol, int storeLen, int fieldType,
                   std::string_view name, int decimals, double minValue, double maxValue) {
  FieldDef f;
  f.Position = static_cast<std::int16_t>(position);
  f.Row = static_cast<std::int16_t>(row);
  f.LeftCol = static_cast<std::int16_t>(leftCol);
  f.RightCol = static_cast<std::int16_t>(rightCol);
  f.StoreLen = static_cast<std::int16_t>(storeLen);
  f.FieldType = static_cast<std::int16_t>(fieldType);
  f.FieldName = name;
  f.Decimals = static_cast<std::int16_t>(decimals);
  f.MinValue = minValue;
  f.MaxValue = maxValue;
  return f;
}

// A header at 0 with Position 5 gives 5. A start outside the table comes back unchanged.
int LastFieldOfPage(const FieldTable& fields, int pageStart) {
  if (pageStart < 0 || pageStart >= static_cast<int>(fields.size())) return pageStart;
  return pageStart + fields[pageStart].Position;
}

// A blank element also has type 0, so a nonzero field count is needed to tell a header from it.
bool IsPageHeader(const FieldTable& fields, int i) {
  return i >= 0 && i < static_cast<int>(fields.size()) && fields[i].FieldType == kPageHeader &&
         fields[i].Position != 0;
}

namespace {

// Sequential reader of comma- and line-separated values.
struct ValueReader {
  // Only a view: the caller's text must outlive the reader.
  std::string_view text;
  std::size_t pos = 0;

  static bool IsSpace(char c) { return c == ' ' || c == '\t'; }
  static bool IsBreak(char c) { return c == '\n' || c == '\r'; }

  // Next raw value; quoted is set for a string in double quotes. nullopt at the end of
  // the text or on an unterminated string.
  std::optional<std::string> Next(bool& quoted) {
    quoted = false;
    while (pos < text.size() && (IsSpace(text[pos]) || IsBreak(text[pos]))) ++pos;
    // An empty value needs its comma: "5,,7" gives 5, empty, 7, but blank lines are skipped and
    // give nothing.
    if (pos >= text.size()) return std::nullopt;
    std::string value;
    if (text[pos] == '"') {
      // There is no escape for a double quote inside a string, and a string may run over several
      // lines.
      std::size_t close = text.find('"', pos + 1);
      if (close == std::string_view::npos) return std::nullopt;
      value = std::string(text.substr(pos + 1, close - pos - 1));
      quoted = true;
      pos = close + 1;
      while (pos < text.size() && IsSpace(text[pos])) ++pos;
      // Anything else before the separator makes the value malformed.
      if (pos < text.size() && text[pos] != ',' && !IsBreak(text[pos])) return std::nullopt;
    } else {
      std::size_t end = pos;
      while (end < text.size() && text[end] != ',' && !IsBreak(text[end])) ++end;
      std::size_t last = end;
      while (last > pos && IsSpace(text[last - 1])) --last;
      value = std::string(text.substr(pos, last - pos));
      pos = end;
    }
    // Only a comma is consumed here; a line break is left to the next call's skipping, so "5," at
    // a line's end adds no empty value.
    if (pos < text.size() && text[pos] == ',') ++pos;
    return value;
  }

  // A decimal number: optional sign, digits, optional fraction, optional exponent
  // introduced by E or D. An empty value reads as 0.
  std::optional<double> Number() {
    bool quoted = false;
    auto v = Next(quoted);
    // A quoted number is refused, even "5" with valid digits.
    if (!v || quoted) return std::nullopt;
    const std::string& s = *v;
    if (s.empty()) return 0.0;
    std::size_t i = 0;
    // A rebuilt copy is converted because strtod knows no D exponent: 1.5D2 becomes 1.5E2, giving
    // 150.
    std::string clean;
    if (s[i] == '+' || s[i] == '-') clean += s[i++];
    std::size_t digits = 0;
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) clean += s[i++], ++digits;
    if (i < s.size() && s[i] == '.') {
      clean += s[i++];
      while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) clean += s[i++], ++digits;
    }
    // One digit on either side of the point is enough: ".5" and "5." pass, "-" and "." do not.
    if (digits == 0) return std::nullopt;
    if (i < s.size() && (s[i] == 'E' || s[i] == 'e' || s[i] == 'D' || s[i] == 'd')) {
      clean += 'E';
      ++i;
      if (i < s.size() && (s[i] == '+' || s[i] == '-')) clean += s[i++];
      std::size_t expDigits = 0;
      while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) clean += s[i++], ++expDigits;
      if (expDigits == 0) return std::nullopt;
    }
    if (i != s.size()) return std::nullopt;
    double value = std::strtod(clean.c_str(), nullptr);
    // An overflowing value such as 1E999 converts to infinity and is refused.
    if (!std::isfinite(value)) return std::nullopt;
    return value;
  }

  std::optional<std::int16_t> Int16() {
    auto v = Number();
    if (!v) return std::nullopt;
    // Rounding comes before the range test, so 32767.4 is accepted as 32767. In the default
    // rounding mode halves go to the even number: 2.5 gives 2.
    double r = std::nearbyint(*v);
    if (r < -32768.0 || r > 32767.0) return std::nullopt;
    return static_cast<std::int16_t>(r);
  }

  std::optional<std::string> String() {
    bool quoted = false;
    return Next(quoted);
  }
};

// The order of these reads is the text format itself, 17 values for each element. Values read
// before a failure stay in f.
bool ReadElement(ValueReader& r, FieldDef& f) {
  std::int16_t* firstInts[] = {&f.Position, &f.Row, &f.LeftCol, &f.RightCol, &f.StoreLen, &f.FieldType};
  for (auto* m : firstInts) {
    auto v = r.Int16();
    if (!v) return false;
    *m = *v;
  }
  auto choices = r.String();
  if (!choices) return false;
  f.Choices = *choices;
  for (auto* m : {&f.Reserved1, &f.Reserved2}) {
    auto v = r.Int16();
    if (!v) return false;
    *m = *v;
  }
  auto name = r.String();
  if (!name) return false;
  f.FieldName = *name;
  for (auto* m : {&f.Decimals, &f.FileNum, &f.Protected, &f.Aux}) {
    auto v = r.Int16();
    if (!v) return false;
    *m = *v;
  }
  auto lo = r.Number();
  auto hi = r.Number();
  if (!lo || !hi) return false;
  f.MinValue = *lo;
  f.MaxValue = *hi;
  auto currency = r.String();
  if (!currency) return false;
  f.Currency = *currency;
  return true;
}

// Applied after parsing, since a double quote in the text itself would have ended the string.
// Apostrophes in help texts change as well.
void SingleToDoubleQuotes(std::string& s) {
  for (char& c : s)
    if (c == '\'') c = '"';
}

}  // namespace

void PrepareFormulas(const FieldTable& fields, FormText& texts) {
  // With fewer than three columns the formula index would land in another row or past the cells.
  if (texts.Columns() <= kFormulaColumn) return;
  for (int i = 0; i <= texts.UpperRow(); ++i) {
    // The prepared text replaces the original, so a second call would hand prepared text to
    // PrepareFormula again.
    std::string& formula = texts(i, kFormulaColumn);
    if (!formula.empty()) formula = PrepareFormula(formula, fields);
  }
}

bool ReadFormDefinition(std::string_view text, FieldTable& fields, FormText& texts) {
  ValueReader r{text};
  auto count = r.Int16();
  if (!count || *count < 0) return false;
  const int n = *count;
  // The count is also the header's Position, so the reader goes back and lets ReadElement take it
  // again as part of element 0.
  r.pos = 0;

  // Element 0 is the header, so a count of 3 needs four elements, 0 to 3.
  fields.assign(static_cast<std::size_t>(n) + 1, FieldDef{});
  texts.Dim(n, 3);
  for (int i = 0; i <= n; ++i)
    if (!ReadElement(r, fields[i])) return false;
  for (int i = 0; i <= n; ++i) {
    auto help = r.String();
    if (!help) return false;
    SingleToDoubleQuotes(*help);
    texts(i, kHelpColumn) = std::move(*help);
  }
  for (int i = 0; i <= n; ++i) {
    auto formula = r.String();
    if (!formula) return false;
    SingleToDoubleQuotes(*formula);
    texts(i, kFormulaColumn) = std::move(*formula);
  }
  PrepareFormulas(fields, texts);
  return true;
}

}  // namespace kalmira::forms
