// The product and product mix reports in the built program: a product's detail report
// from F10 of the product listing and a mix report from F10 of the mix screen, both to
// the spool file LPT1.PRN.
#include <gtest/gtest.h>

#include <cstdint>
#include <algorithm>
#include <cstring>
#include <fstream>
#include <string>

#include "e2e/file_bytes.h"
#include "e2e/pty_terminal.h"

namespace kalmira::e2e {
namespace {

std::string StockItem(std::int32_t number, std::string_view descr, double unitCost) {
  std::string b(257, '\0');
  PutText(b, 0, 25, descr);
  PutText(b, 25, 10, "");
  PutText(b, 35, 8, "FLOWERS");
  PutText(b, 43, 14, "");
  PutText(b, 61, 7, "stem");
  PutText(b, 86, 159, "");
  Put(b, 245, &number, 4);
  Put(b, 249, &unitCost, 8);
  return b;
}

// A product of qty stems of stock item `item`, priced `price`, desired GP 60 % and $5.
std::string Product(std::int32_t number, std::string_view descr, double price, std::int32_t item, float qty) {
  std::string b(581, '\0');
  PutText(b, 0, 25, descr);
  PutText(b, 25, 8, "WEDDING");
  const float pct = 60;
  const double dollars = 5;
  const std::int16_t date = 16000;
  Put(b, 33, &pct, 4);
  Put(b, 37, &dollars, 8);
  Put(b, 45, &price, 8);
  Put(b, 53, &date, 2);
  PutText(b, 55, 222, "");
  Put(b, 277, &number, 4);
  PutProductLine(b, 0, 1, item, qty);
  return b;
}

class ReportsE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = MakeTempDir();
    ASSERT_FALSE(dir.empty());
    WriteFile(dir + "/STOCK.DAT", StockItem(1, "Red rose", 1.0) + StockItem(2, "Tulip", 0.5));
    WriteFile(dir + "/PROD.DAT", Product(1, "Rose bouquet", 10.0, 1, 4) + Product(2, "Tulip vase", 6.0, 2, 6));
    WriteFile(dir + "/SALES.MMX", MixRecord("Rose bouquet", 3, 1) + MixRecord("Tulip vase", 2, 2));
    std::string setup(54, '\0');
    setup[25] = 1;    // products in record order
    setup[33] = 'D';  // the product report in detail
    WriteFile(dir + "/SETUP.DAT", setup);
  }
  void TearDown() override { RemoveTree(dir); }

  // Waits until the spool file holds `formFeeds` form feeds and the "Please wait" box
  // has gone.
  void WaitForPrintout(PtyTerminal& term, std::size_t formFeeds) {
    ASSERT_TRUE(term.WaitUntil([&] {
      const std::string p = ReadFile(dir + "/LPT1.PRN");
      return static_cast<std::size_t>(std::count(p.begin(), p.end(), '\f')) >= formFeeds;
    })) << term.Screen();
    ASSERT_TRUE(term.WaitForGone("Please wait while printing")) << term.Screen();
  }

  std::string dir;
};

TEST_F(ReportsE2E, AProductDetailReportAndAMixReportGoToTheSpoolFile) {
  PtyTerminal term;
  ASSERT_TRUE(term.Start(KALMIRA_BINARY, {}, dir, {"TERM=xterm-256color", "KALMIRA_LPT1="}));
  ASSERT_TRUE(term.WaitForText("MAIN MENU"));
  term.Send("3");
  ASSERT_TRUE(term.WaitForText("Rose bouquet")) << term.Screen();
  term.Send(keys::kF10);
  ASSERT_TRUE(term.WaitForText("Product Printing")) << term.Screen();
  term.Send(keys::kF10);  // the highlighted product alone, in detail
  WaitForPrintout(term, 1);
  const std::string product = ReadFile(dir + "/LPT1.PRN");
  EXPECT_EQ(product.substr(0, 2), " \b");
  EXPECT_NE(product.find("     Description: Rose bouquet             \n\r"), std::string::npos);
  EXPECT_NE(product.find("S Red rose                   FLOWERS       4.00  stem        $1.0000     $4.0000\n\r"),
            std::string::npos);
  EXPECT_NE(product.find(" Gross $:     $5.0000  =       $9.000   |\n\r"), std::string::npos);
  EXPECT_EQ(product.find("Page"), std::string::npos);
  EXPECT_EQ(product.back(), '\f');
  term.Send(keys::kEsc);
  ASSERT_TRUE(term.WaitForText("Product Listing")) << term.Screen();
  term.Send(keys::kEsc);
  ASSERT_TRUE(term.WaitForText("MAIN MENU")) << term.Screen();

  term.Send("4");
  ASSERT_TRUE(term.WaitForText("SALES.MMX")) << term.Screen();
  term.Send(keys::kEnter);
  ASSERT_TRUE(term.WaitForText("Tulip vase")) << term.Screen();
  term.Send(keys::kF10);
  ASSERT_TRUE(term.WaitForText("Print Product Mix")) << term.Screen();
  term.Send(keys::kF10);
  WaitForPrintout(term, 2);
  const std::string mix = ReadFile(dir + "/LPT1.PRN").substr(product.size());
  EXPECT_EQ(mix.substr(0, 2), " \b");
  EXPECT_NE(mix.find("        File name: SALES.MMX\n\r"), std::string::npos);
  EXPECT_NE(mix.find(" Rose bouquet                  3.0   10.00    30.00    4.000    12.00     18.00\n\r"),
            std::string::npos);
  EXPECT_NE(mix.find(std::string(33, ' ') + "$ Totals:    42.00" + std::string(9, ' ') + "    18.00     24.00\n\r"),
            std::string::npos);
  EXPECT_NE(mix.find(std::string(36, ' ') + "Page  1\r\f"), std::string::npos);
  term.Send(keys::kEsc);
  ASSERT_TRUE(term.WaitForGone("Print Product Mix")) << term.Screen();
  term.Send(keys::kEsc);
  ASSERT_TRUE(term.WaitForText("Select a file")) << term.Screen();
  term.Send(keys::kEsc);
  ASSERT_TRUE(term.WaitForText("MAIN MENU")) << term.Screen();
  term.Send("5");
  ASSERT_TRUE(term.WaitExit());
  EXPECT_EQ(term.ExitStatus(), 0);
  // The product dialog saved its settings; the mix dialog wrote nothing.
  const std::string setup = ReadFile(dir + "/SETUP.DAT");
  ASSERT_EQ(setup.size(), 54u);
  EXPECT_EQ(setup[31], 60);
  EXPECT_EQ(setup[33], 'D');
}

}  // namespace
}  // namespace kalmira::e2e
