// libFuzzer target: decoding the records of every data file from any bytes. A decode
// never fails on short or damaged bytes, and encoding a whole decoded record gives back
// exactly the bytes it came from (texts, NaNs and blank values included).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "data/arrangement_file.h"
#include "data/product_file.h"
#include "data/settings.h"
#include "data/stock_file.h"

using namespace kalmira::data;

namespace {

template <class Decode, class Encode>
void RoundTrip(std::string_view bytes, std::size_t length, Decode decode, Encode encode) {
  // Any prefix decodes; the missing bytes read as zeros or blanks.
  const std::string shortEncoded = encode(decode(bytes.substr(0, std::min(bytes.size(), length))));
  if (shortEncoded.size() != length) std::abort();
  if (bytes.size() < length) return;
  const std::string_view record = bytes.substr(0, length);
  if (encode(decode(record)) != record) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  RoundTrip(bytes, kStockRecordSize, DecodeStockRecord, EncodeStockRecord);
  RoundTrip(bytes, kArrangementRecordLength, DecodeArrangementRecord, EncodeArrangementRecord);
  RoundTrip(bytes, kProductRecordLength, DecodeProductRecord, EncodeProductRecord);
  if (size >= static_cast<std::size_t>(kSettingsLength)) {
    SettingsBytes b{};
    std::copy(data, data + kSettingsLength, b.begin());
    if (EncodeSettings(DecodeSettings(b)) != b) std::abort();
  }
  return 0;
}
