// The product listing entries: one 64-byte entry per live product of PROD.DAT, in the
// order of the product sort choice. The listing, the product mix and the reports share
// them.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "data/product_cost.h"
#include "data/sort_records.h"

namespace kalmira::data {

inline constexpr int kProductEntrySize = 64;

// Offsets in a product listing entry. Bytes 33..59 are zero; the product mix puts the
// defined cost at Cost.
namespace product_entry_offsets {
inline constexpr int MDescrip = 0, MDept = 25, Cost = 33, MNum = 60;
}

struct ProductEntries {
  std::vector<std::uint8_t> entries;  // one 64-byte slot per record of PROD.DAT
  std::int32_t slots = 0;             // record count
  std::int32_t live = 0;              // live products, in slots 1 .. live
  std::int32_t shown = 0;             // the last slot whose description is not blank
  int sortChoice = 2;
  std::string problem;    // why PROD.DAT cannot be listed; empty when it can
  bool readOnly = false;  // listed as usual; saves are refused

  std::uint8_t* Entry(std::int32_t i) {  // 1-based
    return entries.data() + static_cast<std::size_t>(i - 1) * kProductEntrySize;
  }
  const std::uint8_t* Entry(std::int32_t i) const {
    return entries.data() + static_cast<std::size_t>(i - 1) * kProductEntrySize;
  }
};

// 1 "NO SORTING", 2 "Dept/Description", 3 "Description/Dept"; anything else counts as 2.
int ValidProductSortChoice(int choice);
std::string_view ProductSortName(int choice);
std::span<const SortKey> ProductSortKeys(int choice);  // empty for choice 1

// The product sort choice of SETUP.DAT (its word at offset 25); 0, a value outside 1..3
// or a missing file give 2. Loads the shared settings record.
int StoredProductSortChoice();

// Fills the entries from PROD.DAT (read once) without sorting; returns the live count.
// Each entry carries the position of its record as its product number.
std::int32_t ReadProductEntries(ProductEntries& entries);
// The same from the records of PROD.DAT already read in one piece (ReadAllRecords).
std::int32_t FillProductEntries(std::string_view records, ProductEntries& entries);
// Sorts the live entries by the choice (1 keeps record order) and sets shown.
void SortProductEntries(ProductEntries& entries, int choice);
// Both, with the stored sort choice when a product is live. Returns the live count.
std::int32_t BuildProductEntries(ProductEntries& entries);

// The defined cost of the entry's product (ProductDefinedCost of the record at its
// number in PROD.DAT's records read whole), put at its Cost as a double; 0 for a number
// outside them.
void PutProductEntryCost(std::uint8_t* entry, std::string_view records, const CostTables& tables);
// The same for the first count entries, shared out among several threads.
void PutProductEntryCosts(std::uint8_t* entries, std::int32_t count, std::string_view records,
                          const CostTables& tables);

std::int32_t ProductEntryNumber(const std::uint8_t* entry);
std::string_view ProductEntryDescription(const std::uint8_t* entry);
std::string_view ProductEntryDepartment(const std::uint8_t* entry);

}  // namespace kalmira::data
