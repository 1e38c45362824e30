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

namespace {

// An unreadable file counts as using the item: never allow a delete that could leave a
// record naming a free one.
bool Unreadable(const RecordFile& file, bool read, std::string* problem) {
  const std::string why = ReadProblem(file, read);
  if (why.empty()) return false;
  if (problem != nullptr) *problem = why;
  return true;
}

}  // namespace

bool IsStockItemUsed(std::int32_t ingrnum, std::string* problem) {
  if (ingrnum == 0) return false;
  namespace ao = data::arrangement_offsets;
  namespace po = data::product_offsets;
  bool used = false;
  RecordFile arrangements(kArrangementFileName, kArrangementRecordLength);
  const bool arrangementsRead = ForEachLive(arrangements, ao::Number, [&](std::int32_t, std::string_view b) {
    for (int i = 0; i < kArrangementLines && !used; ++i) used = bytes::GetI32(b, ao::LineItem + 4 * i) == ingrnum;
  });
  if (used || Unreadable(arrangements, arrangementsRead, problem)) return true;
  RecordFile products(kProductFileName, kProductRecordLength);
  const bool productsRead = ForEachLive(products, po::MNum, [&](std::int32_t, std::string_view b) {
    for (int i = 0; i < kProductLines && !used; ++i)
      used = bytes::GetI16(b, po::MSrc + 2 * i) == 1 && bytes::GetI32(b, po::MItem + 4 * i) == ingrnum;
  });
  return used || Unreadable(products, productsRead, problem);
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
  return used || Unreadable(file, read, problem);
}

}  // namespace kalmira::data
