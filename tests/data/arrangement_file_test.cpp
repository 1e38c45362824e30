/*
 * Checks how arrangement records are laid out, numbered, freed and costed. ARRNG.DAT is a plain
 * run of 514-byte records, with record n starting at (n - 1) * 514. Costing takes the stock number
 * and quantity of each line, reads the unit cost from that record of STOCK.DAT and adds up the
 * products. File names are relative, so each test that touches files creates a ScratchDir before
 * its first access.
 */
#include "data/arrangement_file.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "data/arrangement_cost.h"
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


// Hand-written from the layout: "Dozen roses" ROSES each, 1 produced, 100 % usable,
// number 2, line 1 = stock item 1 x 12, line 2 = stock item 2 x 1.
std::string FixtureArrangement(std::int32_t number = 2) {
  // The offsets must fill 514 bytes exactly: text and quantities up to 270, the number in 4 bytes,
  // 30 stock numbers from 274 and 30 quantities from 394. Lines that are not poked stay zero,
  // which means unused.
  std::string r(514, '\0');
  Poke(r, 0, Pad("Dozen roses", 25));
  Poke(r, 25, Pad("ROSES", 8));
  Poke(r, 33, Pad("each", 7));
  // Numbers are stored low byte first: 00 00 80 3f is 0x3f800000, the single 1.0.
  Poke(r, 40, Hex("00 00 80 3f"));  // RQty 1.0f
  Poke(r, 44, Hex("00 00 c8 42"));  // RYield 100.0f
  Poke(r, 48, Pad("vase extra", 74));
  Poke(r, 122, Pad("", 74));
  Poke(r, 196, Pad("", 74));
  // Only the low byte of the number is written, which is enough for the small numbers used here.
  Poke(r, 270, std::string(1, static_cast<char>(number)) + Hex("00 00 00"));
  Poke(r, 274, Hex("01 00 00 00 02 00 00 00"));  // line stock numbers 1, 2
  Poke(r, 394, Hex("00 00 40 41 00 00 80 3f"));  // quantities 12.0f, 1.0f
  return r;
}

// A stock record with only the fields the costing reads: INGRNUM and UNITCOST.
std::string StockWithUnitCost(std::int32_t number, double unitCost) {
  data::StockRecord s;
  s.INGRNUM = number;
  s.UNITCOST = unitCost;
  return data::EncodeStockRecord(s);
}

TEST(ArrangementRecordLayout, DecodesHandWrittenRecordAndRoundTrips) {
  const std::string bytes = FixtureArrangement();
  const ArrangementRecord r = DecodeArrangementRecord(bytes);
  // Decoding keeps the padding of text fields, which is what lets the encoded record match the
  // original byte for byte.
  EXPECT_EQ(r.RDescrip, Pad("Dozen roses", 25));
  EXPECT_EQ(r.RDept, Pad("ROSES", 8));
  EXPECT_EQ(r.RUsedBy, Pad("each", 7));
  EXPECT_EQ(r.RQty, 1.0f);
  EXPECT_EQ(r.RYield, 100.0f);
  EXPECT_EQ(r.Note1, Pad("vase extra", 74));
  EXPECT_EQ(r.Number, 2);
  EXPECT_EQ(r.LineItem[0], 1);
  EXPECT_EQ(r.LineItem[1], 2);
  EXPECT_EQ(r.LineItem[2], 0);
  EXPECT_EQ(r.LineQty[0], 12.0f);
  EXPECT_EQ(r.LineQty[1], 1.0f);
  EXPECT_EQ(ArrangementLineCount(r), 2);
  EXPECT_EQ(EncodeArrangementRecord(r), bytes);

  ArrangementRecord full = r;
  // Filling all 30 lines checks the far end of both arrays: item 29 sits at 274 + 116 = 390, and
  // its quantity takes up the last four bytes of the record.
  for (int i = 0; i < kArrangementLines; ++i) full.LineItem[i] = 100 + i;
  full.LineQty[29] = 2.5f;
  const std::string e = EncodeArrangementRecord(full);
  EXPECT_EQ(e.substr(274 + 29 * 4, 4), Hex("81 00 00 00"));  // last line, 129
  EXPECT_EQ(e.substr(394 + 29 * 4, 4), Hex("00 00 20 40"));  // 2.5f
  EXPECT_EQ(ArrangementLineCount(DecodeArrangementRecord(e)), 30);
}

TEST(ArrangementFile, MissingFileIsCreatedEmptyForTheFirstArrangement) {
  ScratchDir dir;
  EXPECT_EQ(ArrangementRecordCount(), 0);
  EXPECT_EQ(NewArrangementRecordNumber(), 1);
  ASSERT_TRUE(std::filesystem::exists("ARRNG.DAT"));
  EXPECT_EQ(std::filesystem::file_size("ARRNG.DAT"), 0u);
}

TEST(ArrangementFile, DeleteBlanksInPlaceAndTheNumberIsReused) {
  ScratchDir dir;
  std::string file;
  for (int n = 1; n <= 4; ++n) file += FixtureArrangement(n);
  // The 7 extra bytes are not a whole record: the count is 2063 / 514 rounded down, or 4. They
  // must also survive the delete, as the size check shows.
  WriteBytes("ARRNG.DAT", file + "partial");
  EXPECT_EQ(ArrangementRecordCount(), 4);
  EXPECT_EQ(NewArrangementRecordNumber(), 5);
  ASSERT_TRUE(FreeArrangementRecord(2));
  // A freed record is handed out before the file is extended, so the answer is 2 and no longer 5.
  EXPECT_EQ(NewArrangementRecordNumber(), 2);
  const std::string after = ReadBytes("ARRNG.DAT");
  ASSERT_EQ(after.size(), 4u * 514 + 7);
  const std::string freed = after.substr(514, 514);
  // A freed record has spaces in its text fields and zeros in its numbers: 40 for the first three
  // texts, 8 for quantity and yield, 222 for three notes of 74, and 244 for the number and both
  // line arrays.
  EXPECT_EQ(freed, std::string(40, ' ') + std::string(8, '\0') + std::string(222, ' ') +
                       std::string(244, '\0'));
  EXPECT_EQ(after.substr(0, 514), FixtureArrangement(1));
  EXPECT_EQ(after.substr(1028, 1028), FixtureArrangement(3) + FixtureArrangement(4));
}

TEST(ArrangementCosting, ExampleOfRosesAndVase) {
  ScratchDir dir;
  // 12 roses at 1.1111 and 1 vase at 2.50.
  WriteBytes("STOCK.DAT", StockWithUnitCost(1, 1.1111) + StockWithUnitCost(2, 2.50));
  ArrangementRecord r = DecodeArrangementRecord(FixtureArrangement());
  ArrangementCosts c = CostArrangement(r);
  EXPECT_FLOAT_EQ(c.definedCost, 15.8332f);
  EXPECT_FLOAT_EQ(c.netQuantity, 1.0f);
  EXPECT_FLOAT_EQ(c.costPerNetUnit, 15.8332f);
  // Each partial sum is a single: the result is exactly the single of 13.3332 + 2.5.
  EXPECT_EQ(c.definedCost, static_cast<float>(static_cast<float>(12.0 * 1.1111) + 2.5));

  // Net quantity is quantity * yield / 100, here 1 * 50 / 100 = 0.5, so the cost per net unit
  // doubles while the defined cost stays the same.
  r.RYield = 50;
  c = CostArrangement(r);
  EXPECT_FLOAT_EQ(c.costPerNetUnit, 2 * 15.8332f);
  EXPECT_FLOAT_EQ(c.netQuantity, 0.5f);

  struct Case { float qty, yield; };
  // When quantity or yield is zero there is no net quantity to divide by. The unit cost is then 0,
  // but the defined cost is still worked out.
  for (Case k : {Case{0, 100}, Case{1, 0}, Case{0, 0}}) {
    r.RQty = k.qty;
    r.RYield = k.yield;
    EXPECT_EQ(CostArrangement(r).costPerNetUnit, 0.0f);
    EXPECT_FLOAT_EQ(CostArrangement(r).definedCost, 15.8332f);
  }
}

TEST(ArrangementCosting, DamagedReferencesCostNothing) {
  ScratchDir dir;
  // Stock record 2 is free (but carries a cost), 3 is beyond the end of the file.
  WriteBytes("STOCK.DAT", StockWithUnitCost(1, 2.0) + StockWithUnitCost(0, 99.0));
  ArrangementRecord r;
  r.Number = 1;
  r.RQty = 1;
  r.RYield = 100;
  r.LineItem = {1, 2, 3, -7, 2147483647};
  r.LineQty = {1, 5, 5, 5, 5};
  EXPECT_FLOAT_EQ(ArrangementDefinedCost(r), 2.0f);
  // With no stock file at all, each line costs nothing and the sum is 0.
  std::filesystem::remove("STOCK.DAT");
  EXPECT_EQ(ArrangementDefinedCost(r), 0.0f);
}

}  // namespace
}  // namespace kalmira::data
