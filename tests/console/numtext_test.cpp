/*
 * Checks the conversions between binary numbers and their decimal text, in both directions. Fixed
 * tables pin down the exact text of chosen values and the exact value of chosen texts, including
 * the largest, smallest and non-finite ones. A randomized test then sends arbitrary bit patterns
 * out through NumberText, checks the shape of the result and reads it back with TextValue, so the
 * two directions are also tested against each other. The tests share no state and can run in any
 * order.
 */
#include "console/numtext.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>

namespace kalmira::console {
namespace {

// The type of the value field picks the conversion: a float gets up to 7 digits and the letter E,
// a double up to 16 and the letter D.
struct SingleCase {
  float value;
  const char* text;
};

// A fraction stays in plain notation while seven decimal places hold it: .0000001 just fits, but
// 0.1f / 3 would need eight (.03333334) and so becomes 3.333334E-02.
TEST(NumberText, Singles) {
  const SingleCase cases[] = {
      {0.0f, " 0"},
      {-0.0f, " 0"},
      {1.0f, " 1"},
      {-5.0f, "-5"},
      {0.5f, " .5"},
      {-0.5f, "-.5"},
      {1.0f / 3.0f, " .3333333"},          // 7 digits, not the round-trip .33333334
      {2.0f / 3.0f, " .6666667"},
      {2.675f, " 2.675"},
      {9.995f, " 9.995"},
      {999.999f, " 999.999"},
      {12.7f, " 12.7"},
      {1234.5f, " 1234.5"},
      {9999999.0f, " 9999999"},
      {1e7f, " 1E+07"},
      {1.5e7f, " 1.5E+07"},
      {-123456789.0f, "-1.234568E+08"},
      {0.001234f, " .001234"},
      {0.0000001f, " .0000001"},
      {0.1f / 3.0f, " 3.333334E-02"},
      {1.234e-8f, " 1.234E-08"},
      {FLT_MAX, " 3.402823E+38"},
      {-FLT_MAX, "-3.402823E+38"},
      {std::numeric_limits<float>::denorm_min(), " 1E-45"},   // shortest that reads back
      {16777215.0f, " 1.677722E+07"},
      // a value halfway between two 7-digit texts rounds up, as the mask rounds
      {123456.25f, " 123456.3"},
      {1234566.5f, " 1234567"},
      {-1.2890625f, "-1.289063"},
      {10000005.0f, " 1.000001E+07"},
      {std::numeric_limits<float>::infinity(), " 3.402823E+38"},
      {-std::numeric_limits<float>::infinity(), "-3.402823E+38"},
      {std::numeric_limits<float>::quiet_NaN(), " 0"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(NumberText(c.value), c.text) << "value " << c.value;
  }
}

struct DoubleCase {
  double value;
  const char* text;
};

// DBL_MAX gets only 15 digits, cut rather than rounded: 1.797693134862316D+308 would lie above the
// largest double and could not be read back as a finite value.
TEST(NumberText, Doubles) {
  const DoubleCase cases[] = {
      {0.0, " 0"},
      {-0.0, " 0"},
      {0.5, " .5"},
      {1.0 / 3.0, " .3333333333333333"},
      {2.0 / 3.0, " .6666666666666666"},
      {0.1, " .1"},
      {12.34, " 12.34"},
      {-1234567.89, "-1234567.89"},
      {9999999999999998.0, " 9999999999999998"},
      {1e16, " 1D+16"},
      {1.5e20, " 1.5D+20"},
      {1e-20, " 1D-20"},                  // 16 rounded digits would be 9.999...9D-21
      {0.1 + 0.2, " .3"},                 // 17 digits to read back; 16 are written
      {5e-324, " 5D-324"},
      {DBL_MAX, " 1.79769313486231D+308"},
      {-DBL_MAX, "-1.79769313486231D+308"},
      {std::numeric_limits<double>::infinity(), " 1.79769313486231D+308"},
      {std::numeric_limits<double>::quiet_NaN(), " 0"},
      {2.0, " 2"},
      {1e15, " 1000000000000000"},
      {1234567890123456.5, " 1234567890123457"},  // halfway: up
      {-0.12345678901234565, "-.1234567890123456"},  // just below halfway in binary
  };
  for (const auto& c : cases) {
    EXPECT_EQ(NumberText(c.value), c.text) << "value " << c.value;
  }
  // The trimmed form drops the blank that stands for a plus sign but keeps a minus.
  EXPECT_EQ(TrimmedNumberText(5.0), "5");
  EXPECT_EQ(TrimmedNumberText(-0.25f), "-.25");
}

struct ValueCase {
  const char* text;
  double value;
};

// Out-of-range exponents saturate: too large gives DBL_MAX with the sign kept, too small gives 0.
TEST(TextValue, ReadsLongestLeadingNumber) {
  const ValueCase cases[] = {
      {"", 0},
      {"   ", 0},
      {"abc", 0},
      {".", 0},
      {"-", 0},
      {" 12.5", 12.5},
      {"-.5", -0.5},
      {"+7", 7},
      {"1 2 3", 123},            // blanks anywhere are ignored
      {"- 4 . 5", -4.5},
      {"12abc", 12},
      {"1.5E+07", 1.5e7},
      {"1.234E-03", 1.234e-3},
      {"2D3", 2000},
      {"2d-2", 0.02},
      {"2e", 2},                 // incomplete exponent: the number before it
      {"2E+", 2},
      {"3.4.5", 3.4},
      {"007", 7},
      {"1E+400", DBL_MAX},
      {"-1E+400", -DBL_MAX},
      {"1E-400", 0},
      {"1.79769313486231D+308", 1.79769313486231e308},
      {"0.000", 0},
      {"1E99999999999999999999", DBL_MAX},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TextValue(c.text), c.value) << "text \"" << c.text << "\"";
  }
  // 255 nines may land a few units in the last place from 1e255, while 400 nines exceed the range
  // and must give exactly DBL_MAX.
  EXPECT_DOUBLE_EQ(TextValue(std::string(255, '9')), 1e255);
  EXPECT_EQ(TextValue(std::string(400, '9')), DBL_MAX);
  EXPECT_EQ(TextValue(" 5D-324"), 5e-324);
  // The smallest float is about 1.4E-45, so its text 1E-45 is inexact, but it is still the nearest
  // float to that text.
  EXPECT_EQ(ToSingle(TextValue(" 1E-45")), std::numeric_limits<float>::denorm_min());
  EXPECT_EQ(TextValue("." + std::string(400, '0') + "1"), 0);
  EXPECT_EQ(TextValue(std::string(3, '\0')), 0);
  // -0.0 compares equal to 0, so only the sign bit can show that no negative zero comes back.
  EXPECT_FALSE(std::signbit(TextValue("-0")));
  EXPECT_FALSE(std::signbit(TextValue("-1E-999")));
}

// Sign position, then digits with at most one point, or one digit, optional point and
// digits, the exponent letter, a sign and two or more digits.
bool WellFormed(const std::string& t, char letter) {
  if (t.size() < 2 || (t[0] != ' ' && t[0] != '-')) return false;
  const std::size_t e = t.find(letter);
  // The mantissa starts after the sign position, hence e - 1 characters: in " 1E+07" e is 2 and
  // the mantissa is "1".
  const std::string mantissa = t.substr(1, e == std::string::npos ? std::string::npos : e - 1);
  auto digit = [](char c) { return c >= '0' && c <= '9'; };
  int points = 0, digits = 0;
  for (char c : mantissa) {
    if (c == '.') {
      ++points;
    } else if (digit(c)) {
      ++digits;
    } else {
      return false;
    }
  }
  // The digit count is tested before back(), which must not be called on an empty mantissa.
  if (points > 1 || digits == 0 || mantissa.back() == '.') return false;
  if (e == std::string::npos) return true;
  // With an exponent, exactly one digit stands before the point: "1.5E+07" passes, ".5E+07" and
  // "15E+07" do not.
  if (!digit(mantissa[0]) || (mantissa.size() > 1 && mantissa[1] != '.')) return false;
  const std::string exponent = t.substr(e + 1);
  if (exponent.size() < 3 || (exponent[0] != '+' && exponent[0] != '-')) return false;
  for (std::size_t k = 1; k < exponent.size(); ++k) {
    if (!digit(exponent[k])) return false;
  }
  return true;
}

// Every text has the documented shape and reads back as a finite value equal to the
// original at the precision of the type.
TEST(NumberText, ReadsBackAtItsPrecision) {
  // The fixed seed gives the same patterns in every run, so a failure can be repeated.
  std::mt19937_64 random(12345);
  for (int k = 0; k < 20000; ++k) {
    const std::uint64_t bits = random();
    float f;
    // The float takes the low 32 bits of the same pattern the double uses whole.
    const auto fbits = static_cast<std::uint32_t>(bits);
    std::memcpy(&f, &fbits, sizeof f);
    double d;
    std::memcpy(&d, &bits, sizeof d);
    if (std::isfinite(f)) {
      const std::string t = NumberText(f);
      ASSERT_TRUE(WellFormed(t, 'E')) << t;
      const double back = TextValue(t);
      ASSERT_TRUE(std::isfinite(back));
      // Values below FLT_MIN have fewer significant bits, so the relative bound does not apply to
      // them.
      if (f != 0 && std::fabs(f) >= FLT_MIN) {
        // Rounding to 7 digits errs most near a mantissa of 1: half a unit of the last digit is
        // 5e-7 of the value.
        EXPECT_LE(std::fabs(back - f) / std::fabs(f), 5.1e-7) << t;
      }
    }
    if (std::isfinite(d)) {
      const std::string t = NumberText(d);
      ASSERT_TRUE(WellFormed(t, 'D')) << t;
      const double back = TextValue(t);
      ASSERT_TRUE(std::isfinite(back)) << t;
      if (d != 0 && std::fabs(d) >= DBL_MIN) {
        // The same half unit at 16 digits is 5e-16, which leaves room for the error of reading
        // back.
        EXPECT_LE(std::fabs(back - d) / std::fabs(d), 1e-15) << t;
      }
    }
  }
}

// Converting a double beyond the float range is undefined in C++, so the limits must be applied
// before the cast.
TEST(ToSingle, SaturatesInsteadOfOverflowing) {
  EXPECT_EQ(ToSingle(1e300), FLT_MAX);
  EXPECT_EQ(ToSingle(-1e300), -FLT_MAX);
  EXPECT_EQ(ToSingle(std::nan("")), 0.0f);
  EXPECT_EQ(ToSingle(2.5), 2.5f);
}

}  // namespace
}  // namespace kalmira::console
