#include "forms/formmsg.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scripted_screen.h"

namespace kalmira::forms {
namespace {

using kalmira::testing::Attr;
using kalmira::testing::Chars;
using kalmira::testing::FillPattern;

class FormMessageTest : public ::testing::Test {
 protected:
  void SetUp() override { FillPattern(); }
  void TearDown() override {
    ShowFormMessage("");
    console::SetMonochromeSwitch(false);
  }
  kalmira::testing::ScriptedScreen screen;
};

TEST_F(FormMessageTest, NoHelpWindowBelowTheCursorAndRemovedExactly) {
  std::vector<console::Cell> before(console::Video().cells, console::Video().cells + console::kRows * console::kCols);
  console::Locate(5, 41);
  ShowFormMessage("No help for this field.");
  EXPECT_TRUE(FormMessageShown());
  // 25 columns wide (28..52), 3 rows high (6..8).
  EXPECT_EQ(Chars(6, 28, 25), "\xDA" + std::string(23, '\xC4') + "\xBF");
  EXPECT_EQ(Chars(7, 28, 25), "\xB3No help for this field.\xB3");
  EXPECT_EQ(Chars(8, 28, 25), "\xC0" + std::string(23, '\xC4') + "\xD9");
  EXPECT_EQ(Attr(6, 28), 49);
  EXPECT_EQ(Attr(7, 28), 49);
  EXPECT_EQ(Attr(7, 29), 63);
  // Shadow: columns 53-54 on rows 7-8, row 9 from column 30 to 54; characters kept.
  for (int r = 7; r <= 8; ++r)
    for (int c = 53; c <= 54; ++c) EXPECT_EQ(Attr(r, c), 8) << r << "," << c;
  for (int c = 30; c <= 54; ++c) EXPECT_EQ(Attr(9, c), 8) << c;
  EXPECT_EQ(Attr(9, 29), 0x1E);
  EXPECT_EQ(Attr(6, 53), 0x1E);
  EXPECT_EQ(Chars(9, 30, 1), std::string(1, static_cast<char>('a' + (9 + 30) % 26)));

  ShowFormMessage("");
  EXPECT_FALSE(FormMessageShown());
  std::vector<console::Cell> after(console::Video().cells, console::Video().cells + console::kRows * console::kCols);
  EXPECT_EQ(before, after);
  ShowFormMessage("");  // nothing shown: nothing happens
  EXPECT_EQ(before, std::vector<console::Cell>(console::Video().cells,
                                               console::Video().cells + console::kRows * console::kCols));
}

TEST_F(FormMessageTest, OpensAboveTheCursorNearTheBottom) {
  console::Locate(23, 10);
  ShowFormMessage("Return to the stock item listing.");
  // One line: the bottom frame two rows above the cursor row.
  EXPECT_EQ(Chars(21, 40 - 35 / 2, 1), "\xC0");
  EXPECT_EQ(Chars(19, 40 - 35 / 2, 1), "\xDA");
  EXPECT_EQ(Chars(20, 40 - 35 / 2 + 1, 33), "Return to the stock item listing.");
}

TEST_F(FormMessageTest, MonochromeAttributes) {
  console::SetMonochromeSwitch(true);
  console::Locate(5, 1);
  ShowFormMessage("Help");
  EXPECT_EQ(Attr(6, 37), 112);
  EXPECT_EQ(Attr(7, 38), 112);
}

TEST_F(FormMessageTest, RangeMessageBreaksAtItsCarriageReturn) {
  const std::string message = std::string("Value out of range!  \xC4\xC4\xC4") + '\x10' + "(101  )\r 0 ..  100";
  console::Locate(13, 41);
  ShowFormMessage(message);
  const std::vector<std::string> lines = WrapFormMessage(message);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], std::string("Value out of range!  \xC4\xC4\xC4") + '\x10' + "(101  )");
  EXPECT_EQ(lines[1], " 0 ..  100");
  const int outer = static_cast<int>(lines[0].size()) + 2;
  const int left = 40 - outer / 2;
  EXPECT_EQ(Chars(15, left + 1, static_cast<int>(lines[0].size())), lines[0]);
  EXPECT_EQ(Chars(16, left + 1, static_cast<int>(lines[0].size())), " 0 ..  100" + std::string(lines[0].size() - 10, ' '));
}

TEST_F(FormMessageTest, WrapRules) {
  const std::string sixtyFour(64, 'x');
  struct Case {
    std::string text;
    std::vector<std::string> lines;
  };
  const std::string help1 =
      "Enter a description or abbreviation for this item.  For ease of editing, you may want to use the "
      "description as found on the vendor invoice.";
  const std::vector<Case> cases = {
      {"Short text", {"Short text"}},
      {sixtyFour, {sixtyFour}},
      // Breaks at the last blank at or before the 65th character; the blank is dropped.
      {help1,
       {"Enter a description or abbreviation for this item.  For ease of",
        "editing, you may want to use the description as found on the", "vendor invoice."}},
      // A line that ends exactly at the end of the text keeps its last character.
      {std::string(60, 'a') + " bbbb", {std::string(60, 'a') + " bbbb"}},
      {std::string(60, 'a') + " bbbbb", {std::string(60, 'a'), "bbbbb"}},
      // A run longer than a line without a blank is cut at 64 characters.
      {std::string(70, 'z'), {std::string(64, 'z'), std::string(6, 'z')}},
      // At most four lines.
      {"a\rb\rc\rd\re\rf", {"a", "b", "c", "d"}},
  };
  for (const Case& c : cases) EXPECT_EQ(WrapFormMessage(c.text), c.lines) << c.text;
}

TEST_F(FormMessageTest, PressButtonShowsThePressedLookUntilReleased) {
  // "▌F6=Save▐" in black on grey.
  const std::string button = "\xDD" "F6=Save" "\xDE";
  console::PrintAt(button, 22, 27, 0x70);
  FieldDef f;
  f.Row = 22;
  f.LeftCol = 27;
  f.RightCol = 35;
  f.FieldType = kButton;
  f.Aux = -64;
  std::vector<int> pressed;
  screen.platform.Press(22, 30)
      .Check([&] {
        for (int c = 27; c <= 35; ++c) pressed.push_back(Attr(22, c));
      })
      .Release(22, 30);
  console::ReadKeyNoWait();  // the press is taken in: the button is held
  PressButton(f);
  ASSERT_EQ(pressed.size(), 9u);
  EXPECT_EQ(pressed[0], 0x7F);  // left half block lights up: white on grey
  for (int i = 1; i <= 7; ++i) EXPECT_EQ(pressed[i], 0x07) << i;  // label reversed
  EXPECT_EQ(pressed[8], 0x07);  // right half block: colours exchanged
  for (int c = 27; c <= 35; ++c) EXPECT_EQ(Attr(22, c), 0x70);
  EXPECT_EQ(Chars(22, 27, 9), button);
  EXPECT_TRUE(screen.platform.Exhausted());
}

TEST_F(FormMessageTest, PressButtonColourRules) {
  // Bright foreground is lowered by 7 before the exchange; a right half block with a
  // bright foreground turns grey; blinking survives the exchange.
  console::PrintAt("A", 1, 1, 0x1E);  // yellow on blue
  console::PrintAt("\xDE", 1, 2, 0x1E);
  console::PrintAt("B", 1, 3, 0x9E);  // blinking yellow on blue
  FieldDef f;
  f.Row = 1;
  f.LeftCol = 1;
  f.RightCol = 3;
  std::vector<int> pressed;
  screen.platform.Check([&] {
    for (int c = 1; c <= 3; ++c) pressed.push_back(Attr(1, c));
  });
  screen.platform.Press(1, 1).Check([&] {
    for (int c = 1; c <= 3; ++c) pressed.push_back(Attr(1, c));
  }).Release(1, 1);
  console::ReadKeyNoWait();  // runs the first check, takes in the press
  PressButton(f);
  ASSERT_EQ(pressed.size(), 6u);
  // fg 14 -> 7, then exchanged with bg 1: fg 1 on bg 7.
  EXPECT_EQ(pressed[3], 0x71);
  EXPECT_EQ(pressed[4], 0x18);  // fg 8 on blue
  // blinking: fg 30 -> 23, exchanged: fg 1, bg 23 % 8 = 7; no blink bit (fg < 16).
  EXPECT_EQ(pressed[5], 0x71);
}

}  // namespace
}  // namespace kalmira::forms
