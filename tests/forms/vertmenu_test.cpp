/*
 * Tests PickList, which draws a framed list at the cursor position and lets keys or the mouse
 * choose an item. A modal call handles everything from drawing to restoring the screen. An
 * embedded list is drawn by one call, fed by repeated calls with the same mode variable, and taken
 * down by a last call with kPickClose; between those calls the list keeps its own state. Scripts
 * are queued before the call, and their checks run while the list waits for input.
 */
#include "forms/vertmenu.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scripted_screen.h"

namespace kalmira::forms {
namespace {

using kalmira::testing::Attr;
using kalmira::testing::Chars;
using kalmira::testing::FillPattern;

// Items are numbered from 1, so index 0 holds a filler and items[current] is the chosen text.
std::vector<std::string> Items(std::initializer_list<std::string> texts) {
  std::vector<std::string> items{""};
  items.insert(items.end(), texts);
  return items;
}

// With the same filler at index 0, items[i] reads "Item i", and a text on the screen tells its own
// number.
std::vector<std::string> Numbered(int n) {
  std::vector<std::string> items{""};
  for (int i = 1; i <= n; ++i) items.push_back("Item " + std::to_string(i));
  return items;
}

// The three colours differ from each other and from the background pattern, so an attribute alone
// tells frame, item, highlight and untouched screen apart.
class PickListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FillPattern();
    colours.Attr2 = 0x1F;
    colours.Attr3 = 0x17;
    colours.Attr5 = 0x70;
  }
  // Some embedded tests end with the box still open. Closing it here keeps that state from
  // reaching the next test; the other arguments are only there to fill the call.
  void TearDown() override {
    int mode = kPickClose;
    std::string result;
    int maxRow = 0, current = 1;
    std::vector<std::string> none{""};
    PickList(none, current, 1, maxRow, result, mode, colours);
  }
  // Copies whole cells, so comparing two copies covers colours as well as characters.
  std::vector<console::Cell> Screen() const {
    return {console::Video().cells, console::Video().cells + console::kRows * console::kCols};
  }
  // Runs a modal list at (row, col) to the end of the script.
  std::string RunModal(std::vector<std::string>& items, int& current, int width, int maxRow = 0) {
    std::string result;
    int mode = kPickModal;
    // The box opens at the cursor, so call Locate first. PickList may change maxRow, but here that
    // is a copy; a test that needs the new value calls PickList itself.
    PickList(items, current, width, maxRow, result, mode, colours);
    return result;
  }
  // Row on which item i is highlighted (Attr5 at column L + 1), 0 for none.
  int HighlightedRow(int f, int l, int L) const {
    for (int r = f; r <= l; ++r)
      if (Attr(r, L + 1) == colours.Attr5) return r;
    return 0;
  }
  kalmira::testing::ScriptedScreen screen;
  console::ColourSet colours;
};

TEST_F(PickListTest, ShortListGeometryWrapAndRestore) {
  auto items = Items({"Roses", "Ribbon", "Tulips"});
  int current = 3;
  const auto before = Screen();
  console::Locate(5, 10);
  // Box: top frame row 5, list rows 6-8, frame columns 10 and 23 (width 10 + 3).
  screen.platform
      .Check([&] {
        EXPECT_EQ(Chars(5, 10, 14), "\xC9" + std::string(12, '\xCD') + "\xBB");
        EXPECT_EQ(Chars(6, 10, 14), "\xBA Roses      \xBA");
        EXPECT_EQ(Chars(8, 10, 14), "\xBA Tulips     \xBA");
        EXPECT_EQ(Chars(9, 10, 14), "\xC8" + std::string(12, '\xCD') + "\xBC");
        EXPECT_EQ(Attr(5, 10), colours.Attr2);
        EXPECT_EQ(Attr(6, 12), colours.Attr3);
        EXPECT_EQ(HighlightedRow(6, 8, 10), 8);
        EXPECT_EQ(Attr(8, 22), colours.Attr5);   // bar to column L + width + 2
        EXPECT_EQ(Attr(8, 23), colours.Attr2);   // not the frame
        // Shadow: columns 24-25 on rows 6-9 and row 10 from column 12 to 25.
        EXPECT_EQ(Attr(6, 24), 8);
        EXPECT_EQ(Attr(9, 25), 8);
        EXPECT_EQ(Attr(10, 12), 8);
        EXPECT_EQ(Attr(10, 25), 8);
        EXPECT_EQ(Attr(10, 11), 0x1E);
        // The cursor waits on the first character of the highlighted text: column L + 2, after the
        // frame and one blank.
        EXPECT_EQ(console::CursorRow(), 8);
        EXPECT_EQ(console::CursorCol(), 12);
      })
      .Key(console::kDown)  // on the last item: wraps to the first
      .Check([&] { EXPECT_EQ(HighlightedRow(6, 8, 10), 6); })
      .Key(console::kUp)  // on the first item: wraps to the last
      .Key(console::kDown)
      .Key(console::kEnter);
  EXPECT_EQ(RunModal(items, current, 10), "\r");
  EXPECT_EQ(current, 1);
  // Takes in the shadow too, which lies outside the frame.
  EXPECT_EQ(Screen(), before);
  EXPECT_TRUE(console::Video().cursorVisible);
}

TEST_F(PickListTest, LongListScrollBarThumbAndEnds) {
  auto items = Numbered(20);
  int current = 1;
  console::Locate(3, 5);
  // max row 12: list rows 4 .. 11 (8 visible), scroll bar in column R = 5 + 10 + 3 = 18.
  const int f = 4, l = 11, R = 18;
  screen.platform
      .Check([&] {
        EXPECT_EQ(Chars(f, R, 1), "\x18");
        EXPECT_EQ(Chars(l, R, 1), "\x19");
        // The arrows take the bar's end rows, so the thumb moves between f + 1 and l - 1.
        EXPECT_EQ(Chars(f + 1, R, 1), "\x08");  // thumb for item 1
        EXPECT_EQ(Chars(f + 2, R, 1), "\xB2");
        // Swapping the colours of 0x1F keeps only the low three bits of the foreground: 15 becomes
        // background 7, and background 1 becomes the foreground.
        EXPECT_EQ(Attr(f, R), 0x71);            // reverse of Attr2 0x1F
        EXPECT_EQ(Attr(f + 1, R), colours.Attr2);
        EXPECT_EQ(Chars(12, 5, 1), "\xC8");
      })
      .Key(console::kUp)  // with a scroll bar the first item stays
      .Check([&] { EXPECT_EQ(HighlightedRow(f, l, 5), f); })
      .Key(console::kEnd)
      .Check([&] {
        // The largest offset is n - v = 20 - 8 = 12, so item 13 is on top and no blank rows follow
        // item 20.
        EXPECT_EQ(Chars(l, 7, 7), "Item 20");  // last item on the bottom row
        EXPECT_EQ(Chars(f, 7, 7), "Item 13");
        EXPECT_EQ(HighlightedRow(f, l, 5), l);
        EXPECT_EQ(Chars(l - 1, R, 1), "\x08");  // thumb for item n
        EXPECT_EQ(Chars(f + 1, R, 1), "\xB2");
      })
      .Key(console::kDown)  // stays on the last item
      .Key(console::kPgUp)  // offset 12 -> 4, highlight keeps its row
      .Check([&] {
        EXPECT_EQ(Chars(f, 7, 7), "Item 5 ");
        EXPECT_EQ(HighlightedRow(f, l, 5), l);
      })
      .Key(console::kHome)
      .Key(console::kPgDn)  // offset 0 + 2 * 8 < 20: offset 8
      .Check([&] { EXPECT_EQ(Chars(f, 7, 7), "Item 9 "); })
      .Key(console::kPgDn)  // 8 + 16 >= 20: offset n - v = 12
      .Key(console::kEsc);
  int maxRow = 12;
  std::string result;
  int mode = kPickModal;
  PickList(items, current, 10, maxRow, result, mode, colours);
  EXPECT_EQ(result, "\x1b");
  // Home put the highlight on the top row and paging leaves it there, so offset 12 gives item 13.
  // Esc does not bring back the item current at the start.
  EXPECT_EQ(current, 13);
}

TEST_F(PickListTest, MaxRowZeroOrTooLargeBecomesTheLastRowButOne) {
  auto items = Numbered(40);
  int current = 1;
  console::Locate(2, 1);
  screen.platform.Check([&] { EXPECT_EQ(Chars(24, 1, 1), "\xC8"); }).Key(console::kEsc);
  int maxRow = 99;
  std::string result;
  int mode = kPickModal;
  PickList(items, current, 8, maxRow, result, mode, colours);
  // maxRow works both ways: the caller gets back the row really used for the bottom frame.
  EXPECT_EQ(maxRow, 24);
}

TEST_F(PickListTest, FirstLetterSearchWrapsAndUsesTheThirdCharacterAfterABracket) {
  auto items = Items({"Roses", "Ribbon", "Tulips", "[ Wire"});
  int current = 3;
  console::Locate(5, 10);
  // The search starts after the current item and ignores case. From item 3 it passes "[ Wire",
  // wraps and finds Roses; the next r finds Ribbon, and R wraps to Roses again.
  screen.platform.Key('r')
      .Check([&] { EXPECT_EQ(HighlightedRow(6, 9, 10), 6); })
      .Key('r')
      .Check([&] { EXPECT_EQ(HighlightedRow(6, 9, 10), 7); })
      .Key('R')
      .Check([&] { EXPECT_EQ(HighlightedRow(6, 9, 10), 6); })
      .Key('w')
      .Check([&] { EXPECT_EQ(HighlightedRow(6, 9, 10), 9); })
      .Key('q')  // no match: nothing
      .Key(console::kEnter);
  EXPECT_EQ(RunModal(items, current, 10), "\r");
  EXPECT_EQ(current, 4);
}

TEST_F(PickListTest, SeparatorIsSkippedAndCannotBeClicked) {
  auto items = Items({"Summary", "-", "Detail"});
  // Down goes from item 1 to item 3 and Up back again, since the highlight never rests on the
  // separator.
  int current = 1;
  console::Locate(5, 10);
  screen.platform
      .Check([&] { EXPECT_EQ(Chars(7, 12, 10), std::string(10, '\xC4')); })
      .Key(console::kDown)
      .Check([&] { EXPECT_EQ(HighlightedRow(6, 8, 10), 8); })
      .Key(console::kUp)
      .Check([&] { EXPECT_EQ(HighlightedRow(6, 8, 10), 6); })
      .Click(7, 14)  // on the separator: nothing
      .Wait(20)
      .Click(7, 14)
      .Check([&] { EXPECT_EQ(HighlightedRow(6, 8, 10), 6); })
      .Key(console::kEnter);
  EXPECT_EQ(RunModal(items, current, 10), "\r");
  EXPECT_EQ(current, 1);
  // The list writes the drawn line into the caller's own vector in place of the dash.
  EXPECT_EQ(items[2], std::string(10, '\xC4'));
}

TEST_F(PickListTest, DoubleClickWithinSixTicksChooses) {
  auto items = Items({"Roses", "Ribbon", "Tulips"});
  int current = 1;
  console::Locate(5, 10);
  screen.platform.Click(8, 14).Wait(1).Click(8, 14);
  EXPECT_EQ(RunModal(items, current, 10), "\r");
  EXPECT_EQ(current, 3);
  // Both clicks were used up by the list, the second ending it just as Enter does.
  EXPECT_TRUE(screen.platform.Exhausted());
}

TEST_F(PickListTest, ClicksASecondApartOnlyHighlight) {
  auto items = Items({"Roses", "Ribbon", "Tulips"});
  int current = 1;
  console::Locate(5, 10);
  // 18 timer ticks are about a second, well past the six allowed for a double click, so the second
  // click only highlights again.
  screen.platform.Click(7, 14)
      .Wait(18)
      .Click(7, 14)
      .Check([&] { EXPECT_EQ(HighlightedRow(6, 8, 10), 7); })
      .Wait(18)
      .Key(console::kEsc);
  EXPECT_EQ(RunModal(items, current, 10), "\x1b");
  EXPECT_EQ(current, 2);
}

TEST_F(PickListTest, RightButtonCancels) {
  auto items = Items({"Roses", "Ribbon"});
  int current = 2;
  console::Locate(5, 10);
  // The press lies outside the box, which starts at row 5, column 10, and still cancels.
  screen.platform.Press(1, 1, 2).Release(1, 1, 2);
  EXPECT_EQ(RunModal(items, current, 10), "\x1b");
}

TEST_F(PickListTest, DraggingTheThumbAndClickingTheTrack) {
  auto items = Numbered(31);
  int current = 1;
  console::Locate(3, 5);
  // max row 14: list rows 4 .. 13 (v = 10), bar column 18, thumb rows 5 .. 12.
  const int f = 4, l = 13, R = 18;
  // The button stays down during the moves, and each Wait gives the list time to follow. The
  // divisor 7 is l - f - 2, the steps between the first and last thumb rows, so row 12 gives 7 *
  // 30 / 7 + 1 = 31. The offset stops at 31 - 10 = 21, which puts item 31 on the bottom row.
  screen.platform.Press(f + 1, R)
      .Move(f + 5, R)  // t = 9: current = (9 - 4 - 1) * 30 / 7 + 1 = 18
      .Wait(2)
      .Check([&] {
        EXPECT_EQ(Chars(f, 7, 7), "Item 18");  // offset = current - 1
        EXPECT_EQ(HighlightedRow(f, l, 5), f);
      })
      .Move(20, R)  // below the track: kept at l - 1, the last item
      .Wait(2)
      .Check([&] { EXPECT_EQ(Chars(l, 7, 7), "Item 31"); })
      .Release(20, R)
      .Key(console::kHome)
      .Click(f + 4, R)  // track below the thumb: PgDn on release
      .Check([&] { EXPECT_EQ(Chars(f, 7, 7), "Item 11"); })
      .Key(console::kEnter);
  int maxRow = 14;
  std::string result;
  int mode = kPickModal;
  PickList(items, current, 10, maxRow, result, mode, colours);
  EXPECT_EQ(current, 11);
}

TEST_F(PickListTest, ArrowAutoRepeatTiming) {
  auto items = Numbered(40);
  int current = 1;
  console::Locate(3, 5);
  const int f = 4, l = 13, R = 18;  // v = 10
  // The first step at the press; the next six ticks after it; then one every two ticks.
  screen.platform.Press(l, R)
      .Check([&] { EXPECT_EQ(HighlightedRow(f, l, 5), l); })  // first put on the second-last row, then stepped
      .Wait(3)
      .Check([&] { EXPECT_EQ(Chars(l, 7, 7), "Item 10"); })  // no second step yet
      .Wait(4)
      .Check([&] { EXPECT_EQ(Chars(l, 7, 7), "Item 11"); })
      .Wait(2)
      .Check([&] { EXPECT_EQ(Chars(l, 7, 7), "Item 12"); })
      .Wait(2)
      .Check([&] { EXPECT_EQ(Chars(l, 7, 7), "Item 13"); })
      .Release(l, R)
      .Wait(10)
      .Check([&] { EXPECT_EQ(Chars(l, 7, 7), "Item 13"); })
      .Key(console::kEnter);
  int maxRow = 14;
  std::string result;
  int mode = kPickModal;
  PickList(items, current, 10, maxRow, result, mode, colours);
  EXPECT_EQ(current, 13);
}

TEST_F(PickListTest, EmbeddedReturnsUnusedKeysAndKeepsTheBox) {
  auto items = Items({"JUNE.MMX", "JULY.MMX"});
  int current = 1, maxRow = 0, mode = kPickDraw;
  std::string result;
  const auto before = Screen();
  console::Locate(5, 10);
  // The drawing call reads no input; it only shows the box and moves mode on to kPickContinue.
  PickList(items, current, 12, maxRow, result, mode, colours);
  EXPECT_EQ(mode, kPickContinue);
  EXPECT_EQ(result, "");
  EXPECT_EQ(Chars(6, 12, 8), "JUNE.MMX");

  screen.platform.Key(console::kF3);
  PickList(items, current, 12, maxRow, result, mode, colours);
  // The length is given because the leading 0 would otherwise end the string at once.
  EXPECT_EQ(result, std::string("\0=", 2));  // 0 and scan code 61
  EXPECT_EQ(mode, kPickContinue);
  EXPECT_EQ(Chars(6, 12, 8), "JUNE.MMX");

  screen.platform.Key(' ');
  PickList(items, current, 12, maxRow, result, mode, colours);
  EXPECT_EQ(result, " ");

  // With no key waiting, an embedded call comes back with an empty result, so the caller's own
  // loop keeps running.
  screen.platform.Wait(1);  // nothing happens
  PickList(items, current, 12, maxRow, result, mode, colours);
  EXPECT_EQ(result, "");

  screen.platform.Key(console::kDown);
  PickList(items, current, 12, maxRow, result, mode, colours);
  screen.platform.Key(console::kEnter);
  PickList(items, current, 12, maxRow, result, mode, colours);
  EXPECT_EQ(result, "\r");
  // Choosing ends the input but leaves the box up; only kPickClose brings back what was beneath
  // it.
  EXPECT_EQ(mode, kPickClosed);
  EXPECT_EQ(current, 2);
  EXPECT_EQ(Chars(7, 12, 8), "JULY.MMX");  // the box stays

  mode = kPickClose;
  PickList(items, current, 12, maxRow, result, mode, colours);
  EXPECT_EQ(Screen(), before);
}

TEST_F(PickListTest, EmbeddedLeavesAClickOutsideForTheCaller) {
  auto items = Items({"JUNE.MMX", "JULY.MMX"});
  int current = 1, maxRow = 0, mode = kPickDraw;
  std::string result;
  console::Locate(5, 10);
  PickList(items, current, 12, maxRow, result, mode, colours);
  screen.platform.Click(20, 60);
  PickList(items, current, 12, maxRow, result, mode, colours);
  EXPECT_EQ(result, "");
  int status, count, x, y;
  console::MousePresses(1, status, count, x, y);
  EXPECT_EQ(count, 1);
  // The mouse reports pixels from 0, eight to a cell: y = 152 gives 152 / 8 + 1 = row 20.
  EXPECT_EQ(y / 8 + 1, 20);
  EXPECT_EQ(x / 8 + 1, 60);

  // Reading the count above also cleared it, so the 0 below shows that the list took this click.
  // One call need not use up press and release, hence the loop.
  screen.platform.Click(7, 14);  // inside: taken by the list
  while (!screen.platform.Exhausted()) PickList(items, current, 12, maxRow, result, mode, colours);
  console::MousePresses(1, status, count, x, y);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(current, 2);
}

TEST_F(PickListTest, EmbeddedRedrawShowsChangedItems) {
  auto items = Items({"A", "B", "C"});
  int current = 3, maxRow = 0, mode = kPickDraw;
  std::string result;
  console::Locate(5, 10);
  PickList(items, current, 6, maxRow, result, mode, colours);
  items[2] = "Bee";
  // An emptied text shortens the list to two items although the vector keeps its size. The box
  // keeps its height, and the freed row is blanked.
  items[3] = "";
  mode = kPickRedraw;
  PickList(items, current, 6, maxRow, result, mode, colours);
  EXPECT_EQ(mode, kPickContinue);
  EXPECT_EQ(current, 1);  // beyond the new count
  EXPECT_EQ(Chars(7, 12, 6), "Bee   ");
  EXPECT_EQ(Chars(8, 12, 6), "      ");
}

}  // namespace
}  // namespace kalmira::forms
