// The fast number texts and mask formatting against the plain code they replaced
// (format_oracle.h): every value and every mask must give the same bytes.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "console/masks.h"
#include "console/numtext.h"
#include "format_oracle.h"

namespace kalmira::console {
namespace {

// The masks the program formats with, and some that exercise the rest of the grammar.
const std::vector<std::string_view> kMasks = {
    "$$####,.####", "####,.#", "$$####,.###", "###.#", "$$###.####", "$$####,.##", "####,.##", "#####,.##",
    "####,.###", "######,.##", "$$###.##", "#####,.#", "#######,.##", "#", "$$###,.####", "#######,",
    "##########,", "##################.###", "#.##", ".##", "+###.#", "**$###.##", "**#,###.##", "+$$#,#,#.#",
    "#.#####", "##.", ".", "##,##", "$##", "*#", "",
};

// Values of every magnitude: random bit patterns (NaN, infinities and subnormals
// among them), money and quantities as the catalogues hold them and as the costings
// multiply them, halfway cases of the decimals and of the precision, the ends of the
// range, carries through nines.
std::vector<double> Doubles() {
  std::mt19937_64 rng(20261223);
  std::vector<double> v = {0.0, -0.0, std::numeric_limits<double>::quiet_NaN(),
                           std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                           std::numeric_limits<double>::max(), std::numeric_limits<double>::lowest(),
                           std::numeric_limits<double>::min(), std::numeric_limits<double>::denorm_min(),
                           -1.7976931348623155e308, 1.7976931348623150e308, 9.9999999999999995e307,
                           -2147483647.0, -1.7976931348623157e308, 9.995, 999.999, 0.5, -0.5, 0.05, 0.0005};
  for (int i = 0; i < 10000; ++i) v.push_back(std::bit_cast<double>(rng()));
  std::uniform_int_distribution<int> cents(-10000000, 10000000), qty(1, 64);
  for (int i = 0; i < 6000; ++i) {
    const double price = 0.01 * cents(rng);
    v.push_back(price);
    v.push_back(price / 10 / 25 / 0.95);                                    // a unit cost
    v.push_back(static_cast<double>(0.5f * static_cast<float>(qty(rng))) * price);  // a line cost
    v.push_back(static_cast<double>(static_cast<float>(price)));
  }
  for (int e = -30; e <= 30; ++e) {
    const double p = std::pow(10.0, e);
    for (double m : {1.0, 5.0, 9.5, 9.95, 9.995, 9.9995, 9.99995, 1.25, 1.005, 2.675, 0.125, 9.999999999999999}) {
      v.push_back(m * p);
      v.push_back(-m * p);
      v.push_back(std::nextafter(m * p, 0.0));
      v.push_back(std::nextafter(m * p, 1e300));
    }
  }
  // 17-digit values whose rounding to 16 digits is a halfway case in their shortest form.
  for (int i = 0; i < 2000; ++i) {
    const double x = std::uniform_real_distribution<double>(1, 10)(rng);
    v.push_back(std::stod(std::to_string(static_cast<long long>(x * 1e15)) + "5e-16"));
  }
  return v;
}

std::vector<float> Singles() {
  std::mt19937 rng(1223);
  std::vector<float> v = {0.0f, -0.0f, std::numeric_limits<float>::quiet_NaN(),
                          std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                          std::numeric_limits<float>::max(), std::numeric_limits<float>::lowest(),
                          std::numeric_limits<float>::min(), std::numeric_limits<float>::denorm_min(),
                          3.4028233e38f, 9.995f, 99.95f, 0.05f, 16777217.0f, 1e7f, 9999999.5f};
  for (int i = 0; i < 10000; ++i) v.push_back(std::bit_cast<float>(static_cast<std::uint32_t>(rng())));
  std::uniform_int_distribution<int> tenths(-100000, 100000);
  for (int i = 0; i < 6000; ++i) {
    const float a = 0.1f * static_cast<float>(tenths(rng)), b = 0.01f * static_cast<float>(tenths(rng));
    v.push_back(a);
    v.push_back(a * b);
    v.push_back(a / (b == 0 ? 1.0f : b));
  }
  for (int e = -40; e <= 38; ++e) {
    const float p = std::pow(10.0f, static_cast<float>(e));
    for (float m : {1.0f, 5.0f, 9.5f, 9.95f, 9.995f, 1.0000005f, 9.9999995f, 2.675f}) {
      v.push_back(m * p);
      v.push_back(-m * p);
      v.push_back(std::nextafter(m * p, 0.0f));
      v.push_back(std::nextafter(m * p, 1e38f));
    }
  }
  return v;
}

template <class T>
void ExpectSameAsOracle(const std::vector<T>& values) {
  int mismatches = 0;
  for (const T x : values) {
    const std::string text = NumberText(x);
    ASSERT_EQ(text, oracle::NumberText(x)) << std::hexfloat << x;
    for (const std::string_view mask : kMasks) {
      const std::string got = FormatMask(x, mask);
      const std::string want = oracle::FormatMask(x, mask);
      if (got != want && ++mismatches <= 20)
        ADD_FAILURE() << std::hexfloat << x << " (" << text << ") with \"" << mask << "\": \"" << got
                      << "\", was \"" << want << "\"";
      ASSERT_EQ(FormatMask(text, mask), want) << text << " with \"" << mask << "\"";
    }
  }
  EXPECT_EQ(mismatches, 0);
}

TEST(FormatIdentity, DoublesGiveTheBytesTheyGaveBefore) { ExpectSameAsOracle(Doubles()); }

TEST(FormatIdentity, SinglesGiveTheBytesTheyGaveBefore) { ExpectSameAsOracle(Singles()); }

// Number texts that no value writes but that reach the formatter from typed fields.
TEST(FormatIdentity, TextsGiveTheBytesTheyGaveBefore) {
  const char* texts[] = {"",        " ",        "-",          "+",         "-0",        "  -0.000", "+5",
                         "007.50",  "000",      ".",          "-.",        "1.2.3",     "12..5",    " 1E",
                         "1E+",     "1e5",      "1d-3",       "5D+99999999", "5E-99999999", "9.99E+2", ".000995",
                         "-.00049", "99999999999999999999.995", "1,234.5", "12 34",   "abc",      "-9.5",
                         "0.0000000000000000000000000005", "1E+0000000000000000000000000007"};
  for (const char* t : texts)
    for (const std::string_view mask : kMasks)
      EXPECT_EQ(FormatMask(t, mask), oracle::FormatMask(t, mask)) << "\"" << t << "\" with \"" << mask << "\"";
  // Random texts from digits, points, signs, exponent letters and blanks.
  std::mt19937 rng(5);
  const std::string alphabet = "0123456789999000.-+ EeDd5";
  for (int i = 0; i < 30000; ++i) {
    std::string t(1 + rng() % 14, ' ');
    for (char& c : t) c = alphabet[rng() % alphabet.size()];
    const std::string_view mask = kMasks[rng() % kMasks.size()];
    ASSERT_EQ(FormatMask(t, mask), oracle::FormatMask(t, mask)) << "\"" << t << "\" with \"" << mask << "\"";
  }
}

}  // namespace
}  // namespace kalmira::console
