// Product mix files (.MMX): 33-byte entries naming a product of PROD.DAT by number with
// a quantity and the description the user confirmed. Prices and costs always come from
// PROD.DAT and the files behind it; the stored description only tells whether the
// product behind the number is still the one the user chose.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "console/files.h"

#include "data/product_file.h"

namespace kalmira::data {

inline constexpr int kMixRecordLength = 33;
inline constexpr std::string_view kMixPattern = "*.mmx";
inline constexpr std::string_view kMixExtension = ".MMX";
// The description an entry shows (and is stored with) until the user confirms it.
inline constexpr std::string_view kConfirmText = "****** CONFIRM THIS ITEM!";

namespace mix_offsets {
inline constexpr int Description = 0, Quantity = 25, Number = 29;
}

struct MixEntry {
  std::string description = std::string(25, ' ');
  float quantity = 0;
  std::int32_t number = 0;  // MNum of the product; 0 marks an empty record
};

std::string EncodeMixRecord(const MixEntry& entry);  // exactly 33 bytes
MixEntry DecodeMixRecord(std::string_view bytes);

// PROD.DAT as read in one piece for one operation.
struct ProductFileImage {
  console::ImageBuffer image;  // the bytes when read by ReadProductFileImage
  std::string_view bytes;      // the whole records
  std::int32_t count = 0;

  // Record n, 1 <= n <= count; empty otherwise.
  std::string_view Record(std::int32_t n) const;
};
ProductFileImage ReadProductFileImage();

struct MixFile {
  std::vector<MixEntry> entries;  // in file order
  // Entries left out, in file order, with their stored descriptions: the product is
  // deleted or the number names no record of PROD.DAT.
  std::vector<MixEntry> dropped;
  std::int32_t records = 0;       // size / 33 when the file was read
  bool opened = false;            // the file exists, opened and was read in full
  std::string problem;            // why it did not open, or why it cannot be written
};

// Reads the entries: empty records are skipped; an entry whose product is deleted (its
// description blank) or whose number names no record of PROD.DAT is dropped; an entry
// whose stored description differs from the product's, letter case aside, shows
// kConfirmText. Nothing is written.
MixFile ReadMixFile(std::string_view name, const ProductFileImage& products);

// Writes entry i as record i and every later record of the file as an empty one; the
// file never shrinks. The whole new file replaces the old one in one step, so the file
// holds either the old bytes or the new ones. False when the file does not open, is
// read-only or lies outside the data folder, or the new file cannot be written (why,
// when given, then says why).
bool WriteMixFile(std::string_view name, const std::vector<MixEntry>& entries, std::string* why = nullptr);

// The figures of one entry's product: the current price and the defined cost.
struct MixProduct {
  ProductRecord record;
  double definedCost = 0;  // as ProductDefinedCost gives it
  bool found = false;  // the number names a record of PROD.DAT
};

// The products of the entries, each defined cost computed by cost (the figures of a
// number that names no record are 0).
std::vector<MixProduct> MixProducts(const std::vector<MixEntry>& entries, const ProductFileImage& products,
                                    const std::function<double(const ProductRecord&)>& cost);

// The quantity an entry counts with: a stored quantity that is no number (NaN or
// infinite, a damaged file) counts as 0.
double MixQuantity(const MixEntry& entry);

// Totals of the mix: each quantity x amount and the sums in double precision, so that a
// total of any size stays exact to the cent (the amounts themselves, the price and the
// single-precision defined cost, are taken as they are).
struct MixTotals {
  double revenue = 0;
  double cost = 0;
  double gross = 0;  // revenue - cost
};
MixTotals ComputeMixTotals(const std::vector<MixEntry>& entries, const std::vector<MixProduct>& products);

// The mix-file name for a typed base name: trimmed, with ".MMX" added; empty when the
// result is no valid file name or could name anything but a file of the current
// directory.
std::string MixFileName(std::string_view typed);

}  // namespace kalmira::data
