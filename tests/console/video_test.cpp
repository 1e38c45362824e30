/*
 * Draws on the text screen and reads the cells back to check characters and colours. Rows and
 * columns count from 1 on a screen of 25 by 80, and rectangles include both corners. The screen,
 * cursor and text window are shared by all calls, so the fixture clears the screen and resets the
 * window before each test. An attribute byte holds the foreground in its low four bits, the
 * background in the next three and blinking in the top bit.
 */
#include "console/video.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kalmira::console {
namespace {

// Reads characters only, from a single row. It does not wrap, so the range must end by column 80.
std::string Chars(int row, int col, int length) {
  std::string s;
  for (int c = col; c < col + length; ++c) s += static_cast<char>(CellChar(CellAt(row, c)));
  return s;
}

class VideoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ClearScreen(0x1F);
    SetTextWindow(1, 1, 25, 80);
  }
};

TEST_F(VideoTest, PrintAtCursorKeepsColoursWith255AndWrapsPastColumn80) {
  // Row 3 gets its own colour so that 255, which keeps each cell's attribute, can be seen to work
  // cell by cell: the text wraps from 0x70 cells into 0x1F ones.
  PaintAttributes(3, 1, 3, 80, 0x70);
  Locate(3, 78);
  PrintAtCursor("ABCDE", 255);
  EXPECT_EQ(Chars(3, 78, 3), "ABC");
  EXPECT_EQ(Chars(4, 1, 2), "DE");
  EXPECT_EQ(CellAttr(CellAt(3, 79)), 0x70);
  EXPECT_EQ(CellAttr(CellAt(4, 1)), 0x1F);
  EXPECT_EQ(CursorRow(), 3);  // the cursor does not move
  EXPECT_EQ(CursorCol(), 78);

  Locate(25, 79);  // past the last cell nothing is written
  PrintAtCursor("XYZ", 0x4E);
  EXPECT_EQ(Chars(25, 79, 2), "XY");
}

TEST_F(VideoTest, PaintAttributesOneCellChangesExactlyThatCell) {
  // The four neighbours are checked below because an off-by-one in either corner would colour one
  // of them.
  PaintAttributes(5, 10, 5, 10, 0x4E);
  EXPECT_EQ(CellAttr(CellAt(5, 10)), 0x4E);
  EXPECT_EQ(CellAttr(CellAt(5, 9)), 0x1F);
  EXPECT_EQ(CellAttr(CellAt(5, 11)), 0x1F);
  EXPECT_EQ(CellAttr(CellAt(4, 10)), 0x1F);
  EXPECT_EQ(CellAttr(CellAt(6, 10)), 0x1F);
  EXPECT_EQ(CellChar(CellAt(5, 10)), ' ');
}

TEST_F(VideoTest, SaveAndRestoreRectIsExact) {
  PrintAt("HELLO", 10, 10, 0x2A);
  std::vector<Cell> saved;
  SaveRect(9, 8, 11, 16, saved);
  // Rows 9 to 11 and columns 8 to 16, both ends included, make 3 x 9 = 27 cells.
  EXPECT_EQ(saved.size(), 27u);
  // Clearing with another attribute lets restored cells (0x1F) be told from those left alone
  // (0x07).
  ClearScreen(0x07);
  RestoreRect(9, 8, 11, 16, saved);
  EXPECT_EQ(Chars(10, 10, 5), "HELLO");
  EXPECT_EQ(CellAttr(CellAt(10, 12)), 0x2A);
  EXPECT_EQ(CellAttr(CellAt(9, 8)), 0x1F);
  EXPECT_EQ(CellAttr(CellAt(12, 8)), 0x07);  // outside the rectangle untouched
}

TEST_F(VideoTest, DrawBoxStyles) {
  // Styles 1 to 4 choose line sets: single, double, double horizontals with single verticals, and
  // the reverse. The other styles tested are themselves the character code used for the border, as
  // with 32 and 219.
  struct Case { int style; std::string top, middle, bottom; };
  const Case cases[] = {
      {1, "\xDA\xC4\xC4\xBF", "\xB3  \xB3", "\xC0\xC4\xC4\xD9"},
      {2, "\xC9\xCD\xCD\xBB", "\xBA  \xBA", "\xC8\xCD\xCD\xBC"},
      {3, "\xD5\xCD\xCD\xB8", "\xB3  \xB3", "\xD4\xCD\xCD\xBE"},
      {4, "\xD6\xC4\xC4\xB7", "\xBA  \xBA", "\xD3\xC4\xC4\xBD"},
      {32, "    ", "    ", "    "},
      {219, "\xDB\xDB\xDB\xDB", "\xDB  \xDB", "\xDB\xDB\xDB\xDB"},
  };
  for (const Case& c : cases) {
    ClearScreen(0x1F);
    DrawBox(2, 2, 4, 5, c.style, 0x71);
    EXPECT_EQ(Chars(2, 2, 4), c.top) << "style " << c.style;
    EXPECT_EQ(Chars(3, 2, 4), c.middle) << "style " << c.style;
    EXPECT_EQ(Chars(4, 2, 4), c.bottom) << "style " << c.style;
    EXPECT_EQ(CellAttr(CellAt(3, 3)), 0x1F) << "inside untouched";
    EXPECT_EQ(CellAttr(CellAt(3, 2)), 0x71);
  }
  ClearScreen(0x1F);
  // Attribute 255 draws the border in the colours already on the screen.
  DrawBox(2, 2, 4, 5, 2, 255);
  EXPECT_EQ(CellAttr(CellAt(2, 2)), 0x1F);
}

TEST_F(VideoTest, ColourConversions) {
  EXPECT_EQ(ColorToAttr(15, 1), 31);
  // The attribute is background * 16 + foreground, but the background keeps only three bits: 15
  // becomes 7, and 7 * 16 + 1 = 113.
  EXPECT_EQ(ColorToAttr(1, 15), 113);
  EXPECT_EQ(ColorToAttr(16 + 4, 0), 128 + 4);  // blinking foreground
  int fg, bg;
  AttrToColor(31, fg, bg);
  EXPECT_EQ(fg, 15);
  EXPECT_EQ(bg, 1);
  // 0xF4 splits into foreground 4, background 7 and the blink bit, which comes back as 16 added to
  // the foreground: 20.
  AttrToColor(0xF4, fg, bg);
  EXPECT_EQ(fg, 20);
  EXPECT_EQ(bg, 7);
}

TEST_F(VideoTest, PrintRowsShowsSlicesPaddedWithBlanks) {
  const std::vector<std::string> rows = {"ABCDEFG", "XY", ""};
  Locate(5, 10);
  // Prints three rows downwards from the cursor, each showing four characters from the second on.
  // Short and empty rows are padded, so old text under them is overwritten and coloured.
  PrintRows(rows, 3, 2, 4, 0x70);
  EXPECT_EQ(Chars(5, 10, 4), "BCDE");
  EXPECT_EQ(Chars(6, 10, 4), "Y   ");
  EXPECT_EQ(Chars(7, 10, 4), "    ");
  EXPECT_EQ(CellAttr(CellAt(7, 13)), 0x70);
  EXPECT_EQ(Chars(8, 10, 1), " ");
}

TEST_F(VideoTest, WriteInWindowWrapsAndScrollsOnlyTheWindow) {
  PrintAt("OUTSIDE", 9, 1, 0x1F);
  PrintAt("RIGHT", 10, 20, 0x1F);
  SetTextWindow(10, 5, 11, 8);  // two rows of four columns
  ClearTextWindow(0x07);
  // The window scrolls as soon as its last cell is filled, not when the next character arrives:
  // "abcd" is already gone and the cursor waits on an empty row 11.
  WriteInWindow("abcdefgh", 0x07);  // fills the window exactly
  EXPECT_EQ(Chars(10, 5, 4), "efgh");  // scrolled once after the last cell
  EXPECT_EQ(Chars(11, 5, 4), "    ");
  WriteInWindow("ij", 0x07);
  EXPECT_EQ(Chars(11, 5, 4), "ij  ");
  EXPECT_EQ(CursorRow(), 11);
  EXPECT_EQ(CursorCol(), 7);
  EXPECT_EQ(Chars(9, 1, 7), "OUTSIDE");
  EXPECT_EQ(Chars(10, 20, 5), "RIGHT");
  EXPECT_EQ(Chars(10, 4, 1), " ");

  LocateInWindow(5, 9);  // clamped into the window
  EXPECT_EQ(CursorRow(), 11);
  EXPECT_EQ(CursorCol(), 8);
}

TEST_F(VideoTest, AWindowBelowTheScreenIsPulledOntoItsLastRow) {
  PrintAt(std::string(80, 'o'), 24, 1, 0x1F);
  // Both edges end up at row 25, leaving a window one row high. The row of "o" just above it would
  // show any scrolling that reached outside.
  SetTextWindow(30, 1, 28, 80);  // top and bottom off the screen, bottom above top
  ClearTextWindow(0x07);
  WriteInWindow(std::string(81, 'x'), 0x07);  // one row of 80: the 81st scrolls it
  // The full row has scrolled away, and the last x stands alone in column 1 with the cursor after
  // it.
  EXPECT_EQ(Chars(25, 1, 80), "x" + std::string(79, ' '));
  EXPECT_EQ(Chars(24, 1, 80), std::string(80, 'o'));
  EXPECT_EQ(CursorRow(), 25);
  EXPECT_EQ(CursorCol(), 2);
}

}  // namespace
}  // namespace kalmira::console
