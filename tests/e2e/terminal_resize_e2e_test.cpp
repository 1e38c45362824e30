// Resizing the terminal under the running program: every size change starts from a
// cleared terminal, so nothing of the screen drawn at the old size stays behind.
#include <gtest/gtest.h>

#include <string>

#include "e2e/pty_terminal.h"

namespace kalmira::e2e {
namespace {

class TerminalResizeE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = MakeTempDir();
    ASSERT_FALSE(dir.empty());
  }
  void TearDown() override { RemoveTree(dir); }
  std::string dir;
};

// Cells that are not blank outside rows top..bottom, columns left..right (1-based).
int MarkedCellsOutside(const PtyTerminal& term, int top, int left, int bottom, int right) {
  int marked = 0;
  for (int row = 1; row <= term.Rows(); ++row)
    for (int col = 1; col <= term.Cols(); ++col) {
      const bool inside = row >= top && row <= bottom && col >= left && col <= right;
      if (!inside && term.Text(row, col, 1) != " ") ++marked;
    }
  return marked;
}

// What a terminal such as tmux shows right after a resize, before the program redraws:
// the old picture, kept or moved. Here: shade over the whole new size.
std::string OldPicture(int rows, int cols) {
  std::string bytes = "\x1b[H";
  for (int row = 1; row <= rows; ++row) {
    bytes += "\x1b[" + std::to_string(row) + ";1H";
    for (int col = 1; col <= cols; ++col) bytes += "▒";
  }
  return bytes;
}

int ShadeCells(const PtyTerminal& term) {
  int shade = 0;
  for (int row = 1; row <= term.Rows(); ++row)
    for (int col = 1; col <= term.Cols(); ++col)
      if (term.Text(row, col, 1) == "▒") ++shade;
  return shade;
}

TEST_F(TerminalResizeE2E, LargerSmallerAndLargerAgainLeaveNoStaleCells) {
  PtyTerminal term;
  ASSERT_TRUE(term.Start(KALMIRA_BINARY, {}, dir));
  ASSERT_TRUE(term.WaitForText("additional items.")) << term.Screen();

  term.Resize(30, 100, OldPicture(30, 100));  // centred: rows 3 to 27, columns 11 to 90
  ASSERT_TRUE(term.WaitUntil([&] { return term.Text(13, 44, 13) == "1) Stock Item"; })) << term.Screen();
  EXPECT_EQ(MarkedCellsOutside(term, 3, 11, 27, 90), 0) << term.Screen();

  term.Resize(20, 70, OldPicture(20, 70));  // too small: only the notice shows
  ASSERT_TRUE(term.WaitForText("This one has 70 columns and 20 rows.")) << term.Screen();
  EXPECT_EQ(ShadeCells(term), 0) << term.Screen();
  EXPECT_EQ(MarkedCellsOutside(term, 9, 1, 11, 70), 0) << term.Screen();

  term.Resize(30, 100, OldPicture(30, 100));
  ASSERT_TRUE(term.WaitUntil([&] { return term.Text(13, 44, 13) == "1) Stock Item"; })) << term.Screen();
  ASSERT_TRUE(term.WaitForGone("This one has")) << term.Screen();
  EXPECT_EQ(MarkedCellsOutside(term, 3, 11, 27, 90), 0) << term.Screen();
}

}  // namespace
}  // namespace kalmira::e2e
