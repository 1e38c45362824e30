/*
 * Converts field values between the text shown on the form and the bytes of one record buffer, the
 * string at row 0 of the text column. StoreField checks a text, brings it into its standard form
 * and packs it at the field's Position; UnpackFields goes the other way, and ShowFields puts the
 * texts on the screen. WriteStoredNumber and ReadStoredNumber do the packing and unpacking for
 * bare numbers. EffectiveType picks the stored layout, and numeric and date layouts reserve a
 * value that means blank. The buffer must have its full length beforehand, since bytes that fall
 * outside it are dropped without any report.
 */
#include "forms/recordio.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "console/dates.h"
#include "console/masks.h"
#include "console/numtext.h"
#include "console/textlib.h"
#include "console/video.h"

namespace kalmira::forms {

using console::NumberText;

float BlankSingle() { return std::bit_cast<float>(kBlankSingleBits); }
double BlankDouble() { return std::bit_cast<double>(kBlankDoubleBits); }

namespace {

constexpr double kLowestDouble = -1.79769313486231E+308;

// Every multi-byte value is written and read explicitly little-endian.
template <typename T>
void PutLE(std::string& buffer, int offset, T value) {
  using U = std::make_unsigned_t<std::conditional_t<sizeof(T) == 2, std::int16_t,
                                                    std::conditional_t<sizeof(T) == 4, std::int32_t, std::int64_t>>>;
  // The value's bits move into an unsigned integer of the same size, so the shifts give the same
  // byte order on any machine: the 16-bit -32767 is 0x8001 and is stored as 01 80.
  U bits = std::bit_cast<U>(value);
  unsigned char bytes[sizeof(T)];
  for (std::size_t i = 0; i < sizeof(T); ++i) bytes[i] = static_cast<unsigned char>(bits >> (8 * i));
  PutBytes(buffer, offset, bytes, sizeof(T));
}

// Rebuilds the value from the low byte up, the mirror of PutLE. Bytes outside the buffer arrive as
// zero, so a number cut off by a short buffer loses its high bytes.
template <typename T>
T GetLE(const std::string& buffer, int offset) {
  using U = std::make_unsigned_t<std::conditional_t<sizeof(T) == 2, std::int16_t,
                                                    std::conditional_t<sizeof(T) == 4, std::int32_t, std::int64_t>>>;
  unsigned char bytes[sizeof(T)];
  GetBytes(buffer, offset, bytes, sizeof(T));
  U bits = 0;
  for (std::size_t i = 0; i < sizeof(T); ++i) bits |= static_cast<U>(bytes[i]) << (8 * i);
  return std::bit_cast<T>(bits);
}

std::string Fit(std::string_view text, int width) {
  std::string s(text.substr(0, static_cast<std::size_t>(std::max(0, width))));
  s.resize(static_cast<std::size_t>(std::max(0, width)), ' ');
  return s;
}

void PutText(std::string& buffer, const FieldDef& f, std::string_view text, int width) {
  std::string s = Fit(text, width);
  // Position counts from 1, buffer offsets from 0.
  PutBytes(buffer, f.Position - 1, s.data(), width);
}

bool IsNumericType(int t) {
  return t == kInteger || t == kLongInteger || t == kSingle || t == kDouble || t == kMoney;
}

// Replaces the "$" in a formatted amount by the field's own sign, which ends in the same column so
// that the digits keep their places. A sign of more than one character gets a blank after it: "Fr"
// with "$" in column 4 starts at 4 - 2 + 1 - 1 = 2 and turns "   $12.00" into " Fr 12.00". A
// currency that is blank or contains "$" leaves the text alone.
void ApplyCurrencySign(std::string& text, const Char8& currency) {
  if (currency.View().find('$') != std::string_view::npos) return;
  std::string s = currency.Trimmed();
  if (s.empty()) return;
  std::size_t dollar = text.find('$');
  if (dollar == std::string::npos) return;
  int p = static_cast<int>(dollar) + 1;
  int q = p - static_cast<int>(s.size()) + 1;
  if (s.size() > 1) {
    s += ' ';
    --q;
  }
  q = std::max(q, 1);
  // At the left edge the sign is cut instead of covering digits: with "$" in column 1, "Fr "
  // starts at column 1 and count is 1, so just "F" is written.
  std::size_t count = std::min<std::size_t>({s.size(), static_cast<std::size_t>(p), text.size() - (q - 1)});
  text.replace(static_cast<std::size_t>(q - 1), count, s.substr(0, count));
}

// The digit columns (1-based, inclusive ranges) of the masked texts.
struct Span {
  int from, to;
};
// The spans must add up to the bytes StoredWidth gives: 3 + 3 + 4 = 10 for kTelephone, 3 + 2 + 4 =
// 9 for kNineDigit, 5 + 4 = 9 for kPostalCode. The blanks in MaskTemplate stand in the same
// columns, so the three change together.
const std::vector<Span>& DigitSpans(int type) {
  static const std::vector<Span> phone = {{2, 4}, {7, 9}, {11, 14}};
  static const std::vector<Span> nine = {{1, 3}, {5, 6}, {8, 11}};
  static const std::vector<Span> postal = {{1, 5}, {7, 10}};
  return type == kTelephone ? phone : (type == kNineDigit ? nine : postal);
}
std::string_view MaskTemplate(int type) {
  return type == kTelephone ? "(   )    -    " : (type == kNineDigit ? "   -  -    " : "     -    ");
}

// Date text normalisation before conversion.
void NormaliseDate(std::string& text) {
  if (text.size() < 10) text.resize(10, ' ');
  for (int col : {1, 4}) {
    std::string part;
    for (int i = col; i <= col + 1; ++i)
      if (text[i - 1] != ' ') part += text[i - 1];
    // A single digit in either column of the pair is moved right behind a zero: both " 3" and "3 "
    // become "03".
    if (part.size() == 1) {
      text[col - 1] = '0';
      text[col] = part[0];
    }
  }
  text[2] = '-';
  text[5] = '-';
  std::string year;
  for (int i = 7; i <= 10; ++i)
    if (text[i - 1] != ' ') year += text[i - 1];
  // A two-digit year gets its century here, so " 3- 7-85" ends as "03-07-1985". A lone "19" or
  // "20" is left as it is. In a blank text the empty year becomes "19", which makes the text equal
  // to kEmptyDate, and StoreField then takes it as a blank date.
  if (year.size() < 4 && year != "19" && year != "20") {
    year = "19" + year;
    std::string four = Fit(year, 4);
    text.replace(6, 4, four);
  }
}

}  // namespace

// Tests each byte by itself, so a value lying partly outside the buffer is stored in part.
// Negative offsets are covered by the same test.
void PutBytes(std::string& buffer, int offset, const void* data, int count) {
  const auto* bytes = static_cast<const char*>(data);
  for (int i = 0; i < count; ++i) {
    long at = static_cast<long>(offset) + i;
    if (at >= 0 && at < static_cast<long>(buffer.size())) buffer[at] = bytes[i];
  }
}

// Fills all count bytes of data whatever the buffer holds, so callers may pass uninitialised
// arrays.
void GetBytes(const std::string& buffer, int offset, void* data, int count) {
  auto* bytes = static_cast<char*>(data);
  for (int i = 0; i < count; ++i) {
    long at = static_cast<long>(offset) + i;
    bytes[i] = (at >= 0 && at < static_cast<long>(buffer.size())) ? buffer[at] : '\0';
  }
}

int StoredWidth(const FieldDef& f) {
  switch (EffectiveType(f)) {
    case kInteger:
    case kDate:
    case kDateDmy:
      return 2;
    case kLongInteger:
    case kSingle:
    case kNotes:
      return 4;
    case kDouble:
    case kMoney:
      return 8;
    case kTelephone:
      return 10;
    case kNineDigit:
    case kPostalCode:
      return 9;
    // These two text types are stored at their display width, the remaining ones at StoreLen.
    case kUpperText:
    case kProperText:
      return std::max(0, f.Width());
    case kButton:
      return 0;
    default:
      return std::max<int>(0, f.StoreLen);
  }
}

// Width 10 with 2 decimals gives "######,.##", or "$$####,.##" for kMoney; width 5 without
// decimals gives "####,". When no column would be left in front of the point, as with width 3 and
// 2 decimals, the mask stays "###".
std::string NumberMask(int width, int decimals, int type) {
  if (width <= 0) return std::string();
  std::string mask(static_cast<std::size_t>(width), '#');
  if (decimals > 0 && width - decimals - 1 > 0) {
    mask[width - decimals - 2] = ',';
    mask[width - decimals - 1] = '.';
  } else if (decimals == 0) {
    mask[width - 1] = ',';
  }
  if (type == kMoney)
    for (int i = 0; i < std::min(2, width); ++i) mask[i] = '$';
  return mask;
}

std::string FormatFieldValue(double value, const FieldDef& f) {
  const int type = EffectiveType(f);
  const int width = std::max(0, f.Width());
  std::string number = type == kSingle ? NumberText(console::ToSingle(value)) : NumberText(value);
  std::string text;
  // Free format is right-aligned: 12.5 in width 6 becomes "  12.5". A number longer than the field
  // loses its last characters.
  if (f.Decimals < 0) {
    std::string trimmed = console::Trim(number);
    if (static_cast<int>(trimmed.size()) >= width)
      text = trimmed.substr(0, width);
    else
      text = std::string(width - trimmed.size(), ' ') + trimmed;
  } else {
    text = Fit(console::FormatMask(number, NumberMask(width, f.Decimals, type)), width);
  }
  if (type == kMoney) ApplyCurrencySign(text, f.Currency);
  return text;
}

double ReadStoredNumber(const FormText& texts, const FieldDef& f, bool& blank) {
  const std::string& buffer = texts(0, kTextColumn);
  const int at = f.Position - 1;
  blank = false;
  switch (EffectiveType(f)) {
    case kInteger: {
      auto v = GetLE<std::int16_t>(buffer, at);
      // For kInteger just -32767 is blank and -32768 is an ordinary value, while the date types
      // below treat both as blank. In each case the reserved value is still returned, so a caller
      // has to test blank before using the number.
      blank = v == kBlankInteger;
      return v;
    }
    case kDate:
    case kDateDmy: {
      auto v = GetLE<std::int16_t>(buffer, at);
      blank = v < -32766;
      return v;
    }
    case kLongInteger: {
      auto v = GetLE<std::int32_t>(buffer, at);
      blank = v == kBlankLong;
      return v;
    }
    case kSingle: {
      auto v = GetLE<float>(buffer, at);
      blank = v == BlankSingle();
      return v;
    }
    case kDouble:
    case kMoney: {
      auto v = GetLE<double>(buffer, at);
      blank = v <= kLowestDouble;
      return v;
    }
    default:
      return 0;
  }
}

void WriteStoredNumber(FormText& texts, const FieldDef& f, double value) {
  std::string& buffer = texts(0, kTextColumn);
  const int at = f.Position - 1;
  // NaN and infinity cannot be converted to a whole number, so they are stored as 0, also in the
  // floating types.
  if (!std::isfinite(value)) value = 0;
  switch (EffectiveType(f)) {
    case kInteger:
    case kDate:
    case kDateDmy: {
      double v = std::floor(value);
      // The range is tested on the double after rounding and before the cast, because a cast out
      // of range is undefined. 32767.9 is floored to 32767 and fits; 40000 is stored as 0.
      PutLE<std::int16_t>(buffer, at, (v >= -32768 && v <= 32767) ? static_cast<std::int16_t>(v) : 0);
      break;
    }
    case kLongInteger: {
      double v = std::nearbyint(value);
      PutLE<std::int32_t>(buffer, at,
                          (v >= -2147483648.0 && v <= 2147483647.0) ? static_cast<std::int32_t>(v) : 0);
      break;
    }
    case kSingle:
      PutLE<float>(buffer, at, console::ToSingle(value));
      break;
    case kDouble:
    case kMoney:
      PutLE<double>(buffer, at, value);
      break;
    default:
      break;
  }
}

// Walks through the text once, erasing characters that cannot belong to a number and noting where
// the sign, the point and the exponent letter stand; "1,234.5" becomes "1234.5". These positions
// serve to judge the magnitude before the text is converted, so a number that is too large is
// refused with value still 0.
bool ParseNumber(std::string_view text, double& value) {
  value = 0;
  std::string s = console::TrimRight(text);
  static constexpr std::string_view kSet = " +-.1234567890EeDd";
  int signs = 0, digits = 0;
  std::size_t signPos = 0, pointPos = 0, expPos = 0;  // 1-based, 0 = none
  std::size_t i = 0;
  while (i < s.size()) {
    char c = s[i];
    if (c == ' ' || c == '\0' || kSet.find(c) == std::string_view::npos) {
      s.erase(i, 1);
      continue;
    }
    if (c == 'E' || c == 'e' || c == 'D' || c == 'd') {
      // An exponent letter in front of the first digit is taken as stray text and erased.
      if (digits == 0) {
        s.erase(i, 1);
        continue;
      }
      if (expPos != 0) break;
      expPos = i + 1;
    } else if (c == '+' || c == '-') {
      // Two signs may pass, enough for a mantissa and an exponent. signPos is not moved by a sign
      // after the exponent letter, because the integer digits are counted from it.
      if (signs == 2) break;
      ++signs;
      if (expPos == 0) signPos = i + 1;
    } else if (c == '.') {
      if (pointPos != 0) break;
      pointPos = i + 1;
    } else {
      ++digits;
    }
    ++i;
  }
  // Without a point the integer part ends at the exponent letter or the walk's end.
  std::size_t point = pointPos != 0 ? pointPos : (expPos != 0 ? expPos : i + 1);
  // In "-1234.5" the sign is at 1 and the point at 6, which gives 6 - 1 - 1 = 4 integer digits.
  long integerDigits = static_cast<long>(point) - static_cast<long>(signPos) - 1;
  if (integerDigits > 308) return false;
  if (expPos != 0) {
    double mantissa = console::TextValue(std::string_view(s).substr(0, expPos)) /
                      std::pow(10.0, static_cast<double>(integerDigits - 1));
    double exponent = console::TextValue(std::string_view(s).substr(expPos));
    double whole = std::nearbyint(exponent);
    if (whole < -32768 || whole > 32767) return false;  // beyond a 16-bit exponent
    // The mantissa is scaled to one digit before the point to find the real power of ten: "12.5E3"
    // has 2 integer digits, so it counts as 1.25 with |2 + 3 - 1| = 4. Through the absolute value
    // the limit of 308 holds for tiny numbers too, and 1E-309 is refused.
    long e = std::labs(integerDigits + static_cast<long>(whole) - 1);
    if (e > 308 || (e == 308 && std::fabs(mantissa) > 1.79769313486232)) return false;
  }
  value = console::TextValue(s);
  return std::isfinite(value);
}

int StoreField(int i, FormText& texts, const FieldTable& fields) {
  // An index outside the table or the texts reports kStored and changes nothing.
  if (i < 1 || i >= static_cast<int>(fields.size()) || i > texts.UpperRow()) return kStored;
  const FieldDef& f = fields[i];
  std::string& text = texts(i, kTextColumn);
  std::string& buffer = texts(0, kTextColumn);
  const int type = EffectiveType(f);

  if (IsNumericType(type)) {
    // A blank text is accepted before the MinValue and MaxValue tests, so these limits cannot
    // force an entry.
    if (console::IsBlank(text)) {
      switch (type) {
        case kInteger: PutLE<std::int16_t>(buffer, f.Position - 1, kBlankInteger); break;
        case kLongInteger: PutLE<std::int32_t>(buffer, f.Position - 1, kBlankLong); break;
        case kSingle: PutLE<std::uint32_t>(buffer, f.Position - 1, kBlankSingleBits); break;
        default: PutLE<std::uint64_t>(buffer, f.Position - 1, kBlankDoubleBits); break;
      }
      return kStored;
    }
    double v = 0;
    // The limits apply to the number as typed, before rounding: with a MaxValue of 10, 10.4 is
    // refused although its floor is 10.
    if (!ParseNumber(text, v) || v > f.MaxValue || v < f.MinValue) return kOutOfRange;
    double stored = v;
    switch (type) {
      case kInteger:
        stored = std::floor(v);
        if (stored < -32768 || stored > 32767) return kOutOfRange;
        break;
      case kLongInteger:
        stored = std::nearbyint(v);
        if (stored < -2147483648.0 || stored > 2147483647.0) return kOutOfRange;
        break;
      case kSingle:
        if (std::fabs(v) > 3.4028234663852886e38) return kOutOfRange;
        stored = static_cast<float>(v);
        break;
      default:
        break;
    }
    // The text is rebuilt from the rounded value so that screen and buffer agree: 2.7 typed into a
    // kInteger field is shown and stored as 2.
    text = FormatFieldValue(stored, f);
    WriteStoredNumber(texts, f, stored);
    return kStored;
  }

  switch (type) {
    case kDate:
    case kDateDmy: {
      NormaliseDate(text);
      if (text.substr(0, 10) == kEmptyDate && console::IsBlank(text.substr(10))) {
        PutLE<std::int16_t>(buffer, f.Position - 1, kBlankInteger);
        return kStored;
      }
      int day = type == kDate ? console::DateToDay(text) : console::DmyToDay(text);
      std::string back = type == kDate ? console::DayToDate(day) : console::DayToDmy(day);
      // The day number is converted back to text, and a date that does not come back exactly as it
      // stood is refused.
      int result = back == text ? kStored : kInvalidDate;
      // A day above -32767 but outside the limits reports kOutOfRange even when the texts
      // differed. Lower values skip the limits and keep the result of the comparison.
      if (day > -32767 && (day > f.MaxValue || day < f.MinValue)) result = kOutOfRange;
      if (result == kStored) PutLE<std::int16_t>(buffer, f.Position - 1, static_cast<std::int16_t>(day));
      return result;
    }
    case kTelephone:
    case kNineDigit:
    case kPostalCode: {
      // The mask's punctuation is not stored: "12345-6789" is packed as "123456789". Columns
      // beyond the end of the text count as blanks, which keeps the number of bytes fixed.
      std::string digits;
      for (const Span& s : DigitSpans(type))
        for (int c = s.from; c <= s.to; ++c)
          digits += c <= static_cast<int>(text.size()) ? text[c - 1] : ' ';
      PutBytes(buffer, f.Position - 1, digits.data(), static_cast<int>(digits.size()));
      return kStored;
    }
    // A note's text does not fit into the buffer; WriteFormRecord puts its file position there
    // instead.
    case kNotes:
    case kButton:
      return kStored;
    case kProperText:
      console::CapitalizeWords(text);
      PutText(buffer, f, text, StoredWidth(f));
      return kStored;
    case kUpperText:
      for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
      PutText(buffer, f, text, StoredWidth(f));
      return kStored;
    default:
      if (f.StoreLen > 0) PutText(buffer, f, text, f.StoreLen);
      return kStored;
  }
}

void UnpackFields(int first, int last, FormText& texts, const FieldTable& fields) {
  const int upper = std::min<int>(static_cast<int>(fields.size()) - 1, texts.UpperRow());
  if (first < 1) first = 1;
  if (last == 0 || last > upper) last = upper;
  const std::string& buffer = texts(0, kTextColumn);
  for (int i = first; i <= last; ++i) {
    const FieldDef& f = fields[i];
    if (f.FieldType == kPageHeader) continue;
    std::string& text = texts(i, kTextColumn);
    const int width = std::max(0, f.Width());
    // A notes text may have any length and was loaded by ReadFormRecord, so it must not be brought
    // to the field's width.
    if (f.FieldType != kNotes && static_cast<int>(text.size()) != width) text.assign(width, ' ');
    const int type = EffectiveType(f);
    if (IsNumericType(type)) {
      bool blank = false;
      double v = ReadStoredNumber(texts, f, blank);
      text = blank ? std::string(width, ' ') : FormatFieldValue(v, f);
      continue;
    }
    switch (type) {
      case kDate:
      case kDateDmy: {
        bool blank = false;
        int day = static_cast<int>(ReadStoredNumber(texts, f, blank));
        text = Fit(blank ? std::string(kEmptyDate)
                         : (type == kDate ? console::DayToDate(day) : console::DayToDmy(day)),
                   width);
        break;
      }
      case kTelephone:
      case kNineDigit:
      case kPostalCode: {
        std::string out(MaskTemplate(type));
        // Ten bytes hold the longest of the three types, kTelephone. The loop below takes them in
        // the span order in which StoreField packed them.
        char digits[10];
        GetBytes(buffer, f.Position - 1, digits, StoredWidth(f));
        int k = 0;
        for (const Span& s : DigitSpans(type))
          for (int c = s.from; c <= s.to; ++c) out[c - 1] = digits[k++];
        text = Fit(out, width);
        break;
      }
      case kNotes:
      case kButton:
        break;
      default: {
        const int n = StoredWidth(f);
        // A text without storage has no bytes to fetch, so it keeps its current contents, provided
        // its length already matched the width above.
        if (n <= 0) break;
        std::string bytes(static_cast<std::size_t>(n), '\0');
        GetBytes(buffer, f.Position - 1, bytes.data(), n);
        text = Fit(bytes, width);
        break;
      }
    }
  }
}

void ShowFields(int first, int last, const FormText& texts, const FieldTable& fields) {
  console::SetCursorVisible(false);
  const int upper = std::min<int>(static_cast<int>(fields.size()) - 1, texts.UpperRow());
  if (first < 1) first = 1;
  if (last == 0 || last > upper) last = upper;
  for (int i = first; i <= last; ++i) {
    const FieldDef& f = fields[i];
    if (f.FieldType == kPageHeader || f.FieldType == kButton || f.FieldType == kNotes) continue;
    // Fields placed outside the screen are passed over, so Locate is not given a position that
    // does not exist.
    if (f.Row < 1 || f.Row > console::kRows || f.LeftCol < 1 || f.LeftCol > console::kCols) continue;
    console::Locate(f.Row, f.LeftCol);
    console::PrintAtCursor(texts(i, kTextColumn), 255);
  }
}

}  // namespace kalmira::forms
