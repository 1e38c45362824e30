// The built program in a pseudo-terminal: one writer per data folder.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "e2e/pty_terminal.h"

namespace kalmira::e2e {
namespace {

bool WaitForMenu(PtyTerminal& term) {
  return term.WaitUntil([&] {
    const std::string screen = term.Screen();
    return screen.find("MAIN MENU") != std::string::npos && screen.find("additional items.") != std::string::npos;
  });
}

class SafetyE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = MakeTempDir();
    ASSERT_FALSE(dir.empty());
  }
  void TearDown() override { RemoveTree(dir); }
  std::string dir;
};

// A second instance on the same folder is refused with the first one's process id and
// status 1, before it touches the terminal; once the first has quit (its lock file
// stays behind with a dead process id) a new one starts.
TEST_F(SafetyE2E, OneInstancePerDataFolder) {
  PtyTerminal first;
  ASSERT_TRUE(first.Start(KALMIRA_BINARY, {}, dir));
  ASSERT_TRUE(WaitForMenu(first));

  PtyTerminal second;
  ASSERT_TRUE(second.Start(KALMIRA_BINARY, {}, dir));
  ASSERT_TRUE(second.WaitExit());
  EXPECT_EQ(second.ExitStatus(), 1);
  second.Pump(100);
  EXPECT_NE(second.Screen().find("kalmira: this data folder is in use by another kalmira (process " +
                                 std::to_string(first.Pid()) + ")."),
            std::string::npos)
      << second.Screen();
  EXPECT_FALSE(second.AltScreen());
  EXPECT_EQ(second.MouseMode(), 0);
  EXPECT_TRUE(second.CursorVisible());
  const termios now = second.Modes(), start = second.ModesAtStart();
  EXPECT_EQ(now.c_lflag & (ICANON | ECHO), start.c_lflag & (ICANON | ECHO));

  first.Send("5");
  ASSERT_TRUE(first.WaitExit());
  EXPECT_EQ(first.ExitStatus(), 0);

  PtyTerminal third;
  ASSERT_TRUE(third.Start(KALMIRA_BINARY, {}, dir));
  ASSERT_TRUE(WaitForMenu(third));
  third.Send("5");
  ASSERT_TRUE(third.WaitExit());
  EXPECT_EQ(third.ExitStatus(), 0);
}

// A lock file that is a link or no regular file is left alone, not truncated or written
// through: the program says so over the main menu and runs on, as in a read-only folder.
TEST_F(SafetyE2E, ALockFileThatIsALinkOrAFIFOIsLeftAlone) {
  const std::string outside = MakeTempDir();
  ASSERT_FALSE(outside.empty());
  { std::ofstream(outside + "/precious") << "keep me\n"; }
  ASSERT_EQ(::symlink((outside + "/precious").c_str(), (dir + "/KALMIRA.LCK").c_str()), 0);
  const std::string other = MakeTempDir();
  ASSERT_FALSE(other.empty());
  ASSERT_EQ(::mkfifo((other + "/KALMIRA.LCK").c_str(), 0644), 0);
  const struct {
    std::string folder, says;
  } cases[] = {{dir, "KALMIRA.LCK is a symbolic link and was left alone"},
               {other, "KALMIRA.LCK is not a regular file (a FIFO)"}};
  for (const auto& c : cases) {
    PtyTerminal term;
    ASSERT_TRUE(term.Start(KALMIRA_BINARY, {}, c.folder));
    EXPECT_TRUE(term.WaitForText(c.says)) << term.Screen();
    term.Send(" ");
    ASSERT_TRUE(WaitForMenu(term));
    EXPECT_TRUE(term.WaitForGone(c.says));
    term.Send("5");
    ASSERT_TRUE(term.WaitExit());
    EXPECT_EQ(term.ExitStatus(), 0);
  }
  std::ifstream in(outside + "/precious");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, "keep me\n");
  struct stat st;
  ASSERT_EQ(::lstat((other + "/KALMIRA.LCK").c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  RemoveTree(outside);
  RemoveTree(other);
}

// A terminal without an alternate screen keeps what was drawn last: the program clears
// it, grey on black, on the way out.
TEST_F(SafetyE2E, WithoutAnAlternateScreenTheWayOutClearsTheTerminal) {
  for (const char* type : {"TERM=vt100", "TERM=linux"}) {
    PtyTerminal term;
    ASSERT_TRUE(term.Start(KALMIRA_BINARY, {}, dir, {type}));
    ASSERT_TRUE(term.WaitForText("MAIN MENU")) << type;
    ASSERT_TRUE(term.WaitForText("5) Quit")) << type;
    term.Send("5");
    ASSERT_TRUE(term.WaitExit()) << type;
    EXPECT_EQ(term.ExitStatus(), 0) << type;
    term.Pump(100);
    EXPECT_EQ(term.Screen().find_first_not_of(" \n"), std::string::npos) << type << "\n" << term.Screen();
    const ScreenCell cell = term.Cell(1, 1);
    EXPECT_TRUE(cell.defaultColours || (Near(cell.bg, PcColour(0)))) << type;
  }
}

// The notice of a terminal that is too small is wrapped to its width, not cut.
TEST_F(SafetyE2E, TooSmallNoticeIsWrappedToTheWidth) {
  PtyTerminal term(12, 30);
  ASSERT_TRUE(term.Start(KALMIRA_BINARY, {}, dir));
  ASSERT_TRUE(term.WaitForText("larger.")) << term.Screen();
  std::string words;
  for (int row = 1; row <= term.Rows(); ++row) {
    std::string line = term.Row(row);
    const std::size_t first = line.find_first_not_of(' ');
    if (first == std::string::npos) continue;
    line = line.substr(first, line.find_last_not_of(' ') - first + 1);
    words += (words.empty() ? "" : " ") + line;
  }
  EXPECT_EQ(words,
            "KALMIRA needs a terminal of 80 columns and 25 rows. This one has 30 columns and 12 "
            "rows. Please make the window larger.");
  term.Resize(25, 80);
  ASSERT_TRUE(WaitForMenu(term));
  term.Send("5");
  ASSERT_TRUE(term.WaitExit());
}


// Context switches of the process so far: every wake-up from a wait is one.
long Switches(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  long total = 0;
  while (std::getline(status, line))
    if (line.rfind("voluntary_ctxt_switches:", 0) == 0 || line.rfind("nonvoluntary_ctxt_switches:", 0) == 0)
      total += std::stol(line.substr(line.find(':') + 1));
  return total;
}

// Waiting on a screen with nothing due wakes the program up not once: the main menu,
// the stock listing, the stock item form and the sort pick list.
TEST_F(SafetyE2E, NoWakeUpsWhileWaitingOnAnyScreen) {
  std::string stock;
  for (int n = 1; n <= 3; ++n) {
    std::string record(257, ' ');
    record.replace(0, 6, "Item " + std::to_string(n));
    for (int i = 0; i < 4; ++i) record[245 + i] = static_cast<char>(i == 0 ? n : 0);
    for (int i = 249; i < 257; ++i) record[i] = 0;
    stock += record;
  }
  std::ofstream(dir + "/STOCK.DAT", std::ios::binary) << stock;
  PtyTerminal term;
  ASSERT_TRUE(term.Start(KALMIRA_BINARY, {}, dir));
  ASSERT_TRUE(WaitForMenu(term));
  struct Screen {
    const char* what;
    std::string keys;
    const char* shows;
  };
  const Screen screens[] = {
      {"main menu", "", "MAIN MENU"},
      {"stock listing", "1", "Stock Item Listing"},
      {"sort pick list", std::string(keys::kF2), "Dept/Vendor/Description"},
      {"stock item form", std::string(keys::kEnter), "Define/Edit Stock Item"},
  };
  for (const Screen& screen : screens) {
    if (screen.keys == keys::kEnter) {  // back from the sort list first
      term.Send(keys::kEsc);
      ASSERT_TRUE(term.WaitForGone("Dept/Vendor/Description")) << term.Screen();
    }
    if (!screen.keys.empty()) term.Send(screen.keys);
    ASSERT_TRUE(term.WaitForText(screen.shows)) << screen.what << "\n" << term.Screen();
    term.Pump(400);  // the escape delay and the first empty poll pass
    const long before = Switches(term.Pid());
    usleep(3000000);
    const long after = Switches(term.Pid());
    EXPECT_LE(after - before, 1) << screen.what;
    std::printf("%s: %ld wake-ups in 3 s\n", screen.what, after - before);
  }
}

}  // namespace
}  // namespace kalmira::e2e
