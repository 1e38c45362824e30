// Code page 437 text written outside the screen: glyphs for every byte but the line ends.
#include <gtest/gtest.h>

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

}  // namespace
}  // namespace kalmira
