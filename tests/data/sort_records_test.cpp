#include "data/sort_records.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "support/fixture_bytes.h"

namespace kalmira::data {
namespace {

using testing::Hex;
using testing::Pad;

// Entries of 16 bytes: dept (0, 6), description (6, 6), record number (12, 4).
constexpr int kSize = 16;
const SortKey kDeptKey{0, 6, 0}, kDescrKey{6, 6, 0};

std::vector<std::uint8_t> Entries(const std::vector<std::pair<std::string, std::string>>& rows) {
  std::vector<std::uint8_t> out(rows.size() * kSize, 0);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const std::string t = Pad(rows[i].first, 6) + Pad(rows[i].second, 6);
    std::memcpy(&out[i * kSize], t.data(), 12);
    out[i * kSize + 12] = static_cast<std::uint8_t>(i + 1);
  }
  return out;
}

std::vector<int> RecordOrder(const std::vector<std::uint8_t>& e) {
  std::vector<int> order;
  for (std::size_t i = 0; i < e.size(); i += kSize) order.push_back(e[i + 12]);
  return order;
}

TEST(SortRecords, EqualFirstKeysOfDifferentCaseFormSeparateRuns) {
  // roses/ROSES compare equal for the first key, so the quicksort decides their order
  // (traced by hand: records 3, 4, 1, 2); the runs for the second key are by byte
  // equality, and no two neighbours are byte-equal here, so nothing is re-sorted.
  auto e = Entries({{"roses", "B"}, {"ROSES", "A"}, {"roses", "A"}, {"ROSES", "B"}});
  const SortKey keys[] = {kDeptKey, kDescrKey};
  SortRecords(e.data(), kSize, 4, keys);
  EXPECT_EQ(RecordOrder(e), (std::vector<int>{3, 4, 1, 2}));

  // Byte-equal departments do form a run and are sorted by description inside it.
  auto f = Entries({{"TULIP", "b"}, {"roses", "Z"}, {"roses", "a"}, {"ASTER", "x"}, {"roses", "M"}});
  SortRecords(f.data(), kSize, 5, keys);
  EXPECT_EQ(RecordOrder(f), (std::vector<int>{4, 3, 5, 2, 1}));
}

TEST(SortRecords, SingleKeyLeavesEqualEntriesInTheQuicksortsOrder) {
  // Three equal departments: the pivot swaps make the order 3, 2, 1 (traced by hand),
  // not record order.
  auto e = Entries({{"ROSES", "a"}, {"ROSES", "b"}, {"ROSES", "c"}});
  const SortKey keys[] = {kDeptKey};
  SortRecords(e.data(), kSize, 3, keys);
  EXPECT_EQ(RecordOrder(e), (std::vector<int>{3, 2, 1}));
}

TEST(SortRecords, FoldsLettersOnlyAndComparesOtherBytesUnsigned) {
  auto e = Entries({{"b", ""}, {"\xE9", ""}, {"A", ""}, {"[", ""}, {"a1", ""}});
  const SortKey keys[] = {kDeptKey};
  SortRecords(e.data(), kSize, 5, keys);
  // "A" < "a1" < "b" < "[" (0x5B after folding 'B' = 0x42) < 0xE9
  EXPECT_EQ(RecordOrder(e), (std::vector<int>{3, 5, 1, 4, 2}));
}

TEST(SortRecords, NumericKeysAndDescendingDirection) {
  struct Case { int length; std::string a, b; };  // a < b by value
  const Case cases[] = {
      {-1, Hex("ff ff"), Hex("01 00")},                                       // -1 < 1
      {-2, Hex("00 00 00 80"), Hex("ff ff ff 7f")},                           // int32 min < max
      {-3, Hex("00 00 80 bf"), Hex("00 00 00 3f")},                           // -1.0f < 0.5f
      {-4, Hex("00 00 00 00 00 00 f0 bf"), Hex("00 00 00 00 00 00 00 00")},   // -1.0 < 0.0
      {-5, Hex("ff ff ff ff ff ff ff ff"), Hex("10 27 00 00 00 00 00 00")},   // -1 < 10000
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    std::vector<std::uint8_t> e(2 * kSize, 0);
    std::memcpy(&e[0], c.b.data(), c.b.size());
    e[12] = 1;
    std::memcpy(&e[kSize], c.a.data(), c.a.size());
    e[kSize + 12] = 2;
    SortKey up{0, c.length, 0};
    SortRecords(e.data(), kSize, 2, std::span(&up, 1));
    EXPECT_EQ(RecordOrder(e), (std::vector<int>{2, 1}));
    SortKey down{0, c.length, 1};
    SortRecords(e.data(), kSize, 2, std::span(&down, 1));
    EXPECT_EQ(RecordOrder(e), (std::vector<int>{1, 2}));
  }
}

// The oracle: the multi-key sort exactly as first written, entries moved whole through a
// swap buffer, every comparison decoding its values again, plain recursion into both
// ranges (left first) and the runs of byte-identical key bytes sorted by the next key.
namespace reference {

int Fold(std::uint8_t c) { return c >= 'a' && c <= 'z' ? c - 32 : c; }

template <typename T>
T Load(const std::uint8_t* p) {
  T v;
  std::memcpy(&v, p, sizeof v);  // the test hosts are little-endian, like the files
  return v;
}

template <typename T>
int Order(T a, T b) {
  return a < b ? -1 : (b < a ? 1 : 0);
}

long long comparisons = 0;  // made by Compare since the last reset

int Compare(const std::uint8_t* a, const std::uint8_t* b, const SortKey& key) {
  ++comparisons;
  const std::uint8_t* pa = a + key.offset;
  const std::uint8_t* pb = b + key.offset;
  int c = 0;
  if (key.length >= 0) {
    for (int i = 0; i < key.length && c == 0; ++i)
      if (Fold(pa[i]) != Fold(pb[i])) c = Fold(pa[i]) < Fold(pb[i]) ? -1 : 1;
  } else if (key.length == -1) {
    c = Order(Load<std::int16_t>(pa), Load<std::int16_t>(pb));
  } else if (key.length == -2) {
    c = Order(Load<std::int32_t>(pa), Load<std::int32_t>(pb));
  } else if (key.length == -3) {
    c = Order(Load<float>(pa), Load<float>(pb));
  } else if (key.length == -4) {
    c = Order(Load<double>(pa), Load<double>(pb));
  } else if (key.length == -5) {
    c = Order(Load<std::int64_t>(pa), Load<std::int64_t>(pb));
  }
  return key.direction == 0 ? c : -c;
}

int Bytes(const SortKey& key) {
  if (key.length >= 0) return key.length;
  const int widths[] = {2, 4, 4, 8, 8};
  return key.length >= -5 ? widths[-key.length - 1] : 0;
}

struct Sort {
  std::uint8_t* base;
  int size;
  std::vector<std::uint8_t> tmp;

  std::uint8_t* At(int i) { return base + static_cast<std::ptrdiff_t>(i) * size; }
  void Swap(int i, int j) {
    std::memcpy(tmp.data(), At(i), size);
    std::memcpy(At(i), At(j), size);
    std::memcpy(At(j), tmp.data(), size);
  }
  void Quicksort(int lo, int hi, const SortKey& key) {
    if (lo == hi) return;
    int i = lo, j = hi, p = (lo + hi) / 2;
    do {
      while (Compare(At(i), At(p), key) < 0 && i < hi) ++i;
      while (Compare(At(j), At(p), key) > 0 && j > lo) --j;
      if (i < j) {
        Swap(i, j);
        if (p == i) p = j;
        else if (p == j) p = i;
      }
      if (i <= j) { ++i; --j; }
    } while (i <= j);
    if (lo < j) Quicksort(lo, j, key);
    if (i < hi) Quicksort(i, hi, key);
  }
  void Range(int first, int last, const std::vector<SortKey>& keys, std::size_t level) {
    Quicksort(first, last, keys[level]);
    if (level + 1 == keys.size()) return;
    const int off = keys[level].offset, len = Bytes(keys[level]);
    int run = first;
    for (int i = first + 1; i <= last + 1; ++i) {
      if (i <= last && std::memcmp(At(i) + off, At(run) + off, len) == 0) continue;
      if (i - 1 > run) Range(run, i - 1, keys, level + 1);
      run = i;
    }
  }
};

void SortRecords(std::uint8_t* entries, int size, int count, std::span<const SortKey> keys) {
  if (count < 2 || keys.empty()) return;
  Sort s{entries, size, std::vector<std::uint8_t>(static_cast<std::size_t>(size))};
  s.Range(0, count - 1, std::vector<SortKey>(keys.begin(), keys.begin() + std::min<std::size_t>(keys.size(), 3)), 0);
}

}  // namespace reference

// Random entries of 56 bytes: two texts (0, 6) and (6, 17), int16 at 23, int32 at 25, single
// at 29, double at 33, currency at 41, the entry's number at 49 (never a key, so every
// entry is distinguishable and any difference in the order of equal keys shows).
struct Field { int offset, length; };
constexpr Field kFields[] = {{0, 6}, {6, 17}, {23, -1}, {25, -2}, {29, -3}, {33, -4}, {41, -5}};
constexpr int kRandomSize = 56;

template <typename T>
std::string Raw(T v) {
  return std::string(reinterpret_cast<const char*>(&v), sizeof v);
}

// Value pools per field: few distinct values make long runs of equal keys; case pairs
// are equal for the quicksort but split the runs; blank sentinels, extremes, -0, NaN and
// infinities for the numbers, bytes above 127 and the neighbours of a-z for the texts.
std::vector<std::string> Pool(int field, std::mt19937& rng) {
  std::vector<std::string> all;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  switch (field) {
    case 0: all = {"roses", "ROSES", "Roses", "fern", "FERN", "", "\xE9x", "[a", "`z", "{A", "a", "A"}; break;
    case 1: all = {"Red roses 12", "RED ROSES 12", "red roses 12 stem", "Red roses 12 Stem",
                   "Red roses", "red", "", "Zinnia", "zinnia \xFF", "Red roses 12 stem!"}; break;
    case 2: for (int v : {-32767, -32768, 32767, -1, 0, 1, 7, 256}) all.push_back(Raw(static_cast<std::int16_t>(v))); break;
    case 3: for (std::int64_t v : {-2147483647LL, -2147483648LL, 2147483647LL, -1LL, 0LL, 1LL, 65536LL})
              all.push_back(Raw(static_cast<std::int32_t>(v)));
            break;
    case 4: for (double v : {-3.4028234663852886e38, 0.0, -0.0, 1.5, -1.5, 1e-40, nan, inf, -inf, 0.1})
              all.push_back(Raw(static_cast<float>(v)));
            // A signalling NaN and the quiet NaN it becomes as a double: different bytes.
            all.push_back(Hex("01 00 80 7f"));
            all.push_back(Hex("01 00 c0 7f"));
            break;
    case 5: for (double v : {-1.7976931348623157e308, 0.0, -0.0, 1.5, -1.5, 5e-324, nan, -nan, inf, -inf, 0.1})
              all.push_back(Raw(v));
            break;
    case 6: for (std::int64_t v : {std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max(),
                                   std::int64_t{-1}, std::int64_t{0}, std::int64_t{10000}, std::int64_t{1} << 40})
              all.push_back(Raw(v));
            break;
  }
  std::shuffle(all.begin(), all.end(), rng);
  all.resize(1 + rng() % all.size());  // 1 .. all values in use
  return all;
}

TEST(SortRecords, SameBytesAsTheReferenceSortForRandomInputs) {
  std::mt19937 rng(20240611);
  for (int round = 0; round < 3000; ++round) {
    const int count = round < 8 ? round : static_cast<int>(rng() % (rng() % 4 == 0 ? 2001 : 200));
    const bool randomBytes = rng() % 8 == 0;  // every byte value, hardly any equal keys
    std::vector<std::vector<std::string>> pools;
    for (int f = 0; f < 7; ++f) pools.push_back(Pool(f, rng));
    // Entries after the sorted ones must stay as they are; without any, a key at the end
    // of the last entry ends where the memory does (a sanitizer build checks the reads).
    const int after = round % 2 == 0 ? 2 : 0;
    std::vector<std::uint8_t> e(static_cast<std::size_t>(count + after) * kRandomSize);
    for (std::size_t i = 0; i < e.size(); ++i) e[i] = static_cast<std::uint8_t>(rng());
    for (int n = 0; n < count && !randomBytes; ++n) {
      std::uint8_t* entry = &e[static_cast<std::size_t>(n) * kRandomSize];
      for (int f = 0; f < 7; ++f) {
        const std::string& v = pools[f][rng() % pools[f].size()];
        const int width = kFields[f].length >= 0 ? kFields[f].length : static_cast<int>(v.size());
        std::memset(entry + kFields[f].offset, ' ', width);
        std::memcpy(entry + kFields[f].offset, v.data(), std::min<std::size_t>(v.size(), width));
      }
    }
    for (int n = 0; n < count + after; ++n) std::memcpy(&e[static_cast<std::size_t>(n) * kRandomSize + 49], &n, 4);

    // 1..4 keys (the fourth is ignored) of the fields, now and then a text key over any
    // bytes of the entry (the entry's number too), descending by any non-zero direction.
    std::vector<SortKey> keys(1 + rng() % 4);
    for (SortKey& k : keys) {
      if (rng() % 30 == 0) {
        k.offset = static_cast<int>(rng() % 49);
        k.length = -6;  // no kind: every entry compares equal
      } else if (rng() % 6 == 0) {
        k.offset = static_cast<int>(rng() % kRandomSize);
        k.length = static_cast<int>(rng() % (kRandomSize + 1 - k.offset));
      } else {
        const Field& f = kFields[rng() % 7];
        k.offset = f.offset;
        k.length = f.length;
      }
      const int directions[] = {0, 0, 1, -1, 7};
      k.direction = directions[rng() % 5];
    }

    auto expected = e;
    reference::SortRecords(expected.data(), kRandomSize, count, keys);
    // In steps: the first positions asked for are final before the rest is sorted.
    if (count > 0 && round % 3 == 0) {
      StagedSort staged(e.data(), kRandomSize, count, keys);
      const auto first = static_cast<std::int32_t>(rng() % static_cast<unsigned>(count) + 1);
      staged.SettleFirst(first);
      ASSERT_GE(staged.Settled(), first);
      for (std::int32_t p = 0; p < first; ++p)
        ASSERT_EQ(0, std::memcmp(&e[static_cast<std::size_t>(staged.EntryAt(p)) * kRandomSize],
                                 &expected[static_cast<std::size_t>(p) * kRandomSize], kRandomSize))
            << "round " << round << ", position " << p << " of " << first;
      staged.SettleFirst(count);
      ASSERT_EQ(staged.Settled(), count);
      EXPECT_FALSE(staged.Reordered());
    }
    SortRecords(e.data(), kRandomSize, count, keys);
    ASSERT_EQ(e, expected) << "round " << round << ", " << count << " entries, " << keys.size() << " keys";
  }
}

TEST(SortRecords, LargeSortedReversedAndEqualInputs) {
  const int n = 100000;
  for (int shape = 0; shape < 3; ++shape) {
    SCOPED_TRACE(shape);
    std::vector<std::uint8_t> e(static_cast<std::size_t>(n) * kSize, ' ');
    for (int i = 0; i < n; ++i) {
      const int v = shape == 0 ? i : shape == 1 ? n - i : 7;
      const std::string t = std::to_string(1000000 + v);
      std::memcpy(&e[static_cast<std::size_t>(i) * kSize], t.data(), 7);
      std::memcpy(&e[static_cast<std::size_t>(i) * kSize + 12], &i, 4);
    }
    const SortKey key{0, 7, 0};
    SortRecords(e.data(), kSize, n, std::span(&key, 1));
    for (int i = 1; i < n; ++i)
      ASSERT_LE(CompareByKey(&e[(i - 1) * std::size_t{kSize}], &e[i * std::size_t{kSize}], key), 0);
  }
}

// Orders that defeat or test a middle-pivot quicksort, as key ranks by record position.
enum class Shape { kOrganPipe, kOrganPipeDistinct, kValley, kMiddleKiller, kSorted, kReversed, kAllEqual, kTwoValues };

std::vector<int> Ranks(Shape shape, int n) {
  std::vector<int> r(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    switch (shape) {
      case Shape::kOrganPipe: r[i] = i < n / 2 ? i : n - 1 - i; break;  // each rank twice
      case Shape::kOrganPipeDistinct: r[i] = i < n / 2 ? 2 * i : 2 * (n - 1 - i) + 1; break;
      case Shape::kValley: r[i] = i < n / 2 ? n - i : i; break;  // falling, then rising over it
      case Shape::kSorted: r[i] = i; break;
      case Shape::kReversed: r[i] = n - i; break;
      case Shape::kAllEqual: r[i] = 7; break;
      case Shape::kTwoValues: r[i] = (i * 7919) % 3 == 0; break;
      case Shape::kMiddleKiller: break;
    }
  }
  if (shape == Shape::kMiddleKiller) {
    // Follow the passes: with the smallest key left in the middle of the range, a pass
    // swaps it with the first entry and splits off just that one.
    std::vector<int> at(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) at[i] = i;
    for (int lo = 0; lo < n; ++lo) {
      const int p = (lo + n - 1) / 2;
      r[at[p]] = lo;
      std::swap(at[lo], at[p]);
    }
  }
  return r;
}

// Entries of 16 bytes with the rank as an 8-digit text key in mixed case and the record
// number behind it; sorted by the key, then record position.
std::vector<std::uint8_t> RankEntries(const std::vector<int>& ranks) {
  std::vector<std::uint8_t> e(ranks.size() * kSize, ' ');
  for (std::size_t i = 0; i < ranks.size(); ++i) {
    std::string t = std::to_string(100000000 + ranks[i]).substr(1);
    for (char& c : t) c = static_cast<char>((c - '0') % 2 ? 'a' + (c - '0') : 'A' + (c - '0'));
    std::memcpy(&e[i * kSize], t.data(), 8);
    const auto number = static_cast<std::int32_t>(i + 1);
    std::memcpy(&e[i * kSize + 12], &number, 4);
  }
  return e;
}

TEST(SortRecords, AdversarialOrdersKeepTheQuicksortsOrderWithinABoundedCost) {
  struct Case {
    Shape shape;
    const char* name;
    bool quadratic;    // the old quicksort's cost
    bool recordOrder;  // equal keys among a range the quicksort gave up on
  };
  const Case cases[] = {
      {Shape::kOrganPipe, "organ pipe", true, true},
      {Shape::kOrganPipeDistinct, "organ pipe, distinct", true, false},
      {Shape::kMiddleKiller, "middle killer", true, false},
      {Shape::kSorted, "sorted", false, false},
      {Shape::kReversed, "reversed", false, false},
      {Shape::kAllEqual, "all equal", false, false},
      {Shape::kTwoValues, "two values", false, false},
  };
  const int n = 20000;
  const SortKey key{0, 8, 0};
  const std::int64_t bound = 8LL * n * 15;  // 8 n log2 n
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<int> ranks = Ranks(c.shape, n);
    auto e = RankEntries(ranks);
    auto oracle = e;
    reference::comparisons = 0;
    reference::SortRecords(oracle.data(), kSize, n, std::span(&key, 1));
    const SortStats stats = SortRecords(e.data(), kSize, n, std::span(&key, 1));
    EXPECT_LE(stats.comparisons, bound);
    if (c.quadratic) {
      EXPECT_GT(reference::comparisons, 20 * bound);
    }
    EXPECT_EQ(stats.recordOrderRanges, c.recordOrder ? 1 : 0);
    if (!c.recordOrder) {
      EXPECT_TRUE(e == oracle);
      continue;
    }
    // Equal keys in record order where the old order cost quadratic time.
    std::vector<int> byKeyThenRecord(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) byKeyThenRecord[i] = i + 1;
    std::stable_sort(byKeyThenRecord.begin(), byKeyThenRecord.end(),
                     [&](int a, int b) { return ranks[a - 1] < ranks[b - 1]; });
    std::vector<int> got;
    for (std::size_t i = 0; i < e.size(); i += kSize) {
      std::int32_t number;
      std::memcpy(&number, &e[i + 12], 4);
      got.push_back(number);
    }
    EXPECT_EQ(got, byKeyThenRecord);
  }
}

// Ranks whose first passes each find the smallest key in the middle of the range and
// split off only that one; the rest in random order, each key twice.
std::vector<int> KillerPrefixRanks(int n, int passes) {
  std::vector<int> r(static_cast<std::size_t>(n), -1), rest;
  for (int i = 0; i < n - passes; ++i) rest.push_back(passes + i / 2);
  std::shuffle(rest.begin(), rest.end(), std::mt19937(3));
  std::vector<int> at(static_cast<std::size_t>(n));
  std::iota(at.begin(), at.end(), 0);
  for (int lo = 0; lo < passes; ++lo) {
    const int p = (lo + n - 1) / 2;
    r[at[p]] = lo;
    std::swap(at[lo], at[p]);
  }
  std::size_t k = 0;
  for (int& x : r)
    if (x < 0) x = rest[k++];
  return r;
}

// The first screen of a staged sort costs a few passes over the entries whatever their
// order: when the passes leading to it scan nearly the whole range again and again, the
// range is taken in key and record order at once, the order the quicksort gives it when
// it runs out of its budget. The whole order is SortRecords' in every case: a range whose
// quicksort finishes within the budget after all gets its order back, and Reordered
// tells exactly when the first screen changed.
TEST(SortRecords, StagedFirstScreenCostsAFewPassesAndIsReorderedOnlyWhenItChanged) {
  struct Case {
    const char* name;
    std::vector<int> ranks;
    bool reordered;    // the first screen taken in key and record order was not the order
    int recordOrder;   // ranges left in key and record order
  };
  const int n = 20000;
  std::vector<int> random(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) random[i] = i / 2;
  std::shuffle(random.begin(), random.end(), std::mt19937(8));
  const Case cases[] = {
      {"organ pipe", Ranks(Shape::kOrganPipe, n), false, 1},
      {"organ pipe, distinct", Ranks(Shape::kOrganPipeDistinct, n), false, 0},
      {"valley", Ranks(Shape::kValley, n), false, 1},
      {"middle killer", Ranks(Shape::kMiddleKiller, n), false, 0},
      {"killer for six passes, then random", KillerPrefixRanks(n, 6), true, 0},
      {"random, each key twice", random, false, 0},
      {"sorted", Ranks(Shape::kSorted, n), false, 0},
      {"two values", Ranks(Shape::kTwoValues, n), false, 0},
  };
  const SortKey one[] = {{0, 8, 0}};
  const SortKey two[] = {{0, 5, 0}, {5, 3, 0}};  // runs of the first five characters
  const SortKey real[] = {{0, -4, 1}};            // the rank as a double, descending
  for (const Case& c : cases) {
    for (std::span<const SortKey> keys :
         {std::span<const SortKey>(one), std::span<const SortKey>(two), std::span<const SortKey>(real)}) {
      const bool byValue = keys[0].length < 0;
      SCOPED_TRACE(std::string(c.name) + (byValue ? ", a real" : keys.size() == 1 ? ", one key" : ", two keys"));
      auto e = RankEntries(c.ranks);
      // The real: every 97th a NaN, which is neither below nor above any value.
      for (std::size_t i = 0; byValue && i < c.ranks.size(); ++i) {
        const double v = i % 97 == 0 ? std::numeric_limits<double>::quiet_NaN() : -c.ranks[i];
        std::memcpy(&e[i * kSize], &v, 8);
      }
      auto sorted = e;
      const SortStats whole = SortRecords(sorted.data(), kSize, n, keys);
      StagedSort staged(e.data(), kSize, n, keys);
      staged.SettleFirst(19);
      EXPECT_LE(staged.Stats().comparisons, 20LL * n);
      std::vector<std::int32_t> first;
      for (int p = 0; p < 19; ++p) first.push_back(staged.EntryAt(p));
      staged.SettleFirst(n);
      std::vector<std::int32_t> firstAfter;
      for (int p = 0; p < 19; ++p) firstAfter.push_back(staged.EntryAt(p));
      EXPECT_EQ(staged.Reordered(), first != firstAfter);
      if (keys.size() == 1 && !byValue) {  // the shapes are made for the text key
        EXPECT_EQ(staged.Reordered(), c.reordered);
        EXPECT_EQ(staged.Stats().recordOrderRanges, c.recordOrder);
      }
      EXPECT_EQ(staged.Stats().recordOrderRanges, whole.recordOrderRanges);
      for (int p = 0; p < n; ++p)
        ASSERT_EQ(0, std::memcmp(&e[static_cast<std::size_t>(staged.EntryAt(p)) * kSize],
                                 &sorted[p * std::size_t{kSize}], kSize));
    }
  }
}

TEST(SortRecords, FewerThanTwoEntriesOrNoKeysChangeNothing) {
  auto e = Entries({{"B", ""}, {"A", ""}});
  const auto before = e;
  SortRecords(e.data(), kSize, 1, std::span(&kDeptKey, 1));
  SortRecords(e.data(), kSize, 0, std::span(&kDeptKey, 1));
  SortRecords(e.data(), kSize, -5, std::span(&kDeptKey, 1));
  SortRecords(e.data(), kSize, 2, {});
  EXPECT_EQ(e, before);
}

TEST(SortRecords, AKeyOutsideTheEntryEndsTheKeyList) {
  auto e = Entries({{"B", "x"}, {"A", "y"}, {"A", "z"}});
  const auto before = e;
  const SortKey outside[] = {{12, 8, 0}, {-1, 4, 0}, {kSize - 1, -1, 0}};
  for (const SortKey& k : outside) {
    SortRecords(e.data(), kSize, 3, std::span(&k, 1));
    EXPECT_EQ(e, before);
  }
  // Department, then a key past the end: sorted by the department alone, so the two
  // A entries are left as the quicksort's swap leaves them (3, 2), not by description.
  const SortKey keys[] = {kDeptKey, {10, 8, 0}, kDescrKey};
  SortRecords(e.data(), kSize, 3, keys);
  EXPECT_EQ(RecordOrder(e), (std::vector<int>{3, 2, 1}));
}

}  // namespace
}  // namespace kalmira::data
