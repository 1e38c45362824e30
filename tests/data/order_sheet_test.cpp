/*
 * Writes small stock, arrangement, product and mix files to a scratch directory, loads an order
 * sheet from them and checks its vendors, rows, totals, notes and CSV. The data files must be in
 * place before the sheet is loaded, and a record's position in its file is its number, so a free
 * record still takes up its space. The small cases are compared with figures worked by hand. The
 * large generated catalogue is compared with a second calculation kept here, in which even the
 * doubles must be equal. The closing test runs python3, which must be on the path.
 */
#include "data/order_sheet.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>
#include <random>
#include <tuple>
#include <string>
#include <vector>

#include "data/arrangement_file.h"
#include "data/csv.h"
#include "data/product_cost.h"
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
  // A pack figure or yield of 0 gives a unit cost of 0 instead of a division by zero, which is why
  // Ribbon adds nothing to the usage cost. For the roses, 70 / 4 / 25 / 0.9 is about 0.7778 a
  // stem.
  const double divisor = static_cast<double>(packCnt) * cntPerPk * (yield / 100.0);
  r.UNITCOST = divisor == 0 ? 0 : cost / packCnt / cntPerPk / (yield / 100.0);
  return EncodeStockRecord(r);
}

// One filled product line. Kind 1 makes item a number in STOCK.DAT, kind 2 a number in ARRNG.DAT.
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
  // The vector must fit the record's line arrays, as no bound is checked here. Lines past its end
  // keep the defaults of a new record.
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
  // As with products, the caller keeps the vector within the record's line arrays. An item of 0
  // may be passed to leave an empty line between filled ones.
  for (std::size_t i = 0; i < lines.size(); ++i) {
    r.LineItem[i] = lines[i].first;
    r.LineQty[i] = lines[i].second;
  }
  return EncodeArrangementRecord(r);
}

// These numbers are positions in the STOCK.DAT that SetUp writes, counted from 1, so they must
// follow the order of the records there.
constexpr std::int32_t kRoses = 1, kFern = 2, kVase = 3, kRibbon = 4, kFreeItem = 5;
constexpr Line S(std::int32_t item, float qty) { return {1, item, qty}; }
constexpr Line A(std::int32_t item, float qty) { return {2, item, qty}; }

// Gives each test the same small catalogue, with one example of each way a line can fail: no pack
// figures, a free item, an arrangement of quantity 0 and one beyond the file.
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
    // Arrangement 1 has a yield of 80, so using one basket takes 1 / 0.8 = 1.25 recipes, or 12.5
    // roses. Arrangement 3 puts the free item first, to show that the line after it is still
    // ordered.
    WriteBytes("ARRNG.DAT", Arrangement(1, "Spring basket", 1, 80, {{kRoses, 10}, {kFern, 5}}) +
                                Arrangement(2, "Broken", 0, 100, {{kRoses, 3}}) +
                                Arrangement(3, "Ghost lines", 1, 100, {{kFreeItem, 2}, {kRoses, 1}}));
    // The zero record holds place 4, so that products 5 to 7 stay at the positions their numbers
    // call for. Product 5 gathers four lines that cannot be bought, each for a different reason.
    WriteBytes("PROD.DAT", Product(1, "Rose vase", {S(kVase, 1), S(kRoses, 12), S(kFern, 3)}) +
                               Product(2, "Basket", {A(1, 1)}) +
                               Product(3, "Mixed", {S(kRoses, 2), A(1, 0.5f)}) +
                               std::string(kProductRecordLength, '\0') +  // 4: deleted
                               Product(5, "Odd", {S(kRibbon, 1.5f), S(kFreeItem, 1), A(2, 1), A(9, 1)}) +
                               Product(6, "Ghost", {A(3, 1)}) + Product(7, "Nine roses", {S(kRoses, 9)}));
  }

  // Loads a sheet from mix records against the files SetUp wrote. The check on opening does not
  // stop the test, so the sheet is returned either way. The mix itself is dropped here; a test
  // that needs its entries has to call LoadOrderSheet directly.
  OrderSheet Sheet(const std::string& mixBytes) {
    WriteBytes("T.MMX", mixBytes);
    MixFile mix;
    OrderSheet sheet = LoadOrderSheet("T.MMX", mix);
    EXPECT_TRUE(mix.opened);
    return sheet;
  }

  // As a member it is constructed before SetUp runs, so the directory exists by the time the data
  // files are written.
  testing::ScratchDir dir;
};

// What a row says, -1 for a figure that is not known.
struct Row {
  std::int32_t item;
  double usage, packs, units, purchaseCost, usageCost;
};

// The flag decides which figure goes into the row, so comparing the figure checks the flag as
// well: a sheet that claims to know the packs of Ribbon would not give the expected -1.
Row RowOf(const OrderItem& i) {
  return {i.number, i.usage, i.packsKnown ? i.packs : -1, i.unitsKnown ? i.purchaseUnits : -1,
          i.purchaseKnown ? i.purchaseCost : -1, i.usageCost};
}

// Divides in the same order as Stock does, giving about 0.7778 dollars a usable stem.
constexpr double kRoseStem = 70.0 / 4 / 25 / 0.9;

TEST_F(OrderSheetTest, SmallMixesWorkedOutByHand) {
  const struct {
    const char* name;
    std::string mix;
    // Both spellings of Floramart fall under one vendor. The name shown is that of the first item
    // in the sheet's order, here the roses, hence capitals.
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
    // Names the case in a failure message, since the cases share one loop body.
    SCOPED_TRACE(c.name);
    const OrderSheet sheet = Sheet(c.mix);
    std::vector<std::string> vendors;
    std::vector<Row> rows;
    for (const auto& v : sheet.vendors) {
      vendors.push_back(v.name);
      for (const auto& i : v.items) rows.push_back(RowOf(i));
    }
    EXPECT_EQ(vendors, c.vendors);
    // Stops here on a different row count, because the loop below indexes both lists with the same
    // k. The cases after this one are then not run.
    ASSERT_EQ(rows.size(), c.rows.size());
    for (std::size_t k = 0; k < rows.size(); ++k) {
      SCOPED_TRACE("row " + std::to_string(k + 1));
      EXPECT_EQ(rows[k].item, c.rows[k].item);
      EXPECT_NEAR(rows[k].usage, c.rows[k].usage, 1e-9);
      // Packs and purchase units are whole numbers, so they are compared exactly. Usages and costs
      // come from divisions such as 2 / 0.8 and get a small tolerance.
      EXPECT_EQ(rows[k].packs, c.rows[k].packs);
      EXPECT_EQ(rows[k].units, c.rows[k].units);
      EXPECT_NEAR(rows[k].purchaseCost, c.rows[k].purchaseCost, 1e-9);
      EXPECT_NEAR(rows[k].usageCost, c.rows[k].usageCost, 1e-9);
    }
    // The order of the notes counts too: those on dropped products come first. "Rose vase" is the
    // third record of its mix yet is called Entry 1, as the two dropped before it are not
    // numbered.
    EXPECT_EQ(sheet.notes, c.notes);
    // Nothing rounded away: the usage costs add up to the mix's defined cost.
    EXPECT_NEAR(sheet.usageCost, sheet.definedCost, 0.005);
  }
}

TEST_F(OrderSheetTest, VendorAndGrandTotalsLeaveOutWhatCannotBeBought) {
  // Usage is 24 roses, 2 vases, 6 ferns and 3 ribbons. The purchases are one box at 70, one carton
  // at 24 and one case at 30, while Ribbon has no pack figures to buy by.
  const OrderSheet sheet = Sheet(MixRecord("Rose vase", 2, 1) + MixRecord("Odd", 2, 5));
  ASSERT_EQ(sheet.vendors.size(), 2u);
  const OrderVendor& green = sheet.vendors[1];
  EXPECT_EQ(green.name, "GREENCO");
  ASSERT_EQ(green.items.size(), 2u);
  EXPECT_EQ(green.items[0].description.View(), Pad("Fern", 25));  // by description
  // Ribbon lacks packs per purchase unit as well, but the usage per pack is judged first and gives
  // the reason shown.
  EXPECT_EQ(green.items[1].unconverted, "cannot be converted: usage per pack or yield 0");
  EXPECT_EQ(green.unconverted, 1);
  EXPECT_DOUBLE_EQ(green.purchaseCost, 30);
  EXPECT_DOUBLE_EQ(sheet.vendors[0].purchaseCost, 94);
  EXPECT_DOUBLE_EQ(sheet.purchaseCost, 124);
  EXPECT_NEAR(sheet.usageCost, 24 * kRoseStem + 4 + 0.9, 1e-9);
  // The ribbon counts as an item on the sheet although no purchase cost is known for it.
  EXPECT_EQ(sheet.items, 4);
  EXPECT_EQ(sheet.unconverted, 1);
}

TEST_F(OrderSheetTest, AnUnconfirmedEntryIsOrderedAsTheProductNowIsAndSaysSo) {
  // The text in the mix differs from product 7's description, which leaves the entry unconfirmed.
  // Its usage of 9 comes from the product's present lines, and the note uses the present name.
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
  // 24,000 items at 24 a product make 1,000 products, and as many mix entries.
  constexpr int kItems = 24000, kPerProduct = 24;
  std::string stock, products, mix;
  for (int i = 1; i <= kItems; ++i) {
    // 7919 shares no factor with 24,000, so the numbers run through 0 to 23,999 without a repeat,
    // in scattered order. Odd items begin with a small r and even ones with a capital, so sorting
    // without folding the case would split them into two blocks.
    const std::string descr = (i % 2 ? "rose " : "Rose ") + std::to_string(i * 7919 % kItems);
    stock += Stock(i, descr, "V" + std::to_string(i % 37), "stem", "bunch", "box", 4, 25, 90, 70.0);
  }
  for (int p = 1; p <= kItems / kPerProduct; ++p) {
    std::vector<Line> lines;
    // Product p takes the items from (p - 1) x 24 + 1 to p x 24, so product 2 has 25 to 48. No
    // item is on two products, and with a mix quantity of 2 each usage is 2.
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
  // One place more than there are items, because item numbers start at 1 and index it directly.
  std::vector<char> seen(kItems + 1, 0);
  double usageCost = 0;
  auto upper = [](std::string t) {
    // The cast matters: toupper is undefined for a negative char other than EOF.
    for (char& c : t) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return t;
  };
  for (std::size_t v = 0; v < sheet.vendors.size(); ++v) {
    const OrderVendor& vendor = sheet.vendors[v];
    if (v > 0) {
      // Names compare as text, so V10 comes before V2. Being strict, the check also rules out a
      // vendor listed twice.
      EXPECT_LT(sheet.vendors[v - 1].name, vendor.name);
    }
    double vendorCost = 0;
    for (std::size_t k = 0; k < vendor.items.size(); ++k) {
      const OrderItem& i = vendor.items[k];
      EXPECT_EQ("V" + std::to_string(i.number % 37), vendor.name);
      // The count is read before it is raised, so a second appearance of an item compares 1 with 0
      // and fails.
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
  // 2 x 24,000 x 0.7778 is about 37,333.33. An item left out would lower the sum by about 1.56,
  // far more than the tolerance.
  EXPECT_NEAR(sheet.usageCost, 2.0 * kItems * kRoseStem, 1e-6);
  // 1,000 entries of one cost kept as a single drift alike: the defined cost agrees to
  // within its single precision, not to the cent, here.
  EXPECT_NEAR(sheet.usageCost, sheet.definedCost, 1e-6 * sheet.usageCost);
}

// The sheet worked out the plain way, for a generated catalogue full of ties: every
// line followed into a map of usages, vendors as maps of folded names, items sorted by
// whole strings, the notes made as the lines are met.
struct ReferenceSheet {
  // The vendors, totals and notes are filled in first, then the CSV is written from them.
  OrderSheet sheet;
  std::string csv;
};

// Takes the mix as already read, because dropped products and unconfirmed entries are marked in
// that reading. The defined cost is handed in and copied, not worked out here.
ReferenceSheet Reference(const MixFile& mix, double definedCost) {
  const std::string stock = testing::ReadBytes("STOCK.DAT"), arrangements = testing::ReadBytes("ARRNG.DAT"),
                    products = testing::ReadBytes("PROD.DAT");
  // Returns record n, counted from 1, or an empty string if n is below 1 or the record does not
  // lie wholly within the file. Record 2 starts at byte offset length. The casts keep the product
  // out of int arithmetic.
  const auto record = [](const std::string& file, int length, std::int32_t n) -> std::string {
    if (n < 1 || static_cast<std::size_t>(n) * static_cast<std::size_t>(length) > file.size()) return {};
    return file.substr(static_cast<std::size_t>(n - 1) * static_cast<std::size_t>(length), static_cast<std::size_t>(length));
  };
  const auto trim = [](std::string t) {
    while (!t.empty() && (t.back() == ' ' || t.back() == '\0')) t.pop_back();
    while (!t.empty() && (t.front() == ' ' || t.front() == '\0')) t.erase(0, 1);
    return t;
  };
  // Folds plain a to z and leaves other bytes alone, whatever the locale.
  const auto upper = [](std::string t) {
    for (char& c : t) c = c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
    return t;
  };
  // A stock record is live if it lies within the file and its own number is not 0.
  const auto liveStock = [&](std::int32_t n) {
    const std::string r = record(stock, kStockRecordSize, n);
    return !r.empty() && DecodeStockRecord(r).INGRNUM != 0;
  };
  ReferenceSheet ref;
  std::vector<std::string>& notes = ref.sheet.notes;
  // Keeps the first of several equal texts, in its place. A product in two entries therefore
  // reports a bad line once, whereas notes that start with an entry number differ and are both
  // kept.
  const auto note = [&notes](const std::string& text) {
    if (std::find(notes.begin(), notes.end(), text) == notes.end()) notes.push_back(text);
  };
  // Dropped entries are reported ahead of the live ones, wherever they stood in the mix. An empty
  // record means the number is beyond PROD.DAT; otherwise the product is there but deleted.
  for (const MixEntry& e : mix.dropped) {
    const std::string entry = trim(e.description) + " (product " + std::to_string(e.number) + ")";
    note(entry + (record(products, kProductRecordLength, e.number).empty() ? " is not in PROD.DAT; not ordered."
                                                                          : " is deleted; not ordered."));
  }
  std::map<std::int32_t, double> usage;
  for (std::size_t i = 0; i < mix.entries.size(); ++i) {
    const MixEntry& e = mix.entries[i];
    const ProductRecord p = DecodeProductRecord(record(products, kProductRecordLength, e.number));
    const std::string name = trim(p.MDescrip) + " (product " + std::to_string(e.number) + ")";
    const std::string entry = "Entry " + std::to_string(i + 1) + ", " + name;
    if (e.description == kConfirmText) note(entry + ", is not confirmed in the mix; ordered as it is now.");
    // The product's lines are not looked at for such an entry, so it gives no notes about them.
    // NaN fails the comparison with 0 and gets the second wording.
    if (!std::isfinite(e.quantity) || e.quantity == 0) {
      note(entry + (e.quantity == 0 ? ": quantity 0; nothing ordered." : ": the quantity is no number; nothing ordered."));
      continue;
    }
    int line = 0;
    // Adds to the item's total over the whole mix, which is how roses reached by two products and
    // an arrangement end up in one row.
    const auto add = [&](std::int32_t n, double amount, const std::string& where) {
      if (liveStock(n)) usage[n] += amount;
      else note(where + ": stock item " + std::to_string(n) + " is free or missing; not ordered.");
    };
    for (int j = 0; j < kProductLines; ++j) {
      if (p.MItem[j] == 0) continue;
      ++line;
      // Both factors are widened first. The product of two floats fits a double exactly, so
      // nothing is rounded before the sums, which the test compares for equality.
      const double amount = static_cast<double>(e.quantity) * static_cast<double>(p.MQty[j]);
      const std::string where = name + ", line " + std::to_string(line);
      if (p.MSrc[j] == 1) {
        add(p.MItem[j], amount, where);
        continue;
      }
      const std::string bytes = record(arrangements, kArrangementRecordLength, p.MItem[j]);
      // A number beyond the file gives a default record, so the test for Number 0 handles missing
      // and free arrangements alike.
      const ArrangementRecord a = bytes.empty() ? ArrangementRecord{} : DecodeArrangementRecord(bytes);
      if (a.Number == 0) {
        note(where + ": arrangement " + std::to_string(p.MItem[j]) + " is free or missing; not ordered.");
        continue;
      }
      const std::string aName = trim(a.RDescrip) + " (arrangement " + std::to_string(p.MItem[j]) + ")";
      // Has to come before the division below, which would otherwise be by 0.
      if (a.RQty == 0 || a.RYield == 0) {
        note(aName + " has a quantity or yield of 0: it adds nothing.");
        continue;
      }
      // The number of recipes to make. Two baskets of quantity 1 and yield 80 need 2 / (1 x 80 /
      // 100) = 2.5, and 2.5 x 10 roses is 25 stems.
      const double fraction = amount / (static_cast<double>(a.RQty) * static_cast<double>(a.RYield) / 100.0);
      // Raised for filled lines whether or not their item is live, so the numbers in the notes do
      // not depend on the stock file.
      int aLine = 0;
      for (int k = 0; k < kArrangementLines; ++k)
        if (a.LineItem[k] != 0)
          add(a.LineItem[k], fraction * static_cast<double>(a.LineQty[k]), aName + ", line " + std::to_string(++aLine));
    }
    if (line == 0) note(name + " has no lines; nothing ordered.");
  }
  // Folded vendor names, the items without one last; items by folded description, then
  // as stored, then by number.
  const auto vendorLess = [](const std::string& a, const std::string& b) {
    // If just one name is empty it goes last; otherwise the names compare as plain text.
    return a.empty() != b.empty() ? b.empty() : a < b;
  };
  std::map<std::string, std::vector<OrderItem>, decltype(vendorLess)> byVendor(vendorLess);
  for (const auto& [n, used] : usage) {
    const StockRecord r = DecodeStockRecord(record(stock, kStockRecordSize, n));
    OrderItem item;
    item.number = n;
    item.description = r.ITMDESCR;
    item.usedBy = r.USEDBY;
    item.packUnit = r.PACKUNIT;
    item.purchaseUnit = r.PURCUNIT;
    item.usage = used;
    item.usageCost = used * r.UNITCOST;
    // For the roses 25 x 90 / 100 = 22.5 usable stems a bunch, and 22.5 x 4 = 90 a box.
    item.perPack = static_cast<double>(r.CNTPERPK) * static_cast<double>(r.YIELD) / 100.0;
    item.perPurchaseUnit = item.perPack * static_cast<double>(r.PACKCNT);
    const auto positive = [](double v) { return std::isfinite(v) && v > 0; };
    // The checks run from packs to purchase units to cost, and the first to fail gives the reason.
    // Figures found before it stay known: an item with 0 packs per purchase unit still shows its
    // packs. NaN and infinity count as not positive.
    if (!positive(r.CNTPERPK) || !positive(r.YIELD) || !positive(item.perPack)) {
      item.unconverted = "cannot be converted: usage per pack or yield 0";
    } else {
      item.packsKnown = true;
      item.packs = WholeUnitsFor(used, item.perPack);
      if (!positive(r.PACKCNT) || !positive(item.perPurchaseUnit)) {
        item.unconverted = "cannot be converted: packs per purchase unit 0";
      } else {
        item.unitsKnown = true;
        // Rounded from the usage, not from the packs already rounded. With 25 a pack and 1.5 packs
        // a unit, a usage of 30 needs 2 packs but 30 / 37.5 = 0.8, so 1 unit.
        item.purchaseUnits = WholeUnitsFor(used, item.perPurchaseUnit);
        // A cost of 0 is accepted as known; a negative one is not.
        if (!std::isfinite(r.PURCCOST) || r.PURCCOST < 0) {
          item.unconverted = "no purchase cost";
        } else {
          item.purchaseKnown = true;
          item.purchaseCost = item.purchaseUnits * r.PURCCOST;
        }
      }
    }
    // "FloraMart " and " floramart" meet under one key, while "Green Co" and "Greenco" stay apart
    // because of the inner blank.
    byVendor[upper(trim(r.VENDOR))].push_back(item);
  }
  OrderSheet& sheet = ref.sheet;
  for (auto& [folded, items] : byVendor) {
    std::sort(items.begin(), items.end(), [&upper](const OrderItem& a, const OrderItem& b) {
      const std::string da(a.description.View()), db(b.description.View());
      // The number settles the last ties, so no two items compare equal and std::sort, which is
      // not stable, has one possible result.
      return std::tuple(upper(da), da, a.number) < std::tuple(upper(db), db, b.number);
    });
    OrderVendor& v = sheet.vendors.emplace_back();
    // Must follow the sort, as the vendor is spelt the way its first item spells it.
    v.name = trim(DecodeStockRecord(record(stock, kStockRecordSize, items.front().number)).VENDOR);
    v.items = items;
    for (const OrderItem& i : items) {
      // The usage cost includes items that cannot be bought; the purchase cost leaves them out and
      // they are counted instead.
      v.usageCost += i.usageCost;
      if (i.purchaseKnown) v.purchaseCost += i.purchaseCost;
      else ++v.unconverted;
    }
    sheet.items += static_cast<int>(items.size());
    // Grand totals add up the vendor totals, not the items. Adding doubles in another order could
    // change the last bits, and the comparison allows no difference.
    sheet.purchaseCost += v.purchaseCost;
    sheet.usageCost += v.usageCost;
    sheet.unconverted += v.unconverted;
  }
  sheet.definedCost = definedCost;
  // The CSV field by field.
  // An item's texts without their padding; a leading blank stays, as the screen shows it.
  const auto text = [](std::string_view t) {
    while (!t.empty() && (t.back() == ' ' || t.back() == '\0')) t.remove_suffix(1);
    return std::string(t);
  };
  // Gives nothing for 0, "1 item" for one and "2 items" for two.
  const auto count = [](int n) {
    return n == 0 ? std::string() : std::to_string(n) + (n == 1 ? " item" : " items") + " without a purchase cost";
  };
  using csv::Decimal;
  // The rows below fill the same 13 columns, with an empty text where a column does not apply.
  csv::AppendRow(ref.csv, {"Record", "Vendor", "Description", "Usage unit", "Usage needed", "Pack unit", "Packs",
                           "Purchase unit", "Purchase units", "Purchase cost", "Usage cost", "Defined cost", "Note"});
  for (const OrderVendor& v : sheet.vendors) {
    for (const OrderItem& i : v.items)
      csv::AppendRow(ref.csv, {"item", v.name, text(i.description), text(i.usedBy), Decimal(i.usage, 2),
                               text(i.packUnit), i.packsKnown ? Decimal(i.packs, 0) : "", text(i.purchaseUnit),
                               i.unitsKnown ? Decimal(i.purchaseUnits, 0) : "",
                               i.purchaseKnown ? Decimal(i.purchaseCost, 2) : "", Decimal(i.usageCost, 2), "",
                               i.unconverted});
    csv::AppendRow(ref.csv, {"vendor total", v.name, "", "", "", "", "", "", "", Decimal(v.purchaseCost, 2),
                             Decimal(v.usageCost, 2), "", count(v.unconverted)});
  }
  // The defined cost belongs to the whole mix, so it appears in this row and is left blank in the
  // others.
  csv::AppendRow(ref.csv, {"grand total", "", "", "", "", "", "", "", "", Decimal(sheet.purchaseCost, 2),
                           Decimal(sheet.usageCost, 2), Decimal(sheet.definedCost, 2), count(sheet.unconverted)});
  for (const std::string& n : sheet.notes) csv::AppendRow(ref.csv, {"note", "", "", "", "", "", "", "", "", "", "", "", n});
  return ref;
}

// A generated catalogue large enough to be worked on in parallel, with ties everywhere:
// the same descriptions in several cases, vendors spelt with other cases and blanks
// around them (and none at all), free and missing items and arrangements, arrangements
// of quantity or yield 0, deleted products, quantities of 0 and fractions, pack figures
// of 0, negative purchase costs, commas and quotes in the texts. Then the same with few
// stock items beside a large PROD.DAT: more pieces of work than stock items.
TEST(OrderSheetLarge, SameSheetAndCsvAsWorkedOutThePlainWay) {
  testing::ScratchDir dir;
  // The last figure of each tuple is a floor for the items expected on the sheet, so a run that
  // compares next to nothing fails. The second round overwrites the first one's files.
  for (const auto& [kItems, kArrangements, kProducts, fewestItems] :
       {std::tuple(30000, 600, 500, 5000), std::tuple(20, 600, 5000, 5)}) {
    SCOPED_TRACE(std::to_string(kItems) + " stock items");
    // A fixed seed, set anew for each round, makes a failure repeatable with the same build.
    // Arguments that draw numbers may be evaluated in another order elsewhere, which does no harm
    // since both calculations read the same files.
    std::mt19937 rng(8);
    const auto pick = [&rng](const auto& list) { return list[rng() % std::size(list)]; };
    const char* const descriptions[] = {"Rose red", "ROSE RED", "rose Red", "rose red", "Fern", "FERN", "Vase, \"tall\"",
                                        "", "  Gerbera", "Gerbera", "Lily white stem extra lo"};
    // Byte 1 sorts below a blank, so comparing blank-padded fields would put "Gr\x01" ahead of
    // "Gr", whereas the trimmed names go the other way round.
    const char* const vendors[] = {"Floramart", "FLORAMART", " floramart", "FloraMart ", "", "  ", "Green Co",
                                   "GREEN CO", "Greenco", "Gr", "Gr\x01", "Z,\"Q\""};
    std::string stock, arrangements, products, mix;
    for (int i = 1; i <= kItems; ++i) {
      if (rng() % 20 == 0) {
        stock += std::string(kStockRecordSize, '\0');
        continue;
      }
      // Of ten shapes, 0 and 1 give costs of -0.5 and -1, and 2, 3 and 4 set packs, usage per pack
      // and yield to 0. The other five have usable pack figures.
      const int shape = static_cast<int>(rng() % 10);
      const double cost = shape <= 1 ? -0.5 * (1 + shape) : 0.05 * static_cast<double>(rng() % 2000);
      stock += Stock(i, pick(descriptions), pick(vendors), "stem", rng() % 2 ? "bunch" : "", "box",
                     shape == 2 ? 0.0f : static_cast<float>(1 + rng() % 6),
                     shape == 3 ? 0.0f : static_cast<float>(5 + rng() % 20),
                     shape == 4 ? 0.0f : static_cast<float>(75 + rng() % 26), cost);
    }
    // Reaches 50 past the last item. With 20 items that is 50 numbers in 70, so the second round
    // yields many notes. The count is captured under a new name because a structured binding
    // cannot be captured directly before C++20.
    const auto anyItem = [&rng, items = kItems] { return static_cast<std::int32_t>(rng() % (items + 50)) + 1; };  // some beyond
    for (int a = 1; a <= kArrangements; ++a) {
      if (rng() % 25 == 0) {
        arrangements += std::string(kArrangementRecordLength, '\0');
        continue;
      }
      std::vector<std::pair<std::int32_t, float>> lines;
      // An item of 0 leaves a gap in the lines, which tests that line numbers count filled lines.
      for (int k = 0, n = static_cast<int>(rng() % 30); k < n; ++k)
        lines.emplace_back(rng() % 15 == 0 ? 0 : anyItem(), 0.25f * static_cast<float>(1 + rng() % 12));
      const float qty = rng() % 30 == 0 ? 0.0f : static_cast<float>(1 + rng() % 4);
      const float yield = rng() % 30 == 0 ? 0.0f : static_cast<float>(80 + rng() % 21);
      arrangements += Arrangement(a, rng() % 2 ? "Spring basket" : "SPRING BASKET", qty, yield, lines);
    }
    for (int p = 1; p <= kProducts; ++p) {
      if (rng() % 20 == 0) {
        products += std::string(kProductRecordLength, '\0');
        continue;
      }
      // Up to 30 lines, and at times none, which gives the note about a product without lines.
      std::vector<Line> lines;
      for (int k = 0, n = static_cast<int>(rng() % 31); k < n; ++k) {
        const bool arrangement = rng() % 2 == 0;
        lines.push_back({static_cast<std::int16_t>(arrangement ? 2 : 1),
                         arrangement ? static_cast<std::int32_t>(rng() % (kArrangements + 5)) + 1 : anyItem(),
                         0.5f * static_cast<float>(1 + rng() % 6)});
      }
      // Fifty names serve all the products, so many share one and the notes tell them apart by
      // number.
      products += Product(p, "Product " + std::to_string(p % 50), lines);
    }
    for (int e = 0; e < 400; ++e) {
      const std::int32_t p = static_cast<std::int32_t>(rng() % (kProducts + 10)) + 1;
      const float qty = rng() % 25 == 0 ? 0.0f : 0.5f * static_cast<float>(1 + rng() % 40);
      // About a third of the entries carry a text that matches no product, which leaves them
      // unconfirmed.
      mix += MixRecord(rng() % 3 ? "Product " + std::to_string(p % 50) : "Stale", qty, p);
    }
    WriteBytes("STOCK.DAT", stock);
    WriteBytes("ARRNG.DAT", arrangements);
    WriteBytes("PROD.DAT", products);
    WriteBytes("BIG.MMX", mix);

    MixFile read;
    const OrderSheet sheet = LoadOrderSheet("BIG.MMX", read);
    ASSERT_TRUE(read.opened);
    // The defined cost as the mix screen totals it, from the cost tables of the files.
    const CostTables tables = LoadCostTables();
    // Works the defined cost out through the mix totals, a route separate from the order sheet, so
    // the two have to agree to the last bit.
    const double definedCost = ComputeMixTotals(read.entries, MixProducts(read.entries, ReadProductFileImage(),
                                                                          [&tables](const ProductRecord& r) {
                                                                            return ProductDefinedCost(r, tables);
                                                                          }))
                                   .cost;
    const ReferenceSheet ref = Reference(read, definedCost);
    const OrderSheet& want = ref.sheet;
    // These floors show that the generated data really led to items, vendors and notes worth
    // comparing.
    ASSERT_GT(want.items, fewestItems);
    ASSERT_GT(want.vendors.size(), 2u);
    ASSERT_GT(want.notes.size(), 100u);
    ASSERT_EQ(sheet.vendors.size(), want.vendors.size());
    for (std::size_t v = 0; v < want.vendors.size(); ++v) {
      SCOPED_TRACE("vendor " + want.vendors[v].name);
      const OrderVendor &got = sheet.vendors[v], &w = want.vendors[v];
      EXPECT_EQ(got.name, w.name);
      ASSERT_EQ(got.items.size(), w.items.size());
      for (std::size_t k = 0; k < w.items.size(); ++k) {
        const OrderItem &g = got.items[k], &i = w.items[k];
        // Stops at the first wrong item, since the rows after it would probably be out of step as
        // well.
        ASSERT_EQ(g.number, i.number) << "row " << k;
        EXPECT_EQ(g.description.View(), i.description.View());
        EXPECT_EQ(g.usedBy.View(), i.usedBy.View());
        EXPECT_EQ(g.packUnit.View(), i.packUnit.View());
        EXPECT_EQ(g.purchaseUnit.View(), i.purchaseUnit.View());
        // Exact equality of doubles: work split between threads must still add the usages in an
        // order that gives the same result as following the mix from start to end.
        EXPECT_EQ(std::tuple(g.usage, g.perPack, g.perPurchaseUnit, g.packs, g.purchaseUnits, g.purchaseCost, g.usageCost),
                  std::tuple(i.usage, i.perPack, i.perPurchaseUnit, i.packs, i.purchaseUnits, i.purchaseCost, i.usageCost))
            << "item " << i.number;
        EXPECT_EQ(std::tuple(g.packsKnown, g.unitsKnown, g.purchaseKnown, g.unconverted),
                  std::tuple(i.packsKnown, i.unitsKnown, i.purchaseKnown, i.unconverted))
            << "item " << i.number;
      }
      EXPECT_EQ(std::tuple(got.purchaseCost, got.usageCost, got.unconverted),
                std::tuple(w.purchaseCost, w.usageCost, w.unconverted));
    }
    EXPECT_EQ(std::tuple(sheet.items, sheet.purchaseCost, sheet.usageCost, sheet.unconverted, sheet.definedCost),
              std::tuple(want.items, want.purchaseCost, want.usageCost, want.unconverted, want.definedCost));
    EXPECT_EQ(sheet.notes, want.notes);
    EXPECT_EQ(OrderSheetCsv(sheet), ref.csv);
  }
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
  // The offset is the start of record 3, where the description lies. Padding to the full 25
  // replaces the old text entirely, and the new one still sorts after the roses.
  testing::Poke(stock, kStockRecordSize * (kVase - 1), Pad("Vase, \"tall\"", 25));
  WriteBytes("STOCK.DAT", stock);
  const std::string csv = OrderSheetCsv(Sheet(MixRecord("Rose vase", 2, 1) + MixRecord("Odd", 2, 5)));
  dir.Write("order.csv", csv);
  // Row 0 is the header, 1 to 3 are Floramart's two items and total, 4 to 6 Greenco's, 7 is the
  // grand total and the three notes follow. The roses' 24 x 0.7778 reads 18.67, and the vendor's
  // 22.67 includes 4.00 for the vases.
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
  // Standard error is merged into the output, so a failed assertion in the script shows its row in
  // the test's message.
  const std::string command =
      "python3 " + (dir.Path() / "check.py").string() + " " + (dir.Path() / "order.csv").string() + " 2>&1";
  EXPECT_EQ(testing::RunCommand(command, out), 0) << out << csv;
  EXPECT_EQ(out, "ok\n");
}

}  // namespace
}  // namespace kalmira::data
