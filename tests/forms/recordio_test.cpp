/*
 * Checks how typed texts become packed values in a form's record, how they are turned back into
 * texts, and how records and notes reach the disk. StoreField checks and normalises the text of
 * one field and writes its value into texts(0, 0), UnpackFields rebuilds field texts from that
 * record, and ReadStoredNumber fetches a single value. The file tests open the form file before
 * reading or writing records by number, and the open handle is kept in the header, entry 0 of the
 * field table. Formatting, number parsing and drawing are tested on their own.
 */
#include "forms/recordio.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <string>

#include "console/dates.h"
#include "console/video.h"
#include "forms/randomio.h"
#include "stock/stock_form_def.h"
#include "support/temp_dir.h"

namespace kalmira::forms {
namespace {

FieldDef Field(int pos, int left, int right, int storeLen, int type, double lo = 0, double hi = 0,
               int decimals = 0, const char* currency = "") {
  // All fields share row 20, and the currency is set afterwards because MakeField is not given
  // one.
  FieldDef f = MakeField(pos, 20, left, right, storeLen, type, "", decimals, lo, hi);
  f.Currency = currency;
  return f;
}

// A one-page form of the given fields with a blank record buffer.
struct Form {
  FieldTable fields;
  FormText texts;
  Form(std::vector<FieldDef> defs, int recordLength) {
    FieldDef header;
    // The header's Position holds the number of fields and its Row the record length.
    header.Position = static_cast<std::int16_t>(defs.size());
    header.Row = static_cast<std::int16_t>(recordLength);
    fields.push_back(header);
    for (auto& d : defs) fields.push_back(d);
    texts.Dim(static_cast<int>(defs.size()), 3);
    texts(0, 0) = std::string(recordLength, ' ');
  }
  // Passes the text on without padding, unlike the helper of the same name in StockForm.
  int Store(int i, const std::string& text) {
    texts(i, 0) = text;
    return StoreField(i, texts, fields);
  }
  std::string Bytes(int offset, int count) const { return texts(0, 0).substr(offset, count); }
};

class StockForm : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(stock::LoadStockForm(fields, texts));
    texts(0, 0) = std::string(257, ' ');
  }
  int Store(int i, const std::string& text) {
    texts(i, 0) = text;
    texts(i, 0).resize(fields[i].Width(), ' ');
    return StoreField(i, texts, fields);
  }
  // Copies the bytes because packed fields need not be aligned: a float starts at offset 57. T has
  // to match the stored type, as nothing here checks it.
  template <typename T>
  T At(int offset) {
    T v;
    std::memcpy(&v, texts(0, 0).data() + offset, sizeof v);
    return v;
  }
  FieldTable fields;
  FormText texts;
};

TEST_F(StockForm, StoreFieldResultsTextsAndValues) {
  struct Case {
    int field;
    const char* input;
    int result;
    const char* shown;  // text after storing (nullptr: not checked)
    double stored;
  };
  // A text without digits, such as "abc", stores 0 and is not refused. 1.23456 is shown as
  // $1.2346, but the record keeps the full value.
  const Case cases[] = {
      {10, "$45.50", kStored, " $45.50", 45.5},
      {10, "1,000", kOutOfRange, nullptr, 0},
      {10, "-1", kOutOfRange, nullptr, 0},
      {10, "999.9", kStored, "$999.90", 999.9},
      {10, "12", kStored, " $12.00", 12},
      {9, "80", kStored, " 80.0", 80},
      {9, "100", kStored, "100.0", 100},
      {9, "100.1", kOutOfRange, nullptr, 0},
      {9, "101", kOutOfRange, nullptr, 0},
      {6, "2.5", kStored, "    2.50", 2.5},
      {6, "1234.5", kStored, "1,234.50", 1234.5},
      {6, "1e3", kStored, "1,000.00", 1000},
      {6, "abc", kStored, "    0.00", 0},
      {15, "12", kStored, "      12", 12},
      {15, "-7", kStored, "      -7", -7},
      {16, "1.23456", kStored, "  $1.2346", 1.23456},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.field) + " " + c.input);
    std::string before = texts(0, 0);
    ASSERT_EQ(Store(c.field, c.input), c.result);
    if (c.result != kStored) {
      // A refused text must leave the whole record untouched, not only its own field.
      EXPECT_EQ(texts(0, 0), before);
      continue;
    }
    EXPECT_EQ(texts(c.field, 0), c.shown);
    bool blank = true;
    double v = ReadStoredNumber(texts, fields[c.field], blank);
    EXPECT_FALSE(blank);
    // Single fields are compared after narrowing the expected value to float, since a decimal such
    // as 0.1 differs between the two types.
    if (fields[c.field].FieldType == kSingle)
      EXPECT_EQ(v, static_cast<float>(c.stored));
    else
      EXPECT_EQ(v, c.stored);
  }
  // 100.1 and 101 were refused after 100, so 100 is still in the record.
  EXPECT_EQ(At<float>(72), 100.0f);  // YIELD at offset 72
  EXPECT_EQ(At<double>(76), 12.0);   // PURCCOST at offset 76
}

// A blank has its own value at the far low end of the number type: -32767 and -2147483647 are one
// above the smallest integers. Field 10 refuses -1, so the range check has to be passed over for
// blanks.
TEST_F(StockForm, BlankNumbersStoreTheBlankValuesWhateverTheRange) {
  ASSERT_EQ(Store(6, "        "), kStored);
  EXPECT_EQ(At<std::uint32_t>(57), 0xFF7FFFFDu);
  ASSERT_EQ(Store(10, ""), kStored);
  EXPECT_EQ(At<std::uint64_t>(76), 0xFFEFFFFFFFFFFFE2ull);
  // Zero bytes count as blank too, not only spaces.
  texts(15, 0) = std::string("\0\0\0", 3);
  ASSERT_EQ(StoreField(15, texts, fields), kStored);
  EXPECT_EQ(At<std::int32_t>(245), -2147483647);
  // This is the empty date template: the separators and the century alone do not make a date.
  ASSERT_EQ(Store(11, "  -  -19  "), kStored);
  EXPECT_EQ(At<std::int16_t>(84), -32767);
  // Unpacking the blank values gives blank texts and the empty date template back.
  UnpackFields(6, 15, texts, fields);
  EXPECT_EQ(texts(6, 0), std::string(8, ' '));
  EXPECT_EQ(texts(10, 0), std::string(7, ' '));
  EXPECT_EQ(texts(11, 0), "  -  -19  ");
  EXPECT_EQ(texts(15, 0), std::string(8, ' '));
  // The usual lowest limit of a field is this same number, so the blank value never lies above it.
  EXPECT_LE(BlankDouble(), -1.79769313486231E+308);
  // Compares bit patterns, so that the exact stored bytes are fixed.
  EXPECT_EQ(std::bit_cast<std::uint32_t>(BlankSingle()), kBlankSingleBits);
}

TEST_F(StockForm, Dates) {
  struct Case {
    const char* input;
    int result;
    const char* normalised;
  };
  // Blanks inside a part are dropped and the part is filled with a zero, and a two-digit year gets
  // the century 19: "1 -2 -95" becomes 01-02-1995. An impossible day or month is reported as
  // invalid, a real date outside the field's limits as out of range.
  const Case cases[] = {
      {"1 -2 -95  ", kStored, "01-02-1995"},
      {"12-31-2000", kStored, "12-31-2000"},
      {"02-30-1995", kInvalidDate, "02-30-1995"},
      {"13-01-1995", kInvalidDate, "13-01-1995"},
      {"01-01-1980", kOutOfRange, "01-01-1980"},  // day 1, below 2923
      {"11-18-2065", kOutOfRange, "11-18-2065"},  // converts to 31369 but not back: range wins
      {"  -  -    ", kStored, "  -  -19  "},
      {" 1- 5-  88", kStored, "01-05-1988"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    std::string before = texts(0, 0);
    EXPECT_EQ(Store(11, c.input), c.result);
    // The text is compared for refused dates as well as for stored ones.
    EXPECT_EQ(texts(11, 0), c.normalised);
    if (c.result != kStored) {
      EXPECT_EQ(texts(0, 0), before);
    }
  }
  Store(11, "01-02-1995");
  EXPECT_EQ(At<std::int16_t>(84), console::DateToDay("01-02-1995"));
  // Emptied first, so the date can only come from the day number in the record.
  texts(11, 0) = "";
  UnpackFields(11, 11, texts, fields);
  EXPECT_EQ(texts(11, 0), "01-02-1995");
}

TEST_F(StockForm, TextFieldsWriteExactlyTheirWidthAndLabelsNothing) {
  ASSERT_EQ(Store(2, "Vendor"), kStored);
  EXPECT_EQ(texts(0, 0).substr(25, 10), "Vendor    ");
  // Set directly, because the Store helper would cut the text to the field's width and
  // StoreField's own limit would go untested.
  texts(3, 0) = "A much longer department";  // longer than its 8 bytes
  ASSERT_EQ(StoreField(3, texts, fields), kStored);
  EXPECT_EQ(texts(0, 0).substr(35, 8), "A much l");
  EXPECT_EQ(texts(0, 0).substr(43, 7), "       ");  // PURCUNIT untouched
  std::string before = texts(0, 0);
  // Labels and buttons report success although they write nothing.
  ASSERT_EQ(Store(17, "label"), kStored);
  EXPECT_EQ(texts(0, 0), before);
  ASSERT_EQ(Store(22, "x"), kStored);  // a button
  EXPECT_EQ(texts(0, 0), before);
}

TEST_F(StockForm, UnpackingAnAllZeroRecord) {
  texts(0, 0) = std::string(257, '\0');
  // 0, 0 stands for all fields here: texts from field 1 to the button 22 are filled.
  UnpackFields(0, 0, texts, fields);
  EXPECT_EQ(texts(6, 0), "    0.00");
  EXPECT_EQ(texts(9, 0), "  0.0");
  EXPECT_EQ(texts(10, 0), "  $0.00");
  // A zero is not the blank value, so it is shown as a real one: day 0 is 12-31-1979, the day
  // before day 1.
  EXPECT_EQ(texts(11, 0), "12-31-1979");
  EXPECT_EQ(texts(15, 0), "       0");
  EXPECT_EQ(texts(16, 0), "  $0.0000");
  EXPECT_EQ(texts(1, 0), std::string(25, '\0'));
  EXPECT_EQ(texts(18, 0), std::string(23, ' '));  // label: width blanks, not unpacked
  EXPECT_EQ(texts(22, 0), std::string(9, ' '));     // button: brought to its width only
}

TEST(StoreField, IntegerRoundingAndTypesByCode) {
  Form form({Field(1, 1, 6, 2, kInteger, -100, 100), Field(3, 11, 18, 4, kLongInteger, -100, 100),
             Field(7, 21, 34, 10, kTelephone), Field(17, 41, 51, 9, kNineDigit),
             Field(26, 41, 50, 9, kPostalCode), Field(35, 51, 60, 10, kUpperText),
             Field(45, 61, 70, 10, kProperText), Field(55, 1, 10, 2, kDateDmy, -29219, 31368),
             Field(57, 11, 18, 0, kMoney, 0, 100, 2)},
            64);
  struct Case {
    int field;
    const char* input;
    double stored;
    const char* shown;
  };
  // Integer fields round down, so -2.5 becomes -3, while long integer fields round a half to the
  // even neighbour: 2.5 gives 2 and 3.5 gives 4.
  const Case numbers[] = {
      {1, "2.7", 2, "     2"},   {1, "-2.5", -3, "    -3"}, {2, "2.5", 2, "       2"},
      {2, "3.5", 4, "       4"}, {2, "-2.5", -2, "      -2"},
  };
  for (const auto& c : numbers) {
    SCOPED_TRACE(c.input);
    ASSERT_EQ(form.Store(c.field, c.input), kStored);
    bool blank = true;
    EXPECT_EQ(ReadStoredNumber(form.texts, form.fields[c.field], blank), c.stored);
    EXPECT_EQ(form.texts(c.field, 0), c.shown);
  }
  // Rounded down this would be 100 and within the limit, so the range is checked before rounding.
  EXPECT_EQ(form.Store(1, "100.5"), kOutOfRange);

  // The masked types keep only their digit positions and get their separators back.
  const Case masked[] = {
      {3, "(555) 123-4567", 0, "5551234567"},
      {4, "123-45-6789", 0, "123456789"},
      {5, "12345-6789", 0, "123456789"},
  };
  for (const auto& c : masked) {
    ASSERT_EQ(form.Store(c.field, c.input), kStored);
    const FieldDef& f = form.fields[c.field];
    // Position counts from 1 and byte offsets from 0, hence the subtraction.
    EXPECT_EQ(form.Bytes(f.Position - 1, StoredWidth(f)), c.shown);
    form.texts(c.field, 0) = "";
    UnpackFields(c.field, c.field, form.texts, form.fields);
    EXPECT_EQ(form.texts(c.field, 0), c.input);
  }

  ASSERT_EQ(form.Store(6, "red roses "), kStored);
  EXPECT_EQ(form.Bytes(34, 10), "RED ROSES ");
  ASSERT_EQ(form.Store(7, "red-roses"), kStored);
  // Only the first letter is raised; the one after the hyphen stays small. The record is padded to
  // ten bytes, while the field text keeps its typed length.
  EXPECT_EQ(form.Bytes(44, 10), "Red-roses ");
  EXPECT_EQ(form.texts(7, 0), "Red-roses");

  // This type takes the day first but stores the same day number as the month-first date below.
  ASSERT_EQ(form.Store(8, "31-12-1999"), kStored);
  std::int16_t day;
  std::memcpy(&day, form.texts(0, 0).data() + 54, 2);
  EXPECT_EQ(day, console::DateToDay("12-31-1999"));
  EXPECT_EQ(form.Store(8, "30-02-1995"), kInvalidDate);

  // A money field without StoreLen still packs its 8 bytes.
  ASSERT_EQ(form.Store(9, "12.5"), kStored);
  double money;
  std::memcpy(&money, form.texts(0, 0).data() + 56, 8);
  EXPECT_EQ(money, 12.5);
}

TEST(NumberMask, FromWidthAndDecimals) {
  struct Case {
    int width, decimals, type;
    const char* mask;
  };
  // Each mask is exactly as long as the field is wide, counting the comma and the point. With
  // width 3 and two decimals there is no room for a digit, comma and point together, so only digit
  // places remain.
  const Case cases[] = {
      {7, 2, kMoney, "$$#,.##"}, {5, 1, kSingle, "##,.#"},      {8, 2, kSingle, "####,.##"},
      {8, 0, kInteger, "#######,"}, {9, 4, kMoney, "$$#,.####"}, {3, 2, kSingle, "###"},
      {10, 0, kMoney, "$$#######,"},
  };
  for (const auto& c : cases) EXPECT_EQ(NumberMask(c.width, c.decimals, c.type), c.mask);
}

TEST(FormatFieldValue, CurrencySigns) {
  struct Case {
    const char* currency;
    const char* shown;
  };
  // An empty sign, "$" and "US$" all show a plain dollar sign. A longer sign ends just before the
  // place of the "$", which turns blank. The literal after \x9C is split because the escape would
  // otherwise take in the digits of the amount.
  const Case cases[] = {
      {"", "    $12.50"},   {"$", "    $12.50"},   {"US$", "    $12.50"},
      {"\x9C", "    \x9C" "12.50"}, {"DM", "  DM 12.50"}, {"FRF", " FRF 12.50"},
  };
  for (const auto& c : cases) {
    FieldDef f = Field(1, 1, 10, 8, kMoney, 0, 100, 2, c.currency);
    EXPECT_EQ(FormatFieldValue(12.5, f), c.shown) << c.currency;
  }
  // A sign longer than the room before the "$" writes only as many characters as
  // the "$" position allows.
  FieldDef narrow = Field(1, 1, 6, 8, kMoney, 0, 100, 2, "EURO");
  // With "$" the text would be " $1.50"; the sign stands in the second column, so two letters fit.
  EXPECT_EQ(FormatFieldValue(1.5, narrow), "EU1.50");
  // Free format: the trimmed number text right-aligned.
  FieldDef free = Field(1, 1, 8, 4, kSingle, 0, 100, -1);
  EXPECT_EQ(FormatFieldValue(0.5, free), "      .5");
}

TEST(ParseNumber, TypedNumbers) {
  struct Case {
    const char* text;
    bool ok;
    double value;
  };
  // Reading stops at a second point or at a sign inside the number, so "1.2.3" gives 1.2. D works
  // as an exponent letter like E, and an E with no digits before it is skipped. Values too large
  // or too small for a double fail and give 0; 18E307 shows that the size of the value counts, not
  // the exponent alone.
  const Case cases[] = {
      {"$45.50", true, 45.5},     {"1,000", true, 1000},      {"  12  ", true, 12},
      {"-3.5", true, -3.5},       {"+2", true, 2},            {"1E3", true, 1000},
      {"2.5d-1", true, 0.25},     {"E5", true, 5},            {"abc", true, 0},
      {"1.2.3", true, 1.2},       {"-1-2-3", true, -1},       {"1E308", true, 1e308},
      {"1.7E308", true, 1.7e308}, {"1.8E308", false, 0},      {"18E307", false, 0},
      {"1E309", false, 0},        {"1E-400", false, 0},       {"1E99999", false, 0},
  };
  for (const auto& c : cases) {
    double v = -1;
    EXPECT_EQ(ParseNumber(c.text, v), c.ok) << c.text;
    EXPECT_EQ(v, c.value) << c.text;
  }
  double v = 0;
  // A plain run of 310 digits overflows just as an exponent does, while 301 digits still fit.
  EXPECT_FALSE(ParseNumber("1" + std::string(309, '0'), v));
  EXPECT_TRUE(ParseNumber("1" + std::string(300, '0'), v));
  EXPECT_EQ(v, 1e300);
}

TEST(ShowFields, WritesTextsKeepingTheScreenColours) {
  console::ClearScreen(0x1E);
  Form form({Field(1, 5, 9, 5, kText), Field(6, 12, 20, 0, kButton), Field(6, 30, 34, 5, kText)}, 10);
  form.fields[3].Row = 0;  // off the screen: skipped
  form.texts(1, 0) = "roses";
  form.texts(2, 0) = "BUTTON";
  form.texts(3, 0) = "never";
  ShowFields(0, 0, form.texts, form.fields);
  std::string row;
  for (int c = 1; c <= 40; ++c) row += static_cast<char>(console::CellChar(console::CellAt(20, c)));
  // The button's text is missing on purpose: only the text field on this row is written.
  EXPECT_EQ(row, "    roses" + std::string(31, ' '));
  EXPECT_EQ(console::CellAttr(console::CellAt(20, 5)), 0x1E);
  EXPECT_FALSE(console::Video().cursorVisible);
}

TEST_F(StockForm, RecordLayoutRoundTripsThroughTheFile) {
  testing::TempDirectory dir;
  // Entry 0 is a filler, so that the index equals the field number.
  const char* inputs[] = {"",         "Red roses", "FloraCo", "ROSES", "case", "dozen", "3",
                          "each",     "12",        "90",      "$36",   "03-15-1996",
                          "note one", "note two",  "note three", "7"};
  for (int i = 1; i <= 15; ++i) ASSERT_EQ(Store(i, inputs[i]), kStored) << i;
  ASSERT_EQ(Store(16, "1.1111"), kStored);
  // Offsets of the stored record.
  EXPECT_EQ(texts(0, 0).substr(0, 25), "Red roses" + std::string(16, ' '));
  EXPECT_EQ(texts(0, 0).substr(25, 10), "FloraCo   ");
  EXPECT_EQ(texts(0, 0).substr(43, 7), "case   ");
  EXPECT_EQ(At<float>(57), 3.0f);
  EXPECT_EQ(texts(0, 0).substr(61, 7), "each   ");
  EXPECT_EQ(At<float>(68), 12.0f);
  EXPECT_EQ(At<float>(72), 90.0f);
  EXPECT_EQ(At<double>(76), 36.0);
  EXPECT_EQ(At<std::int16_t>(84), console::DateToDay("03-15-1996"));
  EXPECT_EQ(texts(0, 0).substr(86, 8), "note one");
  EXPECT_EQ(texts(0, 0).substr(192, 10), "note three");
  EXPECT_EQ(At<std::int32_t>(245), 7);
  EXPECT_EQ(At<double>(249), 1.1111);

  ASSERT_TRUE(OpenFormFile("STOCK", texts, fields));
  ASSERT_TRUE(WriteFormRecord(1, texts, fields));
  const std::string written = texts(0, 0);
  // Emptied so that the bytes compared below must have come from the file.
  texts(0, 0).clear();
  ASSERT_TRUE(ReadFormRecord(1, texts, fields));
  CloseFormFile(fields);
  EXPECT_EQ(texts(0, 0), written);
  // The file is just the record, with no header or separator around it.
  EXPECT_EQ(dir.Read("STOCK.DAT"), written);

  std::vector<std::string> shown;
  for (int i = 1; i <= 16; ++i) shown.push_back(texts(i, 0));
  for (int i = 1; i <= 16; ++i) texts(i, 0).clear();
  UnpackFields(1, 16, texts, fields);
  // Unpacking has to give the same normalised texts that storing left behind.
  for (int i = 1; i <= 16; ++i) EXPECT_EQ(texts(i, 0), shown[i - 1]) << i;
  EXPECT_EQ(texts(10, 0), " $36.00");
  EXPECT_EQ(texts(11, 0), "03-15-1996");
}

// ---------------------------------------------------------------------------------------
// RANDOMIO

TEST(RandomIo, StockFileIsCreatedReadPastTheEndAndWritten) {
  testing::TempDirectory dir;
  FieldTable fields;
  FormText texts;
  ASSERT_TRUE(stock::LoadStockForm(fields, texts));
  ASSERT_TRUE(OpenFormFile("STOCK", texts, fields));
  EXPECT_GT(fields[0].FileNum, 4);
  // Opening creates a missing file but writes nothing to it.
  EXPECT_EQ(dir.Read("STOCK.DAT"), "");
  // Reading past the end succeeds and fills the record with zero bytes, not blanks.
  ASSERT_TRUE(ReadFormRecord(1, texts, fields));
  EXPECT_EQ(texts(0, 0), std::string(257, '\0'));

  std::string record(257, 'r');
  texts(0, 0) = record;
  ASSERT_TRUE(WriteFormRecord(1, texts, fields));
  // A different first byte tells the second record from the first.
  record[0] = 's';
  texts(0, 0) = record;
  ASSERT_TRUE(WriteFormRecord(2, texts, fields));
  EXPECT_EQ(dir.Read("STOCK.DAT").size(), 514u);
  ASSERT_TRUE(ReadFormRecord(1, texts, fields));
  EXPECT_EQ(texts(0, 0), std::string(257, 'r'));
  ASSERT_TRUE(ReadFormRecord(3, texts, fields));
  EXPECT_EQ(texts(0, 0), std::string(257, '\0'));
  CloseFormFile(fields);
  EXPECT_EQ(fields[0].FileNum, -1);

  // A partial last record is not a record.
  dir.Write("STOCK.DAT", std::string(257 + 100, 'x'));
  ASSERT_TRUE(OpenFormFile("STOCK", texts, fields));
  // Record 2 has only 100 of its 257 bytes in the file, and none of them may reach the buffer.
  ASSERT_TRUE(ReadFormRecord(2, texts, fields));
  EXPECT_EQ(texts(0, 0), std::string(257, '\0'));
  CloseFormFile(fields);
}

TEST(RandomIo, NotesAreAppendedOrReusedInPlace) {
  testing::TempDirectory dir;
  // The record has ten bytes of text and then a four-byte number that says where the note starts
  // in CARDS.NOT.
  Form form({Field(1, 1, 10, 10, kText), Field(11, 1, 60, 0, kNotes)}, 14);
  form.fields[2].Aux = 24;
  ASSERT_TRUE(OpenFormFile("CARDS", form.texts, form.fields));
  // While the files are open, the header's Aux holds the handle of the notes file.
  EXPECT_GT(form.fields[0].Aux, 4);
  EXPECT_EQ(dir.Read("CARDS.NOT"), "");
  auto write = [&](int n, const std::string& note) {
    form.texts(2, 0) = note;
    ASSERT_TRUE(WriteFormRecord(n, form.texts, form.fields));
  };
  // Reads the number straight from the data file: record n starts at (n - 1) * 14 and the number
  // 10 bytes further on.
  auto pointer = [&](int n) {
    std::string data = dir.Read("CARDS.DAT");
    std::int32_t p;
    std::memcpy(&p, data.data() + (n - 1) * 14 + 10, 4);
    return p;
  };
  using namespace std::string_literals;
  write(1, "hello");
  // An entry is a two-byte length, low byte first, followed by the text. The s suffix keeps the
  // zero byte, which would end an ordinary C string.
  EXPECT_EQ(dir.Read("CARDS.NOT"), "\x05\x00hello"s);
  EXPECT_EQ(pointer(1), 1);
  write(2, "abc");
  // Places count from 1, and the first entry takes 2 + 5 bytes, so the second starts at 8.
  EXPECT_EQ(pointer(2), 8);
  write(1, "hi");  // fits in the old place
  EXPECT_EQ(pointer(1), 1);
  // Only the length and the first two letters are overwritten; "llo" stays behind as unused bytes.
  EXPECT_EQ(dir.Read("CARDS.NOT"), "\x02\x00hillo\x03\x00" "abc"s);
  write(1, "hello world");  // grew and is not the last entry: appended
  // 8 + 2 + 3 = 13, the first place after "abc".
  EXPECT_EQ(pointer(1), 13);
  EXPECT_EQ(dir.Read("CARDS.NOT"), "\x02\x00hillo\x03\x00" "abc\x0B\x00hello world"s);
  write(1, "hello world, again");  // grew but is the last entry: reused, the file grows
  EXPECT_EQ(pointer(1), 13);
  EXPECT_EQ(dir.Read("CARDS.NOT").size(), 12u + 2 + 18);
  write(2, "");
  // 0 means that the record has no note.
  EXPECT_EQ(pointer(2), 0);

  ASSERT_TRUE(ReadFormRecord(1, form.texts, form.fields));
  EXPECT_EQ(form.texts(2, 0), "hello world, again");
  ASSERT_TRUE(ReadFormRecord(2, form.texts, form.fields));
  EXPECT_EQ(form.texts(2, 0), "");
  // A record past the end is all zeros, so its note number is 0 and the note comes back empty.
  ASSERT_TRUE(ReadFormRecord(9, form.texts, form.fields));
  EXPECT_EQ(form.texts(2, 0), "");
  CloseFormFile(form.fields);
}

}  // namespace
}  // namespace kalmira::forms
