// libFuzzer target: date texts in both orders, and day numbers from the input's bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "console/dates.h"

using namespace kalmira::console;

// Aborts when a rule is broken, which the fuzzer reports as a crash. A day within the shown range
// must survive being written and read back in both orders; outside it, both texts must be ten
// percent signs.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  for (int day : {DateToDay(text), DmyToDay(text)}) {
    if (day != kNoDate && (day < kFirstShownDay || day > 31412)) std::abort();
    const std::string shown = DayToDate(day);
    const std::string dmy = DayToDmy(day);
    if (shown.size() != 10 || dmy.size() != 10) std::abort();
    if (day >= kFirstShownDay && day <= kLastShownDay) {
      if (DateToDay(shown) != day || DmyToDay(dmy) != day) std::abort();
    } else if (shown != std::string(10, '%') || dmy != shown) {
      std::abort();
    }
  }
  if (size >= 2) {
    // The low byte comes first, and the cast makes large values negative: bytes 0x00 0x80 give
    // -32768.
    const auto day = static_cast<std::int16_t>(data[0] | (data[1] << 8));
    const std::string shown = DayToDate(day);
    if (day >= kFirstShownDay && day <= kLastShownDay && DateToDay(shown) != day) std::abort();
  }
  return 0;
}
