// Catalogue files for the product screen tests, written through the record codecs, and
// the scripted platform the screens run on.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "console/display.h"
#include "console/input.h"
#include "console/video.h"
#include "data/arrangement_file.h"
#include "data/product_file.h"
#include "data/settings.h"
#include "data/stock_file.h"
#include "products/product_catalogue.h"
#include "products/product_view.h"
#include "support/fixture_bytes.h"
#include "support/recording_platform.h"

namespace kalmira::products::testing {

struct StockItem {
  std::string descr, dept, usedBy;
  double unitCost;
};

// Numbers the items by position from 1, and these are the numbers that arrangement and product
// lines refer to. Texts are padded here, so callers give them plain.
inline void WriteStock(const std::vector<StockItem>& items) {
  std::string file;
  for (std::size_t i = 0; i < items.size(); ++i) {
    data::StockRecord s;
    s.INGRNUM = static_cast<std::int32_t>(i + 1);
    s.ITMDESCR = kalmira::testing::Pad(items[i].descr, 25);
    s.DEPT = kalmira::testing::Pad(items[i].dept, 8);
    s.USEDBY = kalmira::testing::Pad(items[i].usedBy, 7);
    s.UNITCOST = items[i].unitCost;
    file += data::EncodeStockRecord(s);
  }
  kalmira::testing::WriteBytes("STOCK.DAT", file);
}

// Arrangement n with its texts padded to their widths and its lines (stock item,
// quantity).
inline data::ArrangementRecord Arrangement(std::int32_t number, const std::string& descr, const std::string& dept,
                                           const std::string& usedBy, float qty, float yield,
                                           const std::vector<std::pair<std::int32_t, float>>& lines) {
  data::ArrangementRecord a;
  a.Number = number;
  a.RDescrip = kalmira::testing::Pad(descr, 25);
  a.RDept = kalmira::testing::Pad(dept, 8);
  a.RUsedBy = kalmira::testing::Pad(usedBy, 7);
  a.RQty = qty;
  a.RYield = yield;
  // Lines fill the record's slots from the first on. The count is not checked here, so a caller
  // must not pass more lines than the record has slots.
  for (std::size_t i = 0; i < lines.size(); ++i) {
    a.LineItem[i] = lines[i].first;
    a.LineQty[i] = lines[i].second;
  }
  return a;
}

// A product line before it is encoded: kind 1 makes item a stock item number, kind 2 an
// arrangement number.
struct Line {
  int kind;
  std::int32_t item;
  float qty;
};

inline data::ProductRecord Product(std::int32_t number, const std::string& descr, double price,
                                   const std::vector<Line>& lines) {
  data::ProductRecord p;
  p.MNum = number;
  p.MDescrip = kalmira::testing::Pad(descr, 25);
  p.MDept = kalmira::testing::Pad("GIFT", 8);
  p.CurrPrc = price;
  // A fixed day, so that a test can tell a price date that was kept from one set to today.
  p.PriceDate = 16000;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    p.MSrc[i] = static_cast<std::int16_t>(lines[i].kind);
    p.MItem[i] = lines[i].item;
    p.MQty[i] = lines[i].qty;
  }
  return p;
}

// Records are joined in the order given and keep the numbers they carry, so callers number them
// from 1 in that same order.
inline void WriteProducts(const std::vector<data::ProductRecord>& products) {
  std::string file;
  for (const auto& p : products) file += data::EncodeProductRecord(p);
  kalmira::testing::WriteBytes("PROD.DAT", file);
}

// The product view of product n, check run while it waits for its first key (Esc).
inline void ViewProduct(kalmira::testing::RecordingPlatform& platform, const console::ColourSet& colours,
                        std::int32_t n, const std::function<void()>& check) {
  // The script must be queued before ShowProduct runs, since the view takes its keys from it and
  // returns on Esc.
  platform.Check(check).Key(console::kEsc);
  ProductCatalogue catalogue;
  std::string command;
  int line = 1;
  std::int32_t number = n;
  ShowProduct(colours, command, 10, line, number, catalogue);
}

class ProductScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The platform is installed first, because the console calls below work on the current one.
    // The settings are shared by the whole process, so they go back to their defaults before a
    // test can read what an earlier one left.
    console::SetPlatform(&platform);
    data::CurrentSettings() = data::Settings{};
    console::MouseReset();
    console::ClearScreen(31);
  }
  // The console must not keep a pointer to the member platform, which is destroyed right after
  // this.
  void TearDown() override { console::SetPlatform(nullptr); }

  // Unsigned, so that character codes above 127 compare as positive numbers.
  unsigned char At(int row, int col) const {
    return static_cast<unsigned char>(platform.Text(row, col, 1)[0]);
  }
  std::string ProdBytes() const { return kalmira::testing::ReadBytes("PROD.DAT"); }
  // Reads from the file, not from a record in memory, so it shows what was really saved. A failed
  // read is recorded and the default record returned, as a fatal assertion cannot be used in a
  // function with a result.
  data::ProductRecord Stored(std::int32_t n) const {
    data::ProductRecord r;
    EXPECT_TRUE(data::ReadProductRecord(n, r));
    return r;
  }

  kalmira::testing::ScratchDir dir;
  kalmira::testing::RecordingPlatform platform;
  console::ColourSet colours;
};

}  // namespace kalmira::products::testing
