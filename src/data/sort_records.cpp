#include "data/sort_records.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string_view>
#include <type_traits>
#include <vector>

#include "console/textlib.h"
#include "data/parallel_ranges.h"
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

// The sort works on compact copies of the keys and a permutation of entry indices: the
// keys are turned into big-endian 64-bit words (text folded to upper case, integers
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

// The first n (1..8) bytes of a word loaded from memory, the others zero: a text's
// last part, padded alike in every entry.
inline std::uint64_t FirstBytes(std::uint64_t v, std::size_t n) {
  if (n >= 8) return v;
  if constexpr (std::endian::native == std::endian::big) return v & ~(~std::uint64_t{0} >> (8 * n));
  return v & ((std::uint64_t{1} << (8 * n)) - 1);
}

inline bool SameBytes(const std::uint8_t* a, const std::uint8_t* b, std::size_t n) {
  for (; n >= 8; n -= 8, a += 8, b += 8)
    if (Load64(a) != Load64(b)) return false;
  for (; n > 0; --n, ++a, ++b)
    if (*a != *b) return false;
  return true;
}

struct Item {
  std::uint64_t head;
  std::uint32_t index;
  std::uint32_t exact;  // of the key's head (see Head)
};

// An entry's first key word and 32 more bits of the key: for text keys of up to ten
// bytes the rest of the key whole (the bits of its folded bytes and its last two
// bytes), so that the two tell whether two keys hold the same bytes; for longer text
// keys a mix of the rest, which tells only when they do not.
struct Head {
  std::uint64_t key = 0;
  std::uint32_t exact = 0;
};

// One key by entry index, filled for the entries of one range at a time (a run is
// sorted by the next key only when its turn comes): its first word, and for long text
// keys the further words (rest per entry, words apart). Words that are the same in
// every entry of the range never decide a comparison there and are left out (the
// "PRODUCT " that starts every description).
struct KeyColumn {
  bool real = false;  // heads are doubles compared by value
  bool whole = false; // filled for every entry at once (words left out by all of them)
  int rest = 0;       // of the range filled last
  std::size_t restAt = 0;  // where the further words start in an entry's words
  std::size_t words = 0;
  bool exactKey = false;  // the heads tell whole whether two keys hold the same bytes
  Buffer<Head> heads;
  Buffer<std::uint64_t> tails;
  // Text keys of up to 64 bytes: which bytes were folded, one bit each. Equal words
  // and equal bits mean equal key bytes, which finds the runs without the entries.
  Buffer<std::uint64_t> cases;
};

constexpr int kMaxCaseBytes = 64;

// A whole column of at least kParallelWords key words (a millisecond's work or so) is
// made on up to four threads, one for each kWordsPerThread of them: starting a thread
// costs tens of microseconds, and the work is bound by the memory more than by the
// processor.
constexpr std::int64_t kParallelWords = 200000, kWordsPerThread = 100000;

// Text keys of up to this many bytes are told apart by their heads alone.
constexpr int kExactBytes = 10;

// The bits at the bottom of each byte of x, gathered into one byte.
inline std::uint32_t GatherBytes(std::uint64_t x) {
  return static_cast<std::uint32_t>(((x & kBytes01) * 0x0102040810204080ULL) >> 56);
}

// The rest of a text key of up to ten bytes beside its first word: which bytes were
// folded (bit 8k + w of cases: byte k of word w) and the first two bytes of its
// second word (at the top of second).
inline std::uint32_t ShortKeyRest(std::uint64_t cases, std::uint64_t second) {
  return GatherBytes(cases) | GatherBytes(cases >> 1) << 8 | static_cast<std::uint32_t>(second >> 48) << 16;
}

// A mix of the rest of a longer text key: equal keys have equal mixes.
inline std::uint32_t MixedKeyRest(std::uint64_t cases, const std::uint64_t* words, std::size_t count) {
  std::uint64_t h = (cases ^ 0x9E3779B97F4A7C15ULL) * 0xFF51AFD7ED558CCDULL;
  for (std::size_t w = 1; w < count; ++w) h = (h ^ words[w]) * 0xC4CEB9FE1A85EC53ULL;
  return static_cast<std::uint32_t>(h >> 32);
}

// The folded words of a text key for the entries of positions from..to (their items,
// or the entries themselves when whole), and in differ which words are not the same as
// firstWords. W is the number of words when it is known here (the usual keys of up to
// 32 bytes), 0 when only c.words tells.
template <std::size_t W>
void FoldTextWords(KeyColumn& c, const std::uint8_t* base, const std::uint8_t* end, std::size_t stride, int length,
                   std::uint64_t flip, const Item* v, bool whole, std::size_t from, std::size_t to,
                   const std::uint64_t* firstWords, std::uint64_t* differOut) {
  const std::size_t words = W != 0 ? W : c.words;
  std::uint64_t local[W != 0 ? W : 1] = {};
  std::uint64_t* differ = W != 0 ? local : differOut;
  for (std::size_t k = from; k < to; ++k) {
    const std::size_t e = whole ? k : v[k].index;
    const std::uint8_t* text = base + e * stride;
    std::uint64_t* out = c.tails.get() + e * words;
    std::uint64_t folded = 0;
    const bool inside = static_cast<std::size_t>(end - text) >= 8 * words;
#pragma GCC unroll 4
    for (std::size_t w = 0; w < words; ++w) {
      const std::size_t have = std::min<std::size_t>(8, static_cast<std::size_t>(length) - 8 * w);
      std::uint64_t x = 0;
      if (inside || static_cast<std::size_t>(end - text) >= 8 * w + 8) {
        x = FirstBytes(Load64(text + 8 * w), have);
      } else {  // at the very end of the entries
        std::uint8_t part[8] = {};
        for (std::size_t b = 0; b < have; ++b) part[b] = text[8 * w + b];
        x = Load64(part);
      }
      const std::uint64_t lower = LowerCaseBytes(x);
      out[w] = BigEndian(x - (lower >> 2)) ^ flip;
      differ[w] |= out[w] ^ firstWords[w];
      folded |= (lower >> 7) << w;  // bit 8k + w: byte k of word w
    }
    if (c.cases) c.cases[e] = folded;
    // The head when the first word is used, as it nearly always is.
    c.heads[e] = {out[0], words <= 2 && length <= kExactBytes ? ShortKeyRest(folded, words == 2 ? out[1] : 0)
                                                                : MixedKeyRest(folded, out, words)};
  }
  if constexpr (W != 0)
    for (std::size_t w = 0; w < W; ++w) differOut[w] |= local[w];
}

// The text key of the entries of items first..last, or of all n entries in their order
// when whole (reading the entries from start to end costs less than from a few places
// each); the keys stand stride bytes apart from base, and end is where the entries end.
void FillTextColumn(KeyColumn& c, const std::uint8_t* base, const std::uint8_t* end, std::size_t stride,
                    std::size_t n, const SortKey& key, const Item* v, std::int32_t first, std::int32_t last,
                    bool whole) {
  const int length = key.length;
  const auto words = static_cast<std::size_t>((length + 7) / 8);
  const std::uint64_t flip = key.direction != 0 ? ~std::uint64_t{0} : 0;
  if (!c.heads) {
    c.words = words;
    c.heads = NewBuffer<Head>(n);
    if (length <= kMaxCaseBytes) c.cases = NewBuffer<std::uint64_t>(n);
    c.tails = NewBuffer<std::uint64_t>(n * std::max<std::size_t>(words, 1));
  }
  const std::size_t from = whole ? 0 : static_cast<std::size_t>(first);
  const std::size_t to = whole ? n : static_cast<std::size_t>(last) + 1;
  auto entry = [&](std::size_t k) -> std::size_t { return whole ? k : v[k].index; };
  c.whole = whole;
  c.exactKey = length <= kExactBytes;
  if (words == 0) {  // a key of no bytes: all equal
    for (std::size_t k = from; k < to; ++k) {
      c.heads[entry(k)] = {};
      c.cases[entry(k)] = 0;
    }
    c.exactKey = true;
    c.rest = 0;
    c.restAt = 0;
    return;
  }
  // Every word of every entry, folded, and which word places differ between entries:
  // the first entry's words, then those of the others against them, the whole column
  // shared out among threads.
  const auto fold = [&](std::size_t a, std::size_t b, const std::uint64_t* firstWords, std::uint64_t* differ) {
    switch (words) {
      case 1: FoldTextWords<1>(c, base, end, stride, length, flip, v, whole, a, b, firstWords, differ); break;
      case 2: FoldTextWords<2>(c, base, end, stride, length, flip, v, whole, a, b, firstWords, differ); break;
      case 3: FoldTextWords<3>(c, base, end, stride, length, flip, v, whole, a, b, firstWords, differ); break;
      case 4: FoldTextWords<4>(c, base, end, stride, length, flip, v, whole, a, b, firstWords, differ); break;
      default: FoldTextWords<0>(c, base, end, stride, length, flip, v, whole, a, b, firstWords, differ); break;
    }
  };
  std::vector<std::uint64_t> differ(words, 0);
  const std::uint64_t* firstOut = c.tails.get() + entry(from) * words;
  fold(from, from + 1, firstOut, differ.data());
  const std::vector<std::uint64_t> firstWords(firstOut, firstOut + words);
  const auto others = static_cast<std::int64_t>(to - from - 1);
  const auto keyWords = others * static_cast<std::int64_t>(words);
  const std::int64_t ranges = whole && keyWords >= kParallelWords
                                  ? std::min<std::int64_t>({keyWords / kWordsPerThread, 4, RangesFor(others, 2)})
                                  : 1;
  std::vector<std::uint64_t> differs(static_cast<std::size_t>(ranges) * words, 0);
  ForEachRange(others, ranges, [&](std::int64_t r, std::int64_t a, std::int64_t b) {
    fold(from + static_cast<std::size_t>(a), from + static_cast<std::size_t>(b) + 1, firstWords.data(),
         differs.data() + static_cast<std::size_t>(r) * words);
  });
  for (std::size_t k = 0; k < differs.size(); ++k) differ[k % words] |= differs[k];
  std::vector<std::size_t> used;
  for (std::size_t w = 0; w < words; ++w)
    if (differ[w] != 0) used.push_back(w);
  if (used.empty()) used.push_back(0);
  c.rest = static_cast<int>(used.size()) - 1;
  // Words used one after the other (all of them, usually) stay where they are;
  // otherwise they go to the front of each entry's place (each moves down or stays).
  const bool together = used.back() - used.front() + 1 == used.size();
  c.restAt = together ? used.front() + 1 : 0;
  if (together && used.front() == 0) return;
  for (std::size_t k = from; k < to; ++k) {
    const std::size_t e = entry(k);
    std::uint64_t* in = c.tails.get() + e * words;
    c.heads[e].key = in[used[0]];
    if (!together)
      for (std::size_t r = 1; r < used.size(); ++r) in[r - 1] = in[used[r]];
  }
}

void FillColumn(KeyColumn& c, const std::uint8_t* entries, int size, std::int32_t count, const SortKey& key,
                const Item* v, std::int32_t first, std::int32_t last, bool whole) {
  const auto n = static_cast<std::size_t>(count);
  const auto stride = static_cast<std::size_t>(size);
  const std::uint8_t* base = entries + key.offset;
  if (key.length >= 0) {
    FillTextColumn(c, base, entries + n * stride, stride, n, key, v, first, last, whole);
    return;
  }
  const bool down = key.direction != 0;
  const std::uint64_t flip = down ? ~std::uint64_t{0} : 0;
  if (!c.heads) c.heads = NewBuffer<Head>(n);
  c.real = key.length == -3 || key.length == -4;
  c.whole = whole;
  const std::size_t from = whole ? 0 : static_cast<std::size_t>(first);
  const std::size_t to = whole ? n : static_cast<std::size_t>(last) + 1;
  for (std::size_t k = from; k < to; ++k) {
    const std::size_t e = whole ? k : v[k].index;
    const std::string_view x(reinterpret_cast<const char*>(base + e * stride), 8);
    if (c.real) {
      const double d = key.length == -3 ? bytes::GetSingle(x, 0) : bytes::GetDouble(x, 0);
      c.heads[e] = {std::bit_cast<std::uint64_t>(down ? -d : d), 0};
      continue;
    }
    std::int64_t i = 0;  // an unknown kind: every entry compares equal
    if (key.length == -1) i = bytes::GetI16(x, 0);
    else if (key.length == -2) i = bytes::GetI32(x, 0);
    else if (key.length == -5) i = bytes::GetI64(x, 0);
    c.heads[e] = {(static_cast<std::uint64_t>(i) ^ (std::uint64_t{1} << 63)) ^ flip, 0};
  }
}

// Each order also tells when two items hold the very same key words, which makes every
// comparison between them come out equal.
struct HeadLess {
  bool operator()(const Item& a, const Item& b) const { return a.head < b.head; }
  bool Same(const Item& a, const Item& b) const { return a.head == b.head; }
};

struct WordsLess {
  const std::uint64_t* tails;
  std::size_t stride, rest;
  bool operator()(const Item& a, const Item& b) const {
    if (a.head != b.head) return a.head < b.head;
    const std::uint64_t* x = tails + a.index * stride;
    const std::uint64_t* y = tails + b.index * stride;
    for (std::size_t w = 0; w < rest; ++w)
      if (x[w] != y[w]) return x[w] < y[w];
    return false;
  }
  bool Same(const Item& a, const Item& b) const {
    const std::uint64_t* x = tails + a.index * stride;
    return a.head == b.head && std::equal(x, x + rest, tails + b.index * stride);
  }
};

// Reals compare by value: NaN is neither below nor above anything, and -0 equals 0.
// Only identical bits count as the same here: NaN is "equal" to every value, but
// values "equal" to one NaN need not be equal to each other.
struct RealLess {
  bool operator()(const Item& a, const Item& b) const {
    return std::bit_cast<double>(a.head) < std::bit_cast<double>(b.head);
  }
  bool Same(const Item& a, const Item& b) const { return a.head == b.head; }
};

// An order that counts its comparisons; Same (no key word differs) is not counted.
// The count is kept in the order itself (a local of the pass, not memory the items
// might share) and added to the sort's total afterwards.
template <typename Less>
struct Counted {
  using LessType = Less;
  Less less;
  std::int64_t count = 0;
  bool operator()(const Item& a, const Item& b) {
    ++count;
    return less(a, b);
  }
  bool Same(const Item& a, const Item& b) const { return less.Same(a, b); }
};

// What the quicksort does to a range whose keys are all the same: no scan moves, so a
// pass swaps the ends inwards (reversing the range) and leaves its two halves, less
// the middle entry of an odd range, to be done alike.
void EqualKeysOrder(Item* v, std::int32_t lo, std::int32_t hi) {
  while (lo < hi) {
    std::reverse(v + lo, v + hi + 1);
    const std::int32_t half = (hi - lo + 1) / 2;
    EqualKeysOrder(v, lo, lo + half - 1);
    lo = hi - half + 1;
  }
}

template <typename Less>
bool AllSame(const Item* v, std::int32_t lo, std::int32_t hi, const Less& less) {
  for (std::int32_t k = lo + 1; k <= hi; ++k)
    if (!less.Same(v[k], v[lo])) return false;
  return true;
}

// The first steps of a partitioning pass while the part still to be scanned is wide.
// The stops of the two scans (from the left the entries not below the pivot, from the
// right those not above it) are found 64 at a time as bit masks, without a branch per
// entry, and paired in order exactly as the scans pair them. A block is read only
// while it lies wholly between the two sides, where no swap has touched it; the
// bounds of the scans are not reached there. Returns with i and j where the pass
// goes on one entry at a time.
template <std::int32_t kBlock, typename Less>
void WideStops(Item* v, std::int32_t& i, std::int32_t& j, const Item& pivot, Less& less) {
  std::uint64_t left = 0, right = 0;                   // stops not yet used
  std::int32_t leftStart = i - kBlock, rightEnd = j + kBlock;  // bit k: leftStart + k, rightEnd - k
  for (;;) {
    while (left == 0) {
      if (leftStart + 3 * kBlock > rightEnd) return;  // the next block would meet the right one
      leftStart += kBlock;
      for (std::int32_t k = 0; k < kBlock; ++k)
        left |= std::uint64_t{!less(v[leftStart + k], pivot)} << k;
    }
    while (right == 0) {
      if (leftStart + 3 * kBlock > rightEnd) return;
      rightEnd -= kBlock;
      for (std::int32_t k = 0; k < kBlock; ++k)
        right |= std::uint64_t{!less(pivot, v[rightEnd - k])} << k;
    }
    const std::int32_t a = leftStart + std::countr_zero(left);
    const std::int32_t b = rightEnd - std::countr_zero(right);
    std::swap(v[a], v[b]);
    left &= left - 1;
    right &= right - 1;
    i = a + 1;
    j = b - 1;
  }
}

struct Span {
  std::int32_t lo, hi;
};

// One turn of the partitioning quicksort's loop on the range lo..hi (lo < hi): a pair is
// put in order, a range of equal keys (common: a department shared by many items) in
// the order the passes would leave it without comparing, and any other range is
// partitioned around its middle entry, the ranges of two or more entries it leaves
// going to pending, the left one last. The pivot index follows its entry through the
// swaps, so the entry it points at never changes during a pass and is compared as a
// copy. The ranges a pass leaves are disjoint, so they may be sorted in any order with
// the same result: the range holding the positions wanted first is sorted first.
template <typename Less>
void Pass(Item* v, std::int32_t lo, std::int32_t hi, Counted<Less>& less, std::vector<Span>& pending) {
  if (hi - lo == 1) {  // the pass on two entries swaps them unless the first is below
    if (!less(v[lo], v[hi])) std::swap(v[lo], v[hi]);
    return;
  }
  if (AllSame(v, lo, hi, less)) {
    EqualKeysOrder(v, lo, hi);
    return;
  }
  std::int32_t i = lo, j = hi;
  const Item pivot = v[(static_cast<std::int64_t>(lo) + hi) / 2];
  WideStops<64>(v, i, j, pivot, less);
  WideStops<16>(v, i, j, pivot, less);
  do {
    while (i < hi && less(v[i], pivot)) ++i;
    while (j > lo && less(pivot, v[j])) --j;
    if (i < j) std::swap(v[i], v[j]);
    if (i <= j) {
      ++i;
      --j;
    }
  } while (i <= j);
  if (i < hi) pending.push_back({i, hi});
  if (lo < j) pending.push_back({lo, j});
}

// The work (entries scanned by passes) the quicksort may do on a range of n entries:
// well above the 1.4 n log2 n it takes on keys in random order, so that only a pivot
// sequence far from random runs out.
std::int64_t QuicksortBudget(std::int64_t n) {
  return 2 * n * (std::bit_width(static_cast<std::uint64_t>(n)) + 1) + 256;
}

// While only the first screen is wanted, the passes that lead to it tell when the
// quicksort is likely to run out of its budget: on keys in random order each scans
// about half the entries of the one before (2 n in all), on the orders that defeat the
// middle pivot nearly all of them, again and again. A range of at least kGuessFrom
// entries is taken to be such a one after kHeavyPasses passes in a row that each scan
// at least 95 % of the one before (and an eighth of the range), or after scanning
// kGuessWork times its size.
constexpr std::int64_t kGuessFrom = 2048;
constexpr int kHeavyPasses = 3;
constexpr std::int64_t kGuessWork = 16;

// The order by key and then by entry index, a strict one. When no two keys are equal
// this is the one sorted order, which is what the quicksort would have left; otherwise
// it puts equal keys in record order. Reals order NaN after every value here.
template <typename Less>
struct KeyThenIndex {
  Counted<Less>& less;
  bool KeyLess(const Item& a, const Item& b) {
    if constexpr (std::is_same_v<Less, RealLess>) {
      const bool na = std::isnan(std::bit_cast<double>(a.head)), nb = std::isnan(std::bit_cast<double>(b.head));
      if (na || nb) return !na && nb;
    }
    return less(a, b);
  }
  bool operator()(const Item& a, const Item& b) {
    if (KeyLess(a, b)) return true;
    if (KeyLess(b, a)) return false;
    return a.index < b.index;
  }
};

// Sorts a first part of lo..hi, at least k items when it can: those whose key is not
// above that of an item chosen from an evenly spread sample, so that they all come
// before the rest. Returns how many are sorted (all of them for a short range).
template <typename Order>
std::int32_t SortFirstPart(Item* v, std::int32_t lo, std::int32_t hi, std::int32_t k, Order& order) {
  constexpr std::int64_t kSample = 1024;
  const std::int64_t n = std::int64_t{hi} - lo + 1;
  const std::int64_t rank = 2 * k * kSample / std::max<std::int64_t>(n, 1) + 8;
  if (n < 8 * kSample || rank >= kSample / 2) {
    std::sort(v + lo, v + hi + 1, order);
    return static_cast<std::int32_t>(n);
  }
  std::vector<Item> sample(static_cast<std::size_t>(kSample));
  for (std::int64_t i = 0; i < kSample; ++i) sample[static_cast<std::size_t>(i)] = v[lo + i * n / kSample];
  std::nth_element(sample.begin(), sample.begin() + rank, sample.end(), order);
  const Item bound = sample[static_cast<std::size_t>(rank)];
  Item* const mid = std::partition(v + lo, v + hi + 1, [&](const Item& x) { return !order.KeyLess(bound, x); });
  const auto first = static_cast<std::int32_t>(mid - (v + lo));
  if (first < k) {  // too few below the bound: everything
    std::sort(v + lo, v + hi + 1, order);
    return static_cast<std::int32_t>(n);
  }
  std::sort(v + lo, mid, order);
  return first;
}

// The sort of one range by the key of one level, done in steps: the quicksort's passes
// on the ranges still pending, leftmost first, and then, range by range from the left,
// the runs of identical key bytes sorted by the next level. Positions before runsDone
// are in their final order.
//
// A range whose quicksort runs out of its budget is ordered by key and entry index
// instead (keyIndex): its pending ranges are then parts of that order still to be
// sorted. While only the first screen is wanted, passes that scan too much for it make
// the range take that order at once (guessed), keeping the quicksort's state; the rest
// of the quicksort is made when the whole order is wanted, and the range goes back to
// its order when it finishes within the budget after all.
struct Level {
  std::size_t level = 0;
  std::int32_t lo = 0, hi = -1;
  std::vector<Span> pending;  // disjoint, the leftmost at the back
  std::int64_t work = 0, budget = 0;
  std::int32_t runsDone = 0;
  Level* child = nullptr;  // the run being sorted by the next key
  bool keyIndex = false;
  bool guessed = false;
  std::int64_t lastScan = 0;  // entries the last pass scanned
  int heavy = 0;              // passes in a row that scanned nearly as many as the one before
  std::vector<Item> savedItems;    // the quicksort's positions lo..hi when guessed
  std::vector<Span> savedPending;  // and its pending ranges
  std::int64_t savedWork = 0;

  // The first position not yet in this level's order.
  std::int32_t Settled() const { return pending.empty() ? hi + 1 : pending.back().lo; }
  bool Done() const { return runsDone > hi; }
  // The first position not yet in its final order.
  std::int32_t Final() const { return child ? child->Final() : runsDone; }
};

struct MultiSort {
  const std::uint8_t* entries;
  int size;
  std::int32_t count;
  std::vector<SortKey> keys;
  Buffer<Item> items;  // by position: the entry there and its head of the current key
  KeyColumn columns[3];
  SortStats stats;
  Level levels[3];  // the range being sorted at each level
  Level& root = levels[0];
  std::int32_t target = 0;           // the positions being put in order now
  std::vector<std::uint32_t> given;  // the entries of the positions whose order was asked for
  struct Range {
    std::size_t level;
    std::int32_t lo, hi;
  };
  std::vector<Range> recordOrdered;  // the ranges counted in stats.recordOrderRanges
  bool disturbed = false;            // a range was ordered afresh since they were given
  bool reordered = false;            // and one of them changed

  template <typename F>
  void WithLess(std::size_t level, F&& f) {
    const KeyColumn& c = columns[level];
    auto run = [&](auto less) {
      f(less);
      stats.comparisons += less.count;
    };
    if (c.real) run(Counted<RealLess>{RealLess{}});
    else if (c.rest == 0) run(Counted<HeadLess>{HeadLess{}});
    else run(Counted<WordsLess>{WordsLess{c.tails.get() + c.restAt, c.words, static_cast<std::size_t>(c.rest)}});
  }

  // Whether the two entries hold identical bytes in the key of this level. Heads are
  // made from the key bytes alone, so different heads mean different bytes; integer
  // heads, and text words with the bits of their folded bytes, hold the bytes whole.
  bool SameKey(std::size_t level, const Item& x, const Item& y) const {
    const KeyColumn& c = columns[level];
    if (x.head != y.head) return false;
    if (!c.real && keys[level].length < 0) return true;
    if (x.exact != y.exact) return false;
    if (c.exactKey) return true;
    if (c.cases) {
      if (c.cases[x.index] != c.cases[y.index]) return false;
      const auto rest = static_cast<std::size_t>(c.rest);
      const std::uint64_t* tails = c.tails.get() + c.restAt;
      const std::uint64_t* tx = tails + x.index * c.words;
      return std::equal(tx, tx + rest, tails + y.index * c.words);
    }
    const int off = keys[level].offset;
    return SameBytes(entries + static_cast<std::ptrdiff_t>(x.index) * size + off,
                     entries + static_cast<std::ptrdiff_t>(y.index) * size + off,
                     static_cast<std::size_t>(KeyBytes(keys[level])));
  }

  // Positions first..last to be sorted by the key of this level. A run is sorted in its
  // own positions, so the items after it keep the heads of the level above.
  void Start(Level& t, std::size_t level, std::int32_t first, std::int32_t last) {
    t.level = level;
    t.lo = first;
    t.hi = last;
    t.runsDone = first;
    t.work = 0;
    t.budget = QuicksortBudget(last - first + 1);
    t.pending.clear();
    t.child = nullptr;
    t.keyIndex = t.guessed = false;
    t.lastScan = 0;
    t.heavy = 0;
    t.savedItems.clear();
    t.savedPending.clear();
    KeyColumn& c = columns[level];
    Item* v = items.get();
    // A level's column is filled for every entry at once when the whole order is
    // wanted, and run by run while only the first positions are.
    const bool whole = level == 0 || target >= count;
    if (!c.whole) FillColumn(c, entries, size, count, keys[level], v, first, last, whole);
    for (std::int32_t k = first; k <= last; ++k) {
      const Head& h = c.heads[v[k].index];
      v[k].head = h.key;
      v[k].exact = h.exact;
    }
    if (first < last) t.pending.push_back({first, last});
  }

  // The heads of this level's key for positions lo..hi of v (a run sorted by the next
  // key holds that key's heads).
  void LevelHeads(const Level& t, Item* v, std::int32_t lo, std::int32_t hi) const {
    const KeyColumn& c = columns[t.level];
    for (std::int32_t k = lo; k <= hi; ++k) {
      const Head& h = c.heads[v[k].index];
      v[k].head = h.key;
      v[k].exact = h.exact;
    }
  }

  // The range to be ordered by key and entry index; the runs of the next key are sorted
  // afresh.
  void FallBack(Level& t, bool guess) {
    ForgetRuns(t);
    LevelHeads(t, items.get(), t.lo, t.hi);
    t.child = nullptr;
    t.pending.assign(1, Span{t.lo, t.hi});
    t.runsDone = t.lo;
    t.keyIndex = true;
    t.guessed = guess;
    disturbed = true;
  }

  // Counts the range when it holds equal keys now in record order. The runs in it may
  // hold the next key's heads by now: this level's are taken from its column.
  void CountRecordOrder(Level& t) {
    const KeyColumn& c = columns[t.level];
    const auto at = [&](std::int32_t k) {
      const std::uint32_t index = items[static_cast<std::size_t>(k)].index;
      const Head& h = c.heads[index];
      return Item{h.key, index, h.exact};
    };
    bool distinct = true;
    WithLess(t.level, [&](auto& less) {
      KeyThenIndex<typename std::remove_reference_t<decltype(less)>::LessType> order{less};
      Item before = at(t.lo);
      for (std::int32_t k = t.lo + 1; k <= t.hi && distinct; ++k) {
        const Item item = at(k);
        if (!order.KeyLess(before, item)) distinct = false;
        before = item;
      }
    });
    if (distinct) return;
    recordOrdered.push_back({t.level, t.lo, t.hi});
    stats.recordOrderRanges = static_cast<std::int32_t>(recordOrdered.size());
  }

  // The runs inside a range that is ordered afresh are sorted again: what was counted
  // of them no longer holds.
  void ForgetRuns(const Level& t) {
    std::erase_if(recordOrdered,
                  [&](const Range& r) { return r.level > t.level && r.lo >= t.lo && r.hi <= t.hi; });
    stats.recordOrderRanges = static_cast<std::int32_t>(recordOrdered.size());
  }

  // Sorts the leftmost pending part of a range in key and index order, or, while only
  // the first positions are wanted, a first part of it holding those before m.
  void OrderKeyIndexPart(Level& t, std::int32_t m) {
    const Span r = t.pending.back();
    t.pending.pop_back();
    const std::int64_t first = std::max<std::int64_t>(256, 2 * std::int64_t{m - r.lo});
    Item* v = items.get();
    WithLess(t.level, [&](auto& less) {
      KeyThenIndex<typename std::remove_reference_t<decltype(less)>::LessType> order{less};
      if (target >= count) {
        std::sort(v + r.lo, v + r.hi + 1, order);
        return;
      }
      const std::int32_t done = SortFirstPart(v, r.lo, r.hi, static_cast<std::int32_t>(std::min<std::int64_t>(first, r.hi - r.lo + 1)), order);
      if (r.lo + done <= r.hi) t.pending.push_back({r.lo + done, r.hi});
    });
    if (t.pending.empty() && !t.guessed) CountRecordOrder(t);
  }

  // The rest of the quicksort of a guessed range: when it runs out of its budget the
  // guess was right; otherwise the range takes the quicksort's order after all.
  void Resolve(Level& t) {
    t.guessed = false;
    std::vector<Item> s = std::move(t.savedItems);
    std::vector<Span> pend;
    for (const Span& r : t.savedPending) pend.push_back({r.lo - t.lo, r.hi - t.lo});
    t.savedPending.clear();
    Item* v = s.data();
    LevelHeads(t, v - t.lo, t.lo, t.hi);
    std::int64_t work = t.savedWork;
    bool outOfBudget = false;
    WithLess(t.level, [&](auto& less) {
      while (!pend.empty()) {
        const Span r = pend.back();
        pend.pop_back();
        work += r.hi - r.lo + 1;
        if (work > t.budget) {
          outOfBudget = true;
          return;
        }
        Pass(v, r.lo, r.hi, less, pend);
      }
    });
    if (outOfBudget) {
      if (t.pending.empty()) CountRecordOrder(t);
      return;
    }
    ForgetRuns(t);
    std::copy(s.begin(), s.end(), items.get() + t.lo);
    t.work = work;
    t.keyIndex = false;
    t.pending.clear();
    t.child = nullptr;
    t.runsDone = t.lo;
    disturbed = true;
  }

  // Passes until the positions before m are in this level's order; false when the
  // range was set to be ordered otherwise (see Level).
  bool Advance(Level& t, std::int32_t m) {
    Item* v = items.get();
    while (!t.pending.empty() && t.pending.back().lo < m) {
      if (t.keyIndex) {
        OrderKeyIndexPart(t, m);
        continue;
      }
      const Span r = t.pending.back();
      const std::int64_t n = std::int64_t{t.hi} - t.lo + 1;
      const std::int64_t scan = std::int64_t{r.hi} - r.lo + 1;
      t.heavy = 20 * scan >= 19 * t.lastScan && 8 * scan >= n ? t.heavy + 1 : 0;
      t.lastScan = scan;
      if (target < count && n >= kGuessFrom && t.work + scan <= t.budget &&
          (t.heavy > kHeavyPasses || t.work + scan > kGuessWork * n)) {

        t.savedItems.assign(v + t.lo, v + t.hi + 1);
        t.savedPending = t.pending;
        t.savedWork = t.work;
        FallBack(t, true);
        return false;
      }
      t.pending.pop_back();
      t.work += scan;
      if (t.work > t.budget) {
        FallBack(t, false);
        return false;
      }
      WithLess(t.level, [&](auto& less) { Pass(v, r.lo, r.hi, less, t.pending); });
    }
    return true;
  }

  // Puts the positions before m (of the level's range) in their final order.
  void Settle(Level& t, std::int32_t m) {
    m = std::min(m, t.hi + 1);
    Item* v = items.get();
    for (;;) {
      // A guess is checked before the range can be left: once the whole order is
      // wanted, when the positions wanted reach its end, or when its parts are sorted.
      if (t.guessed && (target >= count || m > t.hi || t.pending.empty())) Resolve(t);
      if (t.runsDone >= m) return;
      if (t.child) {
        Settle(*t.child, m);
        if (!t.child->Done()) return;  // the positions wanted lie inside the run
        t.runsDone = t.child->hi + 1;
        t.child = nullptr;
        continue;
      }
      if (t.level + 1 >= keys.size()) {
        if (Advance(t, m)) t.runsDone = t.Settled();
        continue;
      }
      // The run of identical key bytes that starts at the first position not done.
      const std::int32_t s = t.runsDone;
      if (!Advance(t, s + 1)) continue;
      std::int32_t e = s;
      bool fellBack = false;
      while (e < t.hi) {
        if (!Advance(t, e + 2)) {
          fellBack = true;
          break;
        }
        if (!SameKey(t.level, v[e + 1], v[s])) break;
        ++e;
      }
      if (fellBack) continue;
      if (e == s) {
        t.runsDone = s + 1;
        continue;
      }
      // One run at a time is sorted at each level: its place is kept, with the room
      // its pending ranges took.
      t.child = &levels[t.level + 1];
      Start(*t.child, t.level + 1, s, e);
    }
  }
};

// Moves the entries to their places along the cycles of the permutation, each entry
// once; a position done is marked in its item.
template <typename Copy>
void MoveAlongCycles(std::uint8_t* entries, std::size_t size, Item* items, std::size_t n, Copy copy) {
  constexpr std::uint32_t kPlaced = ~std::uint32_t{0};
  auto at = [&](std::size_t i) { return entries + i * size; };
  std::vector<std::uint8_t> held(size);
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint32_t from = items[i].index;
    if (from == kPlaced) continue;
    if (from == i) {
      items[i].index = kPlaced;
      continue;
    }
    copy(held.data(), at(i));
    std::size_t j = i;
    for (;;) {
      const std::size_t k = items[j].index;
      items[j].index = kPlaced;
      if (k == i) {
        copy(at(j), held.data());
        break;
      }
      copy(at(j), at(k));
      j = k;
    }
  }
}

}  // namespace

int CompareByKey(const std::uint8_t* a, const std::uint8_t* b, const SortKey& key) {
  const int c = CompareAscending(a, b, key);
  return key.direction == 0 ? c : -c;
}

struct StagedSort::State : MultiSort {};

StagedSort::StagedSort(const std::uint8_t* entries, int entrySize, std::int32_t count, std::span<const SortKey> keys)
    : s_(std::make_unique<State>()) {
  State& s = *s_;
  s.entries = entries;
  s.size = entrySize;
  s.count = std::max<std::int32_t>(count, 0);
  if (entries == nullptr || entrySize <= 0) s.count = 0;
  if (keys.size() > 3) keys = keys.first(3);
  // Only keys that lie inside the entry are read: the list ends at one that does not.
  std::size_t fit = 0;
  while (fit < keys.size() && keys[fit].offset >= 0 &&
         std::int64_t{keys[fit].offset} + KeyBytes(keys[fit]) <= entrySize)
    ++fit;
  s.keys.assign(keys.begin(), keys.begin() + static_cast<std::ptrdiff_t>(fit));
  const auto n = static_cast<std::size_t>(s.count);
  s.items = NewBuffer<Item>(n);
  for (std::size_t i = 0; i < n; ++i) s.items[i].index = static_cast<std::uint32_t>(i);
  if (s.count >= 2 && !s.keys.empty()) s.Start(s.root, 0, 0, s.count - 1);
  else s.root.runsDone = s.count;  // nothing to sort: every position is final
  s.root.hi = std::max(s.root.hi, s.count - 1);
}

StagedSort::~StagedSort() = default;

void StagedSort::SettleFirst(std::int32_t m) {
  State& s = *s_;
  m = std::clamp<std::int32_t>(m, 0, s.count);
  // The positions given before are settled again with the new ones, so that a range
  // ordered afresh meanwhile shows whether it changed them.
  const auto given = static_cast<std::int32_t>(s.given.size());
  s.target = std::max(m, given);
  if (!s.root.Done()) s.Settle(s.root, s.target);
  if (s.disturbed) {
    for (std::int32_t p = 0; p < given; ++p)
      if (s.items[static_cast<std::size_t>(p)].index != s.given[static_cast<std::size_t>(p)]) s.reordered = true;
    s.disturbed = false;
  }
  if (s.root.Done()) {  // final: nothing can change any more
    s.given.clear();
    s.given.shrink_to_fit();
    return;
  }
  for (std::int32_t p = given; p < m; ++p) s.given.push_back(s.items[static_cast<std::size_t>(p)].index);
}

std::int32_t StagedSort::Settled() const { return s_->root.Done() ? s_->count : s_->root.Final(); }

std::int32_t StagedSort::EntryAt(std::int32_t position) const {
  return static_cast<std::int32_t>(s_->items[static_cast<std::size_t>(position)].index);
}

bool StagedSort::Reordered() const { return s_->reordered; }

const SortStats& StagedSort::Stats() const { return s_->stats; }

void StagedSort::Apply(std::uint8_t* entries) {
  SettleFirst(s_->count);
  const auto n = static_cast<std::size_t>(s_->count);
  const auto size = static_cast<std::size_t>(s_->size);
  if (n < 2) return;
  if (size == 64) {  // every listing's entry: copies of a known size, without a call
    MoveAlongCycles(entries, size, s_->items.get(), n, [](std::uint8_t* to, const std::uint8_t* from) {
      std::memcpy(to, from, 64);
    });
  } else {
    MoveAlongCycles(entries, size, s_->items.get(), n, [size](std::uint8_t* to, const std::uint8_t* from) {
      std::memcpy(to, from, size);
    });
  }
  s_->count = 0;  // the order is spent
  s_->root.runsDone = 0;
  s_->root.hi = -1;
}

const std::uint8_t* StagedEntry(StagedSort& sort, const std::uint8_t* entries, int entrySize, std::int32_t count,
                                std::int32_t i) {
  const auto size = static_cast<std::size_t>(entrySize);
  if (i > count) return entries + static_cast<std::size_t>(i - 1) * size;  // a free slot
  if (sort.Settled() < i) sort.SettleFirst(i);
  return entries + static_cast<std::size_t>(sort.EntryAt(i - 1)) * size;
}

bool CompleteStagedSort(std::unique_ptr<StagedSort>& sort, std::uint8_t* entries) {
  if (!sort) return false;
  sort->SettleFirst(std::numeric_limits<std::int32_t>::max());
  const bool changed = sort->Reordered();
  sort->Apply(entries);
  sort.reset();
  return changed;
}

SortStats SortRecords(std::uint8_t* entries, int entrySize, std::int32_t count,
                      std::span<const SortKey> keys) {
  if (count < 2 || entrySize <= 0 || entries == nullptr) return {};
  StagedSort sort(entries, entrySize, count, keys);
  sort.Apply(entries);
  return sort.Stats();
}

std::int32_t LastDescribedEntry(const std::uint8_t* entries, int entrySize, std::int32_t slots, int offset,
                                int width) {
  for (std::int32_t i = slots; i >= 1; --i) {
    const std::uint8_t* entry = entries + static_cast<std::size_t>(i - 1) * entrySize;
    if (!console::IsBlank(EntryText(entry, offset, width))) return i;
  }
  return 0;
}

}  // namespace kalmira::data
