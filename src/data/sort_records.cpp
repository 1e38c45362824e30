#include "data/sort_records.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "data/record_bytes.h"

namespace kalmira::data {

namespace {

// Bytes with a-z taken as A-Z.
struct FoldTable {
  std::uint8_t t[256];
  constexpr FoldTable() : t() {
    for (int c = 0; c < 256; ++c) t[c] = static_cast<std::uint8_t>((c >= 'a' && c <= 'z') ? c - 32 : c);
  }
};
constexpr FoldTable kFold;
inline std::uint8_t Fold(std::uint8_t c) { return kFold.t[c]; }

inline int CompareText(const std::uint8_t* pa, const std::uint8_t* pb, int length) {
  if (std::memcmp(pa, pb, static_cast<std::size_t>(length)) == 0) return 0;  // common: equal keys
  for (int i = 0; i < length; ++i) {
    if (pa[i] == pb[i]) continue;
    const std::uint8_t ca = Fold(pa[i]), cb = Fold(pb[i]);
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  return 0;
}

template <typename T>
int Order(T a, T b) {
  return a < b ? -1 : (b < a ? 1 : 0);
}

int CompareAscending(const std::uint8_t* a, const std::uint8_t* b, const SortKey& key) {
  const auto* pa = a + key.offset;
  const auto* pb = b + key.offset;
  if (key.length >= 0) return CompareText(pa, pb, key.length);
  const std::string_view va(reinterpret_cast<const char*>(pa), 8);
  const std::string_view vb(reinterpret_cast<const char*>(pb), 8);
  switch (key.length) {
    case -1: return Order(bytes::GetI16(va, 0), bytes::GetI16(vb, 0));
    case -2: return Order(bytes::GetI32(va, 0), bytes::GetI32(vb, 0));
    case -3: return Order(bytes::GetSingle(va, 0), bytes::GetSingle(vb, 0));
    case -4: return Order(bytes::GetDouble(va, 0), bytes::GetDouble(vb, 0));
    case -5: return Order(bytes::GetI64(va, 0), bytes::GetI64(vb, 0));
    default: return 0;
  }
}

int KeyBytes(const SortKey& key) {
  if (key.length >= 0) return key.length;
  switch (key.length) {
    case -1: return 2;
    case -2: case -3: return 4;
    case -4: case -5: return 8;
    default: return 0;
  }
}

struct Sorter {
  std::uint8_t* base;
  int size;
  SortKey key;
  std::uint8_t* tmp;

  std::uint8_t* At(std::int32_t i) const { return base + static_cast<std::ptrdiff_t>(i) * size; }
  int Cmp(std::int32_t i, std::int32_t j) const {
    if (key.length >= 0) {  // text keys, the listings' case, without the dispatch
      const int c = CompareText(At(i) + key.offset, At(j) + key.offset, key.length);
      return key.direction == 0 ? c : -c;
    }
    return CompareByKey(At(i), At(j), key);
  }
  void Swap(std::int32_t i, std::int32_t j) const {
    std::memcpy(tmp, At(i), size);
    std::memcpy(At(i), At(j), size);
    std::memcpy(At(j), tmp, size);
  }

  // The partitioning quicksort with the pivot index following its entry. The two
  // ranges it leaves are disjoint, so sorting the smaller one by recursion and the
  // larger one in the loop gives the same result with bounded depth.
  void Quicksort(std::int32_t lo, std::int32_t hi) const {
    while (lo < hi) {
      std::int32_t i = lo, j = hi;
      std::int32_t p = static_cast<std::int32_t>((static_cast<std::int64_t>(lo) + hi) / 2);
      do {
        while (Cmp(i, p) < 0 && i < hi) ++i;
        while (Cmp(j, p) > 0 && j > lo) --j;
        if (i < j) {
          Swap(i, j);
          if (p == i) p = j;
          else if (p == j) p = i;
        }
        if (i <= j) {
          ++i;
          --j;
        }
      } while (i <= j);
      const bool left = lo < j, right = i < hi;
      if (left && right) {
        if (j - lo < hi - i) {
          Quicksort(lo, j);
          lo = i;
        } else {
          Quicksort(i, hi);
          hi = j;
        }
      } else if (left) {
        hi = j;
      } else if (right) {
        lo = i;
      } else {
        return;
      }
    }
  }
};

void SortRange(std::uint8_t* entries, int entrySize, std::int32_t first, std::int32_t last,
               std::span<const SortKey> keys, std::uint8_t* tmp) {
  Sorter s{entries, entrySize, keys[0], tmp};
  s.Quicksort(first, last);
  if (keys.size() < 2) return;
  const int off = keys[0].offset, len = KeyBytes(keys[0]);
  std::int32_t runStart = first;
  for (std::int32_t i = first + 1; i <= last + 1; ++i) {
    const bool same = i <= last && std::memcmp(s.At(i) + off, s.At(runStart) + off, len) == 0;
    if (same) continue;
    if (i - 1 > runStart) SortRange(entries, entrySize, runStart, i - 1, keys.subspan(1), tmp);
    runStart = i;
  }
}

}  // namespace

int CompareByKey(const std::uint8_t* a, const std::uint8_t* b, const SortKey& key) {
  const int c = CompareAscending(a, b, key);
  return key.direction == 0 ? c : -c;
}

void SortRecords(std::uint8_t* entries, int entrySize, std::int32_t count,
                 std::span<const SortKey> keys) {
  if (count < 2 || keys.empty() || entrySize <= 0 || entries == nullptr) return;
  if (keys.size() > 3) keys = keys.first(3);
  std::string tmp(static_cast<std::size_t>(entrySize), '\0');
  SortRange(entries, entrySize, 0, count - 1, keys,
            reinterpret_cast<std::uint8_t*>(tmp.data()));
}

}  // namespace kalmira::data
