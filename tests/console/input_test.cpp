// Keyboard, mouse, clock and button feedback through the scripted platform.
#include <gtest/gtest.h>

#include <string>

#include "console/input.h"
#include "console/scripted_platform.h"
#include "console/video.h"

namespace kalmira::console {
namespace {

class InputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetPlatform(&platform);
    MouseReset();
    DiscardTypeAhead();
  }
  void TearDown() override { SetPlatform(nullptr); }

  int Wait() { return WaitKeyOrClick(row, col); }

  ScriptedPlatform platform;
  int row = 0, col = 0;
};

TEST_F(InputTest, KeysArriveAsInputCodesAndTypeAheadIsDiscarded) {
  StuffKeys("xy");  // typed before the call: dropped
  platform.Key('a').Key(kF1).Key(kEnter).Key(kShiftTab);
  EXPECT_EQ(Wait(), 'a');
  EXPECT_EQ(Wait(), kF1);
  EXPECT_EQ(Wait(), kEnter);
  EXPECT_EQ(Wait(), kShiftTab);
  EXPECT_FALSE(KeyPending());  // a poll of an empty script finds nothing...
  EXPECT_THROW(Wait(), ScriptExhausted);  // ...but waiting on it fails the test
}

// Keys that arrived along with an earlier one: a wait for a key or click drops them, a
// read of the keyboard takes them in order, a pause keeps them for the next read.
TEST_F(InputTest, TypeAheadIsDroppedByTheWaitAndKeptByReadsAndPauses) {
  platform.Key(kF4).TypedAhead("yz").Key('n');
  EXPECT_EQ(Wait(), kF4);
  EXPECT_EQ(Wait(), 'n');  // y and z were typed before this wait began

  platform.Key(kF6).TypedAhead(kEsc).TypedAhead('a');
  EXPECT_EQ(ReadKeyNoWait(), kF6);
  PauseTicks(18);
  EXPECT_EQ(ReadKeyNoWait(), kEsc);
  EXPECT_EQ(ReadKeyNoWait(), 'a');

  platform.Key('x').TypedAhead('y').Click(3, 4);  // a press is no type-ahead
  EXPECT_EQ(Wait(), 'x');
  EXPECT_EQ(Wait(), kLeftButton);
  EXPECT_EQ(row, 3);
}

TEST_F(InputTest, ScriptHandsOverOneEventPerWaitSoNothingIsDiscardedUnseen) {
  platform.Keys("abc");
  EXPECT_EQ(Wait(), 'a');
  EXPECT_EQ(Wait(), 'b');
  EXPECT_EQ(Wait(), 'c');
}

TEST_F(InputTest, ButtonsGiveCodesAndTheCellOfThePress) {
  platform.Click(11, 34).Click(3, 7, 2).Click(25, 80, 3);
  EXPECT_EQ(Wait(), kLeftButton);
  EXPECT_EQ(row, 11);
  EXPECT_EQ(col, 34);
  EXPECT_EQ(Wait(), kRightButton);
  EXPECT_EQ(row, 3);
  EXPECT_EQ(col, 7);
  EXPECT_EQ(Wait(), kMiddleButton);
  EXPECT_EQ(row, 25);
  EXPECT_EQ(col, 80);
}

TEST_F(InputTest, AHeldButtonIsNotSeenTwice) {
  platform.Press(5, 5);
  EXPECT_EQ(Wait(), kLeftButton);
  // Still held while moving, then released, then a new press elsewhere.
  platform.Move(6, 6).Release(6, 6).Press(8, 9).Release(8, 9);
  EXPECT_EQ(Wait(), kLeftButton);
  EXPECT_EQ(row, 8);
  EXPECT_EQ(col, 9);
}

TEST_F(InputTest, KeyTypedWhileAButtonIsHeldCounts) {
  platform.Press(5, 5);
  EXPECT_EQ(Wait(), kLeftButton);
  platform.Key('k').Release(5, 5);
  EXPECT_EQ(Wait(), 'k');  // typed after the wait began (while it waited for the release)
}

TEST_F(InputTest, TwoButtonsTogetherGiveNothingUntilASinglePress) {
  platform.Press(4, 4, 1).Press(4, 4, 2);
  EXPECT_FALSE(KeyPending());  // takes in both presses
  int buttons, count, x, y;
  MousePresses(1, buttons, count, x, y);
  EXPECT_EQ(buttons, 3);
  platform.Release(4, 4, 2).Release(4, 4, 1).Press(9, 9, 2);
  EXPECT_EQ(Wait(), kRightButton);
  EXPECT_EQ(row, 9);
}

TEST_F(InputTest, APressTakenInWithItsReleaseIsStillSeenAndCounted) {
  platform.Click(7, 12).Key('z');
  EXPECT_TRUE(KeyPending());  // press, release and key taken in together
  int status, count, x, y;
  MousePresses(1, status, count, x, y);
  EXPECT_EQ(status, 1);  // the press shows once in the button state
  EXPECT_EQ(count, 1);
  EXPECT_EQ(x, (12 - 1) * 8);
  EXPECT_EQ(y, (7 - 1) * 8);
  MousePresses(1, status, count, x, y);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(count, 0);  // the count was reset by the previous call
}

TEST_F(InputTest, AQuickClickIsNotLostByTheNextWait) {
  platform.Click(2, 3).Key('q');
  EXPECT_TRUE(KeyPending());
  EXPECT_EQ(Wait(), kLeftButton);  // the key is type-ahead and goes; the click stays
  EXPECT_EQ(row, 2);
  EXPECT_EQ(col, 3);
}

TEST_F(InputTest, WithoutAMouseEveryMouseOperationIsANoOp) {
  platform.SetMouse(false);
  EXPECT_EQ(MouseReset(), 0);
  EXPECT_FALSE(MousePresent());
  platform.Click(5, 5).Click(6, 6, 2).Key('n');
  EXPECT_EQ(Wait(), 'n');
  int a = -1, b = -1, c = -1, d = -1;
  MouseCellState(a, b, c);
  EXPECT_EQ(a, 0);
  EXPECT_EQ(b, 0);
  EXPECT_EQ(c, 0);
  MousePresses(1, a, b, c, d);
  EXPECT_EQ(b, 0);
  std::string buffer(MouseStateSize(), '\0');
  EXPECT_EQ(SaveMouseState(buffer), -1);
  EXPECT_EQ(RestoreMouseState(buffer), -1);
  WaitButtonsUp();  // returns at once
}

TEST_F(InputTest, MouseResetReportsTheMouse) { EXPECT_EQ(MouseReset(), -1); }

TEST_F(InputTest, LimitsConfineThePointer) {
  // Start-up parks the pointer near the lower right, then opens the whole screen.
  MouseLimits(22, 69, 23, 70);
  MouseLimits(1, 1, 25, 80);
  int mcol, mrow, buttons;
  MouseCellState(mcol, mrow, buttons);
  EXPECT_EQ(mrow, 22);
  EXPECT_EQ(mcol, 69);
  MouseLimits(5, 10, 8, 20);
  platform.Press(1, 79).Move(24, 2).Release(24, 2);
  EXPECT_EQ(Wait(), kLeftButton);
  EXPECT_EQ(row, 5);
  EXPECT_EQ(col, 20);
  MouseCellState(mcol, mrow, buttons);  // waits for the held button: takes in the move
  EXPECT_EQ(mrow, 8);
  EXPECT_EQ(mcol, 10);
}

TEST_F(InputTest, StateSaveAndRestoreGivesAPressBack) {
  platform.Click(3, 30).Key('k');
  EXPECT_TRUE(KeyPending());
  std::string buffer(MouseStateSize(), ' ');
  ASSERT_EQ(SaveMouseState(buffer), 0);
  int status, count, x, y;
  MousePresses(1, status, count, x, y);
  EXPECT_EQ(count, 1);
  ASSERT_EQ(RestoreMouseState(buffer), 0);
  MousePresses(1, status, count, x, y);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(x, 29 * 8);

  std::string shortBuffer(MouseStateSize() - 1, ' ');
  EXPECT_EQ(SaveMouseState(shortBuffer), -1);
  EXPECT_EQ(RestoreMouseState(shortBuffer), -1);
  std::string garbage(MouseStateSize(), 'x');
  EXPECT_EQ(RestoreMouseState(garbage), -1);
}

TEST_F(InputTest, StuffKeysReplacesTheTypeAhead) {
  StuffKeys("zz");
  StuffKeys(std::string("\0;a", 3) + std::string("\0", 1));  // F1, 'a', lone 0 dropped
  EXPECT_TRUE(KeyPending());
  EXPECT_EQ(ReadKeyNoWait(), kF1);
  EXPECT_EQ(ReadKeyNoWait(), 'a');
  platform.Key('b');
  EXPECT_EQ(ReadKeyNoWait(), 'b');
}

// An empty poll waits at most until the next tick; the poll after it waits for input
// however long (no wake-ups while idle), except while a button is held, when every poll
// ends at the next tick so that repeats and drags keep going.
TEST_F(InputTest, ReadKeyNoWaitPollsOnceThenWaitsForInput) {
  platform.Wait(30).Key('q');
  const std::int64_t t0 = platform.NowMicros();
  EXPECT_EQ(ReadKeyNoWait(), 0);
  EXPECT_GT(platform.NowMicros(), t0);
  EXPECT_LE(platform.NowMicros() - t0, 54946);
  EXPECT_EQ(ReadKeyNoWait(), 'q');  // one wait through 30 ticks of nothing
  EXPECT_GE(platform.NowMicros() - t0, 29LL * 54945);

  if (MouseReset() != 0) {
    platform.Press(5, 5).Wait(5).Release(5, 5);
    EXPECT_EQ(ReadKeyNoWait(), 0);  // takes the press
    int polls = 0;
    std::int64_t before = platform.NowMicros();
    while (!platform.Exhausted() && polls < 20) {
      EXPECT_EQ(ReadKeyNoWait(), 0);
      EXPECT_LE(platform.NowMicros() - before, 54946) << "a held button polls by the tick";
      before = platform.NowMicros();
      ++polls;
    }
    EXPECT_GE(polls, 4);
  }
}

// Discarding the type-ahead starts the polls afresh: the next empty poll ends at the next
// tick again instead of waiting for input.
TEST_F(InputTest, DiscardingTheTypeAheadMakesTheNextEmptyPollShortAgain) {
  platform.Wait(30).Key('q');
  EXPECT_EQ(ReadKeyNoWait(), 0);
  DiscardTypeAhead();
  const std::int64_t t0 = platform.NowMicros();
  EXPECT_EQ(ReadKeyNoWait(), 0);
  EXPECT_LE(platform.NowMicros() - t0, 54946);
  EXPECT_EQ(ReadKeyNoWait(), 'q');  // and the poll after that one waits for the key
}

TEST_F(InputTest, PauseTicksCountsTicksOnTheVirtualClock) {
  const std::int32_t start = TickCount();
  EXPECT_EQ(start, 36000 * 182 / 10);  // 10:00 in the morning
  const std::int64_t t0 = platform.NowMicros();
  PauseTicks(0);
  PauseTicks(-5);
  EXPECT_EQ(platform.NowMicros(), t0);
  PauseTicks(90);
  EXPECT_EQ(TickCount() - start, 90);
  EXPECT_NEAR(static_cast<double>(platform.NowMicros() - t0), 90 / 18.2 * 1e6, 60000.0);
  platform.Key('x');  // a pause takes no input
  EXPECT_EQ(Wait(), 'x');
}

TEST_F(InputTest, EveryWaitShowsTheScreenFirst) {
  PrintAt("Hello", 12, 30, 31);
  std::string seen;
  platform.Check([&] { seen = platform.Text(12, 30, 5); }).Key(kEsc);
  EXPECT_EQ(Wait(), kEsc);
  EXPECT_EQ(seen, "Hello");
  EXPECT_GE(platform.Presents(), 1);
}

TEST_F(InputTest, FlashButtonShowsThePressedLookWhileHeld) {
  const std::string label = "\xDD" "F1=Help" "\xDE";
  PrintAt(label, 25, 36, 112);
  std::vector<int> pressed;
  platform.Press(25, 38);
  ASSERT_EQ(Wait(), kLeftButton);
  platform.Check([&] {
    for (int c = 36; c <= 44; ++c) pressed.push_back(platform.AttrOf(25, c));
  }).Release(25, 38);
  const std::int64_t t0 = platform.NowMicros();
  FlashButton(25, 36, 44);
  ASSERT_EQ(pressed.size(), 9u);
  EXPECT_EQ(pressed[0], 0x7F);  // left edge lights up: bright white on grey
  for (int i = 1; i <= 7; ++i) EXPECT_EQ(pressed[i], 0x07) << i;  // label reversed
  EXPECT_EQ(pressed[8], 0x07);  // right edge (black foreground) reversed too
  EXPECT_GE(platform.NowMicros() - t0, 54945);  // at least one full tick of the two
  for (int c = 36; c <= 44; ++c) EXPECT_EQ(CellAttr(CellAt(25, c)), 112);
  EXPECT_EQ(static_cast<char>(CellChar(CellAt(25, 37))), 'F');
}

TEST_F(InputTest, FlashButtonRulesForBrightAndBlinkingColours) {
  // fg 9 on blue: ▐ with fg > 8 becomes dark grey; a letter drops 7 then swaps.
  PrintAt("\xDE" "A" "\xDD", 1, 1, 0x19);
  PrintAt("B", 1, 4, 0x9F);  // blinking bright white on blue: fg 31 -> 24, swapped
  // Read the pressed look during the pause; without a mouse nothing else waits.
  std::vector<int> attrs;
  struct Spy : ScriptedPlatform {
    std::vector<int>* out;
    void SleepUntil(std::int64_t d) override {
      if (out->empty())
        for (int c = 1; c <= 4; ++c) out->push_back(CellAttr(CellAt(1, c)));
      ScriptedPlatform::SleepUntil(d);
    }
  } spy;
  spy.out = &attrs;
  spy.SetMouse(false);
  SetPlatform(&spy);
  MouseReset();
  FlashButton(1, 1, 4);
  ASSERT_EQ(attrs.size(), 4u);
  EXPECT_EQ(attrs[0], 0x18);  // ▐: fg 9 -> 8, bg blue
  EXPECT_EQ(attrs[1], 0x21);  // 'A': fg 9 -> 2, swapped with bg 1: fg 1 on green
  EXPECT_EQ(attrs[2], 0x21);  // ▌ lights up only from fg <= 8: here like a letter
  EXPECT_EQ(attrs[3], 0x01);  // 'B': fg 31 -> 24, swapped: fg 1, bg 24 & 7 = 0
}

TEST_F(InputTest, ErrorToneRingsAndTakesAnEighthOfASecond) {
  const std::int64_t t0 = platform.NowMicros();
  ErrorTone();
  EXPECT_EQ(platform.Bells(), 1);
  EXPECT_EQ(platform.NowMicros() - t0, 125000);
}

TEST_F(InputTest, ScriptedWaitPassesVirtualTimeInsideAWait) {
  platform.Wait(18).Key('a');
  const std::int64_t t0 = platform.NowMicros();
  EXPECT_EQ(Wait(), 'a');
  EXPECT_NEAR(static_cast<double>(platform.NowMicros() - t0), 1e6 * 18 / 18.2, 2.0);
}

TEST(Cp437Text, GlyphsBothWays) {
  EXPECT_EQ(Cp437ToUtf8(1), "\u263A");
  EXPECT_EQ(Cp437ToUtf8(177), "\u2592");
  EXPECT_EQ(Cp437ToUtf8(0), " ");
  EXPECT_EQ(Cp437ToUtf8('A'), "A");
  EXPECT_EQ(Utf8ToCp437("\u2554\u2550 é€"), "\xC9\xCD \x82?");
}

}  // namespace
}  // namespace kalmira::console
