// The built program in a pseudo-terminal: the main menu as the terminal shows it, keys
// and mouse reports as a terminal sends them, and the terminal left as it was.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <string>

#include "e2e/pty_terminal.h"

namespace kalmira::e2e {
namespace {

class MainMenuE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = MakeTempDir();
    ASSERT_FALSE(dir.empty());
  }
  void TearDown() override { RemoveTree(dir); }

  void StartIn(PtyTerminal& term, std::vector<std::string> args = {}) {
    ASSERT_TRUE(term.Start(KALMIRA_BINARY, args, dir));
  }

  // The terminal as the program found it: main screen, no mouse reports, cursor on,
  // line editing and echo back.
  static void ExpectRestored(const PtyTerminal& term) {
    EXPECT_FALSE(term.AltScreen());
    EXPECT_EQ(term.MouseMode(), 0);
    EXPECT_TRUE(term.CursorVisible());
    const termios now = term.Modes(), start = term.ModesAtStart();
    const tcflag_t lflags = ICANON | ECHO | ISIG | IEXTEN;
    EXPECT_EQ(now.c_lflag & lflags, start.c_lflag & lflags);
    EXPECT_EQ(now.c_iflag & (ICRNL | IXON), start.c_iflag & (ICRNL | IXON));
    EXPECT_EQ(now.c_oflag & OPOST, start.c_oflag & OPOST);
  }

  // The whole main menu has arrived: a screen comes in many writes, row by row, so wait
  // for its last cells (the status line ends the bottom row) and not just the title.
  static bool WaitForMenu(PtyTerminal& term) {
    return term.WaitUntil([&] {
      const std::string screen = term.Screen();
      return screen.find("MAIN MENU") != std::string::npos && screen.find("additional items.") != std::string::npos;
    });
  }

  // The menu bar shows blue on grey; the other items bright white on blue.
  static bool BarOn(const PtyTerminal& term, int row) {
    const ScreenCell cell = term.Cell(row, 40);
    return Near(cell.bg, PcColour(7)) && Near(cell.fg, PcColour(1));
  }

  std::string dir;
};

TEST_F(MainMenuE2E, ShowsTheMainMenuInColourOnTheAlternateScreen) {
  PtyTerminal term;
  StartIn(term);
  ASSERT_TRUE(WaitForMenu(term)) << term.Screen();
  EXPECT_TRUE(term.AltScreen());
  EXPECT_NE(term.MouseMode(), 0);
  EXPECT_NE(term.Row(3).find("KALMIRA"), std::string::npos);
  EXPECT_NE(term.Row(4).find("Professional Product Costing"), std::string::npos);
  const char* items[] = {"1) Stock Item", "2) Arrangement", "3) Final Product", "4) Product Mix", "5) Quit"};
  for (int k = 0; k < 5; ++k) EXPECT_EQ(term.Text(11 + 2 * k, 34, static_cast<int>(std::string(items[k]).size())), items[k]);
  EXPECT_EQ(term.Text(25, 36, 9), "▌F1=Help▐");
  EXPECT_EQ(term.Text(8, 29, 2), "╔═");

  const ScreenCell shade = term.Cell(1, 1);
  EXPECT_EQ(shade.glyph, "▒");
  EXPECT_TRUE(Near(shade.fg, PcColour(15)));
  EXPECT_TRUE(Near(shade.bg, PcColour(1)));
  const ScreenCell title = term.Cell(3, 40);
  EXPECT_TRUE(Near(title.fg, PcColour(14))) << "yellow on blue";
  const ScreenCell shadow = term.Cell(21, 40);
  EXPECT_TRUE(Near(shadow.fg, PcColour(8)) && Near(shadow.bg, PcColour(0))) << "shadow dark grey on black";
  const ScreenCell button = term.Cell(25, 38);
  EXPECT_TRUE(Near(button.fg, PcColour(0)) && Near(button.bg, PcColour(7))) << "button black on grey";
  EXPECT_TRUE(BarOn(term, 11));
  EXPECT_FALSE(BarOn(term, 13));
  EXPECT_NE(term.Row(25).find("Disk space:"), std::string::npos);
}

TEST_F(MainMenuE2E, ArrowKeysInBothFormsMoveTheBarAndWrap) {
  PtyTerminal term;
  StartIn(term);
  ASSERT_TRUE(WaitForMenu(term));
  term.Send(keys::kDown);
  EXPECT_TRUE(term.WaitUntil([&] { return BarOn(term, 13); }));
  EXPECT_FALSE(BarOn(term, 11));
  term.Send(keys::kUpApp);
  EXPECT_TRUE(term.WaitUntil([&] { return BarOn(term, 11); }));
  term.Send(keys::kUp);  // above item 1: item 5
  EXPECT_TRUE(term.WaitUntil([&] { return BarOn(term, 19); }));
  term.Send(keys::kHome);
  EXPECT_TRUE(term.WaitUntil([&] { return BarOn(term, 11); }));
  term.Send(keys::kPgDn);
  EXPECT_TRUE(term.WaitUntil([&] { return BarOn(term, 19); }));
}

TEST_F(MainMenuE2E, EscAsksToQuitNoReturnsYesEndsAndRestoresTheTerminal) {
  PtyTerminal term;
  StartIn(term);
  ASSERT_TRUE(WaitForMenu(term));
  term.Send(keys::kDown);
  ASSERT_TRUE(term.WaitUntil([&] { return BarOn(term, 13); }));
  // A lone Esc counts once the short escape delay is over, well before the second
  // that a terminal library waits by default (the margin allows for a loaded machine).
  const auto sent = std::chrono::steady_clock::now();
  term.Send(keys::kEsc);
  ASSERT_TRUE(term.WaitForText("Do you wish to quit? (Y / N)")) << term.Screen();
  EXPECT_LT(std::chrono::steady_clock::now() - sent, std::chrono::milliseconds(900));
  term.Send("n");
  ASSERT_TRUE(term.WaitForGone("Do you wish to quit?"));
  EXPECT_TRUE(BarOn(term, 13));
  EXPECT_FALSE(term.Exited());
  term.Send(keys::kEsc);
  ASSERT_TRUE(term.WaitForText("Do you wish to quit? (Y / N)"));
  term.Send("Y");
  ASSERT_TRUE(term.WaitExit());
  EXPECT_EQ(term.ExitStatus(), 0);
  ExpectRestored(term);
}

// Keys typed while a message pauses are type-ahead: the menu's wait discards them, so an
// impatient Esc during the five-second notice does not ask to quit afterwards.
TEST_F(MainMenuE2E, KeysTypedDuringANoticePauseAreDiscardedByTheMenu) {
  PtyTerminal term;
  StartIn(term);
  ASSERT_TRUE(WaitForMenu(term));
  term.Send("2");  // no stock items: the notice shows for 90 ticks
  ASSERT_TRUE(term.WaitForText("The stock item file is empty.")) << term.Screen();
  term.Send(keys::kEsc);
  ASSERT_TRUE(term.WaitForGone("The stock item file is empty.")) << term.Screen();
  term.Send(keys::kDown);  // typed after the notice: it counts
  ASSERT_TRUE(term.WaitUntil([&] { return BarOn(term, 15); })) << term.Screen();
  EXPECT_EQ(term.Screen().find("Do you wish to quit?"), std::string::npos);
  EXPECT_EQ(term.Screen().find("The stock item file is empty."), std::string::npos);
}

TEST_F(MainMenuE2E, F1AndEscDigitShowTheHelpAndAnyKeyReturns) {
  PtyTerminal term;
  StartIn(term);
  ASSERT_TRUE(WaitForMenu(term));
  for (std::string_view f1 : {keys::kF1, std::string_view("\x1b" "1")}) {
    term.Send(f1);
    // The help's title and its bottom row: the whole image has arrived.
    ASSERT_TRUE(term.WaitUntil([&] {
      return term.Screen().find("MAIN MENU HELP") != std::string::npos &&
             term.Row(25).find("press any key to continue") != std::string::npos;
    })) << term.Screen();
    EXPECT_NE(term.Screen().find("Mouse Tips:"), std::string::npos);
    term.Send(" ");
    ASSERT_TRUE(term.WaitForGone("MAIN MENU HELP"));
    EXPECT_TRUE(term.WaitForText("1) Stock Item"));
  }
}

TEST_F(MainMenuE2E, MouseRightButtonAsksToQuitAndAClickOnQuitEnds) {
  PtyTerminal term;
  StartIn(term);
  ASSERT_TRUE(WaitForMenu(term));
  term.Send(MouseClick(5, 5, 2));
  ASSERT_TRUE(term.WaitForText("Do you wish to quit? (Y / N)"));
  term.Send(MouseClick(11, 20));  // not on the Y: no
  ASSERT_TRUE(term.WaitForGone("Do you wish to quit?"));
  term.Send(MouseClick(12, 40));  // a blank menu row does nothing...
  term.Pump(500);                 // (a key sent along with the click would be type-ahead)
  term.Send(keys::kDown);         // ...as the next key, taken after it, shows
  ASSERT_TRUE(term.WaitUntil([&] { return BarOn(term, 13); })) << term.Screen();
  EXPECT_EQ(term.Screen().find("(Y / N)"), std::string::npos);
  term.Send(keys::kUp);
  ASSERT_TRUE(term.WaitUntil([&] { return BarOn(term, 11); }));
  term.Send(MouseClick(19, 40));  // "5) Quit" ends at once
  ASSERT_TRUE(term.WaitExit());
  EXPECT_EQ(term.ExitStatus(), 0);
  ExpectRestored(term);
}

TEST_F(MainMenuE2E, TerminationAndCrashSignalsRestoreTheTerminal) {
  for (int sig : {SIGTERM, SIGINT, SIGSEGV}) {
    PtyTerminal term;
    StartIn(term);
    ASSERT_TRUE(WaitForMenu(term));
    kill(term.Pid(), sig);
    ASSERT_TRUE(term.WaitExit());
    EXPECT_EQ(term.ExitSignal(), sig);  // the signal still ends the program as it would
    ExpectRestored(term);
  }
}

TEST_F(MainMenuE2E, SmallTerminalSaysSoAndTheMenuComesWhenEnlarged) {
  PtyTerminal term(20, 60);
  StartIn(term);
  ASSERT_TRUE(term.WaitForText("This one has 60 columns and 20 rows.")) << term.Screen();
  EXPECT_NE(term.Screen().find("80 columns and 25 rows"), std::string::npos);
  term.Resize(25, 80);
  ASSERT_TRUE(WaitForMenu(term)) << term.Screen();
  EXPECT_EQ(term.Text(11, 34, 13), "1) Stock Item");
}

// Input is dropped while the terminal is too small, but not the release of a button
// held meanwhile: otherwise the next wait would wait for a release that never comes.
TEST_F(MainMenuE2E, AButtonReleasedWhileTheTerminalIsTooSmallIsNotLeftHeld) {
  PtyTerminal term;
  StartIn(term);
  ASSERT_TRUE(WaitForMenu(term));
  term.Send(MousePress(25, 40));  // the F1 button shows pressed until the release
  ASSERT_TRUE(term.WaitUntil([&] { return Near(term.Cell(25, 36).fg, PcColour(15)); })) << term.Screen();
  term.Resize(20, 60);
  ASSERT_TRUE(term.WaitForText("This one has 60 columns and 20 rows.")) << term.Screen();
  term.Send(MouseRelease(5, 5));
  term.Send("x");  // dropped
  term.Resize(25, 80);
  ASSERT_TRUE(term.WaitForText("MAIN MENU HELP")) << term.Screen();
  term.Send(" ");
  ASSERT_TRUE(WaitForMenu(term)) << term.Screen();
}

TEST_F(MainMenuE2E, LargeTerminalCentresTheScreenAndMapsTheMouse) {
  PtyTerminal term(31, 100);  // 3 rows above, 10 columns left
  StartIn(term);
  ASSERT_TRUE(WaitForMenu(term));
  EXPECT_EQ(term.Text(14, 44, 13), "1) Stock Item");
  EXPECT_EQ(term.Text(28, 46, 9), "▌F1=Help▐");
  term.Send(MouseClick(22, 50));  // "5) Quit" at screen row 19, column 40
  ASSERT_TRUE(term.WaitExit());
  EXPECT_EQ(term.ExitStatus(), 0);
}

TEST_F(MainMenuE2E, NoColourEnvironmentSendsNoColoursAndShowsTheBarReversed) {
  PtyTerminal term;
  ASSERT_TRUE(term.Start(KALMIRA_BINARY, {}, dir, {"TERM=xterm-256color", "NO_COLOR=1"}));
  ASSERT_TRUE(WaitForMenu(term));
  int coloured = 0;
  for (int row = 1; row <= 25; ++row)
    for (int col = 1; col <= 80; ++col) coloured += term.Cell(row, col).defaultColours ? 0 : 1;
  EXPECT_EQ(coloured, 0);
  EXPECT_TRUE(term.Cell(11, 40).reverse);
  EXPECT_FALSE(term.Cell(13, 40).reverse);
  term.Send("5");
  ASSERT_TRUE(term.WaitExit());
  EXPECT_EQ(term.ExitStatus(), 0);
}

TEST_F(MainMenuE2E, EightColourTerminalShowsBrightColoursInBold) {
  PtyTerminal term;
  ASSERT_TRUE(term.Start(KALMIRA_BINARY, {}, dir, {"TERM=xterm"}));
  ASSERT_TRUE(WaitForMenu(term));
  struct Want {
    int row, col, fg, bg;
    bool bold;
  };
  // ANSI order: 0 black, 1 red, 2 green, 3 yellow, 4 blue, 7 white.
  const Want cells[] = {
      {1, 1, 7, 4, true},     // shade: bright white on blue
      {3, 40, 3, 4, true},    // title: yellow (bright brown) on blue
      {11, 40, 4, 7, false},  // bar: blue on grey
      {21, 40, 0, 0, true},   // shadow: dark grey on black
      {25, 38, 0, 7, false},  // button: black on grey
  };
  for (const Want& want : cells) {
    const ScreenCell cell = term.Cell(want.row, want.col);
    EXPECT_EQ(cell.fgIndex, want.fg) << want.row << "," << want.col;
    EXPECT_EQ(cell.bgIndex, want.bg) << want.row << "," << want.col;
    EXPECT_EQ(cell.bold, want.bold) << want.row << "," << want.col;
  }
  term.Send("5");
  ASSERT_TRUE(term.WaitExit());
}

TEST_F(MainMenuE2E, TerminalsItCannotDriveGetAClearMessage) {
  for (const char* type : {"TERM=dumb", "TERM=no-such-terminal"}) {
    PtyTerminal term;
    ASSERT_TRUE(term.Start(KALMIRA_BINARY, {}, dir, {type}));
    ASSERT_TRUE(term.WaitExit());
    EXPECT_EQ(term.ExitStatus(), 1);
    EXPECT_NE(term.Screen().find("kalmira: "), std::string::npos) << term.Screen();
    EXPECT_FALSE(term.AltScreen());
  }
}

TEST_F(MainMenuE2E, MonochromeSwitchInLowerCaseAfterAnotherWord) {
  PtyTerminal term;
  StartIn(term, {"extra", "/b"});
  ASSERT_TRUE(WaitForMenu(term));
  // Monochrome-mapped images and attributes: nothing on a blue background any more.
  EXPECT_TRUE(Near(term.Cell(1, 1).bg, PcColour(0)));
  EXPECT_TRUE(Near(term.Cell(11, 40).bg, PcColour(7))) << "bar black on grey";
  EXPECT_TRUE(Near(term.Cell(11, 40).fg, PcColour(0)));
  term.Send("5");
  ASSERT_TRUE(term.WaitExit());
}

TEST_F(MainMenuE2E, SuspendAndContinueGiveTheTerminalBackAndRedraw) {
  PtyTerminal term;
  StartIn(term);
  ASSERT_TRUE(WaitForMenu(term));
  // Stopped from outside: on continuing the program takes the terminal again and
  // repaints what someone else wrote over it meanwhile.
  kill(term.Pid(), SIGSTOP);
  term.Pump(50);
  term.Scribble("\x1b[2J\x1b[Hshell output");
  ASSERT_FALSE(term.WaitForText("MAIN MENU", 200));
  kill(term.Pid(), SIGCONT);
  ASSERT_TRUE(WaitForMenu(term)) << term.Screen();
  EXPECT_EQ(term.Text(25, 36, 9), "▌F1=Help▐");
  EXPECT_TRUE(term.AltScreen());
  // Ctrl-Z style suspension: the terminal is given back first, then taken again.
  // (Here the process group has no shell to stop it, so it continues at once.)
  term.Scribble("\x1b[2J");
  kill(term.Pid(), SIGTSTP);
  ASSERT_TRUE(term.WaitForText("1) Stock Item")) << term.Screen();
  EXPECT_TRUE(term.AltScreen());
  term.Send(keys::kDown);
  EXPECT_TRUE(term.WaitUntil([&] { return BarOn(term, 13); }));
}

TEST_F(MainMenuE2E, ResizingRecentresAndCtrlCIsJustAKey) {
  PtyTerminal term;
  StartIn(term);
  ASSERT_TRUE(WaitForMenu(term));
  term.Send("\x03");  // code 3: the menu ignores it, nothing ends
  term.Resize(29, 90);
  ASSERT_TRUE(term.WaitUntil([&] { return term.Text(13, 39, 13) == "1) Stock Item"; })) << term.Screen();
  EXPECT_FALSE(term.Exited());
  term.Resize(25, 80);
  ASSERT_TRUE(term.WaitUntil([&] { return term.Text(11, 34, 13) == "1) Stock Item"; })) << term.Screen();
  term.Send(MouseClick(19, 40));
  ASSERT_TRUE(term.WaitExit());
  EXPECT_EQ(term.ExitStatus(), 0);
}

TEST_F(MainMenuE2E, HangUpRestoresAndEnds) {
  PtyTerminal term;
  StartIn(term);
  ASSERT_TRUE(WaitForMenu(term));
  kill(term.Pid(), SIGHUP);
  ASSERT_TRUE(term.WaitExit());
  EXPECT_EQ(term.ExitSignal(), SIGHUP);
  ExpectRestored(term);
}

TEST_F(MainMenuE2E, ControlBytesInDataShowAsTheirGlyphsAndNeverReachTheTerminal) {
  // One live stock item whose description holds control codes: BEL, BS, TAB, LF, CR,
  // ESC and DEL would ring, move the cursor or start a sequence if sent raw.
  std::string record(257, ' ');
  const std::string description = "\x01\x02\x07\x08\x09\x0a\x0d\x1b\x7f\x9b\xffRoses";
  record.replace(0, description.size(), description);
  const float packs = 1, perPack = 12, yield = 100;
  const double cost = 24, unitCost = 2;
  const std::int16_t day = 16000;
  const std::int32_t number = 1;
  std::memcpy(&record[57], &packs, 4);
  std::memcpy(&record[68], &perPack, 4);
  std::memcpy(&record[72], &yield, 4);
  std::memcpy(&record[76], &cost, 8);
  std::memcpy(&record[84], &day, 2);
  std::memcpy(&record[245], &number, 4);
  std::memcpy(&record[249], &unitCost, 8);
  std::ofstream(dir + "/STOCK.DAT", std::ios::binary) << record;

  PtyTerminal term;
  StartIn(term);
  ASSERT_TRUE(WaitForMenu(term));
  term.Send("1");
  ASSERT_TRUE(term.WaitForText("Roses")) << term.Screen();
  int row = 1;
  while (row < 25 && term.Row(row).find("Roses") == std::string::npos) ++row;
  EXPECT_NE(term.Row(row).find("☺☻•◘○◙♪←⌂¢\u00A0Roses"), std::string::npos) << term.Row(row);
  EXPECT_EQ(term.Cell(row, 79).glyph, "║") << "the row keeps its width";
  EXPECT_EQ(term.Cell(row, 80).glyph, "▒");
  EXPECT_EQ(term.Text(row + 1, 2, 2), "╚═") << "and nothing moved below it";
}

TEST_F(MainMenuE2E, FormCursorShapeFollowsInsertAndOvertype) {
  PtyTerminal term;
  StartIn(term);
  ASSERT_TRUE(WaitForMenu(term));
  term.Send("1");  // no stock items yet: offers to define one
  ASSERT_TRUE(term.WaitForText("(Y / N)")) << term.Screen();
  term.Send("y");
  ASSERT_TRUE(term.WaitUntil([&] { return term.CursorVisible(); })) << term.Screen();
  const int first = term.CursorShape();
  term.Send("\x1b[2~");  // Ins toggles insert and overtype
  ASSERT_TRUE(term.WaitUntil([&] { return term.CursorShape() != first; }));
  EXPECT_TRUE((first == 1 && term.CursorShape() == 2) || (first == 2 && term.CursorShape() == 1));
  kill(term.Pid(), SIGTERM);
  ASSERT_TRUE(term.WaitExit());
  EXPECT_EQ(term.CursorShape(), 1) << "the terminal's own cursor shape comes back";
  ExpectRestored(term);
}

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

// Every change of size starts from a cleared terminal, so nothing of the picture drawn at
// the old size stays behind, whatever the terminal kept or moved of it.
TEST_F(MainMenuE2E, LargerSmallerAndLargerAgainLeaveNoStaleCells) {
  PtyTerminal term;
  StartIn(term);
  ASSERT_TRUE(WaitForMenu(term));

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
