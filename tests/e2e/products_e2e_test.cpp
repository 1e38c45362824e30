// The product catalogue in the built program: define a product, insert a stock item and
// an arrangement with their quantities, leave, then read PROD.DAT field by field.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "e2e/file_bytes.h"
#include "e2e/pty_terminal.h"

namespace kalmira::e2e {
namespace {

constexpr std::string_view kF9 = "\x1b[20~";

TEST(ProductsE2E, DefineAProductWithAStockItemAndAnArrangement) {
  const std::string dir = MakeTempDir();
  ASSERT_FALSE(dir.empty());
  // STOCK.DAT: item 1 "Red rose", used by the stem, unit cost 1.25 (257-byte record).
  std::string stock(257, '\0');
  PutText(stock, 0, 25, "Red rose");
  PutText(stock, 25, 10, "Dutch");
  PutText(stock, 35, 8, "ROSES");
  PutText(stock, 61, 7, "stem");
  const std::int32_t one = 1;
  const double unitCost = 1.25;
  Put(stock, 245, &one, 4);
  Put(stock, 249, &unitCost, 8);
  WriteFile(dir + "/STOCK.DAT", stock);
  // ARRNG.DAT: arrangement 1 "Rose posy", 12 stems making 1 at 100 % (514-byte record).
  std::string arr(514, '\0');
  PutText(arr, 0, 25, "Rose posy");
  PutText(arr, 25, 8, "POSIES");
  PutText(arr, 33, 7, "each");
  const float qty = 1, yield = 100, twelve = 12;
  Put(arr, 40, &qty, 4);
  Put(arr, 44, &yield, 4);
  Put(arr, 270, &one, 4);
  Put(arr, 274, &one, 4);
  Put(arr, 394, &twelve, 4);
  WriteFile(dir + "/ARRNG.DAT", arr);

  PtyTerminal term;
  ASSERT_TRUE(term.Start(KALMIRA_BINARY, {}, dir));
  ASSERT_TRUE(term.WaitForText("MAIN MENU"));
  term.Send("3");
  ASSERT_TRUE(term.WaitForText("There are no products in the")) << term.Screen();
  term.Send("y");
  ASSERT_TRUE(term.WaitForText("Define/Edit Final Product")) << term.Screen();
  for (std::string_view v : {"Wedding posy", "BRIDAL", "25"}) {
    term.Send(v);
    term.Send(keys::kTab);
    term.Pump(30);
  }
  term.Send(keys::kF6);
  ASSERT_TRUE(term.WaitForText("FINAL PRODUCT")) << term.Screen();

  term.Send(keys::kF3);
  ASSERT_TRUE(term.WaitForText("Select Stock Item to Insert")) << term.Screen();
  term.Send(keys::kEnter);
  ASSERT_TRUE(term.WaitForText("Edit Quantity")) << term.Screen();
  term.Send("3");
  term.Send(keys::kF6);
  ASSERT_TRUE(term.WaitForText("$3.7500")) << term.Screen();  // 3 stems at 1.25

  term.Send(kF9);
  ASSERT_TRUE(term.WaitForText("Select Arrangement to Insert")) << term.Screen();
  term.Send(keys::kEnter);
  ASSERT_TRUE(term.WaitForText("Edit Quantity")) << term.Screen();
  term.Send("2");
  term.Send(keys::kF6);
  ASSERT_TRUE(term.WaitForText("$33.7500")) << term.Screen();  // + 2 posies at 15.00

  term.Send(keys::kEsc);
  ASSERT_TRUE(term.WaitForText("Product Listing")) << term.Screen();
  ASSERT_TRUE(term.WaitForText("BRIDAL    Wedding posy")) << term.Screen();
  term.Send(keys::kEsc);
  ASSERT_TRUE(term.WaitForText("MAIN MENU")) << term.Screen();
  term.Send("5");
  EXPECT_TRUE(term.WaitExit());

  const std::string b = ReadFile(dir + "/PROD.DAT");
  ASSERT_EQ(b.size(), 581u);
  EXPECT_EQ(b.substr(0, 25), "Wedding posy             ");
  EXPECT_EQ(b.substr(25, 8), "BRIDAL  ");
  EXPECT_EQ(DoubleAt(b, 45), 25.0);
  EXPECT_NE(Int16At(b, 53), -32768);  // the price was entered: today's date
  EXPECT_EQ(Int32At(b, 277), 1);
  // Line 1 the arrangement (inserted at the highlighted first line), line 2 the stock item.
  EXPECT_EQ(Int16At(b, 281), 2);
  EXPECT_EQ(Int32At(b, 341), 1);
  EXPECT_EQ(SingleAt(b, 461), 2.0f);
  EXPECT_EQ(Int16At(b, 283), 1);
  EXPECT_EQ(Int32At(b, 345), 1);
  EXPECT_EQ(SingleAt(b, 465), 3.0f);
  // Lines 3 to 30 are empty.
  EXPECT_EQ(b.substr(285, 56), std::string(56, '\0'));
  EXPECT_EQ(b.substr(349, 112), std::string(112, '\0'));
  EXPECT_EQ(b.substr(469, 112), std::string(112, '\0'));
  RemoveTree(dir);
}

}  // namespace
}  // namespace kalmira::e2e
