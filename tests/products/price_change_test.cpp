/*
 * Checks which products are listed because their price lies too far from a price required by the
 * desired gross profit, either cost / (1 - percent / 100) or cost plus a dollar amount. The first
 * tests call the comparison, the line texts and the threshold parser directly on a record built in
 * memory. The later ones write products through the fixture and run the display, the printout and
 * the criteria form on scripted keys, then read back the screen, the printed pages and the setup
 * file. Thresholds are whole ten-thousandths throughout, so 500 means 0.05.
 */
#include "products/price_change.h"

#include <gtest/gtest.h>

#include <cmath>

#include "console/input.h"
#include "console/masks.h"
#include "console/numtext.h"
#include "products/product_report_fixture.h"
#include "support/printout.h"
#include "support/recording_platform.h"

namespace kalmira::products {
namespace {

using namespace console;
using fixture::Product;
using testing::PageNumberLine;
using testing::Pages;

// The cost is not part of the record; callers hand it to ComparePrices separately, so a case can
// pair any cost with these prices.
data::ProductRecord Record(double price, double dgpDollar, float dgpPercent) {
  data::ProductRecord r;
  r.MNum = 1;
  r.MDescrip = testing::Pad("Vase", 25);
  r.MDept = testing::Pad("GIFTS", 8);
  r.CurrPrc = price;
  r.DGPDllar = dgpDollar;
  r.DGPPrcnt = dgpPercent;
  return r;
}

TEST(PriceChangeCompareTest, QualifiesAtEachRequiredPriceThatIsFarEnoughFromThePrice) {
  struct Case {
    const char* name;
    double price, dgpDollar;
    float dgpPercent, cost;
    std::int64_t tPercent, tDollar;
    bool byPercent, byDollar;
  };
  // In the rounding case the threshold is 0.0001 and the raw difference 0.0004, which would list
  // the product; after rounding, both sides are 10.000 and the difference is 0.
  const std::vector<Case> cases{
      // The example: r% = 4 / 40 x 100 = 10.000 is the price; r$ = 9.000 is 1.00 away.
      {"dollar only", 10, 5, 60, 4, 500, 500, false, true},
      {"percent only", 10, 6, 68, 4, 500, 500, true, false},  // r% 12.500, r$ 10.000
      {"both", 10, 5, 68, 4, 500, 500, true, true},           // r% 12.500, r$ 9.000
      // Differences exactly equal to the thresholds list the product.
      {"equal to the thresholds", 10.05, 6, 60, 4, 500, 500, true, true},
      {"nothing far enough", 10, 6.01, 60, 4, 500, 500, false, false},
      // Both sides are rounded to three places first: r$ = 9.9996 reads as 10.000.
      {"rounded before comparing", 10, 5.9996, 60, 4, 1, 1, false, false},
      // 100 % cannot be typed; the required price at it is 0.
      {"desired GP 100 %", 10, 6, 100, 4, 500, 500, true, false},
  };
  for (const Case& c : cases) {
    const PriceChange p = ComparePrices(Record(c.price, c.dgpDollar, c.dgpPercent), c.cost, {c.tPercent, c.tDollar});
    EXPECT_EQ(p.byPercent, c.byPercent) << c.name;
    EXPECT_EQ(p.byDollar, c.byDollar) << c.name;
  }
}

TEST(PriceChangeCompareTest, TheResultIsThatOfTheThreeDecimalTextsAroundEveryThreshold) {
  // Reference: both prices through a three-decimal mask and read back, the difference
  // in ten-thousandths.
  auto reference = [](double a, double b, std::int64_t t) {
    const double ra = console::TextValue(console::FormatMask(a, "##########.###"));
    const double rb = console::TextValue(console::FormatMask(b, "##########.###"));
    // Rounding to whole ten-thousandths removes binary noise from the subtraction, so a difference
    // of 0.05 counts as exactly 500 and meets a threshold of 500.
    return std::llround(std::fabs(ra - rb) * 10000.0) >= t;
  };
  int checked = 0;
  // Rounded prices differ by whole thousandths, that is by multiples of 10 here. The threshold
  // 12345 falls between two of them, so it is first met at a difference of 1.235. The 81 steps
  // reach 0.0052 to either side of a threshold, enough to cross several rounding edges.
  for (std::int64_t t : {10, 100, 500, 12345}) {
    for (int step = -40; step <= 40; ++step) {
      // Prices around cost + DGPDllar +/- the threshold, in steps of 0.00013.
      const double dollars = 5.0 + static_cast<double>(t) / 10000.0 + step * 0.00013;
      // At 50 % the required price is 5 / 0.5 = 10, the price itself, so the dollar side alone is
      // under test.
      const PriceChange c = ComparePrices(Record(10, dollars, 50), 5, {t, t});
      EXPECT_EQ(c.byDollar, reference(10, 5.0f + dollars, t)) << t << " " << step;
      ++checked;
    }
  }
  EXPECT_EQ(checked, 4 * 81);
}

// A price that does not qualify leaves its column blank, so the dollar price stays in place: on
// the display 13 blanks and 11 characters take the same 24 columns as two prices of 12. With the
// percent price alone, the display line ends right after it.
TEST(PriceChangeCompareTest, LinesShowTheQualifyingRequiredPrices) {
  const PriceChange dollar = ComparePrices(Record(10, 5, 60), 4, {500, 500});
  EXPECT_EQ(PriceChangeDisplayLine(dollar),
            testing::Pad("Vase", 25) + " GIFTS     " + "    $10.00" + std::string(13, ' ') + "     $9.000");
  EXPECT_EQ(PriceChangePrintLine(dollar),
            "    " + testing::Pad("Vase", 25) + "  GIFTS    " + "    $10.00" + std::string(15, ' ') + "     $9.000");
  const PriceChange both = ComparePrices(Record(10, 5, 68), 4, {500, 500});
  EXPECT_EQ(PriceChangeDisplayLine(both),
            testing::Pad("Vase", 25) + " GIFTS     " + "    $10.00" + "     $12.500" + "      $9.000");
  EXPECT_EQ(PriceChangePrintLine(both),
            "    " + testing::Pad("Vase", 25) + "  GIFTS    " + "    $10.00" + "      $12.500" + "       $9.000");
  const PriceChange percent = ComparePrices(Record(10, 6, 68), 4, {500, 500});
  EXPECT_EQ(PriceChangeDisplayLine(percent), testing::Pad("Vase", 25) + " GIFTS     " + "    $10.00" + "     $12.500");
}

// The text is scaled by 10000: " .05" with its leading blank gives 500, and 1000 gives 10000000.
TEST(PriceChangeCompareTest, ThresholdTextsReadAsCurrency) {
  std::int64_t c = 0;
  EXPECT_TRUE(ThresholdValue(" .05", c));
  EXPECT_EQ(c, 500);
  EXPECT_TRUE(ThresholdValue("1000", c));
  EXPECT_EQ(c, 10000000);
  EXPECT_TRUE(ThresholdValue("0.001", c));
  EXPECT_EQ(c, 10);
}

class PriceChangeTest : public fixture::ProductReportFixture {
 protected:
  // n products priced 10 at cost 4 with desired GP $ 5: each is listed at 9.000.
  void WriteQualifying(int n, int every = 1) {
    std::vector<Product> products;
    for (int i = 1; i <= n; ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "Product %02d", i);
      // With 6.0 the required price is 4 + 6 = 10, equal to the price, so the product is not
      // listed for its dollar amount. A value of every above n therefore leaves no product with
      // 5.0.
      products.push_back({name, "WEDDING", 10, i % every == 0 ? 5.0 : 6.0});
    }
    WriteProducts(products);
  }
  // Row k of the list window, counted from 1: k = 1 is screen row 9 and k = 13 is row 21.
  std::string WindowRow(int k) const { return testing::Chars(8 + k, 5, 71); }
};

// Thirty entries fill two windows of 13 and leave 4 for a third, whose fifth row must be blank
// again. Exhausted at the end shows that the third key was also waited for.
TEST_F(PriceChangeTest, TheDisplayPausesAfterThirteenAndTwentySixLinesAndAfterTheLastEntry) {
  WriteQualifying(30);
  std::vector<std::string> firstRows;
  screen.platform
      .Check([&] {
        EXPECT_EQ(WindowRow(1).substr(0, 10), "Product 01");
        EXPECT_EQ(WindowRow(13).substr(0, 10), "Product 13");
      })
      .Key(' ')
      .Check([&] {
        EXPECT_EQ(WindowRow(1).substr(0, 10), "Product 14");
        EXPECT_EQ(WindowRow(13).substr(0, 10), "Product 26");
      })
      .Key(' ')
      .Check([&] {
        EXPECT_EQ(WindowRow(4).substr(0, 10), "Product 30");
        EXPECT_EQ(WindowRow(5), std::string(71, ' '));
        EXPECT_EQ(testing::Chars(12, 1, 80).find("No records"), std::string::npos);
      })
      .Key(' ');
  ShowPriceChanges(entries, {500, 500}, " .05", " .05", colours);
  EXPECT_TRUE(screen.platform.Exhausted());
  EXPECT_EQ(testing::Chars(4, 53, 9), " .05   .0");
}

TEST_F(PriceChangeTest, WithNothingListedTheDisplayShowsNoRecordsMeetTheCriteria) {
  WriteQualifying(3, 1000);  // none has desired GP $ 5
  screen.platform.Check([&] {
    EXPECT_NE(testing::Chars(12, 1, 80).find("No records meet the criteria."), std::string::npos);
    EXPECT_EQ(WindowRow(1), std::string(71, ' '));
  }).Key(kEnter);
  ShowPriceChanges(entries, {500, 500}, " .05", " .05", colours);
  EXPECT_TRUE(screen.platform.Exhausted());
}

TEST_F(PriceChangeTest, ThePrintoutRepeatsItsHeaderOnEveryPageUnderTheTopMargin) {
  WriteQualifying(60);
  report.topMargin = 2;
  report.bottomMargin = 2;
  ASSERT_TRUE(PrintPriceChanges(entries, {500, 500}, " .05", " .05", report));
  testing::ExpectGolden(KALMIRA_TEST_DATA, "price_changes.prn", printer.printed);
  // The page checks leave out the first two characters of the printout; the golden file comparison
  // above includes them.
  const auto pages = Pages(printer.printed.substr(2));
  ASSERT_EQ(pages.size(), 2u);
  for (std::size_t p = 0; p < pages.size(); ++p) {
    ASSERT_EQ(pages[p].size(), 59u);
    EXPECT_EQ(pages[p][0], "");
    EXPECT_EQ(pages[p][1], "");
    EXPECT_EQ(pages[p][2], "    03-15-24                 MENU ITEM PRICE CHANGES                  ");
    EXPECT_EQ(pages[p][4], "    Where change from current price is a minimum +/-  .05    .05");
    EXPECT_EQ(pages[p][58], PageNumberLine(static_cast<int>(p) + 1));
  }
  // After entry 47, L is 57 and bottom margin + L + 1 reaches 60: entry 48 goes on page 2.
  EXPECT_EQ(pages[0][9].substr(4, 10), "Product 01");
  // Entry n stands at index n + 8 on the first page, so entry 47 is at 55, and the 13 entries left
  // over start the second page at index 9 again.
  EXPECT_EQ(pages[0][55].substr(4, 10), "Product 47");
  EXPECT_EQ(pages[0][56], "");
  EXPECT_EQ(pages[1][9].substr(4, 10), "Product 48");
}

TEST_F(PriceChangeTest, APrintoutWithNothingListedPrintsTheHeaderPageAndSaysSo) {
  WriteQualifying(3, 1000);
  // A second platform records what is shown while printing. The fixture's platform is put back
  // before this local one goes out of scope.
  testing::RecordingPlatform recording;
  SetPlatform(&recording);
  ASSERT_TRUE(PrintPriceChanges(entries, {500, 500}, " .05", " .05", report));
  SetPlatform(&screen.platform);
  EXPECT_TRUE(recording.Showed("No records meet the criteria."));
  const auto pages = Pages(printer.printed.substr(2));
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_EQ(pages[0].size(), 59u);
  EXPECT_EQ(pages[0][6].substr(0, 8), "    ----");
  EXPECT_EQ(pages[0][7], "");
}

TEST_F(PriceChangeTest, TheCriteriaAreSavedWhenThePrintoutStartsAndNotOnEsc) {
  WriteQualifying(2);
  // Compare1 becomes 1, printed; Compare2 becomes 2, then Esc.
  screen.platform.Keys("1").Key(kTab).Key(kF10).Keys("2").Key(kTab).Key(kEsc);
  PriceChanges(entries, colours);
  const std::string setup = testing::ReadBytes("SETUP.DAT");
  ASSERT_EQ(setup.size(), 54u);
  // Reads eight bytes, lowest first, by starting at the highest. For 1.00 the last two steps give
  // 0x27, then 0x27 x 256 + 0x10 = 10000. The cast to unsigned char keeps a byte above 127 from
  // turning negative and setting the higher bits.
  auto currency = [&](std::size_t off) {
    std::int64_t v = 0;
    for (int i = 7; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(setup[off + static_cast<std::size_t>(i)]);
    return v;
  };
  EXPECT_EQ(currency(36), 10000);
  EXPECT_EQ(currency(44), 100);  // 0.01, the default; the 2 typed before Esc is not kept
  EXPECT_GT(printer.quickOffers, 0);
  // Both products are 1.00 from 9.000: listed at the dollar amount; the printout used
  // the defaults 2, 2, 60 for the page.
  const auto pages = Pages(printer.printed.substr(2));
  // The price 10.00 is exactly 1.00 from 9.000, and a difference equal to the threshold is enough.
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_EQ(pages[0][0], "");
  EXPECT_EQ(pages[0][9].substr(4, 10), "Product 01");
  EXPECT_EQ(pages[0][10].substr(4, 10), "Product 02");
}

}  // namespace
}  // namespace kalmira::products

namespace kalmira::products {
namespace {

TEST_F(PriceChangeTest, AProductWithoutDescriptionIsPrintedButNotDisplayed) {
  // Its entry lies after the last entry with a description: the display stops before it.
  WriteProducts({{"Product 01", "WEDDING", 10, 5}, {"", "ZZZ", 10, 5}});
  ASSERT_EQ(entries.shown, 1);
  ASSERT_EQ(entries.slots, 2);
  // The third argument limits how many entries are looked at. Passing shown stops after the first,
  // while the printout below also reaches the second slot.
  EXPECT_EQ(SelectPriceChanges(entries, {500, 500}, entries.shown).size(), 1u);
  ASSERT_TRUE(PrintPriceChanges(entries, {500, 500}, " .05", " .05", report));
  const auto pages = Pages(printer.printed.substr(2));
  EXPECT_EQ(pages[0][7].substr(4, 10), "Product 01");
  EXPECT_EQ(pages[0][8], "    " + std::string(25, ' ') + "  ZZZ      " + "    $10.00" + std::string(15, ' ') + "     $9.000");
}

}  // namespace
}  // namespace kalmira::products
