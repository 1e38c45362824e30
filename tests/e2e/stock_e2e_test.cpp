// The stock catalogue in the built program: define two items, sort, delete one, quit,
// then read STOCK.DAT field by field.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>

#include "e2e/file_bytes.h"
#include "e2e/pty_terminal.h"

namespace kalmira::e2e {
namespace {

class StockE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = MakeTempDir();
    ASSERT_FALSE(dir.empty());
  }
  void TearDown() override { RemoveTree(dir); }

  // Types the values into the form field by field and saves.
  void FillAndSave(PtyTerminal& term, const std::vector<std::string>& values) {
    for (const std::string& v : values) {
      term.Send(v);
      term.Send(keys::kTab);
      term.Pump(30);
    }
    term.Send(keys::kF6);
    ASSERT_TRUE(term.WaitForText("Stock item saved.")) << term.Screen();
    ASSERT_TRUE(term.WaitForGone("Stock item saved.")) << term.Screen();
    term.Send(keys::kEsc);
    ASSERT_TRUE(term.WaitForText("Stock Item Listing")) << term.Screen();
  }

  std::string dir;
};

TEST_F(StockE2E, DefineTwoItemsSortDeleteOneAndQuit) {
  PtyTerminal term;
  ASSERT_TRUE(term.Start(KALMIRA_BINARY, {}, dir));
  ASSERT_TRUE(term.WaitForText("MAIN MENU"));
  term.Send("1");
  ASSERT_TRUE(term.WaitForText("There are no stock items in the")) << term.Screen();
  term.Send("y");
  ASSERT_TRUE(term.WaitForText("Define/Edit Stock Item")) << term.Screen();
  FillAndSave(term, {"Roses", "Dutch", "ROSES", "case", "dozen", "3", "each", "12", "90", "36"});
  ASSERT_TRUE(term.WaitForText("Roses")) << term.Screen();

  term.Send(keys::kF3);
  ASSERT_TRUE(term.WaitForText("Define/Edit Stock Item")) << term.Screen();
  FillAndSave(term, {"Asters", "Acme", "ZINNIA", "bunch", "each", "1", "stem", "10", "100", "5"});
  // Sorted by department (the default): ROSES before ZINNIA.
  ASSERT_TRUE(term.WaitUntil([&] { return term.Text(5, 4, 5) == "ROSES" && term.Text(6, 4, 6) == "ZINNIA"; }))
      << term.Screen();

  // F2, then "Description" (the twelfth order): Asters first.
  term.Send(keys::kF2);
  ASSERT_TRUE(term.WaitForText("Description/Vendor/Dept")) << term.Screen();
  term.Send(keys::kHome);
  for (int i = 0; i < 11; ++i) term.Send(keys::kDown);
  term.Pump(100);
  term.Send(keys::kEnter);
  ASSERT_TRUE(term.WaitUntil([&] { return term.Text(5, 4, 6) == "Asters" && term.Text(6, 4, 5) == "Roses"; }))
      << term.Screen();

  // Delete Roses (second row).
  term.Send(keys::kDown);
  term.Pump(100);
  term.Send(keys::kF4);
  ASSERT_TRUE(term.WaitForText("Delete this stock item? (Y / N)")) << term.Screen();
  term.Send("y");
  ASSERT_TRUE(term.WaitForGone("Roses")) << term.Screen();
  term.Send(keys::kEsc);
  ASSERT_TRUE(term.WaitForText("MAIN MENU")) << term.Screen();
  term.Send("5");
  ASSERT_TRUE(term.WaitExit());
  EXPECT_EQ(term.ExitStatus(), 0);

  const std::string setup = ReadFile(dir + "/SETUP.DAT");
  ASSERT_EQ(setup.size(), 54u);
  EXPECT_EQ(Int16At(setup, 0), 12);

  const std::string file = ReadFile(dir + "/STOCK.DAT");
  ASSERT_EQ(file.size(), 2u * 257);
  // Record 1 (Roses) is free: blanks and zeros.
  const std::string freed = file.substr(0, 257);
  EXPECT_EQ(freed.substr(0, 57), std::string(57, ' '));
  EXPECT_EQ(Int32At(freed, 245), 0);
  EXPECT_EQ(DoubleAt(freed, 76), 0.0);
  EXPECT_EQ(DoubleAt(freed, 249), 0.0);
  EXPECT_EQ(Int16At(freed, 84), 0);
  // Record 2 (Asters), field by field.
  const std::string r = file.substr(257, 257);
  EXPECT_EQ(r.substr(0, 25), Padded("Asters", 25));
  EXPECT_EQ(r.substr(25, 10), Padded("Acme", 10));
  EXPECT_EQ(r.substr(35, 8), Padded("ZINNIA", 8));
  EXPECT_EQ(r.substr(43, 7), Padded("bunch", 7));
  EXPECT_EQ(r.substr(50, 7), Padded("each", 7));
  EXPECT_EQ(SingleAt(r, 57), 1.0f);
  EXPECT_EQ(r.substr(61, 7), Padded("stem", 7));
  EXPECT_EQ(SingleAt(r, 68), 10.0f);
  EXPECT_EQ(SingleAt(r, 72), 100.0f);
  EXPECT_EQ(DoubleAt(r, 76), 5.0);
  EXPECT_GT(Int16At(r, 84), 16000);  // today's date as a day number (after 2023)
  EXPECT_EQ(r.substr(86, 159), std::string(159, ' '));
  EXPECT_EQ(Int32At(r, 245), 2);
  EXPECT_NEAR(DoubleAt(r, 249), 0.5, 1e-9);
}

// "F4 y" typed in one go: the y was typed before the question was on the screen, so it
// is type-ahead and does not answer it; the item stays.
TEST_F(StockE2E, ABurstOfF4AndYDoesNotAnswerTheDeleteQuestion) {
  std::string record(257, ' ');
  record.replace(0, 5, "Roses");
  const std::pair<std::size_t, std::size_t> numbers[] = {{57, 4}, {68, 4}, {72, 4}, {76, 8}, {84, 2}, {245, 12}};
  for (const auto& [offset, length] : numbers) record.replace(offset, length, length, '\0');
  record[245] = 1;  // INGRNUM 1: a live record
  {
    std::ofstream out(dir + "/STOCK.DAT", std::ios::binary);
    out << record;
  }
  PtyTerminal term;
  ASSERT_TRUE(term.Start(KALMIRA_BINARY, {}, dir));
  ASSERT_TRUE(term.WaitForText("additional items.")) << term.Screen();
  term.Send("1");
  ASSERT_TRUE(term.WaitForText("Roses")) << term.Screen();
  term.Send(std::string(keys::kF4) + "y");
  ASSERT_TRUE(term.WaitForText("Delete this stock item? (Y / N)")) << term.Screen();
  term.Pump(300);
  EXPECT_NE(term.Screen().find("Delete this stock item? (Y / N)"), std::string::npos) << term.Screen();
  term.Send("n");
  ASSERT_TRUE(term.WaitForGone("Delete this stock item?")) << term.Screen();
  EXPECT_NE(term.Screen().find("Roses"), std::string::npos) << term.Screen();
  term.Send(keys::kEsc);
  ASSERT_TRUE(term.WaitForText("MAIN MENU")) << term.Screen();
  term.Send("5");
  ASSERT_TRUE(term.WaitExit());
  const std::string file = ReadFile(dir + "/STOCK.DAT");
  ASSERT_EQ(file.size(), 257u);
  EXPECT_EQ(Int32At(file, 245), 1);
  EXPECT_EQ(file.substr(0, 5), "Roses");
}

}  // namespace
}  // namespace kalmira::e2e
