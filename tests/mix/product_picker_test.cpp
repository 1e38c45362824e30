#include "mix/product_picker.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "console/input.h"
#include "console/video.h"
#include "data/arrangement_file.h"
#include "data/product_cost.h"
#include "data/product_entries.h"
#include "data/product_file.h"
#include "data/record_bytes.h"
#include "data/settings.h"
#include "data/stock_file.h"
#include "support/fixture_bytes.h"
#include "support/recording_platform.h"

namespace kalmira::mix {
namespace {

using namespace console;
using testing::Pad;
using testing::WriteBytes;

constexpr int kProducts = 60;

// Runs a hook at every screen the picker presents.
struct HookedPlatform : testing::RecordingPlatform {
  std::function<void()> onPresent;
  void Present(const VideoMemory& video) override {
    RecordingPlatform::Present(video);
    if (onPresent) onPresent();
  }
};

// Products whose sort keys tie: departments equal but for case, descriptions repeated;
// each of one to three lines of stock items and arrangements, so their costs differ.
void WriteCatalogue() {
  std::string stock;
  for (int n = 1; n <= 12; ++n) {
    data::StockRecord s;
    s.INGRNUM = n;
    s.ITMDESCR = Pad("Item " + std::to_string(n), 25);
    s.UNITCOST = 0.37 * n + 0.011 * n * n;
    stock += data::EncodeStockRecord(s);
  }
  WriteBytes("STOCK.DAT", stock);
  std::string arrangements;
  for (int n = 1; n <= 4; ++n) {
    data::ArrangementRecord a;
    a.Number = n;
    a.RDescrip = Pad("Arrangement " + std::to_string(n), 25);
    a.RQty = static_cast<float>(n);
    a.RYield = 90;
    a.LineItem[0] = n;
    a.LineQty[0] = 3;
    a.LineItem[1] = 13 - n;
    a.LineQty[1] = 1.5f;
    arrangements += data::EncodeArrangementRecord(a);
  }
  WriteBytes("ARRNG.DAT", arrangements);
  const char* depts[] = {"GIFT", "gift", "ROSES", "FUNERAL"};
  const char* names[] = {"Bowl", "Vase", "Wreath"};
  std::string products;
  for (int n = 1; n <= kProducts; ++n) {
    data::ProductRecord p;
    p.MNum = n % 11 == 0 ? 0 : n;  // a few free records among them
    p.MDescrip = Pad(std::string(names[n % 3]) + " " + std::to_string(n * 37 % 7), 25);
    p.MDept = Pad(depts[n % 4], 8);
    for (int k = 0; k < 1 + n % 3; ++k) {
      p.MSrc[k] = static_cast<std::int16_t>(k % 2 == 0 ? 1 : 2);
      p.MItem[k] = k % 2 == 0 ? 1 + (n + k) % 12 : 1 + n % 4;
      p.MQty[k] = static_cast<float>(1 + (n * k) % 5);
    }
    products += data::EncodeProductRecord(p);
  }
  WriteBytes("PROD.DAT", products);
}

void WriteSortChoice(int choice) {
  std::string setup(54, '\0');
  setup[25] = static_cast<char>(choice);  // the product sort choice
  WriteBytes("SETUP.DAT", setup);
  data::CurrentSettings() = data::Settings{};
}

// What the picker must show: the product listing's order, each row with the defined
// cost of its product read record by record.
struct Expected {
  std::vector<std::string> rows;
  std::vector<std::int32_t> numbers;
  std::vector<double> costs;
};

Expected ExpectedPicker(int choice) {
  data::ProductEntries listing;
  data::BuildProductEntries(listing);
  Expected x;
  for (std::int32_t i = 1; i <= listing.shown; ++i) {
    const std::uint8_t* entry = listing.Entry(i);
    data::ProductRecord p;
    data::ReadProductRecord(data::ProductEntryNumber(entry), p);
    std::string withCost(reinterpret_cast<const char*>(entry), data::kProductEntrySize);
    const double cost = data::ProductDefinedCost(p);
    data::bytes::PutDouble(withCost, data::product_entry_offsets::Cost, cost);
    x.rows.push_back(PickerRowText(reinterpret_cast<const std::uint8_t*>(withCost.data()), choice));
    x.numbers.push_back(data::ProductEntryNumber(entry));
    x.costs.push_back(cost);
  }
  return x;
}

class ProductPickerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetPlatform(&platform);
    PickerHighlight() = 1;
    WriteCatalogue();
  }
  void TearDown() override { SetPlatform(nullptr); }

  std::string Row(int r) const { return platform.Text(18 + r, 17, 49); }  // window row r from 0

  testing::ScratchDir dir;
  HookedPlatform platform;
  ColourSet colours;
};

// The first screen is presented while only its own entries are costed, and shows what
// the whole build shows; every key then acts on the whole order with every cost in
// place: End, a letter search, Enter. The highlight kept from one use to the next opens
// the next first screen where it was.
TEST_F(ProductPickerTest, TheFirstScreenComesBeforeTheOtherCostsAndKeysActOnTheWholeList) {
  for (const int choice : {1, 2, 3}) {
    SCOPED_TRACE(choice);
    WriteSortChoice(choice);
    PickerHighlight() = 1;
    const Expected x = ExpectedPicker(choice);
    const auto n = static_cast<std::int32_t>(x.rows.size());
    ASSERT_EQ(n, kProducts - kProducts / 11);

    ProductSelection whole;
    BuildProductSelection(whole);
    EXPECT_TRUE(whole.costsToCome == nullptr);

    ProductSelection selection;
    BuildProductSelection(selection, true);
    int firstPresents = 0;
    platform.onPresent = [&] {
      if (!selection.costsToCome || firstPresents++ > 0) return;
      int costed = 0;
      for (const char c : selection.costsToCome->costed) costed += c;
      EXPECT_LE(costed, 4);
      for (int r = 0; r < 4; ++r) EXPECT_EQ(Row(r), x.rows[static_cast<std::size_t>(r)]) << r;
    };
    // Search from the last row wraps round to the first "W" of the whole order.
    std::int32_t firstW = 0;
    for (std::int32_t i = 1; i <= n && firstW == 0; ++i)
      if (x.rows[static_cast<std::size_t>(i - 1)].find("Wreath") != std::string::npos) firstW = i;
    platform.Key(kEnd)
        .Check([&] {
          for (int r = 0; r < 4; ++r) EXPECT_EQ(Row(r), x.rows[static_cast<std::size_t>(n - 4 + r)]) << r;
        })
        .Key('w')
        .Key(kEnter);
    EXPECT_EQ(PickProduct(selection, colours), x.numbers[static_cast<std::size_t>(firstW - 1)]);
    EXPECT_EQ(firstPresents, 1);
    EXPECT_TRUE(selection.costsToCome == nullptr);
    EXPECT_EQ(PickerHighlight(), firstW);
    ASSERT_EQ(selection.entries.shown, n);
    for (std::int32_t i = 1; i <= n; ++i) {
      EXPECT_EQ(PickerRowText(selection.Entry(i), choice), x.rows[static_cast<std::size_t>(i - 1)]) << i;
      EXPECT_EQ(PickerRowText(whole.Entry(i), choice), x.rows[static_cast<std::size_t>(i - 1)]) << i;
      EXPECT_EQ(data::bytes::GetDouble(data::EntryText(selection.Entry(i), 0, 64), data::product_entry_offsets::Cost),
                x.costs[static_cast<std::size_t>(i - 1)]);
    }
    EXPECT_EQ(selection.entries.entries, whole.entries.entries);

    // Built afresh, the next first screen opens at the kept highlight; Home, Enter.
    platform.onPresent = nullptr;
    ProductSelection again;
    BuildProductSelection(again, true);
    platform
        .Check([&] {
          bool found = false;
          for (int r = 0; r < 4; ++r) found = found || Row(r) == x.rows[static_cast<std::size_t>(firstW - 1)];
          EXPECT_TRUE(found);
        })
        .Key(kHome)
        .Key(kEnter);
    EXPECT_EQ(PickProduct(again, colours), x.numbers[0]);
    EXPECT_EQ(again.entries.entries, whole.entries.entries);
  }
  EXPECT_TRUE(platform.Exhausted());
}

}  // namespace
}  // namespace kalmira::mix
