#include "products/product_listing.h"

#include <gtest/gtest.h>

#include "console/display.h"
#include "console/image.h"
#include "data/product_entries.h"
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

}  // namespace
}  // namespace kalmira::products
