// libFuzzer target: the mask formatter on any mask and any number text. The input is
// split at its first NUL byte: mask before it, number text after it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "console/masks.h"
#include "console/numtext.h"

using namespace kalmira::console;

namespace {

bool ValidMask(std::string_view m) {
  std::size_t i = 0;
  if (i < m.size() && m[i] == '+') ++i;
  if (i < m.size() && m[i] == '$') {
    if (i + 1 >= m.size() || m[i + 1] != '$') return false;
    i += 2;
  }
  if (i < m.size() && m[i] == '*') {
    if (i + 1 >= m.size() || m[i + 1] != '*') return false;
    i += 2;
    if (i < m.size() && m[i] == '$') ++i;
  }
  for (; i < m.size(); ++i) {
    if (m[i] != '#' && m[i] != ',' && m[i] != '.') return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t cut = input.find('\0');
  const std::string_view mask = input.substr(0, cut);
  const std::string_view number = cut == std::string_view::npos ? std::string_view() : input.substr(cut + 1);

  const std::string out = FormatMask(number, mask);
  if (ValidMask(mask)) {
    if (out.size() != mask.size()) std::abort();
  } else if (!out.empty()) {
    std::abort();
  }
  // The same mask on the canonical texts of the number's value.
  const double value = TextValue(number);
  for (const std::string& text : {NumberText(value), NumberText(ToSingle(value))}) {
    const std::string again = FormatMask(text, mask);
    if (again.size() != out.size()) std::abort();
  }
  return 0;
}
