#include "data/sort_records.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <string_view>
#include <vector>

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

// The sort works on compact copies of the keys and a permutation of entry indices: each
// key is turned once into big-endian 64-bit words (text folded to upper case, integers
// with the sign bit flipped, a descending key complemented) or, for reals, a double
// (negated when descending), so that every comparison the quicksort makes gives the
// same answer as comparing the entries themselves. The partitioning steps are those of
// the quicksort on whole entries, so the permutation ends as the entries would have,
// equal keys included; the entries are then moved once.

constexpr std::uint64_t kBytes01 = 0x0101010101010101ULL;

// a-z taken as A-Z in all eight bytes of a word at once: a byte gets 0x20 off when its
// low seven bits lie in 'a'..'z' and its top bit is clear.
inline std::uint64_t FoldWord(std::uint64_t x) {
  const std::uint64_t low = x & (0x7F * kBytes01);
  const std::uint64_t fromA = low + (0x80 - 'a') * kBytes01;      // top bit: >= 'a'
  const std::uint64_t pastZ = low + (0x80 - 'z' - 1) * kBytes01;  // top bit: > 'z'
  const std::uint64_t letter = (fromA ^ pastZ) & ~x & (0x80 * kBytes01);
  return x - (letter >> 2);
}

// The word whose first byte is the most significant, so that words order as their bytes.
inline std::uint64_t BigEndian(std::uint64_t x) {
  if constexpr (std::endian::native == std::endian::big) return x;
  x = (x & 0x00FF00FF00FF00FFULL) << 8 | (x >> 8 & 0x00FF00FF00FF00FFULL);
  x = (x & 0x0000FFFF0000FFFFULL) << 16 | (x >> 16 & 0x0000FFFF0000FFFFULL);
  return x << 32 | x >> 32;
}

inline std::uint64_t Load64(const std::uint8_t* p) {
  std::uint64_t v;
  std::memcpy(&v, p, 8);
  return v;
}

// One key of every entry: the first word beside the index in the sorted items, the
// further words of long text keys (rest per entry) in a side array.
struct KeyColumn {
  bool real = false;                 // heads are doubles compared by value
  int rest = 0;                      // words per entry after the first
  std::vector<std::uint64_t> heads;  // by entry index
  std::vector<std::uint64_t> tails;  // rest words by entry index
};

KeyColumn BuildColumn(const std::uint8_t* entries, int size, std::int32_t count, const SortKey& key) {
  KeyColumn c;
  const auto n = static_cast<std::size_t>(count);
  c.heads.resize(n);
  const bool down = key.direction != 0;
  const std::uint64_t flip = down ? ~std::uint64_t{0} : 0;
  const std::uint8_t* at = entries + key.offset;
  if (key.length >= 0) {
    const int words = std::max(1, (key.length + 7) / 8);
    c.rest = words - 1;
    c.tails.resize(n * static_cast<std::size_t>(c.rest));
    const int whole = key.length / 8;  // words read straight from the entry
    for (std::size_t e = 0; e < n; ++e, at += size) {
      std::uint64_t* tail = c.tails.data() + e * static_cast<std::size_t>(c.rest);
      for (int w = 0; w < words; ++w) {
        std::uint64_t v = 0;
        if (w < whole) {
          v = Load64(at + 8 * w);
        } else {
          // The last part of the text, zero-padded like every entry's.
          std::uint8_t part[8] = {};
          std::memcpy(part, at + 8 * w, static_cast<std::size_t>(key.length - 8 * w));
          v = Load64(part);
        }
        v = BigEndian(FoldWord(v)) ^ flip;
        if (w == 0) c.heads[e] = v;
        else tail[w - 1] = v;
      }
    }
    return c;
  }
  for (std::size_t e = 0; e < n; ++e, at += size) {
    const std::string_view v(reinterpret_cast<const char*>(at), 8);
    std::int64_t i = 0;
    switch (key.length) {
      case -1: i = bytes::GetI16(v, 0); break;
      case -2: i = bytes::GetI32(v, 0); break;
      case -5: i = bytes::GetI64(v, 0); break;
      case -3: case -4: {
        double d = key.length == -3 ? bytes::GetSingle(v, 0) : bytes::GetDouble(v, 0);
        c.heads[e] = std::bit_cast<std::uint64_t>(down ? -d : d);
        continue;
      }
      default: break;  // an unknown kind: every entry compares equal
    }
    c.heads[e] = (static_cast<std::uint64_t>(i) ^ (std::uint64_t{1} << 63)) ^ flip;
  }
  c.real = key.length == -3 || key.length == -4;
  return c;
}

struct Item {
  std::uint64_t head;
  std::uint32_t index;
};

struct WordsLess {
  const std::uint64_t* tails;
  int rest;
  bool operator()(const Item& a, const Item& b) const {
    if (a.head != b.head) return a.head < b.head;
    const std::uint64_t* x = tails + static_cast<std::size_t>(a.index) * rest;
    const std::uint64_t* y = tails + static_cast<std::size_t>(b.index) * rest;
    for (int w = 0; w < rest; ++w)
      if (x[w] != y[w]) return x[w] < y[w];
    return false;
  }
};

// Reals compare by value: NaN is neither below nor above anything, and -0 equals 0.
struct RealLess {
  bool operator()(const Item& a, const Item& b) const {
    return std::bit_cast<double>(a.head) < std::bit_cast<double>(b.head);
  }
};

// The partitioning quicksort. The pivot index follows its entry through the swaps, so
// the entry it points at never changes during a pass and is compared as a copy. The
// two ranges a pass leaves are disjoint, so sorting the smaller one by recursion and
// the larger one in the loop gives the same result with bounded depth.
template <typename Less>
void Quicksort(Item* v, std::int32_t lo, std::int32_t hi, Less less) {
  while (lo < hi) {
    std::int32_t i = lo, j = hi;
    const Item pivot = v[(static_cast<std::int64_t>(lo) + hi) / 2];
    do {
      while (less(v[i], pivot) && i < hi) ++i;
      while (less(pivot, v[j]) && j > lo) --j;
      if (i < j) std::swap(v[i], v[j]);
      if (i <= j) {
        ++i;
        --j;
      }
    } while (i <= j);
    const bool left = lo < j, right = i < hi;
    if (left && right) {
      if (j - lo < hi - i) {
        Quicksort(v, lo, j, less);
        lo = i;
      } else {
        Quicksort(v, i, hi, less);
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

struct MultiSort {
  const std::uint8_t* entries;
  int size;
  std::int32_t count;
  std::span<const SortKey> keys;
  std::vector<std::uint32_t> order;  // entry index at each position
  std::vector<Item> items;           // the range being sorted
  KeyColumn columns[3];
  bool built[3] = {};

  const KeyColumn& Column(std::size_t level) {
    if (!built[level]) {
      columns[level] = BuildColumn(entries, size, count, keys[level]);
      built[level] = true;
    }
    return columns[level];
  }

  // Sorts positions first..last by the key of this level, then each run of entries
  // whose key bytes are identical by the next key.
  void Range(std::int32_t first, std::int32_t last, std::size_t level) {
    const KeyColumn& c = Column(level);
    const std::int32_t n = last - first + 1;
    for (std::int32_t k = 0; k < n; ++k) {
      const std::uint32_t e = order[first + k];
      items[k] = {c.heads[e], e};
    }
    if (c.real) Quicksort(items.data(), 0, n - 1, RealLess{});
    else Quicksort(items.data(), 0, n - 1, WordsLess{c.tails.data(), c.rest});
    for (std::int32_t k = 0; k < n; ++k) order[first + k] = items[k].index;

    if (level + 1 >= keys.size()) return;
    const int off = keys[level].offset, len = KeyBytes(keys[level]);
    auto key = [&](std::int32_t pos) {
      return entries + static_cast<std::ptrdiff_t>(order[pos]) * size + off;
    };
    std::int32_t runStart = first;
    for (std::int32_t i = first + 1; i <= last + 1; ++i) {
      if (i <= last && std::memcmp(key(i), key(runStart), len) == 0) continue;
      if (i - 1 > runStart) Range(runStart, i - 1, level + 1);
      runStart = i;
    }
  }
};

}  // namespace

int CompareByKey(const std::uint8_t* a, const std::uint8_t* b, const SortKey& key) {
  const int c = CompareAscending(a, b, key);
  return key.direction == 0 ? c : -c;
}

void SortRecords(std::uint8_t* entries, int entrySize, std::int32_t count,
                 std::span<const SortKey> keys) {
  if (count < 2 || keys.empty() || entrySize <= 0 || entries == nullptr) return;
  if (keys.size() > 3) keys = keys.first(3);
  MultiSort s{entries, entrySize, count, keys, {}, {}, {}, {}};
  s.order.resize(static_cast<std::size_t>(count));
  for (std::int32_t i = 0; i < count; ++i) s.order[i] = static_cast<std::uint32_t>(i);
  s.items.resize(static_cast<std::size_t>(count));
  s.Range(0, count - 1, 0);

  // Move the entries to their places in one pass through a copy.
  const auto size = static_cast<std::size_t>(entrySize);
  std::vector<std::uint8_t> sorted(static_cast<std::size_t>(count) * size);
  for (std::int32_t i = 0; i < count; ++i)
    std::memcpy(sorted.data() + i * size, entries + s.order[i] * size, size);
  std::memcpy(entries, sorted.data(), sorted.size());
}

}  // namespace kalmira::data
