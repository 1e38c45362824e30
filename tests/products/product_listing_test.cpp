#include "products/product_listing.h"

#include <gtest/gtest.h>

#include "console/display.h"
#include "console/image.h"
#include "data/arrangement_file.h"
#include "data/product_entries.h"
#include "products/arrangement_picker.h"
#include "products/product_fixture.h"

namespace kalmira::products {
namespace {

using namespace console;
using testing::Product;
using testing::WriteProducts;
using testing::WriteStock;

class ProductListingTest : public testing::ProductScreenTest {};

// The bar takes the whole inner width of the window, columns 23 to 59, and a row it
// leaves gets all of those columns back in the row colours: no cell of an old bar stays.
TEST_F(ProductListingTest, TheBarLeavesNoHighlightedCellBehind) {
  WriteStock({{"Rose", "ROSES", "stem", 1}});
  WriteProducts({Product(1, "Bowl", 5, {}), Product(2, "Vase", 7, {}), Product(3, "Wreath", 9, {})});
  ProductListingState state;
  ASSERT_EQ(data::BuildProductEntries(state.entries), 3);
  ShowImage(ImageId::ProductListingFrame, ImageMode());
  Locate(4, 22);
  platform.Key(kDown)
      .Key(kDown)
      .Key(kUp)
      .Check([&] {
        for (int row = 5; row <= 7; ++row)
          for (int col = 23; col <= 59; ++col)
            EXPECT_EQ(platform.AttrOf(row, col), row == 6 ? colours.Attr5 : colours.Attr3)
                << "row " << row << " col " << col;
      })
      .Key(kEsc);
  ShowProductListing(state, colours);
  EXPECT_TRUE(platform.Exhausted());
  EXPECT_EQ(state.selected, 2);
}

// As the other listings: the first screen is drawn before the rest of the order is made,
// the whole order is there before the first key (End shows the last rows of the order
// data::BuildProductEntries gives), and the entries end in that order, equal keys
// included.
TEST_F(ProductListingTest, TheFirstScreenComesFirstAndTheOrderIsWholeBeforeAKey) {
  WriteStock({{"Rose", "ROSES", "stem", 1}});
  std::vector<data::ProductRecord> products;
  const char* depts[] = {"GIFT", "gift", "ROSES", "FUNERAL"};
  for (int i = 0; i < 60; ++i) {
    products.push_back(Product(i + 1, "Bowl " + std::to_string(i * 37 % 23), 5, {}));
    products.back().MDept = kalmira::testing::Pad(depts[i % 4], 8);
  }
  WriteProducts(products);
  for (int choice : {2, 3}) {
    SCOPED_TRACE(choice);
    std::string setup(54, '\0');
    setup[25] = static_cast<char>(choice);  // the product sort choice
    kalmira::testing::WriteBytes("SETUP.DAT", setup);
    data::ProductEntries whole;
    data::BuildProductEntries(whole);
    ProductListingState state;
    BuildProductListing(state);
    EXPECT_TRUE(state.ordering != nullptr);
    EXPECT_EQ(state.entries.shown, 60);
    const auto row = [&](int r) { return platform.Text(r, 24, 35); };
    platform
        .Check([&] {
          for (int i = 0; i < 18; ++i) EXPECT_EQ(row(5 + i), ProductListingRow(whole.Entry(i + 1), choice)) << i;
        })
        .Key(kEnd)
        .Check([&] {
          for (int i = 0; i < 18; ++i) EXPECT_EQ(row(5 + i), ProductListingRow(whole.Entry(43 + i), choice)) << i;
        })
        .Key(kEsc);
    ShowImage(ImageId::ProductListingFrame, ImageMode());
    Locate(4, 22);
    ShowProductListing(state, colours);
    EXPECT_EQ(state.command, "\x1b");
    EXPECT_TRUE(state.ordering == nullptr);
    EXPECT_EQ(state.entries.entries, whole.entries);
  }
  EXPECT_TRUE(platform.Exhausted());
}

// The arrangement picker of the product screen likewise: its first screen before the
// rest of its order, the whole order before the first key.
TEST_F(ProductListingTest, TheArrangementPickersFirstScreenComesFirstAndTheOrderIsWholeBeforeAKey) {
  WriteStock({{"Rose", "ROSES", "stem", 1}});
  std::string file;
  const char* depts[] = {"B", "a", "A", "C"};
  for (int i = 0; i < 60; ++i)
    file += data::EncodeArrangementRecord(
        testing::Arrangement(i + 1, "Vase " + std::to_string(i * 37 % 23), depts[i % 4], "each", 1, 100, {{1, 1}}));
  kalmira::testing::WriteBytes("ARRNG.DAT", file);
  std::string setup(54, '\0');
  setup[10] = 3;  // the arrangement sort choice: Description/Dept
  kalmira::testing::WriteBytes("SETUP.DAT", setup);
  ArrangementList whole;
  ASSERT_TRUE(BuildArrangementList(whole));
  ArrangementList list;
  ASSERT_TRUE(BuildArrangementList(list, true));
  EXPECT_TRUE(list.ordering != nullptr);
  const auto row = [&](int r) { return platform.Text(r, 12, 56); };
  platform
      .Check([&] {
        for (int i = 0; i < 8; ++i) EXPECT_EQ(row(15 + i), ArrangementPickerRow(whole.Entry(i + 1), 3)) << i;
      })
      .Key(kEnd)
      .Check([&] {
        for (int i = 0; i < 8; ++i) EXPECT_EQ(row(15 + i), ArrangementPickerRow(whole.Entry(53 + i), 3)) << i;
      })
      .Key(kEsc);
  list.built = true;
  EXPECT_EQ(ChooseArrangement(list, colours), 0);
  EXPECT_TRUE(list.ordering == nullptr);
  EXPECT_EQ(list.entries, whole.entries);
  EXPECT_TRUE(platform.Exhausted());
}

}  // namespace
}  // namespace kalmira::products
