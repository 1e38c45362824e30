#include "products/product_form.h"

#include <gtest/gtest.h>

#include "console/dates.h"
#include "console/image.h"
#include "console/textlib.h"
#include "products/product_fixture.h"
#include "products/product_view.h"

namespace kalmira::products {
namespace {

using namespace console;
using testing::Line;
using testing::Product;
using testing::WriteProducts;
using testing::WriteStock;

class ProductFormTest : public testing::ProductScreenTest {
 protected:
  // Product 1: one line of 1 x stock item 1 at the given unit cost, price 10.
  void OneLine(double unitCost, double price = 10) {
    WriteStock({{"Rose", "ROSES", "stem", unitCost}});
    catalogue.record = Product(1, "Vase", price, {{1, 1, 1}});
    WriteProducts({catalogue.record});
  }
  bool Edit() { return RunProductForm(ProductFormMode::Edit, catalogue, 1, command, colours); }
  std::string Shown(int row, int left, int right) { return Trim(platform.Text(row, left, right - left + 1)); }

  ProductCatalogue catalogue;
  std::string command;
};

TEST_F(ProductFormTest, FieldsSitOnTheInputAreasOfTheirImages) {
  forms::FieldTable fields;
  forms::FormText texts;
  BuildProductForm(fields, texts);
  ASSERT_EQ(fields.size(), 20u);
  EXPECT_EQ(fields[0].Position, 19);
  EXPECT_EQ(fields[0].Row, 318);
  ShowImage(ImageId::ProductForm, 0);
  for (int i = 1; i <= kProductFormFields; ++i) {
    const forms::FieldDef& f = fields[i];
    EXPECT_EQ(f.StoreLen, 0) << i;
    if (f.Protected != 0) continue;  // calculated fields show in the plain box
    for (int col = f.LeftCol; col <= f.RightCol; ++col)
      EXPECT_EQ(CellAttr(CellAt(f.Row, col)), 112) << f.FieldName.Trimmed() << " col " << col;
  }
  BuildQuantityForm(fields, texts);
  ASSERT_EQ(fields.size(), 6u);
  ShowImage(ImageId::EditQuantityProductItem, 0);
  for (int i = 3; i <= 5; ++i)
    for (int col = fields[i].LeftCol; col <= fields[i].RightCol; ++col)
      EXPECT_EQ(CellAttr(CellAt(fields[i].Row, col)), 112) << i << " col " << col;
  // The labels stand right before the protected fields.
  EXPECT_EQ(platform.Text(18, 9, 12), "Description:");
  EXPECT_EQ(platform.Text(19, 10, 11), "Usage Unit:");
}

TEST_F(ProductFormTest, F9SetsTheDesiredPercentOrRefusesAbove99) {
  // Price 10, cost 1: r = 0.9, desired 90 % and required price 10.
  OneLine(1.0);
  platform.Key(kF9)
      .Check([&] {
        EXPECT_EQ(Shown(13, 15, 23), "90");
        EXPECT_EQ(Shown(13, 37, 46), "$10.000");
      })
      .Key(kF6);
  EXPECT_TRUE(Edit());
  EXPECT_EQ(Stored(1).DGPPrcnt, 90.0f);
  EXPECT_TRUE(catalogue.changed);
  EXPECT_EQ(catalogue.reload, 0);

  // Price 10, cost 0.05: r = 0.995 is above the limit; nothing changes.
  OneLine(0.05);
  const int bells = platform.Bells();
  platform.Key(kF9).Check([&] { EXPECT_EQ(Shown(13, 15, 23), "0"); }).Key(kEsc);
  EXPECT_FALSE(Edit());
  EXPECT_EQ(platform.Bells(), bells + 1);
  EXPECT_TRUE(platform.Showed("Desired gross profit% exceeds maximum allowable 99% input."));

  // Price below cost: negative; price 0: nothing at all.
  OneLine(12.0);
  platform.Key(kF9).Key(kF8).Key(kEsc);
  EXPECT_FALSE(Edit());
  EXPECT_TRUE(platform.Showed("Desired gross profit% may not be negative."));
  EXPECT_TRUE(platform.Showed("Desired gross profit$ may not be negative."));
  OneLine(1.0, 0);
  const int before = platform.Bells();
  platform.Key(kF9).Check([&] { EXPECT_EQ(Shown(13, 15, 23), "0"); }).Key(kEsc);
  EXPECT_FALSE(Edit());
  EXPECT_EQ(platform.Bells(), before);
  EXPECT_EQ(Stored(1).DGPPrcnt, 0.0f);
}

TEST_F(ProductFormTest, F8AtPriceEqualToCostSetsZeroAndTheCostAsPrice) {
  OneLine(10.0);
  catalogue.record.DGPDllar = 3;
  WriteProducts({catalogue.record});
  platform.Check([&] { EXPECT_EQ(Shown(12, 13, 24), "$3.0000"); })
      .Key(kF8)
      .Check([&] {
        EXPECT_EQ(Shown(12, 13, 24), "$0.0000");
        EXPECT_EQ(Shown(12, 37, 46), "$10.000");
      })
      .Key(kF6);
  EXPECT_TRUE(Edit());
  EXPECT_EQ(Stored(1).DGPDllar, 0.0);
}

TEST_F(ProductFormTest, EditModeShowsThePricingAndFormulasFollowThePrice) {
  // Cost 4 x 2.50 = 10, price 40, desired $5 and 50 %.
  WriteStock({{"Rose", "ROSES", "stem", 2.5}});
  catalogue.record = Product(1, "Vase", 40, {{1, 1, 4}});
  catalogue.record.DGPDllar = 5;
  catalogue.record.DGPPrcnt = 50;
  WriteProducts({catalogue.record});
  platform
      .Check([&] {
        EXPECT_EQ(Shown(9, 66, 77), "$10.0000");   // defined cost
        EXPECT_EQ(Shown(10, 66, 74), "25.0");       // cost %
        EXPECT_EQ(Shown(12, 66, 77), "$30.0000");  // gross profit
        EXPECT_EQ(Shown(13, 66, 74), "75.0");       // gross profit %
        EXPECT_EQ(Shown(12, 37, 46), "$15.000");    // cost + $5
        EXPECT_EQ(Shown(13, 37, 46), "$20.000");    // cost / 50 %
        EXPECT_EQ(Shown(9, 37, 46), DayToDate(16000));
      })
      .Key(kTab)
      .Key(kTab)  // on the selling price
      .Keys("20")
      .Key(kTab)
      .Check([&] {
        EXPECT_EQ(Shown(10, 66, 74), "50.0");
        EXPECT_EQ(Shown(12, 66, 77), "$10.0000");
        EXPECT_EQ(Shown(9, 37, 46), "12-22-2026");  // the price changed: today
      })
      .Key(kF6);
  EXPECT_TRUE(Edit());
  const data::ProductRecord r = Stored(1);
  EXPECT_EQ(r.CurrPrc, 20.0);
  EXPECT_EQ(r.PriceDate, DateToDay("12-22-2026"));
  EXPECT_EQ(r.MItem[0], 1);  // the lines are kept
  EXPECT_EQ(r.MQty[0], 4.0f);
}

// A price typed and saved at once, by the F6 key in the field or its button clicked from
// there, or taken by F8 first, is dated today like a price left with Tab.
TEST_F(ProductFormTest, F6StraightFromTheSellingPriceSavesTodaysPriceDate) {
  for (const int way : {0, 1, 2}) {
    SCOPED_TRACE(way == 0 ? "clicked" : way == 1 ? "pressed" : "after F8");
    OneLine(1.0);
    platform.Key(kTab).Key(kTab).Keys("25");  // on the selling price
    if (way == 0)
      platform.Click(19, 8);  // the F6 button
    else if (way == 1)
      platform.Key(kF6);
    else
      platform.Key(kF8).Key(kF6);  // F8 takes the typed price, then F6 saves
    EXPECT_TRUE(Edit());
    EXPECT_TRUE(platform.Exhausted());
    EXPECT_EQ(Stored(1).CurrPrc, 25.0);
    EXPECT_EQ(Stored(1).PriceDate, DateToDay("12-22-2026"));
  }
}

TEST_F(ProductFormTest, NewProductWithoutPriceKeepsTheInvalidDateAndNeedsADescription) {
  WriteStock({{"Rose", "ROSES", "stem", 1}});
  std::int32_t number = 0, line = 1;
  command = "New";
  // F6 without a description is refused; then "Vase" is saved as record 1.
  platform.Key(kF6).Keys("Vase").Key(kF6);
  ShowProduct(colours, command, 10, line, number, catalogue);
  EXPECT_TRUE(platform.Showed("The product must have a description before saving."));
  EXPECT_EQ(number, 1);
  EXPECT_EQ(command, "");
  const std::string bytes = ProdBytes();
  ASSERT_EQ(bytes.size(), 581u);
  const data::ProductRecord r = Stored(1);
  EXPECT_EQ(r.MNum, 1);
  EXPECT_EQ(r.MDescrip, kalmira::testing::Pad("Vase", 25));
  EXPECT_EQ(r.PriceDate, -32768);
  EXPECT_EQ(r.CurrPrc, 0.0);
  EXPECT_EQ(bytes.substr(53, 2), std::string("\x00\x80", 2));

  // Esc from a new product's form writes nothing and answers "New".
  command = "New";
  platform.Keys("Bowl").Key(kEsc);
  ShowProduct(colours, command, 10, line, number, catalogue);
  EXPECT_EQ(command, "New");
  EXPECT_EQ(number, 2);
  EXPECT_EQ(ProdBytes(), bytes);
  EXPECT_TRUE(platform.Exhausted());
}

}  // namespace
}  // namespace kalmira::products
