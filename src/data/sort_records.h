// Multi-key in-place sort of fixed-size entries (the catalogue listings).
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

namespace kalmira::data {

struct SortKey {
  int offset = 0;     // byte offset in the entry
  int length = 0;     // >= 0 text of that many bytes; -1 int16, -2 int32, -3 single,
                      // -4 double, -5 64-bit scaled currency
  int direction = 0;  // 0 ascending, anything else descending
};

// What a sort did: the key comparisons made, and the ranges whose quicksort ran out of
// its budget while equal keys were among them (those hold equal keys in record order).
struct SortStats {
  std::int64_t comparisons = 0;
  std::int32_t recordOrderRanges = 0;
};

// Sorts the first count entries of entrySize bytes each by up to three keys: a quicksort
// on the first key, then each run of entries whose key bytes are identical is sorted by
// the next key. Text keys compare with a-z taken as A-Z. Not stable. A key that does not
// lie inside the entry ends the key list.
//
// A range's quicksort may take a few n log n comparisons; past that the range is sorted
// by key and then record position, which is the same order wherever its keys all
// differ, and puts equal keys in record order otherwise.
SortStats SortRecords(std::uint8_t* entries, int entrySize, std::int32_t count,
                      std::span<const SortKey> keys);

// The same sort in steps, for a listing that shows its first screen before the rest of
// its order is known: the entries are read where they are (they must stay as they are
// while the sort lives) and the order is built as a list of their indices. The order
// of the first positions asked for is final, unless a range holding them later runs
// out of its quicksort budget and is sorted by key and record position, or a range
// whose passes to them scanned it nearly whole again and again was taken to be one
// that would and its quicksort then finishes within the budget after all (Reordered:
// the whole order is the same as SortRecords gives in every case).
class StagedSort {
 public:
  StagedSort(const std::uint8_t* entries, int entrySize, std::int32_t count, std::span<const SortKey> keys);
  ~StagedSort();
  StagedSort(const StagedSort&) = delete;
  StagedSort& operator=(const StagedSort&) = delete;

  // Puts the positions before m (from 0) in their final order; all with m >= count.
  void SettleFirst(std::int32_t m);
  // How many positions from the first are in their final order.
  std::int32_t Settled() const;
  // The index (from 0) of the entry at a position below Settled().
  std::int32_t EntryAt(std::int32_t position) const;
  bool Reordered() const;
  const SortStats& Stats() const;
  // Completes the order and moves the entries (those the sort reads) to their
  // positions; the positions can no longer be asked for.
  void Apply(std::uint8_t* entries);

 private:
  struct State;
  std::unique_ptr<State> s_;
};

// Entry i (from 1) of a listing whose first count entries sort is putting in order (the
// slots after them are read where they are), put in order first when it is not yet.
const std::uint8_t* StagedEntry(StagedSort& sort, const std::uint8_t* entries, int entrySize, std::int32_t count,
                                std::int32_t i);

// Completes the order of a listing's staged sort, moves its entries to their places and
// drops the sort; true when entries already asked for changed (StagedSort::Reordered).
bool CompleteStagedSort(std::unique_ptr<StagedSort>& sort, std::uint8_t* entries);

// The width bytes at offset of a listing entry, as text.
inline std::string_view EntryText(const std::uint8_t* entry, int offset, int width) {
  return {reinterpret_cast<const char*>(entry) + offset, static_cast<std::size_t>(width)};
}

// Compare two entries by one key: negative, 0 or positive.
int CompareByKey(const std::uint8_t* a, const std::uint8_t* b, const SortKey& key);

// The number (from 1) of the last of `slots` entries whose description, the `width`
// bytes at `offset`, is not blank; 0 when there is none. The listings and pickers show
// the entries up to it.
std::int32_t LastDescribedEntry(const std::uint8_t* entries, int entrySize, std::int32_t slots, int offset,
                                int width);

}  // namespace kalmira::data
