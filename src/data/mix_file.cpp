#include "data/mix_file.h"

#include <cmath>
#include <string>

#include "console/files.h"
#include "console/textlib.h"
#include "data/arrangement_cost.h"
#include "data/record_bytes.h"
#include "data/record_file.h"
#include "data/record_scan.h"

namespace kalmira::data {

namespace {

namespace mo = mix_offsets;
namespace po = product_offsets;

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

bool SameUpperCased(std::string_view a, std::string_view b) {
  for (std::size_t i = 0; i < 25; ++i) {
    const char x = i < a.size() ? a[i] : ' ', y = i < b.size() ? b[i] : ' ';
    if (Upper(x) != Upper(y)) return false;
  }
  return true;
}

}  // namespace

std::string EncodeMixRecord(const MixEntry& e) {
  std::string b(kMixRecordLength, '\0');
  bytes::PutText(b, mo::Description, 25, e.description);
  bytes::PutSingle(b, mo::Quantity, e.quantity);
  bytes::PutI32(b, mo::Number, e.number);
  return b;
}

MixEntry DecodeMixRecord(std::string_view b) {
  MixEntry e;
  e.description = bytes::GetText(b, mo::Description, 25);
  e.quantity = bytes::GetSingle(b, mo::Quantity);
  e.number = bytes::GetI32(b, mo::Number);
  return e;
}

std::string_view ProductFileImage::Record(std::int32_t n) const {
  return RecordAt(bytes, kProductRecordLength, n);
}

ProductFileImage ReadProductFileImage() {
  ProductFileImage image;
  ReadAllRecords(kProductFileName, kProductRecordLength, image.bytes);  // empty when it fails
  image.count = static_cast<std::int32_t>(image.bytes.size() / kProductRecordLength);
  return image;
}

MixFile ReadMixFile(std::string_view name, const ProductFileImage& products) {
  MixFile mix;
  const std::string fileName(name);
  RecordFile file(fileName.c_str(), kMixRecordLength);
  mix.problem = file.Problem();
  if (!file.IsOpen()) return mix;
  mix.records = file.Count();
  std::string all;
  if (mix.records > 0 && !file.ReadMany(1, mix.records, all)) {
    mix.problem = fileName + " cannot be read.";
    return mix;
  }
  mix.opened = true;
  for (std::int32_t n = 1; n <= mix.records; ++n) {
    const std::string_view rec =
        std::string_view(all).substr(static_cast<std::size_t>(n - 1) * kMixRecordLength, kMixRecordLength);
    MixEntry e = DecodeMixRecord(rec);
    if (e.number == 0) continue;
    const std::string_view product = products.Record(e.number);
    // No such record is dropped like a deleted product.
    if (product.empty() || console::Trim(product.substr(po::MDescrip, 25)).empty()) {
      mix.dropped.push_back(std::move(e));
      continue;
    }
    const std::string_view current = product.substr(po::MDescrip, 25);
    if (!SameUpperCased(e.description, current)) e.description = std::string(kConfirmText);
    mix.entries.push_back(std::move(e));
  }
  return mix;
}

bool WriteMixFile(std::string_view name, const std::vector<MixEntry>& entries, std::string* why) {
  const std::string fileName(name);
  RecordFile file(fileName.c_str(), kMixRecordLength);
  auto fail = [&] {
    if (why != nullptr) *why = file.Problem().empty() ? fileName + " is missing." : file.Problem();
    return false;
  };
  if (!file.Writable()) return fail();
  const std::int32_t records = file.Count();
  const std::int32_t n = static_cast<std::int32_t>(entries.size());
  for (std::int32_t i = 1; i <= n; ++i)
    if (!file.Write(i, EncodeMixRecord(entries[static_cast<std::size_t>(i - 1)]))) return fail();
  const std::string empty = EncodeMixRecord(MixEntry{});
  for (std::int32_t i = n + 1; i <= records; ++i)
    if (!file.Write(i, empty)) return fail();
  return true;
}

std::vector<MixProduct> MixProducts(const std::vector<MixEntry>& entries, const ProductFileImage& products,
                                    const std::function<float(const ProductRecord&)>& cost) {
  std::vector<MixProduct> out(entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const std::string_view rec = products.Record(entries[i].number);
    if (rec.empty()) continue;
    out[i].record = DecodeProductRecord(rec);
    out[i].definedCost = cost(out[i].record);
    out[i].found = true;
  }
  return out;
}

double MixQuantity(const MixEntry& entry) {
  return std::isfinite(entry.quantity) ? static_cast<double>(entry.quantity) : 0.0;
}

MixTotals ComputeMixTotals(const std::vector<MixEntry>& entries, const std::vector<MixProduct>& products) {
  MixTotals t;
  for (std::size_t i = 0; i < entries.size() && i < products.size(); ++i) {
    const double q = MixQuantity(entries[i]);
    t.revenue += q * products[i].record.CurrPrc;
    t.cost += q * static_cast<double>(products[i].definedCost);
  }
  t.gross = t.revenue - t.cost;
  return t;
}

std::string MixFileName(std::string_view typed) {
  const std::string name = console::Trim(typed) + std::string(kMixExtension);
  if (console::ValidFileName(name) == 0) return {};
  return name;
}

}  // namespace kalmira::data
