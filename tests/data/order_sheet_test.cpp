#include "data/order_sheet.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <string>
#include <vector>

#include "data/arrangement_file.h"
#include "data/product_file.h"
#include "data/stock_file.h"
#include "support/fixture_bytes.h"
#include "support/mix_records.h"
#include "support/run_command.h"

namespace kalmira::data {
namespace {

using testing::MixRecord;
using testing::Pad;
using testing::WriteBytes;

// A stock item as the form saves it: UNITCOST = PURCCOST / PACKCNT / CNTPERPK / (YIELD / 100).
std::string Stock(std::int32_t n, std::string_view descr, std::string_view vendor, std::string_view usedBy,
                  std::string_view packUnit, std::string_view purcUnit, float packCnt, float cntPerPk, float yield,
                  double cost) {
  StockRecord r;
  r.INGRNUM = n;
  r.ITMDESCR = Pad(descr, 25);
  r.VENDOR = Pad(vendor, 10);
  r.USEDBY = Pad(usedBy, 7);
  r.PACKUNIT = Pad(packUnit, 7);
  r.PURCUNIT = Pad(purcUnit, 7);
  r.PACKCNT = packCnt;
  r.CNTPERPK = cntPerPk;
  r.YIELD = yield;
  r.PURCCOST = cost;
  const double divisor = static_cast<double>(packCnt) * cntPerPk * (yield / 100.0);
  r.UNITCOST = divisor == 0 ? 0 : cost / packCnt / cntPerPk / (yield / 100.0);
  return EncodeStockRecord(r);
}

struct Line {
  std::int16_t kind;
  std::int32_t item;
  float qty;
};

std::string Product(std::int32_t n, std::string_view descr, std::vector<Line> lines) {
  ProductRecord r;
  r.MNum = n;
  r.MDescrip = Pad(descr, 25);
  r.CurrPrc = 50;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    r.MSrc[i] = lines[i].kind;
    r.MItem[i] = lines[i].item;
    r.MQty[i] = lines[i].qty;
  }
  return EncodeProductRecord(r);
}

std::string Arrangement(std::int32_t n, std::string_view descr, float qty, float yield,
                        std::vector<std::pair<std::int32_t, float>> lines) {
  ArrangementRecord r;
  r.Number = n;
  r.RDescrip = Pad(descr, 25);
  r.RQty = qty;
  r.RYield = yield;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    r.LineItem[i] = lines[i].first;
    r.LineQty[i] = lines[i].second;
  }
  return EncodeArrangementRecord(r);
}

constexpr std::int32_t kRoses = 1, kFern = 2, kVase = 3, kRibbon = 4, kFreeItem = 5;
constexpr Line S(std::int32_t item, float qty) { return {1, item, qty}; }
constexpr Line A(std::int32_t item, float qty) { return {2, item, qty}; }

class OrderSheetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Roses: $70.00 a box of 4 bunches x 25 stems at 90 %: 22.5 usable stems a bunch, 90 a box.
    WriteBytes("STOCK.DAT",
               Stock(kRoses, "Roses red", "FLORAMART", "stem", "bunch", "box", 4, 25, 90, 70.0) +
                   Stock(kFern, "Fern", "GREENCO", "frond", "bunch", "case", 10, 20, 100, 30.0) +
                   Stock(kVase, "Vase", "Floramart", "each", "box", "carton", 2, 6, 100, 24.0) +
                   Stock(kRibbon, "Ribbon", "GREENCO", "yard", "", "", 0, 0, 0, 5.0) +
                   std::string(kStockRecordSize, '\0'));  // 5: free
    WriteBytes("ARRNG.DAT", Arrangement(1, "Spring basket", 1, 80, {{kRoses, 10}, {kFern, 5}}) +
                                Arrangement(2, "Broken", 0, 100, {{kRoses, 3}}) +
                                Arrangement(3, "Ghost lines", 1, 100, {{kFreeItem, 2}, {kRoses, 1}}));
    WriteBytes("PROD.DAT", Product(1, "Rose vase", {S(kVase, 1), S(kRoses, 12), S(kFern, 3)}) +
                               Product(2, "Basket", {A(1, 1)}) +
                               Product(3, "Mixed", {S(kRoses, 2), A(1, 0.5f)}) +
                               std::string(kProductRecordLength, '\0') +  // 4: deleted
                               Product(5, "Odd", {S(kRibbon, 1.5f), S(kFreeItem, 1), A(2, 1), A(9, 1)}) +
                               Product(6, "Ghost", {A(3, 1)}) + Product(7, "Nine roses", {S(kRoses, 9)}));
  }

  OrderSheet Sheet(const std::string& mixBytes) {
    WriteBytes("T.MMX", mixBytes);
    MixFile mix;
    OrderSheet sheet = LoadOrderSheet("T.MMX", mix);
    EXPECT_TRUE(mix.opened);
    return sheet;
  }

  testing::ScratchDir dir;
};

// What a row says, -1 for a figure that is not known.
struct Row {
  std::int32_t item;
  double usage, packs, units, purchaseCost, usageCost;
};

Row RowOf(const OrderItem& i) {
  return {i.number, i.usage, i.packsKnown ? i.packs : -1, i.unitsKnown ? i.purchaseUnits : -1,
          i.purchaseKnown ? i.purchaseCost : -1, i.usageCost};
}

constexpr double kRoseStem = 70.0 / 4 / 25 / 0.9;

TEST_F(OrderSheetTest, SmallMixesWorkedOutByHand) {
  const struct {
    const char* name;
    std::string mix;
    std::vector<std::string> vendors;
    std::vector<Row> rows;  // in sheet order
    std::vector<std::string> notes;
  } cases[] = {
      {"stock lines only: roses 24 = 2 bunches, 1 box; fern 6; vases 2 (vendor spelt two ways)",
       MixRecord("Rose vase", 2, 1),
       {"FLORAMART", "GREENCO"},
       {{kRoses, 24, 2, 1, 70, 24 * kRoseStem}, {kVase, 2, 1, 1, 24, 4}, {kFern, 6, 1, 1, 30, 0.9}},
       {}},
      {"through an arrangement of yield 80: 2 / 0.8 = 2.5 recipes",
       MixRecord("Basket", 2, 2),
       {"FLORAMART", "GREENCO"},
       {{kRoses, 25, 2, 1, 70, 25 * kRoseStem}, {kFern, 12.5, 1, 1, 30, 1.875}},
       {}},
      {"one row for roses reached by two products and an arrangement: 12 + 4 x 2 + 4 x 0.5 / 0.8 x 10 + 1 / 0.8 x 10",
       MixRecord("Rose vase", 1, 1) + MixRecord("Mixed", 4, 3) + MixRecord("Basket", 1, 2),
       {"FLORAMART", "GREENCO"},
       {{kRoses, 57.5, 3, 1, 70, 57.5 * kRoseStem}, {kVase, 1, 1, 1, 24, 2}, {kFern, 21.75, 2, 1, 30, 21.75 * 0.15}},
       {}},
      {"99 stems from bunches of 25 at 90 %: 5 bunches, 2 boxes of 4",
       MixRecord("Nine roses", 11, 7),
       {"FLORAMART"},
       {{kRoses, 99, 5, 2, 140, 77}},
       {}},
      {"pack figures 0, a free stock item, an arrangement of quantity 0, a missing arrangement",
       MixRecord("Odd", 2, 5),
       {"GREENCO"},
       {{kRibbon, 3, -1, -1, -1, 0}},
       {"Odd (product 5), line 2: stock item 5 is free or missing; not ordered.",
        "Broken (arrangement 2) has a quantity or yield of 0: it adds nothing.",
        "Odd (product 5), line 4: arrangement 9 is free or missing; not ordered."}},
      {"a free stock item on an arrangement's line",
       MixRecord("Ghost", 3, 6),
       {"FLORAMART"},
       {{kRoses, 3, 1, 1, 70, 3 * kRoseStem}},
       {"Ghost lines (arrangement 3), line 1: stock item 5 is free or missing; not ordered."}},
      {"a product deleted since the mix was made, a number beyond PROD.DAT, quantity 0",
       MixRecord("Old bouquet", 5, 4) + MixRecord("Lost", 1, 99) + MixRecord("Rose vase", 0, 1),
       {},
       {},
       {"Old bouquet (product 4) is deleted; not ordered.", "Lost (product 99) is not in PROD.DAT; not ordered.",
        "Entry 1, Rose vase (product 1): quantity 0; nothing ordered."}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const OrderSheet sheet = Sheet(c.mix);
    std::vector<std::string> vendors;
    std::vector<Row> rows;
    for (const auto& v : sheet.vendors) {
      vendors.push_back(v.name);
      for (const auto& i : v.items) rows.push_back(RowOf(i));
    }
    EXPECT_EQ(vendors, c.vendors);
    ASSERT_EQ(rows.size(), c.rows.size());
    for (std::size_t k = 0; k < rows.size(); ++k) {
      SCOPED_TRACE("row " + std::to_string(k + 1));
      EXPECT_EQ(rows[k].item, c.rows[k].item);
      EXPECT_NEAR(rows[k].usage, c.rows[k].usage, 1e-9);
      EXPECT_EQ(rows[k].packs, c.rows[k].packs);
      EXPECT_EQ(rows[k].units, c.rows[k].units);
      EXPECT_NEAR(rows[k].purchaseCost, c.rows[k].purchaseCost, 1e-9);
      EXPECT_NEAR(rows[k].usageCost, c.rows[k].usageCost, 1e-9);
    }
    EXPECT_EQ(sheet.notes, c.notes);
    // Nothing rounded away: the usage costs add up to the mix's defined cost.
    EXPECT_NEAR(sheet.usageCost, sheet.definedCost, 0.005);
  }
}

TEST_F(OrderSheetTest, VendorAndGrandTotalsLeaveOutWhatCannotBeBought) {
  const OrderSheet sheet = Sheet(MixRecord("Rose vase", 2, 1) + MixRecord("Odd", 2, 5));
  ASSERT_EQ(sheet.vendors.size(), 2u);
  const OrderVendor& green = sheet.vendors[1];
  EXPECT_EQ(green.name, "GREENCO");
  ASSERT_EQ(green.items.size(), 2u);
  EXPECT_EQ(green.items[0].description.View(), Pad("Fern", 25));  // by description
  EXPECT_EQ(green.items[1].unconverted, "cannot be converted: usage per pack or yield 0");
  EXPECT_EQ(green.unconverted, 1);
  EXPECT_DOUBLE_EQ(green.purchaseCost, 30);
  EXPECT_DOUBLE_EQ(sheet.vendors[0].purchaseCost, 94);
  EXPECT_DOUBLE_EQ(sheet.purchaseCost, 124);
  EXPECT_NEAR(sheet.usageCost, 24 * kRoseStem + 4 + 0.9, 1e-9);
  EXPECT_EQ(sheet.items, 4);
  EXPECT_EQ(sheet.unconverted, 1);
}

TEST_F(OrderSheetTest, AnUnconfirmedEntryIsOrderedAsTheProductNowIsAndSaysSo) {
  const OrderSheet sheet = Sheet(MixRecord("Bowl of tulips", 1, 7));
  ASSERT_EQ(sheet.vendors.size(), 1u);
  EXPECT_DOUBLE_EQ(sheet.vendors[0].items[0].usage, 9);
  EXPECT_EQ(sheet.notes,
            std::vector<std::string>{"Entry 1, Nine roses (product 7), is not confirmed in the mix; ordered as it is now."});
}

// A sheet of many items: every item once, under its vendor, vendors by name, items by
// description letter case aside, the totals those of the rows.
TEST(OrderSheetLarge, EveryItemOnceInOrder) {
  testing::ScratchDir dir;
  constexpr int kItems = 24000, kPerProduct = 24;
  std::string stock, products, mix;
  for (int i = 1; i <= kItems; ++i) {
    const std::string descr = (i % 2 ? "rose " : "Rose ") + std::to_string(i * 7919 % kItems);
    stock += Stock(i, descr, "V" + std::to_string(i % 37), "stem", "bunch", "box", 4, 25, 90, 70.0);
  }
  for (int p = 1; p <= kItems / kPerProduct; ++p) {
    std::vector<Line> lines;
    for (int k = 0; k < kPerProduct; ++k) lines.push_back(S((p - 1) * kPerProduct + k + 1, 1));
    products += Product(p, "Product " + std::to_string(p), lines);
    mix += MixRecord("Product " + std::to_string(p), 2, p);
  }
  WriteBytes("STOCK.DAT", stock);
  WriteBytes("PROD.DAT", products);
  WriteBytes("BIG.MMX", mix);
  MixFile read;
  const OrderSheet sheet = LoadOrderSheet("BIG.MMX", read);
  ASSERT_EQ(sheet.items, kItems);
  ASSERT_EQ(sheet.vendors.size(), 37u);
  std::vector<char> seen(kItems + 1, 0);
  double usageCost = 0;
  auto upper = [](std::string t) {
    for (char& c : t) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return t;
  };
  for (std::size_t v = 0; v < sheet.vendors.size(); ++v) {
    const OrderVendor& vendor = sheet.vendors[v];
    if (v > 0) {
      EXPECT_LT(sheet.vendors[v - 1].name, vendor.name);
    }
    double vendorCost = 0;
    for (std::size_t k = 0; k < vendor.items.size(); ++k) {
      const OrderItem& i = vendor.items[k];
      EXPECT_EQ("V" + std::to_string(i.number % 37), vendor.name);
      EXPECT_EQ(seen[static_cast<std::size_t>(i.number)]++, 0) << i.number;
      if (k > 0) {
        EXPECT_LE(upper(std::string(vendor.items[k - 1].description.View())), upper(std::string(i.description.View())));
      }
      vendorCost += i.usageCost;
    }
    EXPECT_DOUBLE_EQ(vendor.usageCost, vendorCost);
    usageCost += vendorCost;
  }
  EXPECT_DOUBLE_EQ(sheet.usageCost, usageCost);
  EXPECT_NEAR(sheet.usageCost, 2.0 * kItems * kRoseStem, 1e-6);
  // 1,000 entries of one cost kept as a single drift alike: the defined cost agrees to
  // within its single precision, not to the cent, here.
  EXPECT_NEAR(sheet.usageCost, sheet.definedCost, 1e-6 * sheet.usageCost);
}

TEST(OrderSheetUnits, WholeUnitsRoundUpButNotPastAWholeNumber) {
  EXPECT_EQ(WholeUnitsFor(99, 22.5), 5);
  EXPECT_EQ(WholeUnitsFor(45, 22.5), 2);
  EXPECT_EQ(WholeUnitsFor(0.1 + 0.2, 0.3), 1);  // 1.0000000000000002 units
  EXPECT_EQ(WholeUnitsFor(0.31, 0.3), 2);
  EXPECT_EQ(WholeUnitsFor(0, 10), 0);
}

// Python's csv module reads back every field: a comma and a quote in a description, the
// blank figures of an item that cannot be converted, the totals and the notes.
TEST_F(OrderSheetTest, CsvReadsBackWithPythonsCsvModule) {
  std::string stock = testing::ReadBytes("STOCK.DAT");
  testing::Poke(stock, kStockRecordSize * (kVase - 1), Pad("Vase, \"tall\"", 25));
  WriteBytes("STOCK.DAT", stock);
  const std::string csv = OrderSheetCsv(Sheet(MixRecord("Rose vase", 2, 1) + MixRecord("Odd", 2, 5)));
  dir.Write("order.csv", csv);
  const std::string script =
      "import csv,sys\n"
      "rows=list(csv.reader(open(sys.argv[1],newline='')))\n"
      "assert all(len(r)==13 for r in rows), rows\n"
      "assert rows[0]==['Record','Vendor','Description','Usage unit','Usage needed','Pack unit','Packs',"
      "'Purchase unit','Purchase units','Purchase cost','Usage cost','Defined cost','Note'], rows[0]\n"
      "assert rows[1]==['item','FLORAMART','Roses red','stem','24.00','bunch','2','box','1','70.00','18.67','',''], rows[1]\n"
      "assert rows[2][1:4]==['FLORAMART','Vase, \"tall\"','each'], rows[2]\n"
      "assert rows[3]==['vendor total','FLORAMART','','','','','','','','94.00','22.67','',''], rows[3]\n"
      "assert rows[5]==['item','GREENCO','Ribbon','yard','3.00','','','','','','0.00','',"
      "'cannot be converted: usage per pack or yield 0'], rows[5]\n"
      "assert rows[6][0]=='vendor total' and rows[6][9:]==['30.00','0.90','','1 item without a purchase cost'], rows[6]\n"
      "assert rows[7][0]=='grand total' and rows[7][9:12]==['124.00','23.57','23.57'], rows[7]\n"
      "notes=[r[12] for r in rows if r[0]=='note']\n"
      "assert len(notes)==3 and notes[0].startswith('Odd (product 5), line 2'), notes\n"
      "print('ok')\n";
  dir.Write("check.py", script);
  std::string out;
  const std::string command =
      "python3 " + (dir.Path() / "check.py").string() + " " + (dir.Path() / "order.csv").string() + " 2>&1";
  EXPECT_EQ(testing::RunCommand(command, out), 0) << out << csv;
  EXPECT_EQ(out, "ok\n");
}

}  // namespace
}  // namespace kalmira::data
