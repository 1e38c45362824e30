/*
 * Builds the in-memory product listing from live PROD.DAT records: one short entry per product in
 * a flat buffer, which can then be sorted and costed. Filling packs the live entries at the front,
 * and sorting moves whole entries. The record position kept inside an entry leads back to its
 * record, so costs can be put in before or after sorting. Filling and sorting both recompute
 * shown, which depends on the order of the entries.
 */
#include "data/product_entries.h"

#include <array>
#include <bit>
#include <cstring>
#include <string>

#include "console/files.h"
#include "console/textlib.h"
#include "data/live_slots.h"
#include "data/parallel_ranges.h"
#include "data/product_file.h"
#include "data/record_bytes.h"
#include "data/record_file.h"
#include "data/record_scan.h"
#include "data/settings.h"
#include "data/sort_records.h"

namespace kalmira::data {

namespace {

namespace eo = product_entry_offsets;
namespace po = product_offsets;

constexpr SortKey kDept{eo::MDept, 8, 0}, kDescr{eo::MDescrip, 25, 0};
constexpr std::array<SortKey, 2> kDeptDescr{kDept, kDescr};
constexpr std::array<SortKey, 2> kDescrDept{kDescr, kDept};
constexpr std::array<std::string_view, 3> kNames{"NO SORTING", "Dept/Description",
                                                 "Description/Dept"};

// Users of the entries count back from the end over blank descriptions.
std::int32_t LastShown(const ProductEntries& e) {
  return LastDescribedEntry(e.entries.data(), kProductEntrySize, e.slots, eo::MDescrip, 25);
}

// The entry of a live product record read from position n.
void PutProductEntry(std::uint8_t* slot, std::int32_t n, std::string_view rec) {
  // The copies have no bounds check, so rec must be a whole record. Bytes outside the three fields
  // keep the zeros the callers put there.
  std::memcpy(slot + eo::MDescrip, rec.data() + po::MDescrip, 25);
  std::memcpy(slot + eo::MDept, rec.data() + po::MDept, 8);
  // Lowest byte first, as GetI32 reads it back: position 300 is stored as 44, 1, 0, 0.
  for (int i = 0; i < 4; ++i) slot[eo::MNum + i] = static_cast<std::uint8_t>(n >> (8 * i));
}

}  // namespace

int ValidProductSortChoice(int choice) { return ValidSortChoice(choice, 3); }

// Choices start at 1 and names at 0. A choice of 7 is first turned into 2, which gives index 1.
std::string_view ProductSortName(int choice) { return kNames[ValidProductSortChoice(choice) - 1]; }

std::span<const SortKey> ProductSortKeys(int choice) {
  switch (ValidProductSortChoice(choice)) {
    case 2: return kDeptDescr;
    case 3: return kDescrDept;
    default: return {};
  }
}

int StoredProductSortChoice() { return StoredSortChoice(&Settings::ProductSort, 3); }

std::int32_t ReadProductEntries(ProductEntries& e) {
  RecordFile file(kProductFileName, kProductRecordLength);
  e.entries.clear();
  e.slots = e.live = e.shown = 0;
  if (file.IsOpen()) e.slots = file.Count();
  // There is room for all records being live, so the buffer need not grow while it is filled.
  e.entries.assign(static_cast<std::size_t>(e.slots) * kProductEntrySize, 0);
  const LiveSlots read =
      FillLiveSlots(file, {po::MNum, po::MDescrip, 25}, kProductEntrySize, e.entries, PutProductEntry);
  if (!read.whole) {  // nothing is listed from a file that cannot be read whole
    e.entries.clear();
    e.slots = 0;
  } else {
    e.live = read.live;
  }
  e.shown = LastShown(e);
  e.readOnly = file.State() == FileState::ReadOnly;
  e.problem = ReadProblem(file, read.whole);
  return e.live;
}

std::int32_t FillProductEntries(std::string_view all, ProductEntries& e) {
  e.entries.clear();
  e.slots = e.live = e.shown = 0;
  // A partial record at the end is dropped: 1200 bytes give 2 records and leave 38 bytes unused.
  e.slots = static_cast<std::int32_t>(all.size() / kProductRecordLength);
  e.entries.assign(static_cast<std::size_t>(e.slots) * kProductEntrySize, 0);
  // Each entry carries the position of its record as its product number: the position
  // is what opening and deleting act on, even when a damaged record holds another number.
  for (std::int32_t n = 1; n <= e.slots; ++n) {
    const std::string_view rec = RecordAt(all, kProductRecordLength, n);
    // live is raised first because Entry is 1-based. With records 1 and 3 live, slots 1 and 2
    // carry the numbers 1 and 3; live never passes n, so the slot is inside the buffer.
    if (bytes::GetI32(rec, po::MNum) != 0) PutProductEntry(e.Entry(++e.live), n, rec);
  }
  e.shown = LastShown(e);
  return e.live;
}

void SortProductEntries(ProductEntries& e, int choice) {
  e.sortChoice = ValidProductSortChoice(choice);
  // Choice 1 leaves the entries as they stand, which is record order only when they have not been
  // sorted since they were filled.
  if (e.live > 1 && e.sortChoice != 1)
    SortRecords(e.entries.data(), kProductEntrySize, e.live, ProductSortKeys(e.sortChoice));
  e.shown = LastShown(e);
}

std::int32_t BuildProductEntries(ProductEntries& e) {
  if (ReadProductEntries(e) > 0) SortProductEntries(e, StoredProductSortChoice());
  return e.live;
}

void PutProductEntryCost(std::uint8_t* entry, std::string_view records, const CostTables& tables) {
  // The lookup goes by the number in the entry, not by its place in the listing.
  const std::string_view rec = RecordAt(records, kProductRecordLength, ProductEntryNumber(entry));
  const double cost = rec.empty() ? 0.0 : ProductDefinedCost(rec, tables);
  const auto bits = std::bit_cast<std::uint64_t>(cost);
  for (int i = 0; i < 8; ++i) entry[eo::Cost + i] = static_cast<std::uint8_t>(bits >> (8 * i));
}

void PutProductEntryCosts(std::uint8_t* entries, std::int32_t count, std::string_view records,
                          const CostTables& tables) {
  // Ranges are 1-based and include their last entry. Each call writes only its own entry while
  // records and tables are just read, so the threads need no lock.
  ForEachRange(count, RangesFor(count, 1000), [&](std::int64_t, std::int64_t first, std::int64_t last) {
    for (std::int64_t i = first; i <= last; ++i)
      PutProductEntryCost(entries + static_cast<std::size_t>(i - 1) * kProductEntrySize, records, tables);
  });
}

std::int32_t ProductEntryNumber(const std::uint8_t* entry) {
  return bytes::GetI32(EntryText(entry, 0, kProductEntrySize), eo::MNum);
}

std::string_view ProductEntryDescription(const std::uint8_t* entry) {
  return EntryText(entry, eo::MDescrip, 25);
}

std::string_view ProductEntryDepartment(const std::uint8_t* entry) {
  return EntryText(entry, eo::MDept, 8);
}

}  // namespace kalmira::data
