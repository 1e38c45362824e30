// Which records of the other catalogues refer to an item: the checks made before a
// deletion.
#include "data/usage.h"

#include <string>

#include "data/arrangement_file.h"
#include "data/product_file.h"
#include "data/record_bytes.h"
#include "data/record_file.h"

namespace kalmira::data {

bool IsStockItemUsed(std::int32_t ingrnum) {
  if (ingrnum == 0) return false;
  namespace ao = data::arrangement_offsets;
  namespace po = data::product_offsets;
  std::string b;
  {
    RecordFile arr(data::kArrangementFileName, data::kArrangementRecordLength);
    for (std::int32_t n = 1; n <= arr.Count(); ++n) {
      if (!arr.Read(n, b) || bytes::GetI32(b, ao::Number) == 0) continue;
      for (int i = 0; i < data::kArrangementLines; ++i)
        if (bytes::GetI32(b, ao::LineItem + 4 * i) == ingrnum) return true;
    }
  }
  RecordFile prod(data::kProductFileName, data::kProductRecordLength);
  for (std::int32_t n = 1; n <= prod.Count(); ++n) {
    if (!prod.Read(n, b) || bytes::GetI32(b, po::MNum) == 0) continue;
    for (int i = 0; i < data::kProductLines; ++i)
      if (bytes::GetI16(b, po::MSrc + 2 * i) == 1 && bytes::GetI32(b, po::MItem + 4 * i) == ingrnum)
        return true;
  }
  return false;
}

}  // namespace kalmira::data
