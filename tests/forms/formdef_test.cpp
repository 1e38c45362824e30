/*
 * Checks how a form definition text turns into a table of fields and a matching table of texts,
 * first with the stock form and then with small texts written here, and last how pages are found
 * in a table filled by hand. A page starts with a header entry whose Position is the number of
 * fields after it. The texts share the fields' index, with help in column 1 and formulas in column
 * 2.
 */
#include "forms/formdef.h"

#include <gtest/gtest.h>

#include <string>

#include "forms/qscalc.h"
#include "stock/stock_form_def.h"

namespace kalmira::forms {
namespace {

TEST(StockFormDefinition, HeaderAndFields) {
  FieldTable fields;
  FormText texts;
  ASSERT_TRUE(stock::LoadStockForm(fields, texts));
  // The header in entry 0 plus 23 fields make 24 entries. This is asserted because the indexing
  // below would run past the end of a shorter table.
  ASSERT_EQ(fields.size(), 24u);
  EXPECT_EQ(texts.UpperRow(), 23);
  EXPECT_EQ(texts.Columns(), 3);
  EXPECT_EQ(fields[0].Position, 23);
  // In this header Row is no screen row: 257 equals the last stored byte, as UNITCOST starts at
  // 250 and takes 8 bytes (250 + 8 - 1).
  EXPECT_EQ(fields[0].Row, 257);
  EXPECT_EQ(fields[0].LeftCol, 47);
  EXPECT_EQ(fields[0].FieldType, kPageHeader);
  EXPECT_EQ(LastFieldOfPage(fields, 0), 23);

  // pos counts from 1 within the stored record: PACKUNIT at 51 takes 7 bytes, so PACKCNT follows
  // at 58. Entries with storeLen 0 take no bytes, so STRING2, F6 and ESC can share position 251.
  struct Expect {
    int i;
    const char* name;
    int pos, storeLen, row, left, right, type, decimals, prot, aux;
    double lo, hi;
  };
  const Expect rows[] = {
      {1, "ITMDESCR", 1, 25, 5, 41, 65, 1, 0, 0, 0, 0, 0},
      {5, "PACKUNIT", 51, 7, 9, 41, 47, 1, 0, 0, 0, 0, 0},
      {6, "PACKCNT", 58, 4, 10, 41, 48, 4, 2, 0, 0, 0, 9999.99},
      {9, "YIELD", 73, 4, 13, 41, 45, 4, 1, 0, 0, 0, 100},
      {10, "PURCCOST", 77, 8, 14, 41, 47, 10, 2, 0, 0, 0, 999.9},
      {11, "COSTDATE", 85, 2, 16, 41, 50, 6, 0, 0, 0, 2923, 31368},
      {14, "INOTE3", 193, 53, 20, 14, 66, 1, 0, 0, 0, 0, 0},
      {15, "INGRNUM", 246, 4, 3, 59, 66, 18, -1, -1, 0, -2147483648.0, 2147483647.0},
      {16, "UNITCOST", 250, 8, 15, 41, 49, 10, 4, -1, 0, -1.79769313486231E+308, 1.79769313486231E+308},
      {18, "STRING2", 251, 0, 12, 16, 38, 1, 0, -1, 0, 0, 0},
      {22, "F6", 251, 0, 22, 27, 35, 24, 0, 0, -64, 0, 0},
      {23, "ESC", 251, 0, 22, 47, 54, 24, 0, 0, 27, 0, 0},
  };
  for (const auto& e : rows) {
    const FieldDef& f = fields[e.i];
    SCOPED_TRACE(e.name);
    EXPECT_EQ(f.FieldName.Trimmed(), e.name);
    // The stored name keeps its full width of 8 with padding; only Trimmed() gives the bare name.
    EXPECT_EQ(f.FieldName.View().size(), 8u);
    EXPECT_EQ(f.Position, e.pos);
    EXPECT_EQ(f.StoreLen, e.storeLen);
    EXPECT_EQ(f.Row, e.row);
    EXPECT_EQ(f.LeftCol, e.left);
    EXPECT_EQ(f.RightCol, e.right);
    EXPECT_EQ(f.FieldType, e.type);
    EXPECT_EQ(f.Decimals, e.decimals);
    EXPECT_EQ(f.Protected, e.prot);
    EXPECT_EQ(f.Aux, e.aux);
    // The limits are compared exactly, so a value such as 9999.99 must not pass through single
    // precision on its way in.
    EXPECT_EQ(f.MinValue, e.lo);
    EXPECT_EQ(f.MaxValue, e.hi);
  }
  EXPECT_EQ(fields[10].Currency.Trimmed(), "$");
  EXPECT_EQ(fields[16].Currency.Trimmed(), "$");
  EXPECT_EQ(fields[1].Currency.Trimmed(), "");
}

TEST(StockFormDefinition, HelpTextsTurnSingleQuotesIntoDoubleQuotes) {
  FieldTable fields;
  FormText texts;
  ASSERT_TRUE(stock::LoadStockForm(fields, texts));
  EXPECT_EQ(texts(5, 1), "Example: If the purchase unit was \"case\", the pack unit might be \"dozen\"");
  EXPECT_EQ(texts(1, 1),
            "Enter a description or abbreviation for this item.  For ease of editing, you may want to "
            "use the description as found on the vendor invoice.");
  EXPECT_EQ(texts(10, 1), "Enter the cost of the \"purchase unit\" defined above. ");
  EXPECT_EQ(texts(13, 1), "You may enter a note of up to 53 characters on each line.");
  EXPECT_EQ(texts(22, 1), "Save the stock item with any changes.");
  EXPECT_EQ(texts(23, 1), "Return to the stock item listing.");
  for (int i : {0, 15, 16, 17, 18, 19, 20, 21}) EXPECT_EQ(texts(i, 1), "") << i;
  // Formulas: only 16 to 21, prepared; every other field has none.
  for (int i = 0; i <= 23; ++i) EXPECT_EQ(texts(i, 2).empty(), i < 16 || i > 21) << i;
  // A prepared formula holds a token with the index of the field it refers to, not that field's
  // name; this one is a lone reference to field 4.
  EXPECT_EQ(texts(17, 2), ReferenceToken(4));
  EXPECT_EQ(texts(20, 2), ReferenceToken(7));
  for (int i = 0; i <= 23; ++i) EXPECT_EQ(texts(i, 0), "") << i;
}

TEST(FormDefinitionText, ValuesAndMalformedTexts) {
  // Two fields; values spread over lines as the reader allows, D exponent, blank values.
  const std::string good =
      "2 , 20 , 0 , 0 , 0 , 0 ,\"\", 0 , 0 ,\"\", 0 , 0 , 0 , 0 , 0 , 0 ,\"\"\n"
      "1 , 5 , 10 , 17 , 8 , 1 ,\"Y N\", 0 , 0 ,\"NAMEISTOOLONG\", 0 , 0 , 0 , 0 , 0 , 0 ,\"\"\r\n"
      "9,6,10,17,4,4,\"\",0,0,\"QTY\",-1,0,0,0,-1.5D+2,+2.5e1,\"DM\"\n"
      "\"\"\n\"It's 'quoted'\"\n\"\"\n"
      "\"\",\"\",\"QTY * 2 + '1'\"\n";
  // Each entry above has 17 values. Three strings per field follow, starting at field 1 with none
  // for the header, so the second string lands in texts(1, 1) and the sixth in texts(2, 2).
  FieldTable fields;
  FormText texts;
  ASSERT_TRUE(ReadFormDefinition(good, fields, texts));
  ASSERT_EQ(fields.size(), 3u);
  // Fixed-width strings are padded or cut to 8 characters, and At() counts from 1, so the N of "Y
  // N" is character 3.
  EXPECT_EQ(fields[1].Choices.Str(), "Y N     ");
  EXPECT_EQ(fields[1].Choices.At(3), 'N');
  EXPECT_EQ(fields[1].FieldName.Str(), "NAMEISTO");
  EXPECT_EQ(fields[2].Decimals, -1);
  // D works as an exponent letter like e: -1.5D+2 is -1.5 * 100.
  EXPECT_EQ(fields[2].MinValue, -150);
  EXPECT_EQ(fields[2].MaxValue, 25);
  EXPECT_EQ(fields[2].Currency.Trimmed(), "DM");
  EXPECT_EQ(texts(1, 1), "It\"s \"quoted\"");
  // QTY is the name of field 2, hence token 2. Quotes are replaced in formulas as well as in help.
  EXPECT_EQ(texts(2, 2), ReferenceToken(2) + " * 2 + \"1\"");

  const char* bad[] = {
      "",                                         // nothing at all
      "-1",                                       // negative field count
      "1 , 20 , 0",                               // ends inside the header
      "0 , 20 , 0 , 0 , 0 , 0 ,\"\", 0 , 0 ,\"\", 0 , 0 , 0 , 0 , 0 , 0 ,\"\"\n\"unterminated",
      "0 , 2x0 , 0 , 0 , 0 , 0 ,\"\", 0 , 0 ,\"\", 0 , 0 , 0 , 0 , 0 , 0 ,\"\"\n\"\"\n\"\"",
      "0 , 99999 , 0 , 0 , 0 , 0 ,\"\", 0 , 0 ,\"\", 0 , 0 , 0 , 0 , 0 , 0 ,\"\"\n\"\"\n\"\"",
      "0 , \"20\" , 0 , 0 , 0 , 0 ,\"\", 0 , 0 ,\"\", 0 , 0 , 0 , 0 , 0 , 0 ,\"\"\n\"\"\n\"\"",
  };
  for (const char* text : bad) EXPECT_FALSE(ReadFormDefinition(text, fields, texts)) << text;
  // The last three rejected texts differ from this one only in the second value, so its success
  // shows that value alone made them fail. It also shows the tables can be reused after failed
  // reads.
  EXPECT_TRUE(ReadFormDefinition(
      "0 , 20 , 0 , 0 , 0 , 0 ,\"\", 0 , 0 ,\"\", 0 , 0 , 0 , 0 , 0 , 0 ,\"\"\n\"\"\n\"\"", fields, texts));
}

TEST(FormDefinition, PageChainEndsAtAnEmptyHeaderOrTheTableEnd) {
  FieldTable fields(6);
  fields[0].Position = 2;  // page 1: fields 1, 2
  fields[1].FieldType = kText;
  fields[2].FieldType = kText;
  fields[3].Position = 1;  // page 2: field 4
  fields[4].FieldType = kText;
  fields[5].Position = 0;  // an empty header ends the chain
  EXPECT_TRUE(IsPageHeader(fields, 0));
  // The last field is the header's index plus its Position: 0 + 2 here and 3 + 1 on the next page.
  // The next header, if there is one, sits right after it.
  EXPECT_EQ(LastFieldOfPage(fields, 0), 2);
  EXPECT_TRUE(IsPageHeader(fields, 3));
  EXPECT_EQ(LastFieldOfPage(fields, 3), 4);
  EXPECT_FALSE(IsPageHeader(fields, 5));
  // Index 6 is one past the last entry, which is where a chain without an empty header arrives, so
  // the answer must be false rather than an out-of-range read.
  EXPECT_FALSE(IsPageHeader(fields, 6));  // beyond the table
  EXPECT_FALSE(IsPageHeader(fields, 4));  // a field
}

}  // namespace
}  // namespace kalmira::forms
