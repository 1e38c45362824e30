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

bool IsArrangementUsed(std::int32_t number, std::string* problem) {
  if (number == 0) return false;
  namespace po = data::product_offsets;
  bool used = false;
  RecordFile file(kProductFileName, kProductRecordLength);
  const bool read = ForEachLive(file, po::MNum, [&](std::int32_t, std::string_view b) {
    for (int i = 0; i < kProductLines && !used; ++i)
      used = bytes::GetI16(b, po::MSrc + 2 * i) == 2 && bytes::GetI32(b, po::MItem + 4 * i) == number;
  });
  if (used) return true;
  // A PROD.DAT that exists but cannot be read counts as using it: never allow a delete
  // that could leave a product naming a free record.
  const std::string why = ReadProblem(file, read);
  if (why.empty()) return false;
  if (problem != nullptr) *problem = why;
  return true;
}

}  // namespace kalmira::data
