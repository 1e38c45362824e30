/*
 * Draws message boxes on the text screen and compares the resulting characters and attributes cell
 * by cell. The row set with Locate becomes the top row of the frame, while the box is centred
 * across the 80 columns. A box stays up until MessageBox is called with an empty text, which puts
 * the saved cells back.
 */
#include "forms/msgbox.h"

#include <gtest/gtest.h>

#include <string>

namespace kalmira::forms {
namespace {

using namespace console;

std::string Chars(int row, int col, int length) {
  std::string s;
  for (int c = col; c < col + length; ++c) s += static_cast<char>(CellChar(CellAt(row, c)));
  return s;
}

class MessageBoxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Removal has to precede the fill: it writes saved cells back, which would otherwise land on
    // top of the fresh dots.
    MessageBox("", 0, colours);  // no box left over from another test
    ClearScreen(0x1F);
    for (int r = 1; r <= kRows; ++r) PrintAt(std::string(80, '.'), r, 1, 0x1F);
  }
  ColourSet colours;
};

TEST_F(MessageBoxTest, QuitQuestionGeometry) {
  Locate(10, 20);
  EXPECT_EQ(MessageBox("Do you wish to quit? (Y / N)", 28, colours), 28);
  EXPECT_EQ(Chars(10, 24, 32), "\xC9" + std::string(30, '\xCD') + "\xBB");
  // 28 text columns, a blank on either side and two frame columns make 32, so the box starts at 40
  // - 32 / 2 = 24.
  EXPECT_EQ(Chars(11, 24, 32), "\xBA Do you wish to quit? (Y / N) \xBA");
  EXPECT_EQ(Chars(12, 24, 32), "\xC8" + std::string(30, '\xCD') + "\xBC");
  EXPECT_EQ(Chars(11, 48, 1), "Y");
  EXPECT_EQ(CellAttr(CellAt(10, 24)), colours.Attr2);
  EXPECT_EQ(CellAttr(CellAt(11, 26)), colours.Attr3);
  // The blank beside the text belongs to the frame's colour, not to the text's.
  EXPECT_EQ(CellAttr(CellAt(11, 25)), colours.Attr2);
  // Shadow: columns 56-57 on rows 11-12 and row 13 columns 26-57, attributes only.
  for (int r = 11; r <= 12; ++r)
    for (int c = 56; c <= 57; ++c) EXPECT_EQ(CellAttr(CellAt(r, c)), 8) << r << "," << c;
  for (int c = 26; c <= 57; ++c) EXPECT_EQ(CellAttr(CellAt(13, c)), 8) << c;
  EXPECT_EQ(CellAttr(CellAt(13, 25)), 0x1F);
  EXPECT_EQ(CellAttr(CellAt(10, 56)), 0x1F);
  EXPECT_EQ(Chars(13, 26, 1), ".");
}

TEST_F(MessageBoxTest, WrapsAtBlanksAndDropsTheBreakingBlank) {
  Locate(10, 1);
  MessageBox("There are no stock items in the file.  Would you like to define a new stock item? (Y / N)",
             31, colours);
  // 31 + 4 = 35 columns, starting at 40 - 35 / 2 = 23 and ending at 57.
  EXPECT_EQ(Chars(10, 23, 1), "\xC9");
  EXPECT_EQ(Chars(10, 57, 1), "\xBB");
  EXPECT_EQ(Chars(11, 25, 31), "There are no stock items in the");
  EXPECT_EQ(Chars(12, 25, 31), "file.  Would you like to define");
  EXPECT_EQ(Chars(13, 25, 31), "a new stock item? (Y / N)      ");
  EXPECT_EQ(Chars(13, 44, 1), "Y");
  EXPECT_EQ(Chars(14, 23, 1), "\xC8");
  EXPECT_EQ(Chars(15, 22, 1), ".");
}

TEST_F(MessageBoxTest, RemovingRestoresOnceAndOnlyWhenShown) {
  const std::string before = Chars(11, 1, 80);
  Locate(11, 1);
  MessageBox("Stock item saved.", 17, colours);
  EXPECT_EQ(Chars(11, 30, 21), "\xC9" + std::string(19, '\xCD') + "\xBB");
  EXPECT_EQ(Chars(13, 30, 1), "\xC8");
  MessageBox("", 0, colours);
  EXPECT_EQ(Chars(11, 1, 80), before);
  EXPECT_EQ(CellAttr(CellAt(14, 40)), 0x1F);

  PrintAt("CHANGED", 11, 1, 0x1F);  // a second removal must not restore again
  MessageBox("", 0, colours);
  EXPECT_EQ(Chars(11, 1, 7), "CHANGED");
}

TEST_F(MessageBoxTest, SecondBoxSavesTheScreenWithTheFirstInIt) {
  Locate(10, 1);
  MessageBox("First message", 13, colours);
  const std::string withFirst = Chars(11, 1, 80);
  Locate(10, 1);
  MessageBox("Second", 6, colours);
  MessageBox("", 0, colours);
  // One removal takes away only the second box.
  EXPECT_EQ(Chars(11, 1, 80), withFirst);
}

}  // namespace
}  // namespace kalmira::forms
