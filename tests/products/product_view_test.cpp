#include "products/product_view.h"

#include <gtest/gtest.h>

#include <array>

#include "console/dates.h"
#include "console/image.h"

#include "console/textlib.h"
#include "products/product_fixture.h"

namespace kalmira::products {
namespace {

using namespace console;
using testing::Line;
using testing::Product;
using testing::WriteProducts;
using testing::WriteStock;

class ProductViewTest : public testing::ProductScreenTest {
 protected:
  void SetUp() override {
    ProductScreenTest::SetUp();
    WriteStock({{"Item A", "D1", "each", 1}, {"Item B", "D1", "each", 2}, {"Item C", "D1", "each", 3},
                {"Item D", "D1", "each", 4}, {"Item E", "D1", "each", 5}, {"Item F", "D1", "each", 6},
                {"Item G", "D1", "each", 7}, {"Item H", "D1", "each", 8}});
    // Stock sort 1 (record order); the arrangement sort stays 0, which counts as 2.
    kalmira::testing::WriteBytes("SETUP.DAT", std::string(1, '\x01') + std::string(53, '\0'));
  }

  std::vector<Line> Lines(int n) {
    std::vector<Line> lines;
    for (int i = 1; i <= n; ++i) lines.push_back({1, i, static_cast<float>(i)});
    return lines;
  }
  void Show() { ShowProduct(colours, command, 10, line, number, catalogue); }
  // Descriptions of the line window's rows 4 .. 9 (blank when a row is not a line).
  std::string WindowRow(int row) { return Trim(platform.Text(row, 5, 25)); }

  ProductCatalogue catalogue;
  std::string command;
  int line = 1;
  std::int32_t number = 1;
};

TEST_F(ProductViewTest, LinesAndSummaryShowTheirCostsWithTheMasks) {
  // Line 1: 3 x stock C (3.00); line 2: 0.5 x arrangement 1 = (2 x A + 1 x B) = 4 over
  // 4 x 50 / 100 = 2 net units, unit cost 2; line 3: an arrangement with yield 0.
  const data::ArrangementRecord a = testing::Arrangement(1, "Posy", "POSIES", "bunch", 4, 50, {{1, 2}, {2, 1}});
  data::ArrangementRecord zero = a;
  zero.Number = 2;
  zero.RYield = 0;
  kalmira::testing::WriteBytes("ARRNG.DAT",
                               data::EncodeArrangementRecord(a) + data::EncodeArrangementRecord(zero));
  data::ProductRecord p = Product(1, "Basket", 25, {{1, 3, 3}, {2, 1, 0.5f}, {2, 2, 7}});
  p.DGPDllar = 5;
  p.DGPPrcnt = 60;
  p.Note2 = kalmira::testing::Pad("second note", 74);
  WriteProducts({p});
  // cost = 9 + 0.5 x 2 = 10; cost % 40; GP 15 and 60 %; required 15 and 25.
  platform
      .Check([&] {
        EXPECT_EQ(platform.Text(4, 2, 78),
                  "S  Item C                    D1           3.00 each       $3.0000      $9.0000");
        EXPECT_EQ(platform.Text(5, 2, 78),
                  "A  Posy                      POSIES       0.50 bunch      $2.0000      $1.0000");
        EXPECT_EQ(platform.Text(6, 2, 29), "A  Posy                      ");
        EXPECT_EQ(Trim(platform.Text(6, 57, 23)), "$0.0000      $0.0000");
        EXPECT_EQ(platform.Text(13, 17, 25), kalmira::testing::Pad("Basket", 25));
        EXPECT_EQ(platform.Text(14, 38, 10), DayToDate(16000));
        EXPECT_EQ(platform.Text(14, 66, 12), "    $10.0000");
        EXPECT_EQ(platform.Text(15, 68, 8), "   40.0%");
        EXPECT_EQ(platform.Text(16, 66, 10), "    $25.00");
        EXPECT_EQ(platform.Text(17, 13, 12), "     $5.0000");
        EXPECT_EQ(platform.Text(17, 36, 11), "    $15.000");
        EXPECT_EQ(platform.Text(17, 66, 12), "    $15.0000");
        EXPECT_EQ(platform.Text(18, 17, 6), " 60.0%");
        EXPECT_EQ(platform.Text(18, 36, 11), "    $25.000");
        EXPECT_EQ(platform.Text(18, 68, 8), "   60.0%");
        EXPECT_EQ(platform.Text(21, 4, 11), "second note");
        EXPECT_EQ(At(3, 1), 0xC9);
        EXPECT_EQ(At(7, 1), 0xC8);  // three lines: the window is three rows high
        EXPECT_EQ(platform.Text(7, 23, 36), " Press <Enter> or click to edit QTY ");
        EXPECT_EQ(platform.AttrOf(4, 3), colours.Attr5);
      })
      .Key(kEsc);
  Show();
  EXPECT_EQ(command, "\x1b");
  EXPECT_EQ(catalogue.reload, 1);
}

TEST_F(ProductViewTest, ALineCostOfAHundredThousandOrMoreKeepsItsOverflowMarkAndEveryDigit) {
  WriteStock({{"Orchid", "D1", "each", 120}, {"Lily", "D1", "each", 99.99}});
  WriteProducts({Product(1, "Show piece", 0, {{1, 1, 1000}, {1, 2, 1000}, {1, 2, 100}})});
  ShowImage(ImageId::ProductScreen, ImageMode());
  platform
      .Check([&] {
        EXPECT_EQ(platform.Text(4, 2, 78),
                  "S  Orchid                    D1       1,000.00 each     $120.0000 %20,000.0000");
        EXPECT_EQ(platform.Text(5, 2, 78),
                  "S  Lily                      D1       1,000.00 each      $99.9900 $99,990.0000");
        EXPECT_EQ(platform.Text(6, 2, 78),
                  "S  Lily                      D1         100.00 each      $99.9900  $9,999.0000");
        for (int row : {4, 5, 6}) {
          EXPECT_EQ(At(row, 1), 0xBA);
          EXPECT_EQ(At(row, 80), 0xBA);
        }
        // The image's headings stand over their columns: the unit under "UNIT", the
        // blanks between the figures under "@" and "=".
        EXPECT_EQ(platform.Text(2, 49, 4), "UNIT");
        EXPECT_EQ(platform.Text(4, 49, 4), "each");
        EXPECT_EQ(platform.Text(2, 56, 1), "@");
        EXPECT_EQ(platform.Text(2, 67, 1), "=");
        for (int row : {4, 5, 6}) {
          EXPECT_EQ(At(row, 56), ' ');
          EXPECT_EQ(At(row, 67), ' ');
        }
      })
      .Key(kEsc);
  Show();
}

TEST_F(ProductViewTest, ADamagedRecordsGapsArePackedOnScreenAndWrittenOnlyBySaving) {
  WriteProducts({Product(1, "Gappy", 0, {{0, 0, 0}, {1, 2, 2}, {1, 1, 3}})});
  const std::string stored = ProdBytes();
  line = 2;
  platform
      .Check([&] {
        EXPECT_EQ(WindowRow(4), "Item B");
        EXPECT_EQ(WindowRow(5), "Item A");
        EXPECT_EQ(At(6, 1), 0xC8);  // two rows, no blank one
        EXPECT_EQ(Trim(platform.Text(14, 66, 12)), "$7.0000");
      })
      .Key(kEnter)
      .Check([&] { EXPECT_EQ(platform.Text(18, 22, 6), "Item A"); })
      .Key(kEsc);
  Show();
  EXPECT_EQ(ProdBytes(), stored);

  // F4 on the second line deletes Item A from the record as read again, and the save
  // writes the packed lines.
  catalogue.reload = 0;
  platform.Key(kF4).Key('y');
  Show();
  const data::ProductRecord r = Stored(1);
  EXPECT_EQ(r.MSrc[0], 1);
  EXPECT_EQ(r.MItem[0], 2);
  EXPECT_EQ(r.MQty[0], 2.0f);
  for (int i = 1; i < data::kProductLines; ++i) EXPECT_EQ(r.MItem[i], 0) << i;
  EXPECT_TRUE(platform.Exhausted());
}

TEST_F(ProductViewTest, SevenLinesScrollAndDoNotWrapSixLinesWrap) {
  WriteProducts({Product(1, "Seven", 0, Lines(7)), Product(2, "Six", 0, Lines(6))});
  platform
      .Check([&] {
        EXPECT_EQ(At(4, 80), 0x18);
        EXPECT_EQ(At(9, 80), 0x19);
        EXPECT_EQ(At(10, 1), 0xC8);
        EXPECT_EQ(WindowRow(9), "Item F");
      })
      .Key(kUp)  // no wrap with a scroll bar
      .Key(kEnd)
      .Check([&] {
        EXPECT_EQ(WindowRow(9), "Item G");
        EXPECT_EQ(WindowRow(4), "Item B");
      })
      .Key(kEsc);
  Show();
  EXPECT_EQ(line, 7);
  line = 1;
  number = 2;
  catalogue.reload = 0;
  platform.Check([&] { EXPECT_EQ(At(4, 80), 0xBA); }).Key(kUp).Key(kEsc);
  Show();
  EXPECT_EQ(line, 6);  // wrapped to the last line
}

TEST_F(ProductViewTest, InsertionAtLine3Of5ThenEscKeepsTheStoredLines) {
  WriteProducts({Product(1, "Five", 0, Lines(5))});
  const std::string stored = ProdBytes();
  line = 3;
  // The picker lists the stock items in record order; End chooses item H (8).
  platform.Key(kF3)
      .Check([&] { EXPECT_EQ(platform.Text(12, 27, 27), "Select Stock Item to Insert"); })
      .Key(kEnd)
      .Key(kEnter)
      .Check([&] {
        EXPECT_EQ(platform.Text(16, 34, 13), "Edit Quantity");
        EXPECT_EQ(Trim(platform.Text(18, 22, 25)), "Item H");
        EXPECT_EQ(Trim(platform.Text(19, 22, 7)), "each");
      })
      .Key(kEsc);
  Show();
  EXPECT_EQ(command, "");
  EXPECT_EQ(catalogue.reload, 0);
  // The image held the insertion: H at line 3, former lines 3 to 5 at 4 to 6.
  const std::array<std::int32_t, 6> shifted{1, 2, 8, 3, 4, 5};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(catalogue.record.MItem[i], shifted[i]) << i;
  EXPECT_EQ(ProdBytes(), stored);
  platform.Check([&] { EXPECT_EQ(WindowRow(6), "Item C"); }).Key(kEsc);
  Show();  // read again: the five lines as stored
  EXPECT_EQ(ProductLineCount(catalogue.record), 5);

  // The same insertion saved with a quantity writes the six lines.
  platform.Key(kF3).Key(kEnter).Keys("2.5").Key(kF6);  // the picker keeps its selection: H
  Show();
  const data::ProductRecord r = Stored(1);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(r.MItem[i], shifted[i]) << i;
  EXPECT_EQ(r.MSrc[2], 1);
  EXPECT_EQ(r.MQty[2], 2.5f);
  EXPECT_EQ(r.MQty[3], 3.0f);
  EXPECT_TRUE(platform.Exhausted());
}

TEST_F(ProductViewTest, DeletingLine2Of3IsWrittenAtOnce) {
  WriteProducts({Product(1, "Three", 0, Lines(3))});
  line = 2;
  platform.Key(kF4)
      .Check([&] { EXPECT_TRUE(platform.Showed("Delete the highlighted stock item or arrangement? (Y / N)")); })
      .Key('y');
  Show();
  // No further key: the file already holds the two lines.
  const data::ProductRecord r = Stored(1);
  EXPECT_EQ(r.MItem[0], 1);
  EXPECT_EQ(r.MItem[1], 3);
  EXPECT_EQ(r.MQty[1], 3.0f);
  EXPECT_EQ(r.MItem[2], 0);
  EXPECT_EQ(r.MSrc[2], 0);
  EXPECT_EQ(r.MQty[2], 0.0f);
  EXPECT_EQ(catalogue.reload, 0);

  // Anything but yes changes nothing; the click on the Y cell is a yes.
  const std::string before = ProdBytes();
  platform.Key(kF4).Key('n').Key(kEsc);
  Show();
  EXPECT_EQ(ProdBytes(), before);
  line = 1;
  platform.Key(kF4).Click(14, 63);
  Show();
  EXPECT_EQ(Stored(1).MItem[0], 3);
}

TEST_F(ProductViewTest, EmptyFullAndMissingArrangementErrors) {
  data::ProductRecord full = Product(2, "Full", 0, Lines(8));
  for (int i = 8; i < 30; ++i) {
    full.MSrc[i] = 1;
    full.MItem[i] = 1;
    full.MQty[i] = 1;
  }
  WriteProducts({Product(1, "Empty", 0, {}), full});
  const int bells = platform.Bells();
  platform.Key(kEnter).Key(kF4).Key(kF9);  // F9 ends the call
  Show();
  EXPECT_TRUE(platform.Showed("There are no stock items or arrangements in this product."));
  EXPECT_TRUE(platform.Showed("There are no stock items in this product."));
  EXPECT_TRUE(platform.Showed("Calculating and Sorting ....."));
  EXPECT_TRUE(platform.Showed("No arrangements exist."));
  EXPECT_EQ(command, "@");  // a cancelled insertion
  EXPECT_EQ(platform.Bells(), bells + 3);
  EXPECT_FALSE(catalogue.arrangementList.built);

  number = 2;
  catalogue.reload = 0;
  command.clear();
  platform.Key(kF3).Key(kF9).Key(kEsc);
  Show();
  EXPECT_EQ(command, "\x1b");
  EXPECT_TRUE(platform.Showed("This product contains the maximum 30 items."));
  EXPECT_EQ(platform.Bells(), bells + 5);
  EXPECT_TRUE(platform.Exhausted());
}

TEST_F(ProductViewTest, ArrangementInsertionFromThePicker) {
  std::string arr;
  for (const char* name : {"Zinnia posy", "Aster posy"}) {
    const auto number = static_cast<std::int32_t>(arr.size() / 514 + 1);
    arr += data::EncodeArrangementRecord(testing::Arrangement(number, name, "POSIES", "bunch", 1, 100, {{2, 3}}));  // 3 x 2.00
  }
  kalmira::testing::WriteBytes("ARRNG.DAT", arr);
  WriteProducts({Product(1, "One", 0, Lines(1))});
  // Sort choice 2 (the stored 0): Aster before Zinnia.
  platform.Key(kF9)
      .Check([&] {
        EXPECT_EQ(platform.Text(13, 10, 61), "    DEPT           DESCRIPTION          UNIT      UNIT COST  ");
        EXPECT_EQ(platform.Text(15, 12, 56), "POSIES    Aster posy                 bunch       $6.0000");
      })
      .Key(kEsc);
  Show();
  EXPECT_EQ(command, "@");
  EXPECT_TRUE(catalogue.arrangementList.built);
  command.clear();
  platform.Key(kF9).Key(kEnter).Keys("2").Key(kF6);
  Show();
  const data::ProductRecord r = Stored(1);
  EXPECT_EQ(r.MSrc[0], 2);
  EXPECT_EQ(r.MItem[0], 2);  // Aster
  EXPECT_EQ(r.MQty[0], 2.0f);
  EXPECT_EQ(r.MItem[1], 1);  // the stock line moved down
}

}  // namespace
}  // namespace kalmira::products
