// Code page 437 text written outside the screen: glyphs for every byte but the line ends.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "console/cp437.h"

namespace kalmira {
namespace {

TEST(Cp437Text, ControlBytesBecomeGlyphsAndLineEndsStay) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"Caf\x82", "Caf\xC3\xA9"},                                // é
      {"\x1B]0;x\x07", "\xE2\x86\x90]0;x\xE2\x80\xA2"},          // ESC ] 0 ; x BEL
      {std::string("a\0b", 3), "a b"},                           // NUL shows as a blank
      {"line\r\nnext\n", "line\r\nnext\n"},
      {"\x7F\xFF", "\xE2\x8C\x82\xC2\xA0"},                      // ⌂ and no-break space
      {"\t", "\xE2\x97\x8B"},                                    // a tab is the ○ glyph
  };
  for (const Case& c : cases) EXPECT_EQ(cp437::TextToUtf8(c.in), c.out) << c.in;
}

// Texts of every byte value, in runs long and short, give each byte's glyph but for the
// line ends, whatever the bytes around them.
TEST(Cp437Text, EveryByteAnywhereInALongTextGivesItsGlyph) {
  std::mt19937 random(11);
  for (int n = 0; n < 3000; ++n) {
    std::string in(random() % 40, 'a');
    for (char& c : in) c = static_cast<char>(random() % 4 == 0 ? random() % 256 : 0x20 + random() % 0x5F);
    std::string expected;
    for (const char c : in) {
      if (c == '\n' || c == '\r') expected += c;
      else cp437::AppendUtf8(expected, cp437::kGlyph[static_cast<unsigned char>(c)]);
    }
    ASSERT_EQ(cp437::TextToUtf8(in), expected) << ::testing::PrintToString(in);
  }
}

}  // namespace
}  // namespace kalmira
