#include "console/masks.h"

#include <gtest/gtest.h>

#include <cfloat>

#include "console/numtext.h"

namespace kalmira::console {
namespace {

struct MaskCase {
  const char* number;
  const char* mask;
  const char* result;
};

TEST(FormatMask, Examples) {
  const MaskCase cases[] = {
      {" 1234.5", "$$####,.##", " $1,234.50"},
      {"-5", "####,.#", "   -5.0"},
      {" 0", "#######,", "       0"},
      {" 12.7", "####", "  13"},
      {" 9.995", "#.##", "%.00"},          // the carry gives 10.00, which does not fit
      {" 1234", "**$###", "*$1234"},
      {" 1", "$##", ""},
      {"-.5", "##.#", "-0.5"},
      {" 1.5E+07", "##########,", " 15,000,000"},
      {" 1.234E-03", "#.#####", "0.00123"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FormatMask(c.number, c.mask), c.result) << c.number << " with " << c.mask;
  }
}

TEST(FormatMask, Grammar) {
  const MaskCase cases[] = {
      // signs
      {" 5", "+###", "  +5"},
      {"-5", "+###", "  -5"},
      {" 0", "+#", "+0"},
      {"-5", "$$###.##", "  -$5.00"},
      // fill with stars, dollar after them
      {" 12.5", "**###.##", "***12.50"},
      {" 12.5", "**$###.##", "***$12.50"},
      {"-12.5", "**$###.##", "**-$12.50"},
      // separators only with exactly one comma
      {" 1234567", "##########,", "  1,234,567"},
      {" 1234567", "#,#########,", "     1234567"},
      {" 1234567", ",##########", "  1,234,567"},
      {" 123", "####,", "  123"},
      {" 1000", "####,", "1,000"},
      // decimals: rounding on the decimal digits of the text, with carry
      {" 2.675", "#.##", "2.68"},
      {" 2.674", "#.##", "2.67"},
      {" .995", "#.##", "1.00"},
      {" .995", ".##", "%00"},
      {" .994", ".##", ".99"},
      {" 99.96", "###.#", "100.0"},
      {" 999.999", "#####,.##", " 1,000.00"},
      {" 999.999", "####,.##", "1,000.00"},
      {" 7", "###.", "  7."},
      {" 7.25", "#", "7"},
      {" 7.5", "#", "8"},
      {" .5", "#", "1"},
      {" .25", "##.#", " 0.3"},
      {" 0", ".##", ".00"},
      // overflow keeps the rightmost characters
      {" 123456", "####", "%456"},
      {" 1234567", "#######,", "%234,567"},
      {" 99", "#", "%"},
      {"-12", "##", "%2"},
      // exponents
      {" 1E+07", "########,", "%,000,000"},
      {" 1E+07", "###########,", "  10,000,000"},
      {" 1.79769313486231D+308", "#####.##", "%0000.00"},
      {" 1.5D-10", "#.##", "0.00"},
      {" 5D-03", "#.##", "0.01"},
      {" 4.9D-03", "#.##", "0.00"},
      {" 1E-400000", "#.##", "0.00"},
      {" 1E+400000", "#.##", "%.00"},
      // invalid masks
      {" 1", "#$#", ""},
      {" 1", "*##", ""},
      {" 1", "##+", ""},
      {" 1", "## ", ""},
      {" 1", "#a", ""},
      {" 1", "", ""},
      // a number text without its sign position, or none at all
      {"12.5", "##.#", "12.5"},
      {"", "##.#", " 0.0"},
      {"junk", "###", "  0"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FormatMask(c.number, c.mask), c.result) << "\"" << c.number << "\" with " << c.mask;
  }
}

TEST(FormatMask, ResultIsAsLongAsTheMask) {
  const char* numbers[] = {" 0", " 1234.5678", "-99999999", " 1.5E+38", " 1D-300", " .5"};
  const std::string mask60 = "$$" + std::string(40, '#') + "," + "." + std::string(17, '#');
  for (const char* n : numbers) {
    for (const std::string& mask : {std::string("#"), std::string("+**$#,.##"), mask60}) {
      EXPECT_EQ(FormatMask(n, mask).size(), mask.size()) << n << " with " << mask;
    }
  }
}

TEST(FormatMask, TakesTheNumberTextOfTheValuesType) {
  // A single holding 2.675 has the text 2.675 and rounds up; the double nearest 2.675
  // lies below it and its 16 digits end in ...9999, which still round to 2.675.
  EXPECT_EQ(FormatMask(2.675f, "#.##"), "2.68");
  EXPECT_EQ(FormatMask(2.675, "#.##"), "2.68");
  EXPECT_EQ(FormatMask(1.0f / 3.0f, "#.#######"), "0.3333333");
  EXPECT_EQ(FormatMask(1.0 / 3.0, "#.#######"), "0.3333333");
  EXPECT_EQ(FormatMask(1.0f / 3.0f, "#.#########"), "0.333333300");
  EXPECT_EQ(FormatMask(1e7f, "##########,"), " 10,000,000");
  EXPECT_EQ(FormatMask(-0.0, "#.#"), "0.0");
}

}  // namespace
}  // namespace kalmira::console
