#include "mix/mix_report.h"

#include <gtest/gtest.h>

#include "console/input.h"
#include "console/printer.h"
#include "console/scripted_printer.h"
#include "data/mix_file.h"
#include "data/product_file.h"
#include "data/settings.h"
#include "data/stock_file.h"
#include "forms/scripted_screen.h"
#include "support/fixture_bytes.h"
#include "support/printout.h"
#include "support/temp_dir.h"

namespace kalmira::mix {
namespace {

using namespace console;
using testing::PageNumberLine;
using testing::Pages;

class MixReportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetPrinterDevice(1, &printer);
    screen.platform.SetToday(2024, 3, 15);
    data::CurrentSettings() = data::Settings{};
    data::StockRecord s;
    s.INGRNUM = 1;
    s.ITMDESCR = "Tulip";
    s.UNITCOST = 4.0;
    testing::WriteBytes("STOCK.DAT", data::EncodeStockRecord(s));
    // Product n is priced 10 + n / 100 at cost 4.00 (one tulip).
    std::string products;
    for (int n = 1; n <= 60; ++n) {
      data::ProductRecord p;
      p.MNum = n;
      p.MDescrip = "Product " + std::to_string(n);
      p.CurrPrc = 10 + n / 100.0;
      p.MSrc[0] = 1;
      p.MItem[0] = 1;
      p.MQty[0] = 1;
      products += data::EncodeProductRecord(p);
    }
    testing::WriteBytes("PROD.DAT", products);
  }
  void TearDown() override { SetPrinterDevice(1, nullptr); }

  // A mix of the first n products, quantity 2 each, read as the mix screen reads it.
  MixSession Mix(int n) {
    std::string file;
    for (int i = 1; i <= n; ++i) {
      data::MixEntry e;
      e.description = testing::Pad("Product " + std::to_string(i), 25);
      e.quantity = 2;
      e.number = i;
      file += data::EncodeMixRecord(e);
    }
    testing::WriteBytes("SALES.MMX", file);
    MixSession s;
    s.fileName = "SALES.MMX";
    LoadMixSession(s);
    return s;
  }
  std::string Print(const MixSession& s) {
    printer.printed.clear();
    EXPECT_TRUE(PrintMixReport(s, report));
    return printer.printed.substr(2);
  }

  testing::TempDirectory dir;
  testing::ScriptedScreen screen;
  ScriptedPrinter printer;
  ColourSet colours;
  forms::Report report{colours};
};

TEST_F(MixReportTest, SixtyEntriesOnSixtySixLinePages) {
  report.linesPerPage = 66;
  const MixSession s = Mix(60);
  const std::string printed = Print(s);
  testing::ExpectGolden(KALMIRA_TEST_DATA, "mix_60.prn", " \b" + printed);
  const auto pages = Pages(printed);
  ASSERT_EQ(pages.size(), 2u);
  for (int p = 0; p < 2; ++p) {
    ASSERT_EQ(pages[p].size(), 65u) << p;  // 64 lines, then the page number as line 65
    EXPECT_EQ(pages[p][64], PageNumberLine(p + 1));
    EXPECT_EQ(pages[p][2], "  Report date: 03-15-24        File name: SALES.MMX");
    EXPECT_EQ(pages[p][6].substr(0, 27), " ------------------------- ");
  }
  EXPECT_EQ(pages[0][7], " " + testing::Pad("Product 1", 25) + " " + MixRowText(s.file.entries[0], s.products[0]).substr(25));
  EXPECT_EQ(pages[0][62].substr(0, 12), " Product 56 ");
  EXPECT_EQ(pages[0][63], "");
  EXPECT_EQ(pages[1][7].substr(0, 12), " Product 57 ");
  EXPECT_EQ(pages[1][10].substr(0, 12), " Product 60 ");
  EXPECT_EQ(pages[1][11], " " + std::string(79, '-'));
  EXPECT_EQ(pages[1][12], "                                 $ Totals:" + MixTotalsText(s.totals));
  EXPECT_EQ(pages[1][63], "");
  // Revenue 2 x (600 + 18.30), cost 2 x 60 x 4.
  EXPECT_EQ(MixTotalsText(s.totals), " 1,236.60" + std::string(9, ' ') + "   480.00" + "    756.60");
}

TEST_F(MixReportTest, TheTotalsMoveToANewPageWhenFewerThanFourLinesAreLeft) {
  report.linesPerPage = 66;
  // 54 entries end at line 61: the totals fit on lines 62 and 63.
  // (pages[p][i] is line i + 1)
  auto pages = Pages(Print(Mix(54)));
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_EQ(pages[0][62].substr(0, 10), "          ");
  EXPECT_EQ(pages[0][62].substr(33, 9), "$ Totals:");
  // 55 entries end at line 62: 63 + 4 > 66, so a new page under the header.
  pages = Pages(Print(Mix(55)));
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_EQ(pages[0][61].substr(0, 12), " Product 55 ");
  EXPECT_EQ(pages[0][62], "");
  EXPECT_EQ(pages[0][64], PageNumberLine(1));
  EXPECT_EQ(pages[1][3], "");
  EXPECT_EQ(pages[1][7], " " + std::string(79, '-'));
  EXPECT_EQ(pages[1][8].substr(33, 9), "$ Totals:");
  EXPECT_EQ(pages[1][64], PageNumberLine(2));
}

TEST_F(MixReportTest, TheDialogsSettingsServeItsPrintoutsAndAreNeverSaved) {
  const MixSession s = Mix(3);
  // Lines per page 55 for this printout; Esc; the next visit shows 66 again.
  screen.platform.Check([] { EXPECT_EQ(testing::Chars(11, 51, 2), "66"); })
      .Keys("55")
      .Key(kTab)
      .Key(kF10)
      .Key(kEsc);
  PrintProductMix(s, colours);
  EXPECT_GT(printer.quickOffers, 0);
  const auto pages = Pages(printer.printed.substr(2));
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_EQ(pages[0].size(), 54u);  // the page number on line 54 of a 55-line page
  EXPECT_EQ(testing::ReadBytes("SETUP.DAT"), "");  // created empty, never written
  screen.platform.Check([] { EXPECT_EQ(testing::Chars(11, 51, 2), "66"); }).Key(kEsc);
  PrintProductMix(s, colours);
}

}  // namespace
}  // namespace kalmira::mix
