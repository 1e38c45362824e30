#include "data/sort_records.h"

#include <gtest/gtest.h>

#include <cstring>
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

// The quicksort exactly as written: recursion into both ranges, left first.
void ReferenceQuicksort(std::vector<std::uint8_t>& e, int lo, int hi, const SortKey& key) {
  if (lo == hi) return;
  int i = lo, j = hi, p = (lo + hi) / 2;
  auto cmp = [&](int a, int b) { return CompareByKey(&e[a * kSize], &e[b * kSize], key); };
  do {
    while (cmp(i, p) < 0 && i < hi) ++i;
    while (cmp(j, p) > 0 && j > lo) --j;
    if (i < j) {
      std::swap_ranges(e.begin() + i * kSize, e.begin() + (i + 1) * kSize, e.begin() + j * kSize);
      if (p == i) p = j;
      else if (p == j) p = i;
    }
    if (i <= j) { ++i; --j; }
  } while (i <= j);
  if (lo < j) ReferenceQuicksort(e, lo, j, key);
  if (i < hi) ReferenceQuicksort(e, i, hi, key);
}

TEST(SortRecords, BoundedRecursionGivesTheSameOrderAsTheRecursiveQuicksort) {
  std::mt19937 rng(7);
  const char* depts[] = {"ROSES", "roses", "Tulip", "TULIP", "fern", "ASTER"};
  for (int round = 0; round < 20; ++round) {
    const int n = 2 + static_cast<int>(rng() % 3000);
    std::vector<std::pair<std::string, std::string>> rows;
    for (int i = 0; i < n; ++i)
      rows.push_back({depts[rng() % 6], std::string(1, static_cast<char>('a' + rng() % 26))});
    auto mine = Entries(rows);
    for (int i = 0; i < n; ++i) mine[i * kSize + 13] = static_cast<std::uint8_t>(i >> 8);
    auto ref = mine;
    SortRecords(mine.data(), kSize, n, std::span(&kDeptKey, 1));
    ReferenceQuicksort(ref, 0, n - 1, kDeptKey);
    ASSERT_EQ(mine, ref) << "round " << round;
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

TEST(SortRecords, FewerThanTwoEntriesOrNoKeysChangeNothing) {
  auto e = Entries({{"B", ""}, {"A", ""}});
  const auto before = e;
  SortRecords(e.data(), kSize, 1, std::span(&kDeptKey, 1));
  SortRecords(e.data(), kSize, 0, std::span(&kDeptKey, 1));
  SortRecords(e.data(), kSize, -5, std::span(&kDeptKey, 1));
  SortRecords(e.data(), kSize, 2, {});
  EXPECT_EQ(e, before);
}

}  // namespace
}  // namespace kalmira::data
