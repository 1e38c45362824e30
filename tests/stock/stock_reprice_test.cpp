#include "stock/stock_reprice.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "console/dates.h"
#include "console/scripted_platform.h"
#include "data/record_bytes.h"
#include "data/stock_file.h"
#include "forms/recordio.h"
#include "support/fixture_bytes.h"

namespace kalmira::stock {
namespace {

namespace so = data::stock_offsets;
using kalmira::testing::Pad;

class StockRepriceTest : public ::testing::Test {
 protected:
  void SetUp() override { console::SetPlatform(&platform); }
  void TearDown() override { console::SetPlatform(nullptr); }

  struct Case {
    std::string record, cost;
    bool changeCost = true;
    std::int16_t day = 0;
  };

  // The direct computation and the form's routines give the same answer and the same
  // bytes; returns whether the direct one covered the case. byForm receives the form's
  // record.
  bool Same(const Case& c, const std::string& label) {
    std::string byForm;
    return Same(c, label, byForm);
  }
  bool Same(const Case& c, const std::string& label, std::string& byForm) {
    byForm = c.record;
    std::string quick = c.record, direct = c.record, whyForm, whyQuick;
    const bool formOk = RepriceStockRecord(form, 7, byForm, c.cost, c.changeCost, c.day, whyForm);
    const bool quickOk = RepriceStockRecordQuick(form, 7, quick, c.cost, c.changeCost, c.day, whyQuick);
    EXPECT_EQ(quickOk, formOk) << label;
    EXPECT_EQ(whyQuick, whyForm) << label;
    EXPECT_EQ(quick, byForm) << label << ": " << Differences(quick, byForm);
    const bool covered = RepriceDirectly(form, 7, direct, c.cost, c.changeCost, c.day);
    if (covered) {
      EXPECT_TRUE(formOk) << label;
      EXPECT_EQ(direct, byForm) << label << ": " << Differences(direct, byForm);
    } else {
      EXPECT_EQ(direct, c.record) << label << ": a record not covered is left as it was";
    }
    return covered;
  }

  static std::string Differences(const std::string& a, const std::string& b) {
    std::string out;
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
      if (a[i] != b[i]) out += std::to_string(i) + " ";
    return out.empty() ? "none" : "bytes at " + out;
  }

  static std::string Record(float packs, float perPack, float yield, double cost, double unit) {
    data::StockRecord r;
    r.INGRNUM = 3;
    r.ITMDESCR = Pad("Rose Red 50cm", 25);
    r.VENDOR = Pad("Kesbloom", 10);
    r.DEPT = Pad("ROSES", 8);
    r.PURCUNIT = Pad("box", 7);
    r.PACKUNIT = Pad("bunch", 7);
    r.USEDBY = Pad("stem", 7);
    r.PACKCNT = packs;
    r.CNTPERPK = perPack;
    r.YIELD = yield;
    r.PURCCOST = cost;
    r.UNITCOST = unit;
    r.COSTDATE = static_cast<std::int16_t>(console::DateToDay("01-02-2025"));
    r.INOTE1 = Pad("a note", 53);
    r.INOTE2 = Pad("", 53);
    r.INOTE3 = Pad("", 53);
    return data::EncodeStockRecord(r);
  }

  console::ScriptedPlatform platform;
  StockRepricer form;
  const std::int16_t day = static_cast<std::int16_t>(console::DateToDay("03-15-2026"));
};

// Records and costs at the edges of what the fields show: the form's answer either way,
// the direct one where it applies.
TEST_F(StockRepriceTest, EdgeRecordsGiveTheFormsBytes) {
  ASSERT_TRUE(form.loaded);
  const float blankSingle = std::bit_cast<float>(forms::kBlankSingleBits);
  const double blankDouble = std::bit_cast<double>(forms::kBlankDoubleBits);
  struct Row {
    float packs, perPack, yield;
    double cost, unit;
    const char* typed;
    bool changeCost;
    bool covered;
  };
  const Row rows[] = {
      {10, 25, 95, 36.5, 0.1537, "36.5", true, true},
      {10, 25, 95, 36.5, 0.1537, "", false, true},           // the date alone
      {1, 1, 100, 0, 0, "999.9", true, true},                 // the largest cost
      {1, 1, 100, 0, 0, "999.91", true, false},               // refused: too large
      {1, 1, 100, 0, 0, "0", true, true},
      {3, 12, 100, 1, 1, "1.23456", true, true},              // more places than shown
      {0.005f, 12, 100, 1, 1, "5", true, true},               // rounds up to .01
      {0.004f, 12, 100, 1, 1, "5", true, false},              // shown as 0: a division by 0
      {0, 12, 100, 1, 1, "5", true, false},
      {12, 0, 100, 1, 1, "5", true, false},
      {12, 10, 0, 1, 1, "5", true, false},
      {12, 10, 0.04f, 1, 1, "5", true, false},                // yield shown as 0.0
      {1, 1, 0.1f, 0, 0, "999", true, false},                 // unit cost beyond the field
      {1, 1, 100, 0, 0, "999.5", true, true},                 // unit cost of 999.5 fits
      {9999.99f, 12, 100, 1, 1, "5", true, false},            // counts of 1000 and more
      {999.995f, 12, 100, 1, 1, "5", true, false},            // rounds to 1000.00
      {12, 10, 150, 1, 1, "5", true, false},                  // yield beyond its field's range
      {-1, 10, 100, 1, 1, "5", true, false},
      {blankSingle, 10, 100, 1, 1, "5", true, false},
      {12, 10, 100, blankDouble, 1, "", false, false},
      {12, 10, 100, 1500, 2, "", false, false},               // a stored cost the form refuses
      {12, 10, 100, 1500, 2, "7", true, true},                // a typed cost takes its place
      {12, 10, 100, 5.555, 2.22225, "", false, true},         // half-way places
      {7, 3, 33.3f, 12.34, 0.1234, "0.07", true, true},       // a unit cost of many places
      {0.3f, 0.7f, 99.9f, 1, 1, "123.45", true, true},
  };
  for (const Row& row : rows) {
    const std::string label = std::to_string(row.packs) + "/" + std::to_string(row.perPack) + "/" +
                              std::to_string(row.yield) + " cost " + row.typed;
    const bool covered = Same({Record(row.packs, row.perPack, row.yield, row.cost, row.unit), row.typed, row.changeCost, day},
                              label);
    EXPECT_EQ(covered, row.covered) << label;
  }
  // Dates the form refuses.
  const std::string usual = Record(10, 25, 95, 36.5, 0.1537);
  EXPECT_FALSE(Same({usual, "36.5", true, 2922}, "date before the first"));
  EXPECT_FALSE(Same({usual, "36.5", false, 31369}, "date after the last"));
  EXPECT_TRUE(Same({usual, "36.5", true, 2923}, "the first date"));
}

// A sweep of generated records and costs: counts and yields of whole numbers, of one or
// two places and of any single value; costs of up to five places; texts of any bytes.
// Every one gives the form's bytes, and the direct computation covers the usual ones.
TEST_F(StockRepriceTest, GeneratedRecordsGiveTheFormsBytes) {
  ASSERT_TRUE(form.loaded);
  std::mt19937 rng(2026);
  auto count = [&rng](int kind) -> float {
    switch (kind) {
      case 0: return static_cast<float>(1 + rng() % 50);
      case 1: return static_cast<float>(1 + rng() % 9999) / 100.0f;
      case 2: return static_cast<float>(1 + rng() % 9999) / 10.0f;
      default: return std::uniform_real_distribution<float>(0.0f, 1100.0f)(rng);
    }
  };
  int usual = 0, usualCovered = 0;
  for (int i = 0; i < 20000; ++i) {
    const int kind = static_cast<int>(rng() % 4);
    const float packs = count(kind), perPack = count(kind);
    const float yield = kind == 3 ? std::uniform_real_distribution<float>(0.0f, 120.0f)(rng)
                                  : static_cast<float>(50 + rng() % 51) + (kind == 2 ? static_cast<float>(rng() % 10) / 10 : 0);
    const double oldCost = static_cast<double>(rng() % 100000) / 100.0;
    const double oldUnit = kind == 3 ? std::uniform_real_distribution<double>(0, 1200)(rng)
                                     : static_cast<double>(rng() % 10000000) / 10000.0;
    std::string record = Record(packs, perPack, yield, oldCost, oldUnit);
    if (i % 5 == 0)  // texts of any bytes, NULs and control bytes included
      for (int at : {so::ITMDESCR, so::VENDOR, so::DEPT, so::USEDBY, so::INOTE2})
        for (int k = 0; k < 5; ++k) record[static_cast<std::size_t>(at + k)] = static_cast<char>(rng() % 256);
    std::string typed = std::to_string(rng() % 1000);
    const int places = static_cast<int>(rng() % 6);
    if (places > 0) {
      typed += '.';
      for (int k = 0; k < places; ++k) typed += static_cast<char>('0' + rng() % 10);
    }
    const bool changeCost = rng() % 4 != 0;
    const auto when = static_cast<std::int16_t>(2923 + rng() % (31368 - 2923 + 1));
    std::string byForm;
    const bool covered = Same({record, typed, changeCost, when}, "case " + std::to_string(i) + " cost " + typed, byForm);
    // The usual item: counts of few places, a unit cost the field shows in full.
    if (kind != 3 && data::bytes::GetDouble(byForm, so::UNITCOST) < 999.9 &&
        data::bytes::GetSingle(byForm, so::YIELD) > 0.1f) {
      ++usual;
      usualCovered += covered ? 1 : 0;
    }
    if (::testing::Test::HasFailure()) break;
  }
  EXPECT_GT(usualCovered, usual * 9 / 10) << usualCovered << " of " << usual;
}

}  // namespace
}  // namespace kalmira::stock
