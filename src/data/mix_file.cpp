/*
 * Converts mix entries to and from fixed 33-byte records, checks them against the product
 * catalogue and totals them. A read takes the whole file at once, looks each numbered entry up in
 * a ProductFileImage loaded beforehand, and sorts it into kept or dropped. A save builds the
 * complete new contents in memory, then swaps the file. For figures, MixProducts makes a list
 * parallel to the entries, and ComputeMixTotals pairs the two by index, so entries must not be
 * reordered or removed between those calls.
 */
#include "data/mix_file.h"

#include <algorithm>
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

// Compares exactly 25 positions, the stored field width: a shorter text counts as padded with
// blanks, and characters past the 25th are ignored. Only a to z are folded, so other bytes must
// match exactly.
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
  ReadAllRecords(kProductFileName, kProductRecordLength, image.image);  // empty when it fails
  // The view borrows the buffer in image.image, so records handed out by Record must not outlive
  // it.
  image.bytes = image.image.view();
  // Integer division leaves a partial last record out of the count.
  image.count = static_cast<std::int32_t>(image.bytes.size() / kProductRecordLength);
  return image;
}

MixFile ReadMixFile(std::string_view name, const ProductFileImage& products) {
  MixFile mix;
  const std::string fileName(name);
  RecordFile file(fileName.c_str(), kMixRecordLength);
  // Set even when the open succeeds, since a readable file may still be unwritable; callers test
  // opened, not an empty problem.
  mix.problem = file.Problem();
  if (!file.IsOpen()) return mix;
  // A mix file is only ever a file of the data folder: a link leading out is not read.
  if (file.error == console::kOutsideFolder) {
    mix.problem = console::RefusalText(fileName, file.error, file.detail);
    return mix;
  }
  mix.records = file.Count();
  std::string all;
  if (mix.records > 0 && !file.ReadMany(1, mix.records, all)) {
    mix.problem = fileName + " cannot be read.";
    return mix;
  }
  mix.opened = true;
  for (std::int32_t n = 1; n <= mix.records; ++n) {
    // Records count from 1 but offsets from 0: record 3 starts at byte 2 x 33 = 66.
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
    // The marker is itself 25 characters, so it fits the field. If saved unconfirmed, it differs
    // from an ordinary product description and the entry is flagged again at the next read.
    if (!SameUpperCased(e.description, current)) e.description = std::string(kConfirmText);
    mix.entries.push_back(std::move(e));
  }
  return mix;
}

bool WriteMixFile(std::string_view name, const std::vector<MixEntry>& entries, std::string* why) {
  const std::string fileName(name);
  std::string contents;
  {
    RecordFile file(fileName.c_str(), kMixRecordLength);
    if (!file.Writable()) {
      if (why != nullptr) *why = file.Problem().empty() ? fileName + " is missing." : file.Problem();
      return false;
    }
    // The whole new file: the entries, then every further record of the old file as an
    // empty one (the file never shrinks), then an old partial record as it was.
    const std::int32_t n = static_cast<std::int32_t>(entries.size());
    // With 5 old records and 3 entries this gives 5, so two empty records follow; with 6 entries
    // it gives 6 and none follow.
    const std::int32_t records = std::max(file.Count(), n);
    contents.reserve(static_cast<std::size_t>(records) * kMixRecordLength);
    for (const MixEntry& e : entries) contents += EncodeMixRecord(e);
    const std::string empty = EncodeMixRecord(MixEntry{});
    for (std::int32_t i = n + 1; i <= records; ++i) contents += empty;
    const std::int64_t whole = static_cast<std::int64_t>(file.Count()) * kMixRecordLength;
    // A 172-byte file has 5 whole records (165 bytes) and a 7-byte tail.
    if (file.size > whole) {
      std::string tail(static_cast<std::size_t>(file.size - whole), '\0');
      if (console::ReadAt(file.handle, whole, tail.data(), static_cast<int>(tail.size())) !=
          static_cast<int>(tail.size())) {
        if (why != nullptr) *why = fileName + " cannot be read: " + console::LastFailureText(fileName);
        return false;
      }
      // The tail keeps its old offset only if the record count is unchanged. With a sixth entry,
      // bytes 165 to 197 belong to that record, so the tail is left out.
      if (records == file.Count()) contents += tail;
    }
  }
  // One change: the old file stays whole until the new one takes its place.
  if (console::ReplaceFile(fileName, contents)) return true;
  if (why != nullptr) *why = fileName + " could not be saved: " + console::LastFailureText(fileName);
  return false;
}

std::vector<MixProduct> MixProducts(const std::vector<MixEntry>& entries, const ProductFileImage& products,
                                    const std::function<double(const ProductRecord&)>& cost) {
  std::vector<MixProduct> out(entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const std::string_view rec = products.Record(entries[i].number);
    // The slot stays at its defaults instead of being skipped, which keeps out[i] matched to
    // entries[i].
    if (rec.empty()) continue;
    out[i].record = DecodeProductRecord(rec);
    out[i].definedCost = cost(out[i].record);
    out[i].found = true;
  }
  return out;
}

// One NaN would turn the whole total into NaN. Finite negative quantities pass through unchanged.
double MixQuantity(const MixEntry& entry) {
  return std::isfinite(entry.quantity) ? static_cast<double>(entry.quantity) : 0.0;
}

// Quantities 2 and 3 at prices 12.50 and 4.00 give revenue 37.00; with costs 5.00 and 1.50, cost
// is 14.50 and gross 22.50. LoadOrderSheet fills in only definedCost and so uses only the cost
// total.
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
  // The extension is added without looking for one already typed: "roses.mmx" becomes
  // "roses.mmx.MMX" before the name check.
  const std::string name = console::Trim(typed) + std::string(kMixExtension);
  if (console::ValidFileName(name) == 0) return {};
  return name;
}

}  // namespace kalmira::data
