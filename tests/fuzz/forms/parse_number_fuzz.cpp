// Arbitrary typed texts through the number reading and the storing of numeric, date and
// masked fields: a result of 0, -1 or -2, a finite value, and the record length kept.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "forms/recordio.h"

using namespace kalmira::forms;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string input(reinterpret_cast<const char*>(data), size);
  double value = 0;
  bool ok = ParseNumber(input, value);
  if (!std::isfinite(value) || (!ok && value != 0)) std::abort();

  const int types[] = {kInteger, kLongInteger, kSingle, kDouble, kMoney, kDate, kDateDmy,
                       kTelephone, kNineDigit, kPostalCode, kUpperText, kProperText};
  FieldTable fields(2);
  fields[0].Position = 1;
  fields[0].Row = 20;
  for (int type : types) {
    FieldDef& f = fields[1];
    f = FieldDef{};
    f.Position = 3;
    f.Row = 30;
    f.LeftCol = 1;
    f.RightCol = type == kTelephone ? 14 : 10;
    f.FieldType = static_cast<std::int16_t>(type);
    f.Decimals = static_cast<std::int16_t>(size % 5) - 1;
    f.MinValue = -1e300;
    f.MaxValue = 1e300;
    f.Currency = input.substr(0, 3);
    FormText texts(1, 3);
    texts(0, 0) = std::string(20, ' ');
    texts(1, 0) = input;
    int result = StoreField(1, texts, fields);
    if (result != 0 && result != -1 && result != -2) std::abort();
    if (texts(0, 0).size() != 20) std::abort();
    UnpackFields(1, 1, texts, fields);
    if (static_cast<int>(texts(1, 0).size()) != f.Width()) std::abort();
  }
  return 0;
}
