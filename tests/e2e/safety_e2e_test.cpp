// The built program in a pseudo-terminal: one writer per data folder.
#include <gtest/gtest.h>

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

}  // namespace
}  // namespace kalmira::e2e
