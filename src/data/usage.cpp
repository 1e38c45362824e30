// Which records of the other catalogues refer to an item: the checks made before a
// deletion.
#include "data/usage.h"

#include <string>
#include <string_view>

#include "data/arrangement_file.h"
#include "data/product_file.h"
#include "data/record_bytes.h"
#include "data/record_file.h"

namespace kalmira::data {

bool IsStockItemUsed(std::int32_t ingrnum) {
  if (ingrnum == 0) return false;
  namespace ao = data::arrangement_offsets;
  namespace po = data::product_offsets;
  bool used = false;
  ForEachLive(kArrangementFileName, kArrangementRecordLength, ao::Number,
              [&](std::int32_t, std::string_view b) {
                for (int i = 0; i < kArrangementLines && !used; ++i)
                  used = bytes::GetI32(b, ao::LineItem + 4 * i) == ingrnum;
              });
  if (used) return true;
  ForEachLive(kProductFileName, kProductRecordLength, po::MNum, [&](std::int32_t, std::string_view b) {
    for (int i = 0; i < kProductLines && !used; ++i)
      used = bytes::GetI16(b, po::MSrc + 2 * i) == 1 && bytes::GetI32(b, po::MItem + 4 * i) == ingrnum;
  });
  return used;
}

bool IsArrangementUsed(std::int32_t number) {
  if (number == 0) return false;
  namespace po = data::product_offsets;
  RecordFile prod(data::kProductFileName, data::kProductRecordLength);
  std::string all;
  if (prod.Count() == 0) return false;
  if (!prod.ReadMany(1, prod.Count(), all)) return true;  // unreadable: never allow a delete
  for (std::int32_t n = 0; n < prod.Count(); ++n) {
    const std::string_view b(all.data() + static_cast<std::size_t>(n) * data::kProductRecordLength,
                             data::kProductRecordLength);
    if (bytes::GetI32(b, po::MNum) == 0) continue;
    for (int i = 0; i < data::kProductLines; ++i)
      if (bytes::GetI16(b, po::MSrc + 2 * i) == 2 && bytes::GetI32(b, po::MItem + 4 * i) == number)
        return true;
  }
  return false;
}

}  // namespace kalmira::data
