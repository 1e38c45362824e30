#include "data/sort_records.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>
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

template <typename T>
using Buffer = std::unique_ptr<T[]>;

template <typename T>
Buffer<T> NewBuffer(std::size_t n) {
  return std::make_unique_for_overwrite<T[]>(n);
}

constexpr std::uint64_t kBytes01 = 0x0101010101010101ULL;

inline std::uint64_t Load64(const std::uint8_t* p) {
  std::uint64_t v;
  std::memcpy(&v, p, 8);
  return v;
}

// The bytes of a word that are a-z, each marked by its top bit (0x80): those whose low
// seven bits lie in 'a'..'z' and whose top bit is clear. Taking 0x20 off them folds
// the word to upper case.
inline std::uint64_t LowerCaseBytes(std::uint64_t x) {
  const std::uint64_t low = x & (0x7F * kBytes01);
  const std::uint64_t fromA = low + (0x80 - 'a') * kBytes01;      // top bit: >= 'a'
  const std::uint64_t pastZ = low + (0x80 - 'z' - 1) * kBytes01;  // top bit: > 'z'
  return (fromA ^ pastZ) & ~x & (0x80 * kBytes01);
}

// The word whose first byte is the most significant, so that words order as their bytes.
inline std::uint64_t BigEndian(std::uint64_t x) {
  if constexpr (std::endian::native == std::endian::big) return x;
  x = (x & 0x00FF00FF00FF00FFULL) << 8 | (x >> 8 & 0x00FF00FF00FF00FFULL);
  x = (x & 0x0000FFFF0000FFFFULL) << 16 | (x >> 16 & 0x0000FFFF0000FFFFULL);
  return x << 32 | x >> 32;
}

inline bool SameBytes(const std::uint8_t* a, const std::uint8_t* b, std::size_t n) {
  for (; n >= 8; n -= 8, a += 8, b += 8)
    if (Load64(a) != Load64(b)) return false;
  for (; n > 0; --n, ++a, ++b)
    if (*a != *b) return false;
  return true;
}

// One key of every entry, by entry index: its first word, and for long text keys the
// further words (rest per entry). Words that are the same in every entry never decide
// a comparison and are left out (the "PRODUCT " that starts every description).
struct KeyColumn {
  bool real = false;  // heads are doubles compared by value
  int rest = 0;
  Buffer<std::uint64_t> heads, tails;
  // Text keys of up to 64 bytes: which bytes were folded, one bit each. Equal words
  // and equal bits mean equal key bytes, which finds the runs without the entries.
  Buffer<std::uint64_t> cases;
};

constexpr int kMaxCaseBytes = 64;

KeyColumn TextColumn(const std::uint8_t* first, std::size_t stride, std::size_t n, const SortKey& key) {
  KeyColumn c;
  const int length = key.length;
  const auto words = static_cast<std::size_t>((length + 7) / 8);
  const std::uint64_t flip = key.direction != 0 ? ~std::uint64_t{0} : 0;
  c.heads = NewBuffer<std::uint64_t>(n);
  if (length <= kMaxCaseBytes) c.cases = NewBuffer<std::uint64_t>(n);
  if (words == 0) {  // a key of no bytes: all equal
    std::fill_n(c.heads.get(), n, 0);
    std::fill_n(c.cases.get(), n, 0);
    return c;
  }
  // Every word of every entry, folded, and which word places differ between entries.
  Buffer<std::uint64_t> all = NewBuffer<std::uint64_t>(n * words);
  std::vector<std::uint64_t> differ(words, 0);
  for (std::size_t e = 0; e < n; ++e) {
    const std::uint8_t* text = first + e * stride;
    std::uint64_t* out = all.get() + e * words;
    std::uint64_t folded = 0;
    for (std::size_t w = 0; w < words; ++w) {
      std::uint64_t v = 0;
      if (8 * w + 8 <= static_cast<std::size_t>(length)) {
        v = Load64(text + 8 * w);
      } else {
        std::uint8_t part[8] = {};  // zero-padded past the end alike in every entry
        std::memcpy(part, text + 8 * w, static_cast<std::size_t>(length) - 8 * w);
        v = Load64(part);
      }
      const std::uint64_t lower = LowerCaseBytes(v);
      out[w] = BigEndian(v - (lower >> 2)) ^ flip;
      differ[w] |= out[w] ^ all[w];
      folded |= (lower >> 7) << w;  // bit 8k + w: byte k of word w
    }
    if (c.cases) c.cases[e] = folded;
  }
  std::vector<std::size_t> used;
  for (std::size_t w = 0; w < words; ++w)
    if (differ[w] != 0) used.push_back(w);
  if (used.empty()) used.push_back(0);
  c.rest = static_cast<int>(used.size()) - 1;
  const auto rest = static_cast<std::size_t>(c.rest);
  c.tails = NewBuffer<std::uint64_t>(n * rest);
  for (std::size_t e = 0; e < n; ++e) {
    const std::uint64_t* in = all.get() + e * words;
    c.heads[e] = in[used[0]];
    for (std::size_t k = 0; k < rest; ++k) c.tails[e * rest + k] = in[used[k + 1]];
  }
  return c;
}

KeyColumn BuildColumn(const std::uint8_t* entries, int size, std::int32_t count, const SortKey& key) {
  const auto n = static_cast<std::size_t>(count);
  const auto stride = static_cast<std::size_t>(size);
  const std::uint8_t* first = entries + key.offset;
  if (key.length >= 0) return TextColumn(first, stride, n, key);
  KeyColumn c;
  const bool down = key.direction != 0;
  const std::uint64_t flip = down ? ~std::uint64_t{0} : 0;
  c.heads = NewBuffer<std::uint64_t>(n);
  c.real = key.length == -3 || key.length == -4;
  for (std::size_t e = 0; e < n; ++e) {
    const std::string_view v(reinterpret_cast<const char*>(first + e * stride), 8);
    if (c.real) {
      const double d = key.length == -3 ? bytes::GetSingle(v, 0) : bytes::GetDouble(v, 0);
      c.heads[e] = std::bit_cast<std::uint64_t>(down ? -d : d);
      continue;
    }
    std::int64_t i = 0;  // an unknown kind: every entry compares equal
    if (key.length == -1) i = bytes::GetI16(v, 0);
    else if (key.length == -2) i = bytes::GetI32(v, 0);
    else if (key.length == -5) i = bytes::GetI64(v, 0);
    c.heads[e] = (static_cast<std::uint64_t>(i) ^ (std::uint64_t{1} << 63)) ^ flip;
  }
  return c;
}

struct Item {
  std::uint64_t head;
  std::uint32_t index;
};

struct HeadLess {
  bool operator()(const Item& a, const Item& b) const { return a.head < b.head; }
};

struct WordsLess {
  const std::uint64_t* tails;
  std::size_t rest;
  bool operator()(const Item& a, const Item& b) const {
    if (a.head != b.head) return a.head < b.head;
    const std::uint64_t* x = tails + a.index * rest;
    const std::uint64_t* y = tails + b.index * rest;
    for (std::size_t w = 0; w < rest; ++w)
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
      while (i < hi && less(v[i], pivot)) ++i;
      while (j > lo && less(pivot, v[j])) --j;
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
  Buffer<Item> items;  // by position: the entry there and its head of the current key
  KeyColumn columns[3];
  bool built[3] = {};

  const KeyColumn& Column(std::size_t level) {
    if (!built[level]) {
      columns[level] = BuildColumn(entries, size, count, keys[level]);
      built[level] = true;
    }
    return columns[level];
  }

  // Whether the two entries hold identical bytes in the key of this level. Heads are
  // made from the key bytes alone, so different heads mean different bytes; integer
  // heads, and text words with the bits of their folded bytes, hold the bytes whole.
  bool SameKey(std::size_t level, const Item& x, const Item& y) const {
    const KeyColumn& c = columns[level];
    if (x.head != y.head) return false;
    if (!c.real && keys[level].length < 0) return true;
    if (c.cases) {
      if (c.cases[x.index] != c.cases[y.index]) return false;
      const auto rest = static_cast<std::size_t>(c.rest);
      const std::uint64_t* tx = c.tails.get() + x.index * rest;
      return std::equal(tx, tx + rest, c.tails.get() + y.index * rest);
    }
    const int off = keys[level].offset;
    return SameBytes(entries + static_cast<std::ptrdiff_t>(x.index) * size + off,
                     entries + static_cast<std::ptrdiff_t>(y.index) * size + off,
                     static_cast<std::size_t>(KeyBytes(keys[level])));
  }

  // Sorts positions first..last by the key of this level, then each run of entries
  // whose key bytes are identical by the next key. A run is sorted in its own
  // positions, so the items after it keep this level's heads.
  void Range(std::int32_t first, std::int32_t last, std::size_t level) {
    const KeyColumn& c = Column(level);
    Item* v = items.get();
    for (std::int32_t k = first; k <= last; ++k) v[k].head = c.heads[v[k].index];
    if (c.real) Quicksort(v, first, last, RealLess{});
    else if (c.rest == 0) Quicksort(v, first, last, HeadLess{});
    else Quicksort(v, first, last, WordsLess{c.tails.get(), static_cast<std::size_t>(c.rest)});

    if (level + 1 >= keys.size()) return;
    auto same = [&](std::int32_t a, std::int32_t b) { return SameKey(level, v[a], v[b]); };
    std::int32_t runStart = first;
    for (std::int32_t i = first + 1; i <= last + 1; ++i) {
      if (i <= last && same(i, runStart)) continue;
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
  const auto n = static_cast<std::size_t>(count);
  MultiSort s{entries, entrySize, count, keys, NewBuffer<Item>(n), {}, {}};
  for (std::size_t i = 0; i < n; ++i) s.items[i].index = static_cast<std::uint32_t>(i);
  s.Range(0, count - 1, 0);

  // Move the entries to their places in one pass through a copy.
  const auto size = static_cast<std::size_t>(entrySize);
  Buffer<std::uint8_t> sorted = NewBuffer<std::uint8_t>(n * size);
  for (std::size_t i = 0; i < n; ++i)
    std::memcpy(sorted.get() + i * size, entries + s.items[i].index * size, size);
  std::memcpy(entries, sorted.get(), n * size);
}

}  // namespace kalmira::data
