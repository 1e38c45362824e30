#include "data/product_cost.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "console/masks.h"
#include "console/numtext.h"
#include "data/arrangement_cost.h"
#include "data/arrangement_file.h"
#include "data/record_bytes.h"
#include "data/record_file.h"
#include "data/stock_file.h"
#include "support/fixture_bytes.h"

namespace kalmira::data {
namespace {

using testing::ScratchDir;
using testing::WriteBytes;

// The cost as the record-by-record reads describe it: every line reads its stock item or
// arrangement afresh, every arrangement line its stock item. An arrangement line costs
// MQty x the arrangement's cost per net usable unit as its screen shows it.
double ReferenceCost(const ProductRecord& p) {
  auto unitCost = [](std::int32_t n) {
    StockRecord s;
    if (!ReadStockRecord(n, s) || s.INGRNUM == 0) return 0.0;
    return s.UNITCOST;
  };
  float total = 0;
  for (int i = 0; i < kProductLines; ++i) {
    if (p.MItem[i] == 0) continue;
    if (p.MSrc[i] == 1) {
      total = static_cast<float>(total + static_cast<double>(p.MQty[i]) * unitCost(p.MItem[i]));
      continue;
    }
    ArrangementRecord a;
    if (!ReadArrangementRecord(p.MItem[i], a) || a.Number == 0) continue;
    float s = 0;
    for (int k = 0; k < kArrangementLines; ++k)
      if (a.LineItem[k] != 0)
        s = static_cast<float>(s + static_cast<double>(a.LineQty[k]) * unitCost(a.LineItem[k]));
    if (a.RQty == 0 || a.RYield == 0) continue;
    const double unit = CostAsShown(s / (a.RQty * a.RYield) * 100.0f);
    total = total + static_cast<float>(p.MQty[i] * unit);
  }
  return CostAsShown(total);
}

TEST(ProductCostTables, EveryWayOfCostingGivesTheRecordByRecordFigureBitForBit) {
  ScratchDir dir;
  std::mt19937 rng(7);
  auto pick = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  auto qty = [&rng]() { return std::uniform_real_distribution<float>(0, 50)(rng); };

  std::string stock;
  for (int n = 1; n <= 60; ++n) {
    StockRecord s;
    s.INGRNUM = n % 7 == 0 ? 0 : n;  // some free records
    s.UNITCOST = std::uniform_real_distribution<double>(0, 9)(rng);
    stock += EncodeStockRecord(s);
  }
  WriteBytes("STOCK.DAT", stock + "partial");
  // Numbers that point nowhere: negative, beyond the end, the extremes.
  auto anyStock = [&]() {
    const int r = pick(0, 20);
    return r == 0 ? -3 : r == 1 ? 61 : r == 2 ? 2147483647 : r == 3 ? -2147483647 - 1 : pick(1, 60);
  };
  std::string arr;
  for (int n = 1; n <= 20; ++n) {
    ArrangementRecord a;
    a.Number = n % 9 == 0 ? 0 : n;
    a.RQty = n % 5 == 0 ? 0 : qty();
    a.RYield = n % 6 == 0 ? 0 : static_cast<float>(pick(1, 100));
    for (int k = 0; k < pick(0, 30); ++k) {
      a.LineItem[k] = anyStock();
      a.LineQty[k] = qty();
    }
    arr += EncodeArrangementRecord(a);
  }
  WriteBytes("ARRNG.DAT", arr);

  const CostTables tables = LoadCostTables();
  for (int trial = 0; trial < 200; ++trial) {
    ProductRecord p;
    for (int i = 0; i < pick(0, 30); ++i) {
      p.MSrc[i] = static_cast<std::int16_t>(pick(0, 3));  // 1 stock, anything else arrangement
      p.MItem[i] = p.MSrc[i] == 1 ? anyStock() : pick(-1, 22);
      p.MQty[i] = trial % 10 == 0 ? 0 : qty();
    }
    const std::uint64_t expected = std::bit_cast<std::uint64_t>(ReferenceCost(p));
    EXPECT_EQ(std::bit_cast<std::uint64_t>(ProductDefinedCost(p)), expected) << trial;
    EXPECT_EQ(std::bit_cast<std::uint64_t>(ProductDefinedCost(p, tables)), expected) << trial;
    EXPECT_EQ(std::bit_cast<std::uint64_t>(ProductDefinedCost(EncodeProductRecord(p), tables)), expected) << trial;
    const ProductCosting c = CostProduct(p);
    EXPECT_EQ(std::bit_cast<std::uint64_t>(c.definedCost), expected) << trial;
    EXPECT_EQ(c.lines, ProductLineCount(p));
    for (int i = 0; i < kProductLines; ++i)
      EXPECT_EQ(c.items[i].unitCost, LineUnitCost(p, i)) << trial << " line " << i;
  }
}

// The tables as reading every record one at a time gives them: UNITCOST of each live
// stock item and the terms of each live arrangement, by position.
CostTables RecordByRecordTables() {
  CostTables t;
  RecordFile stock(kStockFileName, kStockRecordSize);
  t.unitCost.assign(static_cast<std::size_t>(stock.Count()) + 1, 0.0);
  std::string rec;
  for (std::int32_t n = 1; n <= stock.Count(); ++n)
    if (stock.Read(n, rec) && bytes::GetI32(rec, stock_offsets::INGRNUM) != 0)
      t.unitCost[static_cast<std::size_t>(n)] = bytes::GetDouble(rec, stock_offsets::UNITCOST);
  RecordFile arr(kArrangementFileName, kArrangementRecordLength);
  t.arrangements.assign(static_cast<std::size_t>(arr.Count()) + 1, ArrangementTerms{});
  for (std::int32_t n = 1; n <= arr.Count(); ++n)
    if (arr.Read(n, rec)) t.arrangements[static_cast<std::size_t>(n)] = TermsOfArrangement(rec, t.unitCost);
  return t;
}

void ExpectSameTables(const CostTables& got, const CostTables& want) {
  ASSERT_EQ(got.unitCost.size(), want.unitCost.size());
  for (std::size_t n = 0; n < want.unitCost.size(); ++n)
    ASSERT_EQ(std::bit_cast<std::uint64_t>(got.unitCost[n]), std::bit_cast<std::uint64_t>(want.unitCost[n])) << n;
  ASSERT_EQ(got.arrangements.size(), want.arrangements.size());
  for (std::size_t n = 0; n < want.arrangements.size(); ++n) {
    const ArrangementTerms &g = got.arrangements[n], &w = want.arrangements[n];
    ASSERT_EQ(std::bit_cast<std::uint32_t>(g.s), std::bit_cast<std::uint32_t>(w.s)) << n;
    ASSERT_EQ(std::bit_cast<std::uint32_t>(g.q), std::bit_cast<std::uint32_t>(w.q)) << n;
    ASSERT_EQ(std::bit_cast<std::uint32_t>(g.y), std::bit_cast<std::uint32_t>(w.y)) << n;
    ASSERT_EQ(std::bit_cast<std::uint64_t>(g.unitCost), std::bit_cast<std::uint64_t>(w.unitCost)) << n;
  }
}

// The files read whole (in ranges at once for a large one) give the tables that reading
// record by record gives: free, blank and damaged records, a number that is not the
// record's position, a NaN cost and a partial record at the end; in a small file and in
// files large enough to be read in several ranges.
TEST(ProductCostTables, WholeFileReadsGiveTheRecordByRecordTables) {
  for (const int items : {7, 30000}) {
    ScratchDir dir;
    std::mt19937 rng(static_cast<unsigned>(items));
    std::string stock;
    for (int n = 1; n <= items; ++n) {
      StockRecord s;
      s.INGRNUM = n;
      s.UNITCOST = std::uniform_real_distribution<double>(0, 9)(rng);
      std::string rec = EncodeStockRecord(s);
      switch (n % 7) {
        case 1: rec = EncodeStockRecord(StockRecord{}); break;       // free
        case 2: rec.assign(kStockRecordSize, ' '); break;            // blank: live, its bytes read as they are
        case 3: bytes::PutI32(rec, stock_offsets::INGRNUM, -5); break;  // damaged number, still live
        case 4: bytes::PutDouble(rec, stock_offsets::UNITCOST, std::numeric_limits<double>::quiet_NaN()); break;
        case 5: bytes::PutI32(rec, stock_offsets::INGRNUM, items + 50); break;  // a number beyond the end
        default: break;
      }
      stock += rec;
    }
    WriteBytes("STOCK.DAT", stock + std::string(100, '\x07'));  // a partial record at the end
    std::string arr;
    const int arrangements = items / 4;
    for (int n = 1; n <= arrangements; ++n) {
      ArrangementRecord a;
      a.Number = n % 5 == 0 ? 0 : n;
      a.RQty = static_cast<float>(1 + n % 4);
      a.RYield = n % 6 == 0 ? 0 : 80;
      for (int k = 0; k < 1 + n % 30; ++k) {
        a.LineItem[k] = std::uniform_int_distribution<int>(-2, items + 2)(rng);
        a.LineQty[k] = std::uniform_real_distribution<float>(0, 20)(rng);
      }
      arr += EncodeArrangementRecord(a);
    }
    WriteBytes("ARRNG.DAT", arr + "short");

    const CostTables want = RecordByRecordTables();
    ASSERT_EQ(want.unitCost.size(), static_cast<std::size_t>(items) + 1);
    SCOPED_TRACE(items);
    ExpectSameTables(LoadCostTables(), want);
    const std::vector<double> unitCost = LoadUnitCosts();
    ASSERT_EQ(unitCost.size(), want.unitCost.size());
    EXPECT_EQ(std::memcmp(unitCost.data(), want.unitCost.data(), unitCost.size() * sizeof(double)), 0);
  }
}

// A missing file and one that cannot be read hold no records: every cost is 0.
TEST(ProductCostTables, MissingOrUnreadableFilesGiveEmptyTables) {
  ScratchDir dir;
  EXPECT_EQ(LoadUnitCosts(), std::vector<double>{0.0});
  CostTables t = LoadCostTables();
  EXPECT_EQ(t.unitCost.size(), 1u);
  EXPECT_EQ(t.arrangements.size(), 1u);
  std::filesystem::create_directory("STOCK.DAT");
  ASSERT_EQ(::mkfifo("ARRNG.DAT", 0644), 0);  // never opened, so nothing waits on it
  EXPECT_EQ(LoadUnitCosts(), std::vector<double>{0.0});
  t = LoadCostTables();
  EXPECT_EQ(t.unitCost.size(), 1u);
  EXPECT_EQ(t.arrangements.size(), 1u);
}

TEST(ProductCostTables, LineItemsShowTheirRecordsOrBlanks) {
  ScratchDir dir;
  StockRecord s;
  s.INGRNUM = 1;
  s.ITMDESCR = "Red rose                 ";
  s.DEPT = "ROSES   ";
  s.USEDBY = "stem   ";
  s.UNITCOST = 1.25;
  StockRecord freed = s;
  freed.INGRNUM = 0;  // damaged: text left in a free record
  WriteBytes("STOCK.DAT", EncodeStockRecord(s) + EncodeStockRecord(freed));
  ArrangementRecord a;
  a.Number = 1;
  a.RDescrip = "Dozen roses              ";
  a.RDept = "BOUQUET ";
  a.RUsedBy = "bunch  ";
  a.RQty = 2;
  a.RYield = 50;
  a.LineItem[0] = 1;
  a.LineQty[0] = 12;
  WriteBytes("ARRNG.DAT", EncodeArrangementRecord(a));

  ProductRecord p;
  p.MSrc = {1, 2, 1, 2};
  p.MItem = {1, 1, 2, 5};
  p.MQty = {3, 1, 1, 1};
  const ProductCosting c = CostProduct(p);
  EXPECT_EQ(c.lines, 4);
  EXPECT_EQ(c.items[0].description, "Red rose                 ");
  EXPECT_EQ(c.items[0].department, "ROSES   ");
  EXPECT_EQ(c.items[0].usedBy, "stem   ");
  EXPECT_EQ(c.items[0].unitCost, 1.25);
  EXPECT_EQ(c.items[1].description, "Dozen roses              ");
  EXPECT_EQ(c.items[1].usedBy, "bunch  ");
  // 12 x 1.25 = 15 over 2 x 50 / 100 net units.
  EXPECT_FLOAT_EQ(static_cast<float>(c.items[1].unitCost), 15.0f);
  for (int i : {2, 3}) {
    EXPECT_EQ(c.items[i].description, std::string(25, ' '));
    EXPECT_EQ(c.items[i].usedBy, std::string(7, ' '));
    EXPECT_EQ(c.items[i].unitCost, 0.0);
  }
  EXPECT_FLOAT_EQ(c.definedCost, 3 * 1.25f + 15.0f);
}

TEST(CostAsShown, ADoubleFormatterShowsTheSinglesOwnDigits) {
  // Random singles over the money range and beyond, and the extremes of the fast path.
  std::mt19937 rng(11);
  std::vector<float> values{0.0f, -0.0f, 17.77545f, 2.0005f, -2.0005f, 1e-30f, 3.0e38f, 1.5e7f, 123456.7f, 0.0001f};
  // Where the single's spacing is as wide as the last of seven digits, or wider.
  for (auto [lo, hi] : {std::pair{9.5e-7f, 1e-6f}, std::pair{8.3e6f, 1e7f}, std::pair{8.5e9f, 1e10f}})
    for (std::uint32_t b = std::bit_cast<std::uint32_t>(lo); b < std::bit_cast<std::uint32_t>(hi); b += 97)
      values.push_back(std::bit_cast<float>(b));
  for (int i = 0; i < 20000; ++i) {
    const float magnitude = std::pow(10.0f, std::uniform_real_distribution<float>(-6, 9)(rng));
    values.push_back((i % 2 != 0 ? -1 : 1) * std::uniform_real_distribution<float>(0, 1)(rng) * magnitude);
  }
  for (const float v : values) {
    const double d = CostAsShown(v);
    for (const char* mask : {"$$####,.####", "$$###.####", "####,.###", "#####,.##", "##########,.#####"})
      ASSERT_EQ(console::FormatMask(d, mask), console::FormatMask(v, mask)) << v << " " << mask;
    // It is the double nearest the single's number text.
    ASSERT_EQ(d, std::strtod(console::NumberText(v).c_str(), nullptr)) << v;
  }
  EXPECT_EQ(CostAsShown(17.77545f), 17.77545);
  EXPECT_TRUE(std::isnan(CostAsShown(std::numeric_limits<float>::quiet_NaN())));
}

}  // namespace
}  // namespace kalmira::data
