/*
 * Checks the 581-byte product record, the numbering and freeing of records in PROD.DAT, and the
 * costs and prices worked out from a product's lines. One hand-laid byte string feeds the
 * decoding, file and costing tests, so the layout is tested against literal bytes and not against
 * the encoder. Stock and arrangement records come from their own encoders. File tests work in a
 * scratch directory and must write the data files before the call they test; rewriting ARRNG.DAT
 * between calls changes the next cost.
 */
#include "data/product_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <cmath>
#include <limits>

#include "data/arrangement_file.h"
#include "data/product_cost.h"
#include "data/stock_file.h"
#include "support/fixture_bytes.h"

namespace kalmira::data {
namespace {

using testing::Hex;
using testing::Pad;
using testing::Poke;
using testing::ReadBytes;
using testing::ScratchDir;
using testing::WriteBytes;


// Hand-written from the layout: "Bridal bouquet" WEDDING, 50 % and $10.00 desired, price
// $40.00 of day 16000, number 3; line 1 = 2 x stock item 2, line 2 = 1 x arrangement 1.
std::string FixtureProduct(std::int32_t number = 3) {
  std::string r(581, '\0');
  Poke(r, 0, Pad("Bridal bouquet", 25));
  Poke(r, 25, Pad("WEDDING", 8));
  Poke(r, 33, Hex("00 00 48 42"));              // DGPPrcnt 50.0f
  Poke(r, 37, Hex("00 00 00 00 00 00 24 40"));  // DGPDllar 10.0
  Poke(r, 45, Hex("00 00 00 00 00 00 44 40"));  // CurrPrc 40.0
  // Low byte first: 0x3e80 is 16000.
  Poke(r, 53, Hex("80 3e"));                    // PriceDate 16000
  Poke(r, 55, Pad("white only", 74));
  Poke(r, 129, Pad("", 74));
  Poke(r, 203, Pad("", 74));
  // Only the low byte of the number is stored, so it must stay within 0 to 255.
  Poke(r, 277, std::string(1, static_cast<char>(number)) + Hex("00 00 00"));
  Poke(r, 281, Hex("01 00 02 00"));              // MSrc 1, 2
  Poke(r, 341, Hex("02 00 00 00 01 00 00 00"));  // MItem 2, 1
  Poke(r, 461, Hex("00 00 00 40 00 00 80 3f"));  // MQty 2.0f, 1.0f
  return r;
}

// Number 0 makes a free record, whose cost must be ignored even when it is not zero.
std::string StockWithUnitCost(std::int32_t number, double unitCost) {
  data::StockRecord s;
  s.INGRNUM = number;
  s.UNITCOST = unitCost;
  return data::EncodeStockRecord(s);
}

// Arrangement 1: 12 x stock 1 + 1 x stock 2, the given quantity and yield.
std::string Arrangement(std::int32_t number, float qty, float yield) {
  data::ArrangementRecord a;
  a.Number = number;
  a.RQty = qty;
  a.RYield = yield;
  a.LineItem[0] = 1;
  a.LineQty[0] = 12;
  a.LineItem[1] = 2;
  a.LineQty[1] = 1;
  return data::EncodeArrangementRecord(a);
}

TEST(ProductRecordLayout, DecodesHandWrittenRecordAndRoundTrips) {
  const std::string bytes = FixtureProduct();
  const ProductRecord r = DecodeProductRecord(bytes);
  EXPECT_EQ(r.MDescrip, Pad("Bridal bouquet", 25));
  EXPECT_EQ(r.MDept, Pad("WEDDING", 8));
  EXPECT_EQ(r.DGPPrcnt, 50.0f);
  EXPECT_EQ(r.DGPDllar, 10.0);
  EXPECT_EQ(r.CurrPrc, 40.0);
  EXPECT_EQ(r.PriceDate, 16000);
  EXPECT_EQ(r.Note1, Pad("white only", 74));
  EXPECT_EQ(r.MNum, 3);
  EXPECT_EQ(r.MSrc[0], 1);
  EXPECT_EQ(r.MSrc[1], 2);
  EXPECT_EQ(r.MItem[0], 2);
  EXPECT_EQ(r.MItem[1], 1);
  EXPECT_EQ(r.MQty[0], 2.0f);
  EXPECT_EQ(r.MQty[1], 1.0f);
  EXPECT_EQ(ProductLineCount(r), 2);
  EXPECT_EQ(EncodeProductRecord(r), bytes);

  // The last line has index 29, so its fields start at 281 + 58, 341 + 116 and 461 + 116, the last
  // ending exactly at byte 581. Item -1 shows that the sign survives encoding.
  ProductRecord last = r;
  last.MSrc[29] = 2;
  last.MItem[29] = -1;
  last.MQty[29] = 0.5f;
  const std::string e = EncodeProductRecord(last);
  EXPECT_EQ(e.substr(281 + 58, 2), Hex("02 00"));
  EXPECT_EQ(e.substr(341 + 116, 4), Hex("ff ff ff ff"));
  EXPECT_EQ(e.substr(461 + 116, 4), Hex("00 00 00 3f"));
}

TEST(ProductFile, NumbersDeletesAndTheMissingFile) {
  ScratchDir dir;
  EXPECT_FALSE(AnyLiveProduct());
  EXPECT_EQ(NewProductRecordNumber(), 1);
  EXPECT_EQ(std::filesystem::file_size("PROD.DAT"), 0u);

  std::string file;
  for (int n = 1; n <= 5; ++n) file += FixtureProduct(n);
  WriteBytes("PROD.DAT", file);
  EXPECT_TRUE(AnyLiveProduct());
  EXPECT_EQ(NewProductRecordNumber(), 6);
  // A freed position is handed out again before the file grows: 6 was next, now 2 is.
  ASSERT_TRUE(FreeProductRecord(2));
  EXPECT_EQ(NewProductRecordNumber(), 2);
  const std::string after = ReadBytes("PROD.DAT");
  ASSERT_EQ(after.size(), 5u * 581);
  // A freed record is not all zeros. Description and department (25 + 8) turn to spaces, the four
  // price fields (4 + 8 + 8 + 2) to zeros, the three notes (3 x 74) to spaces, and the number and
  // line arrays (4 + 60 + 120 + 120) to zeros.
  EXPECT_EQ(after.substr(581, 581), std::string(33, ' ') + std::string(22, '\0') +
                                        std::string(222, ' ') + std::string(304, '\0'));
  EXPECT_EQ(after.substr(0, 581), FixtureProduct(1));
}

TEST(ProductCosting, MixesStockAndArrangementLines) {
  ScratchDir dir;
  WriteBytes("STOCK.DAT", StockWithUnitCost(1, 1.1111) + StockWithUnitCost(2, 2.50));
  WriteBytes("ARRNG.DAT", Arrangement(1, 1, 100));
  const ProductRecord p = DecodeProductRecord(FixtureProduct());
  // 2 x 2.50 + 1 / (1 x 100) x 15.8332 x 100
  const float cost = ProductDefinedCost(p);
  EXPECT_FLOAT_EQ(cost, 20.8332f);
  EXPECT_DOUBLE_EQ(LineUnitCost(p, 0), 2.5);
  EXPECT_NEAR(LineUnitCost(p, 1), 15.8332, 1e-5);

  // Required prices start from the cost: 20.8332 + 10 = 30.8332 for the dollar goal, and 20.8332 /
  // (1 - 0.50) = 41.6664 for the percent goal.
  const ProductPricing q = PriceProduct(cost, p);
  EXPECT_NEAR(q.costPercent, 20.8332 / 40 * 100, 1e-4);
  EXPECT_NEAR(q.grossProfit, 40 - 20.8332, 1e-5);
  EXPECT_NEAR(q.grossProfitPercent, (40 - 20.8332) / 40 * 100, 1e-4);
  EXPECT_NEAR(q.requiredAtDollar, 30.8332, 1e-5);
  EXPECT_NEAR(q.requiredAtPercent, 41.6664, 1e-4);

  // Yield 50 doubles the arrangement line; quantity or yield 0 makes it cost nothing.
  WriteBytes("ARRNG.DAT", Arrangement(1, 1, 50));
  // 15.8332 / (1 x 50) x 100 = 31.6664 for the arrangement, plus 5 for the stock line.
  EXPECT_FLOAT_EQ(ProductDefinedCost(p), 5.0f + 2 * 15.8332f);
  for (auto [qty, yield] : {std::pair{0.0f, 100.0f}, std::pair{1.0f, 0.0f}}) {
    WriteBytes("ARRNG.DAT", Arrangement(1, qty, yield));
    EXPECT_FLOAT_EQ(ProductDefinedCost(p), 5.0f);
    EXPECT_EQ(LineUnitCost(p, 1), 0.0);
  }
}

TEST(ProductCosting, ZeroRulesOfThePricingQuantities) {
  ProductRecord p;  // no lines, price 0
  EXPECT_EQ(ProductDefinedCost(p), 0.0f);
  ProductPricing q = PriceProduct(0, p);
  EXPECT_EQ(q.costPercent, 0.0);
  EXPECT_EQ(q.grossProfitPercent, 0.0);
  // A 100 % goal would divide by 1 - 1 = 0, so the required price is given as 0. Gross profit
  // needs no division and still shows the loss, 0 - 12.5.
  p.DGPPrcnt = 100;
  q = PriceProduct(12.5f, p);
  EXPECT_EQ(q.requiredAtPercent, 0.0);
  EXPECT_EQ(q.costPercent, 0.0);
  EXPECT_EQ(q.grossProfit, -12.5);
}

TEST(ProductCosting, DamagedFilesNeverCrashAndCostNothing) {
  ScratchDir dir;
  // Free stock item, free arrangement, references beyond the end and negative numbers;
  // ARRNG.DAT is a partial record only.
  WriteBytes("STOCK.DAT", StockWithUnitCost(0, 50.0));
  WriteBytes("ARRNG.DAT", std::string(300, '\x7f'));
  ProductRecord p;
  p.MSrc = {1, 1, 2, 2, 7, 1};
  // Source 7 is neither stock nor arrangement by number, yet must cost nothing here too. The last
  // value is the smallest 32-bit integer, written as a subtraction because its digits alone do not
  // fit an int.
  p.MItem = {1, 99, 1, -4, 3, -2147483647 - 1};
  p.MQty = {1, 1, 1, 1, 1, 1};
  EXPECT_EQ(ProductDefinedCost(p), 0.0f);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(LineUnitCost(p, i), 0.0);
  // Valid line indexes are 0 to 29; one step outside at either end gives 0.
  EXPECT_EQ(LineUnitCost(p, 30), 0.0);
  EXPECT_EQ(LineUnitCost(p, -1), 0.0);

  // A NaN quantity is carried, not trapped: the sum is NaN, and nothing is written.
  WriteBytes("STOCK.DAT", StockWithUnitCost(1, 1.0));
  p.MQty[0] = std::numeric_limits<float>::quiet_NaN();
  // NaN is unequal even to itself, so an equality check could not confirm it.
  EXPECT_TRUE(std::isnan(ProductDefinedCost(p)));
  EXPECT_EQ(ReadBytes("STOCK.DAT"), StockWithUnitCost(1, 1.0));
}

}  // namespace
}  // namespace kalmira::data
