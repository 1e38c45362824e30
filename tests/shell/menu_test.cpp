/*
 * Plays whole sessions of the main menu on a scripted console, and calls two helpers directly: the
 * empty-catalogue question and the disk space text. A menu test first queues keys, clicks and
 * checks; Run then plays them in order, so each check lambda sees the screen as it stands at its
 * place in the script. Screen positions are 1-based rows and columns. Every menu script ends with
 * a choice that quits, which is what lets Run return.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "console/input.h"
#include "console/scripted_platform.h"
#include "console/video.h"
#include "shell/menu.h"
#include "shell/options.h"
#include "shell/program.h"
#include "support/temp_dir.h"

namespace kalmira::shell {
namespace {

using namespace console;

class MainMenuTest : public ::testing::Test {
 protected:
  void SetUp() override { SetPlatform(&platform); }
  // The platform is installed by address and is a member of the fixture, so it is taken out here,
  // before the fixture is destroyed.
  void TearDown() override { SetPlatform(nullptr); }

  // The row of the bar: the menu row whose columns 30-50 show the bar attribute.
  int BarRow(int barAttr = 113) const {
    // 0 means no row has the bar and -1 means more than one does, so a bar left behind on an old
    // row fails every comparison with a row number. Only the two end columns are read.
    int found = 0;
    for (int row = 11; row <= 19; row += 2)
      if (platform.AttrOf(row, 30) == barAttr && platform.AttrOf(row, 50) == barAttr) found = found ? -1 : row;
    return found;
  }
  int Run(const std::string& tail = "") { return RunProgram(tail); }

  kalmira::testing::TempDirectory dir;
  ScriptedPlatform platform;
};

TEST_F(MainMenuTest, ShowsMenuAndStatusLinesAndMovesTheBarByKeys) {
  platform.SetFreeMemory(2000000000);  // capped at the listing budget of 64,000,000
  // (64,000,000 - 20,000) / 64 = 999,687.5, taken to the even neighbour
  platform
      .Check([&] {
        EXPECT_EQ(platform.Text(3, 37, 7), "KALMIRA");
        EXPECT_EQ(platform.Text(11, 34, 13), "1) Stock Item");
        EXPECT_EQ(platform.Text(25, 1, 13), " Disk space: ");
        EXPECT_EQ(platform.Text(24, 54, 27), " Memory available to add   ");
        EXPECT_EQ(platform.Text(25, 54, 27), " 999,688 additional items. ");
        EXPECT_EQ(platform.AttrOf(25, 54), 31);
        // Row 11 is the first item and row 19 the last. The keys that follow test the wrap at both
        // ends: Up from 11 gives 19, Down from 19 gives 11.
        EXPECT_EQ(BarRow(), 11);
      })
      .Key(kUp)
      .Check([&] { EXPECT_EQ(BarRow(), 19); })
      .Key(kDown)
      .Check([&] { EXPECT_EQ(BarRow(), 11); })
      .Key(kEnd)
      .Key(kDown)
      .Check([&] { EXPECT_EQ(BarRow(), 11); })
      .Key(kPgDn)
      .Key(kHome)
      .Key(kDown)
      .Key(kDown)
      .Check([&] { EXPECT_EQ(BarRow(), 15); })
      .Key(kEsc)
      .Check([&] { EXPECT_EQ(platform.Text(11, 26, 28), "Do you wish to quit? (Y / N)"); })
      .Key('n')
      .Check([&] {
        EXPECT_EQ(BarRow(), 15);
        // The question covered this same row, so finding the item here shows that the menu was
        // drawn again under the removed box.
        EXPECT_EQ(platform.Text(11, 34, 13), "1) Stock Item");
      })
      .Key('5');
  EXPECT_EQ(Run(), 0);
  EXPECT_TRUE(platform.Exhausted());
  // Row 12 lies inside the menu's frame; after the exit it must be blank in attribute 7 over its
  // full width.
  for (int col = 1; col <= kCols; ++col) EXPECT_EQ(CellAt(12, col), MakeCell(' ', 7)) << col;
}

TEST_F(MainMenuTest, ClicksChooseItemsAndTheRightButtonAsksToQuit) {
  // Item n is on row 11 + 2(n - 1), so item 3 is on row 15. The question starts in column 26 and
  // its Y is the 23rd character, which puts the Y in column 48.
  platform.Click(12, 40)  // a blank row between items does nothing
      .Click(13, 29)      // the frame does nothing
      .Check([&] { EXPECT_EQ(BarRow(), 11); })
      .Click(15, 30)      // item 3; its catalogue returns to the menu
      .Check([&] { EXPECT_EQ(BarRow(), 15); })
      .Click(5, 5, 2)
      .Check([&] { EXPECT_EQ(platform.Text(11, 26, 28), "Do you wish to quit? (Y / N)"); })
      .Click(11, 48);  // the Y; a script left over would have thrown
  EXPECT_EQ(Run(), 0);
}

TEST_F(MainMenuTest, HelpByF1AndByTheButtonRestoresTheMenu) {
  // Filled by the first check while Run is playing and compared by the later ones, so it has to
  // outlive the whole script.
  std::string menuRow;
  platform.Check([&] { menuRow = platform.Text(11, 1, 80); })
      .Key(kF1)
      .Check([&] { EXPECT_NE(platform.Text(11, 1, 80), menuRow); })
      .Key('x')
      .Check([&] { EXPECT_EQ(platform.Text(11, 1, 80), menuRow); })
      .Click(25, 40)
      .Check([&] { EXPECT_NE(platform.Text(11, 1, 80), menuRow); })
      .Click(1, 1)
      .Check([&] { EXPECT_EQ(platform.Text(11, 1, 80), menuRow); })
      .Key(kEnd)
      .Key(kEnter);  // Enter chooses the bar's item: Quit
  EXPECT_EQ(Run(), 0);
}

TEST_F(MainMenuTest, SwitchInLowerCaseGivesMonochrome) {
  platform.Check([&] {
    EXPECT_EQ(platform.AttrOf(3, 37), 15);   // yellow on blue shown as bright white on black
    EXPECT_EQ(platform.AttrOf(25, 54), 15);  // status lines in Attr5 of the monochrome set
    EXPECT_EQ(BarRow(112), 11);
  }).Key('5');
  EXPECT_EQ(Run("data /b"), 0);
  EXPECT_TRUE(MonochromeSwitch());
  // The switch outlasts Run, as the line above shows, so it is reset for the tests that follow in
  // the same process.
  SetMonochromeSwitch(false);
}

TEST_F(MainMenuTest, RecordCountFromFileSizesRoundsHalvesToEven) {
  // 781 bytes hold three whole records of 257, and the 10 bytes left over must not count. The
  // exact half here goes down to 999,684, while the 999,687.5 of the first menu test goes up to
  // 999,688; together they rule out both plain truncation and rounding halves up.
  dir.Write("STOCK.DAT", std::string(257 * 3 + 10, ' '));  // a trailing partial record
  platform.SetFreeMemory(64000000);
  // (63,980,000 - 3 x 64) / 64 = 999,684.5
  platform.Check([&] { EXPECT_EQ(platform.Text(25, 54, 8), " 999,684"); }).Key('5');
  EXPECT_EQ(Run(), 0);
}

// The empty-catalogue question: yes for "Y", "y" or a left click on the cell of the Y;
// the box goes in every case.
TEST_F(MainMenuTest, AskDefineFirstAnswersAndAlwaysRemovesTheBox) {
  struct Case { CatalogueKind kind; int yRow, yCol; };
  const Case kinds[] = {{CatalogueKind::StockItem, 13, 44}, {CatalogueKind::Product, 13, 41},
                        {CatalogueKind::Arrangement, 13, 42}};
  ColourSet colours;
  MouseReset();
  for (const Case& k : kinds) {
    struct Answer { const char* name; std::function<void()> give; bool yes; };
    // The answers are lambdas so that a key or click joins the script only when its own case runs,
    // behind the check that reads the box.
    const Answer answers[] = {
        {"Y", [&] { platform.Key('Y'); }, true},
        {"y", [&] { platform.Key('y'); }, true},
        {"click on the Y", [&] { platform.Click(k.yRow, k.yCol); }, true},
        {"click next to it", [&] { platform.Click(k.yRow, k.yCol + 1); }, false},
        {"right click on it", [&] { platform.Click(k.yRow, k.yCol, 2); }, false},
        {"n", [&] { platform.Key('n'); }, false},
    };
    for (const Answer& a : answers) {
      // A known background lets the check after the call tell a removed box from one still
      // standing: the cell of the Y must be a blank in 0x1F again.
      ClearScreen(0x1F);
      // Puts the cursor away from row 10, so the row checked at the end must come from the call.
      Locate(3, 7);
      std::string shown;
      platform.Check([&] { shown = platform.Text(k.yRow, k.yCol, 1); });
      a.give();
      EXPECT_EQ(AskDefineFirst(k.kind, colours), a.yes) << a.name << " at " << k.yCol;
      EXPECT_EQ(shown, "Y") << a.name << " at " << k.yCol;
      EXPECT_EQ(CellAt(k.yRow, k.yCol), MakeCell(' ', 0x1F)) << a.name << ": box removed";
      EXPECT_EQ(CursorRow(), 10);
    }
  }
  EXPECT_TRUE(platform.Exhausted());
}

TEST(DiskSpaceTextTest, BytesWhileTheyFitThenGigabytesAndTerabytes) {
  struct Case { std::int64_t bytes; const char* text; };
  // Every text is 11 characters wide, padded on the left, and a negative size shows as 0. Units
  // are decimal. The step to TB follows the rounded figure: 9,999,949,999,999 bytes still round to
  // 9,999.9 GB, but 9,999,950,000,000 would round to 10,000.0 GB and so become 10.0 TB.
  const Case cases[] = {
      {-1, "          0"},
      {0, "          0"},
      {999999999, "999,999,999"},
      {1000000000, "     1.0 GB"},
      {64123456789, "    64.1 GB"},
      {9999949999999, " 9,999.9 GB"},
      {9999950000000, "    10.0 TB"},
      {123456789012345, "   123.5 TB"},
  };
  for (const Case& c : cases) EXPECT_EQ(DiskSpaceText(c.bytes), c.text) << c.bytes;
}

}  // namespace
}  // namespace kalmira::shell
