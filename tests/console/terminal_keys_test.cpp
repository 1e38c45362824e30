// Terminal input bytes to input codes and mouse events.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "console/input.h"
#include "console/terminal.h"

namespace kalmira::console {
namespace {

// Reduces parsed events to a list of ints so that a table row can compare them in one step. Events
// other than keys become 9999, so a mouse event where a key was expected shows up as a mismatch
// instead of vanishing. The consumed byte count is not looked at here.
std::vector<int> Codes(std::string_view bytes, bool flush = true) {
  std::vector<InputEvent> events;
  ParseTerminalInput(bytes, flush, events);
  std::vector<int> codes;
  for (const InputEvent& e : events) codes.push_back(e.type == InputEvent::Type::Key ? e.code : 9999);
  return codes;
}

// The bytes are a std::string because a row may hold a NUL. Such a row must pass the length
// explicitly, as the "NUL is dropped" row does, since a plain literal would end at the NUL.
struct KeyCase {
  const char* name;
  std::string bytes;
  std::vector<int> codes;
};

TEST(TerminalKeys, SequencesBecomeInputCodes) {
  // A hex escape takes in every hex digit that follows it, so rows that put a digit or a letter
  // a-f after one split the literal: "\x1b" "1" is Esc then 1. Function keys with a modifier are
  // negative and step by ten: F1 is -84 with shift, -94 with ctrl and -104 with alt, and shift F10
  // is -84 - 9 = -93.
  const KeyCase cases[] = {
      {"printable", "aZ 9~", {'a', 'Z', ' ', '9', '~'}},
      {"enter and line feed", "\r\n", {13, 13}},
      {"backspace as DEL and as BS", "\x7f\x08", {8, 8}},
      {"tab, ctrl-c, ctrl-z", "\t\x03\x1a", {9, 3, 26}},
      {"NUL is dropped", std::string("\0a", 2), {'a'}},
      {"xterm F1-F4", "\x1bOP\x1bOQ\x1bOR\x1bOS", {kF1, kF2, kF3, kF4}},
      {"vt220 F1-F4", "\x1b[11~\x1b[12~\x1b[13~\x1b[14~", {kF1, kF2, kF3, kF4}},
      {"F5-F10", "\x1b[15~\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~", {kF5, kF6, kF7, kF8, kF9, kF10}},
      {"linux console F1 F5", "\x1b[[A\x1b[[E", {kF1, kF5}},
      {"shift, ctrl, alt F1", "\x1b[1;2P\x1b[1;5P\x1b[1;3P", {-84, -94, -104}},
      {"shift F10", "\x1b[21;2~", {-93}},
      {"arrows normal and application", "\x1b[A\x1b[B\x1b[C\x1b[D\x1bOA\x1bOD", {kUp, kDown, kRight, kLeft, kUp, kLeft}},
      {"home and end, all forms", "\x1b[H\x1b[F\x1bOH\x1bOF\x1b[1~\x1b[4~\x1b[7~\x1b[8~",
       {kHome, kEnd, kHome, kEnd, kHome, kEnd, kHome, kEnd}},
      {"ins del pgup pgdn", "\x1b[2~\x1b[3~\x1b[5~\x1b[6~", {kIns, kDel, kPgUp, kPgDn}},
      {"ctrl-home, ctrl-end", "\x1b[1;5H\x1b[1;5F\x1b[7^\x1b[8^", {kCtrlHome, kCtrlEnd, kCtrlHome, kCtrlEnd}},
      {"ctrl arrows and pages", "\x1b[1;5D\x1b[1;5C\x1b[5;5~\x1b[6;5~", {-115, -116, -132, -118}},
      {"shift arrows are arrows", "\x1b[1;2A", {kUp}},
      {"shift-tab", "\x1b[Z", {kShiftTab}},
      {"esc + digit is a function key", "\x1b" "1\x1b" "9\x1b" "0", {kF1, kF9, kF10}},
      {"esc alone once flushed", "\x1b", {kEsc}},
      {"esc esc", "\x1b\x1b", {kEsc, kEsc}},
      {"alt letters", "\x1bx\x1bQ", {-45, -16}},
      {"keypad enter and digits", "\x1bOM\x1bOp\x1bOy\x1bOk", {13, '0', '9', '+'}},
      {"unknown sequences are swallowed", "\x1b[200~a\x1b[?1;2c\x1b[I\x1b[99~b", {'a', 'b'}},
      {"utf-8 with a CP437 code", "\xc3\xa9\xe2\x96\x92\xc2\xbd", {130, 177, 171}},
      {"utf-8 without one is ignored", "\xe2\x82\xac" "a\xf0\x9f\x98\x80", {'a'}},
      // The screen symbols of control codes (♪ 13, ← 27, ◘ 8, ○ 9, ☺ 1, ⌂ 127)
      // are characters, not Enter, Esc, Backspace or Tab: a pasted arrow must not cancel.
      {"control-code glyphs are ignored", "\xe2\x99\xaa\xe2\x86\x90\xe2\x97\x98\xe2\x97\x8b\xe2\x98\xba\xe2\x8c\x82" "b", {'b'}},
      {"broken utf-8", "\xc3" "a\x80" "b", {'a', 'b'}},
  };
  for (const KeyCase& c : cases) EXPECT_EQ(Codes(c.bytes), c.codes) << c.name;
}

// Without flush the parser must stop in front of a sequence that could still be completed. Only
// the "a" counts as used, so the result is 1 and the caller keeps the rest for the next read.
TEST(TerminalKeys, IncompleteSequencesWaitForMoreBytes) {
  for (const std::string partial : {"\x1b", "\x1b[", "\x1b[1;5", "\x1bO", "\x1b[<0;10", "\xe2\x96", "\x1b[M "}) {
    std::vector<InputEvent> events;
    // The message gives the length of the partial sequence, because its bytes are mostly
    // unprintable.
    EXPECT_EQ(ParseTerminalInput("a" + partial, false, events), 1u) << partial.size();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].code, 'a');
  }
  // Once the escape delay has passed, a lone Esc, or Esc and "[" typed quickly, are keys.
  EXPECT_EQ(Codes("\x1b", true), (std::vector<int>{kEsc}));
  // With flush set, a prefix that never became a sequence is not dropped: its bytes come out as
  // two separate keys.
  EXPECT_EQ(Codes("\x1b[", true), (std::vector<int>{kEsc, '['}));
  // Alt with Shift-O looks like the start of a keypad sequence; alone it is Alt-O, not
  // an Esc that would leave the screen.
  EXPECT_EQ(Codes("\x1bO", true), (std::vector<int>{-24}));
}

TEST(TerminalKeys, SgrMouseReports) {
  std::vector<InputEvent> events;
  // A report reads button;column;row and ends in M for a press or m for a release. In the button
  // number, 32 marks motion and 64 the wheel.
  const std::string bytes =
      "\x1b[<0;34;11M"   // left press at column 34, row 11
      "\x1b[<32;35;12M"  // drag
      "\x1b[<0;35;12m"   // left release
      "\x1b[<2;1;25M"    // right press
      "\x1b[<1;80;1M"    // middle press
      "\x1b[<64;5;5M"    // wheel: ignored
      "\x1b[<35;6;7M";   // move without buttons
  // All reports are complete, so every byte is used even without flush, including those of the
  // ignored wheel report.
  EXPECT_EQ(ParseTerminalInput(bytes, false, events), bytes.size());
  using T = InputEvent::Type;
  // Events hold row before column, the reverse of the report: 34;11 becomes row 11, column 34.
  // Buttons are renumbered too: reported 0, 2 and 1 (left, right, middle) become 1, 2 and 3. Moves
  // carry code 0 whether or not a button is held.
  const std::vector<InputEvent> want = {
      {T::ButtonDown, 1, 11, 34}, {T::MouseMove, 0, 12, 35}, {T::ButtonUp, 1, 12, 35},
      {T::ButtonDown, 2, 25, 1},  {T::ButtonDown, 3, 1, 80}, {T::MouseMove, 0, 7, 6},
  };
  // This has to be an ASSERT, because the loop below indexes events up to the size of want.
  ASSERT_EQ(events.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(events[i].type, want[i].type) << i;
    EXPECT_EQ(events[i].code, want[i].code) << i;
    EXPECT_EQ(events[i].row, want[i].row) << i;
    EXPECT_EQ(events[i].col, want[i].col) << i;
  }
}

TEST(TerminalKeys, X10MouseReports) {
  std::vector<InputEvent> events;
  // Press left at column 10, row 5; then a release, which names no button.
  ParseTerminalInput(std::string("\x1b[M") + char(32 + 0) + char(32 + 10) + char(32 + 5) + "\x1b[M" +
                         char(32 + 3) + char(32 + 10) + char(32 + 5),
                     false, events);
  // One press plus three releases: a release that names no button is reported once for each of the
  // three, so that no button stays held down.
  ASSERT_EQ(events.size(), 4u);
  EXPECT_EQ(events[0].type, InputEvent::Type::ButtonDown);
  EXPECT_EQ(events[0].row, 5);
  EXPECT_EQ(events[0].col, 10);
  for (int i = 1; i <= 3; ++i) EXPECT_EQ(events[i].type, InputEvent::Type::ButtonUp);
}

// Whatever bytes arrive, and however reads split them, the parser uses them all once
// flushed and gives the same events as for one read.
TEST(TerminalKeys, ArbitraryBytesInAnySplitGiveTheSameEvents) {
  // Esc appears three times and "[" twice to make random strings form sequences more often. The
  // rest supplies parameters, final bytes, control codes, and whole and broken UTF-8.
  const std::string alphabet = "\x1b\x1b\x1b[[O<;;0123456789~MmABHPZa \x7f\r\n\x03\xc3\xa9\xe2\x96\x92\x80\xff";
  // The fixed seed makes a failing round repeatable.
  std::mt19937 random(20261222);
  auto Same = [](const std::vector<InputEvent>& a, const std::vector<InputEvent>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
      if (a[i].type != b[i].type || a[i].code != b[i].code || a[i].row != b[i].row || a[i].col != b[i].col) return false;
    return true;
  };
  for (int round = 0; round < 3000; ++round) {
    std::string bytes;
    const int length = static_cast<int>(random() % 24);
    for (int i = 0; i < length; ++i) bytes += alphabet[random() % alphabet.size()];

    std::vector<InputEvent> whole;
    // The reference run mimics one big read: parse without flush, then flush what is left. Both
    // calls append to the same vector, so it ends up holding the events of the entire input.
    std::size_t used = ParseTerminalInput(bytes, false, whole);
    ASSERT_LE(used, bytes.size());
    ASSERT_EQ(ParseTerminalInput(bytes.substr(used), true, whole), bytes.size() - used);

    std::vector<InputEvent> split;
    std::string pending;
    for (std::size_t at = 0; at < bytes.size();) {
      // Chunks are 1 to 4 bytes, cut to what remains: with 2 bytes left, a draw of 4 gives 2.
      const std::size_t chunk = std::min<std::size_t>(1 + random() % 4, bytes.size() - at);
      pending += bytes.substr(at, chunk);
      at += chunk;
      // Only the used bytes are removed. An unfinished sequence stays at the front of pending,
      // where the next chunk can complete it.
      pending.erase(0, ParseTerminalInput(pending, false, split));
    }
    ASSERT_EQ(ParseTerminalInput(pending, true, split), pending.size());
    ASSERT_TRUE(Same(whole, split)) << "round " << round;
  }
}

}  // namespace
}  // namespace kalmira::console
