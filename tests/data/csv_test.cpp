#include "data/csv.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "console/dates.h"
#include "console/masks.h"

namespace kalmira::data::csv {
namespace {

TEST(CsvTest, ParseKeepsQuotesLineEndsAndLineNumbers) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<Row> rows;
  } cases[] = {
      {"LF, CR LF and a lone CR end records", "a,b\nc,d\r\ne\rf", {{1, {"a", "b"}, ""}, {2, {"c", "d"}, ""}, {3, {"e"}, ""}, {4, {"f"}, ""}}},
      {"quotes hold commas, doubled quotes and line breaks",
       "\"x, \"\"y\"\"\",\"two\r\nlines\"\nnext,\"\"\n",
       {{1, {"x, \"y\"", "two\r\nlines"}, ""}, {3, {"next", ""}, ""}}},
      {"empty lines are left out, a last empty field kept", "\xEF\xBB\xBF" "a,\n\n\nb\n", {{1, {"a", ""}, ""}, {4, {"b"}, ""}}},
      {"an unclosed quote runs to the end", "a\n\"open,\nrest\n", {{1, {"a"}, ""}, {2, {"open,\nrest\n"}, "a quoted field is not closed"}}},
      {"text after a closing quote spoils its record only", "\"a\"b,c\nd\n",
       {{1, {"a"}, "text after the closing quote of a field"}, {2, {"d"}, ""}}},
      {"a quote inside an unquoted field", "a\"b,c\n", {{1, {"a\"b"}, "a double quote inside a field that is not quoted"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<Row> rows = Parse(c.text);
    ASSERT_EQ(rows.size(), c.rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
      EXPECT_EQ(rows[i].line, c.rows[i].line) << i;
      EXPECT_EQ(rows[i].fields, c.rows[i].fields) << i;
      EXPECT_EQ(rows[i].error, c.rows[i].error) << i;
    }
  }
}

TEST(CsvTest, WrittenFieldsReadBackAsTheyWere) {
  const std::vector<std::string> fields = {"plain", "a, b", "say \"hi\"", "two\r\nlines", "", "é"};
  std::string out;
  AppendRow(out, fields);
  EXPECT_EQ(out, "plain,\"a, b\",\"say \"\"hi\"\"\",\"two\r\nlines\",,é\r\n");
  const std::vector<Row> rows = Parse(out);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].fields, fields);
}

// Numbers round as the masks of the screens round them (from the value's number text),
// in plain decimal whatever their size.
TEST(CsvTest, DecimalsAndDates) {
  EXPECT_EQ(Decimal(2.675, 2), "2.68");  // the binary value lies just below 2.675
  EXPECT_EQ(Decimal(1.11105f, 4), "1.1111");
  EXPECT_EQ(Decimal(-5.0, 1), "-5.0");
  EXPECT_EQ(Decimal(-0.001, 2), "0.00");
  EXPECT_EQ(Decimal(1234567.5, 0), "1234568");
  EXPECT_EQ(Decimal(1.5e22, 2), "15000000000000000000000.00");
  EXPECT_EQ(Decimal(std::numeric_limits<double>::quiet_NaN(), 2), "");
  EXPECT_EQ(IsoDate(1), "1980-01-01");
  EXPECT_EQ(IsoDate(static_cast<std::int16_t>(console::DateToDay("02-29-2024"))), "2024-02-29");
  EXPECT_EQ(IsoDate(-32768), "");
  EXPECT_EQ(IsoDate(-32767), "");  // a date left blank
  EXPECT_EQ(IsoDate(31369), "");   // beyond what a date text can show
}

// The digits of a figure are the mask's digits: checked against a mask of the places
// over values of every size, sign and precision.
template <class T>
std::string ByMask(T value, int places) {
  std::string mask = std::string(40, '#') + (places > 0 ? "." + std::string(static_cast<std::size_t>(places), '#') : "");
  std::string text = console::FormatMask(value, mask);
  text.erase(0, text.find_first_not_of(' '));
  if (text[0] == '-' && text.find_first_not_of("-0.") == std::string::npos) text.erase(0, 1);
  return text;
}

TEST(CsvTest, DecimalsAreTheDigitsOfTheMasks) {
  std::mt19937_64 rng(5);
  std::uniform_real_distribution<double> exponent(-8, 12);
  for (int i = 0; i < 200000; ++i) {
    const int places = static_cast<int>(rng() % 6);
    double v = std::pow(10.0, exponent(rng)) * (rng() % 2 ? -1 : 1);
    if (i % 3 == 0) v = std::round(v * 1000) / 1000;  // values near the rounding edges
    ASSERT_EQ(Decimal(v, places), ByMask(v, places)) << v << " " << places;
    const float f = static_cast<float>(v);
    ASSERT_EQ(Decimal(f, places), ByMask(f, places)) << f << " " << places;
  }
}

// Written in one buffer, a number has the bytes AppendDecimal gives it; a value the quick
// way cannot tell is left to AppendDecimal, nothing written.
TEST(CsvTest, DecimalsWrittenInABufferAreThoseAppended) {
  std::mt19937_64 rng(9);
  std::uniform_real_distribution<double> exponent(-10, 17);
  int usual = 0, usualQuick = 0;  // values below 10^9 of up to four places
  for (int i = 0; i < 100000; ++i) {
    const int places = static_cast<int>(rng() % 13) - 1;
    double v = std::pow(10.0, exponent(rng)) * (rng() % 2 ? -1 : 1);
    if (i % 3 == 0) v = std::round(v * 100) / 100;
    if (i % 1000 == 0) v = i % 2000 ? std::numeric_limits<double>::quiet_NaN() : -std::numeric_limits<double>::infinity();
    for (const bool single : {false, true}) {
      char text[kDecimalRoom + 8];
      char* end = text;
      const bool done = single ? WriteDecimal(end, static_cast<float>(v), places) : WriteDecimal(end, v, places);
      const std::string appended = single ? Decimal(static_cast<float>(v), places) : Decimal(v, places);
      if (std::fabs(v) < 1e9 && places <= 4) {
        ++usual;
        usualQuick += done ? 1 : 0;
      }
      if (done) {
        ASSERT_LE(static_cast<std::size_t>(end - text), kDecimalRoom);
        ASSERT_EQ(std::string(text, end), appended) << v << " " << places << " " << single;
      } else {
        ASSERT_EQ(end, text);
      }
    }
  }
  EXPECT_GT(usualQuick, usual * 95 / 100) << usualQuick << " of " << usual;
}

}  // namespace
}  // namespace kalmira::data::csv
