// libFuzzer target: reading the value of any text, and writing the number text of any
// single and double bit pattern (NaN and infinities included) and reading it back.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "console/numtext.h"

using namespace kalmira::console;

namespace {

void CheckText(const std::string& t, char letter) {
  if (t.size() < 2 || (t[0] != ' ' && t[0] != '-')) std::abort();
  for (std::size_t k = 1; k < t.size(); ++k) {
    const char c = t[k];
    if (!((c >= '0' && c <= '9') || c == '.' || c == letter || c == '+' || c == '-')) std::abort();
  }
  if (!std::isfinite(TextValue(t))) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const double value = TextValue(text);
  if (!std::isfinite(value)) std::abort();
  CheckText(NumberText(value), 'D');
  CheckText(NumberText(ToSingle(value)), 'E');
  if (size >= 8) {
    double d;
    std::memcpy(&d, data, sizeof d);
    CheckText(NumberText(d), 'D');
    if (std::isfinite(d) && std::fabs(d) >= 1e-300) {
      const double back = TextValue(NumberText(d));
      // At the top of the range the digits are cut to 15, not rounded to 16.
      const double tolerance = std::fabs(d) > 1.797693134862315e308 ? 1e-14 : 1e-15;
      if (std::fabs(back - d) > std::fabs(d) * tolerance) std::abort();
    }
  }
  if (size >= 4) {
    float f;
    std::memcpy(&f, data, sizeof f);
    CheckText(NumberText(f), 'E');
    if (std::isfinite(f) && std::fabs(f) >= 1e-37f) {
      const double back = TextValue(NumberText(f));
      if (std::fabs(back - f) > std::fabs(f) * 5.1e-7) std::abort();
    }
  }
  return 0;
}
