/*
 * Runs the product printouts against a scripted printer and screen and checks the exact characters
 * that reach the printer. A test writes its products, which also builds the sorted entries, then
 * prints either through the report function directly or through the form with scripted keys. The
 * captured text is split into pages and compared by row, or compared whole with a golden file, a
 * digest or an earlier printout. The highlighted position is shared with the code under test,
 * which moves it while printing, so several tests check that it comes back. The large catalogue at
 * the end repeats this at volume.
 */
#include "products/product_report.h"

#include <gtest/gtest.h>

#include <cmath>

#include "console/input.h"
#include "products/product_report_fixture.h"
#include "support/printout.h"

namespace kalmira::products {
namespace {

using namespace console;
using fixture::Product;
using testing::PageNumberLine;
using testing::Pages;

class ProductReportTest : public fixture::ProductReportFixture {
 protected:
  // Clears the captured text first, so the result holds this printout alone. The choice picks the
  // heading text for the highlighted entry: 1 is that product, 2 its department, 3 all products.
  // It expects the printout to finish, so a test of a cancelled one calls PrintProductReport
  // itself.
  std::string Print(int choice, bool detail, bool notes = true) {
    ProductReportOptions o;
    o.choice = choice;
    o.reportText = ProductReportChoicesOf(entries.Entry(highlighted))[static_cast<std::size_t>(choice)];
    o.detail = detail;
    o.notes = notes;
    printer.printed.clear();
    EXPECT_TRUE(PrintProductReport(entries, highlighted, o, report));
    return printer.printed;
  }
  // The first 48 characters of a product's summary block: 2 blanks, 25 for the description and 21
  // for department and date. Callers compare it with substr(0, 48), so a change of width here must
  // be made there too.
  static std::string Block(int n) {
    char name[32];
    std::snprintf(name, sizeof name, "Product %02d", n);
    return "  " + testing::Pad(name, 25) + " WEDDING     10-21-23";
  }
  // The two-digit numbers make description order equal number order: "Product 02" sorts before
  // "Product 10", so block n on paper is product n.
  void WriteTwenty(std::vector<Product> extra = {}) {
    std::vector<Product> products;
    for (int i = 1; i <= 20; ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "Product %02d", i);
      products.push_back({name});
    }
    for (Product& p : extra) products.push_back(p);
    WriteProducts(products);
  }
};

TEST_F(ProductReportTest, SummaryOfTwentyOnSixtyLinePages) {
  WriteTwenty();
  const std::string printed = Print(3, false);
  testing::ExpectGolden(KALMIRA_TEST_DATA, "product_summary_20.prn", printed);

  // The printout opens with a blank and a backspace; they are cut off before splitting so that row
  // 0 of the first page is its first real line.
  ASSERT_EQ(printed.substr(0, 2), " \b");
  const auto pages = Pages(printed.substr(2));
  ASSERT_EQ(pages.size(), 2u);
  for (int p = 0; p < 2; ++p) {
    ASSERT_EQ(pages[p].size(), 59u);
    EXPECT_EQ(pages[p][58], PageNumberLine(p + 1));
  }
  EXPECT_EQ(pages[0][0], "  Report date 03-15-24     Product(s): All Products");
  EXPECT_EQ(pages[0][6].substr(0, 48), Block(1));
  // The first page has 6 heading rows and each block takes 3, so block 17 starts at 6 + 16 x 3 =
  // 54 and ends at row 56.
  EXPECT_EQ(pages[0][54].substr(0, 48), Block(17));
  EXPECT_EQ(pages[0][57], "");
  EXPECT_EQ(pages[1][0].substr(0, 10), "  |------D");
  // Later pages repeat the column headings without the report date, 4 rows instead of 6, so their
  // first block starts at row 4.
  EXPECT_EQ(pages[1][4].substr(0, 48), Block(18));
  // Cost 4.00 at price 10.00: cost 40 %, gross profit 6.00 and 60 %, required prices
  // 10.000 at 60 % and 9.000 at 5.00.
  EXPECT_EQ(pages[0][6], Block(1) + "           60.0%      $5.0000");
  EXPECT_EQ(pages[0][7], "      $10.00      $4.0000   40.0%     $6.0000   60.0%     $10.000     $9.000");
}

TEST_F(ProductReportTest, HeadingsOnTheFirstPageOnlyAndMargins) {
  WriteTwenty();
  report.topMargin = 2;
  report.bottomMargin = 3;
  report.headingsOnAllPages = false;
  // With 2 margin rows and 6 heading rows the first block starts at row 8; 15 blocks fill rows 8
  // to 52, and the bottom margin sends block 16 to the second page.
  const auto pages = Pages(Print(3, false).substr(2));
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_EQ(pages[0][2].substr(0, 13), "  Report date");
  EXPECT_EQ(pages[1][0], "");
  EXPECT_EQ(pages[1][1], "");
  EXPECT_EQ(pages[1][2].substr(0, 48), Block(16));
}

TEST_F(ProductReportTest, AProductWithThreeNotesNeedsSixLinesAndMovesToTheNextPage) {
  // 16 blocks end at line 54; the 17th with three notes needs 6: 55 + 6 >= 60.
  std::vector<Product> products;
  for (int i = 1; i <= 17; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "Product %02d", i);
    products.push_back({name});
  }
  products[16].note1 = "a";
  products[16].note2 = "b";
  products[16].note3 = "c";
  WriteProducts(products);
  auto pages = Pages(Print(3, false).substr(2));
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_EQ(pages[1][4].substr(0, 48), Block(17));
  // The block's own two lines are at rows 4 and 5 and the notes at 6 to 8, so finding the third
  // note here shows the block was kept whole.
  EXPECT_EQ(pages[1][8], "   " + testing::Pad("c", 74));
  // With notes off the same product needs only 3 lines and fits on the first page again.
  pages = Pages(Print(3, false, false).substr(2));
  EXPECT_EQ(pages[0][54].substr(0, 48), Block(17));
}

TEST_F(ProductReportTest, DetailPrintsAPageForEachProductOfTheDepartmentInEitherCase) {
  WriteProducts({{"Bridal bouquet", "Wedding", 0, 2.5, 40, {{1, 1, 2}, {2, 1, 3}, {1, 2, 1}}, "Order 2 days ahead"},
                 {"Corsage", "WEDDING"},
                 {"Table piece", "EVENTS"}});
  // The department choice on "Bridal bouquet" (Wedding) takes "WEDDING" too.
  while (data::ProductEntryDescription(entries.Entry(highlighted)).substr(0, 6) != "Bridal") ++highlighted;
  const std::string printed = Print(2, true);
  testing::ExpectGolden(KALMIRA_TEST_DATA, "product_detail.prn", printed);
  const auto pages = Pages(printed.substr(2));
  // "Table piece" belongs to EVENTS and gets no page.
  ASSERT_EQ(pages.size(), 2u);
  // Dept/Description order: the WEDDING run, then the Wedding run.
  EXPECT_EQ(pages[0][3], "     Description: Corsage                  ");
  const std::vector<std::string>& bridal = pages[1];
  EXPECT_EQ(bridal[3], "     Description: Bridal bouquet           ");
  EXPECT_EQ(bridal[8], "S Rose red                   FLOWERS       2.00  each        $1.0000     $2.0000");
  EXPECT_EQ(bridal[9], "A Rose posy                  POSIES        3.00  posy        $2.0000     $6.0000");
  // 2 roses at 1.00, 3 posies at 2.00 and 1 ribbon at 0.25: 2.00 + 6.00 + 0.25 = 8.25.
  EXPECT_EQ(bridal[12], "                                        |        Total defined cost:     $8.2500");
  // Price 0: cost % and gross profit % print as 0.0.
  EXPECT_EQ(bridal[13], "                                        |                    Cost %:      0.0%");
  // The required price leaves 60 % for cost: 8.25 / 0.60 = 13.75. The gross profit is the price
  // less the cost, 0 - 8.25.
  EXPECT_EQ(bridal[18], " Gross %:     40.0%    =      $13.750   |              Gross profit:    -$8.2500");
  EXPECT_EQ(bridal[19], "                                        |            Gross profit %:      0.0%");
  EXPECT_EQ(bridal[22], "   " + testing::Pad("Order 2 days ahead", 74));
  EXPECT_EQ(bridal.back(), "");
}

TEST_F(ProductReportTest, OneProductEndsWithAFormFeedAndNoPageNumber) {
  WriteTwenty();
  // Entry 4 is "Product 04", because the descriptions sort in number order.
  highlighted = 4;
  const std::string printed = Print(1, false);
  const auto pages = Pages(printed.substr(2));
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_EQ(pages[0].size(), 10u);
  EXPECT_EQ(pages[0][0], "  Report date 03-15-24     Product(s): Product 04               ");
  EXPECT_EQ(pages[0][6].substr(0, 48), Block(4));
  EXPECT_EQ(printed.back(), '\f');
  EXPECT_EQ(highlighted, 4);
}

TEST_F(ProductReportTest, TheFormSavesItsSettingsOnEscAsWellAsOnF10) {
  WriteTwenty();
  // Top margin 3, then Esc: nothing printed, the margin kept for the next visit.
  screen.platform.Key(kTab).Keys("3").Key(kTab).Key(kEsc);
  PrintProducts(entries, highlighted, colours);
  EXPECT_EQ(printer.printed, "");
  std::string setup = testing::ReadBytes("SETUP.DAT");
  ASSERT_EQ(setup.size(), 54u);
  // Offset 27 holds the top margin just typed. The values checked after it were not touched by any
  // key, so the form writes its whole state and not only the changed field.
  EXPECT_EQ(setup[27], 3);
  EXPECT_EQ(setup[31], 60);
  EXPECT_EQ(setup[33], 'S');
  EXPECT_EQ(setup[52], 1);

  // The next visit shows 3 and prints with it.
  data::CurrentSettings() = data::Settings{};
  // The settings in memory were just reset, so the 3 shown here can only have come from SETUP.DAT.
  screen.platform.Check([] { EXPECT_NE(testing::Chars(8, 51, 2).find('3'), std::string::npos); })
      .Key(kF10)
      .Key(kEsc);
  PrintProducts(entries, highlighted, colours);
  EXPECT_GT(printer.quickOffers, 0);  // the printer is asked with QuickPrinterReady
  const auto pages = Pages(printer.printed.substr(2));
  // Rows 0 to 2 are the margin, which moves the report date to row 3.
  EXPECT_EQ(pages[0][3].substr(0, 13), "  Report date");
}

}  // namespace
}  // namespace kalmira::products

namespace kalmira::products {
namespace {

TEST_F(ProductReportTest, DamagedRecordsPrintBlankItemsAtNoCostAndNeverStopTheReport) {
  // Lines naming a stock item and an arrangement beyond the files and a negative number,
  // a price that is no number, and a partial record at the end of PROD.DAT.
  WriteProducts({{"Broken", "WEDDING", std::nan(""), 5, 60, {{1, 999999, 2}, {2, 77, 1}, {1, -3, 1}}}, {"Fine"}});
  // WriteProducts has already built the entries, so they are built again after the tail is added.
  // The two pages expected below show that the partial record does not count as a product.
  testing::WriteBytes("PROD.DAT", testing::ReadBytes("PROD.DAT") + std::string(100, 'x'));
  data::BuildProductEntries(entries);
  const auto pages = Pages(Print(3, true).substr(2));
  ASSERT_EQ(pages.size(), 2u);
  const std::vector<std::string>& broken = pages[0];
  EXPECT_EQ(broken[3], "     Description: Broken                   ");
  // The description, department and unit columns stay blank at full width, so the quantity and the
  // zero costs keep their places.
  EXPECT_EQ(broken[8], "S " + std::string(25 + 2 + 8 + 2, ' ') + "    2.00  " + std::string(7, ' ') + "  " +
                           "   $0.0000     $0.0000");
  EXPECT_EQ(broken[9].substr(0, 2), "A ");
  EXPECT_EQ(broken[12], "                                        |        Total defined cost:     $0.0000");
  // The price that is no number prints as zero.
  EXPECT_EQ(broken[15], " DESIRED GROSS PROFIT    REQUIRED PRICE |     Current selling price:     $0.00");
  EXPECT_EQ(pages[1][3], "     Description: Fine                     ");
}

}  // namespace
}  // namespace kalmira::products

namespace kalmira::products {
namespace {

TEST_F(ProductReportTest, ACancelAtTheNotReadyPromptStopsThePrintoutAndPutsTheSelectionBack) {
  WriteTwenty();
  highlighted = 7;
  // The printer stops taking characters in the middle of the fifth block; Esc cancels.
  printer.RefuseAt(2 + 6 * 80);
  screen.platform.Check([] { EXPECT_NE(testing::Chars(12, 1, 80).find("Printer not ready."), std::string::npos); })
      .Key(kEsc);
  ProductReportOptions o;
  o.choice = 3;
  // Called directly because Print expects success. A cancel returns false and also sets the
  // report's cancelled flag.
  EXPECT_FALSE(PrintProductReport(entries, highlighted, o, report));
  EXPECT_TRUE(report.cancelled);
  EXPECT_EQ(printer.printed.size(), 2u + 6 * 80);  // nothing after the refused character
  // A cancelled printout sends no form feed, so the unfinished page is not ejected.
  EXPECT_EQ(printer.printed.find('\f'), std::string::npos);
  EXPECT_EQ(printer.jobsAbandoned, 1);
  EXPECT_EQ(highlighted, 7);
  EXPECT_TRUE(screen.platform.Exhausted());
}

}  // namespace
}  // namespace kalmira::products

#include "support/generated_catalogue.h"

namespace kalmira::products {
namespace {

// 1,500 products over 2,000 stock items and 300 arrangements, free and missing ones
// among them, in Dept/Description order: the printouts keep the bytes (here digests and
// sizes) that the product-by-product writer gave, and a refusal deep in a detail
// printout shows the prompt while the product it falls in is highlighted.
class LargeProductReportTest : public ProductReportTest {
 protected:
  // The base SetUp comes first because the generated files replace its small catalogues. SETUP.DAT
  // must be written and the settings reset before the entries are built, or they would not take
  // the sort choice from the file.
  void SetUp() override {
    ProductReportTest::SetUp();
    testing::WriteGeneratedStock(2000, 21);
    testing::WriteGeneratedArrangements(300, 2000, 22);
    testing::WriteGeneratedProducts(1500, 2000, 300, 23);
    std::string setup(54, '\0');
    setup[25] = 2;  // the product sort choice: Dept/Description
    testing::WriteBytes("SETUP.DAT", setup);
    data::CurrentSettings() = data::Settings{};
    data::BuildProductEntries(entries);
  }
};

// The sizes and digests stand for the whole text, so any change to layout, rounding or order fails
// here. A differing size points to added or lost characters, an equal size with another digest to
// altered ones.
TEST_F(LargeProductReportTest, PrintoutsKeepTheirBytes) {
  struct Case {
    int choice, top;
    bool detail, notes;
    std::size_t size;
    std::uint64_t digest;
  };
  const Case cases[] = {
      {3, 2, true, true, 2784055, 0xab5c1edcb743aa8cULL},
      {2, 0, true, false, 476458, 0xece59d0a28764f4eULL},
      {3, 1, false, true, 314742, 0x65a1c12c94d8da36ULL},
  };
  // Choice 2 prints the department of this entry, so its size and digest depend on 700 as well as
  // on the generated data.
  highlighted = 700;
  for (const Case& c : cases) {
    report.topMargin = c.top;
    const std::string printed = Print(c.choice, c.detail, c.notes);
    EXPECT_EQ(printed.size(), c.size) << c.choice;
    EXPECT_EQ(testing::Digest(printed), c.digest) << c.choice;
    EXPECT_EQ(highlighted, 700);
  }
}

TEST_F(LargeProductReportTest, ARefusalDeepInADetailPrintoutResumesWithTheProductHighlighted) {
  // An undisturbed printout serves as the reference and gives the offset at which entry 1100
  // begins.
  const std::string before = Print(3, true);
  const std::int32_t k = 1100;
  const std::string title = "     Description: " + std::string(data::ProductEntryDescription(entries.Entry(k)));
  // The search takes the first match, so the description of entry 1100 must not occur on an
  // earlier page.
  const std::size_t at = before.find(title);
  ASSERT_NE(at, std::string::npos);
  printer.RefuseAt(at);
  screen.platform.Check([&] { EXPECT_EQ(highlighted, k); }).Key(kEnter);
  // The strings are compared inside EXPECT_TRUE so that a failure does not dump two very long
  // printouts.
  EXPECT_TRUE(Print(3, true) == before);  // resumed without a character twice
  EXPECT_EQ(highlighted, 1);
  EXPECT_TRUE(screen.platform.Exhausted());
}

}  // namespace
}  // namespace kalmira::products
