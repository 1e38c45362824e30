// SortRecords alone on 100,000 listing entries of 64 bytes, in the orders that matter
// to a middle-pivot quicksort: random, sorted, reversed, organ pipe (keys rising then
// falling, each key twice, or all different), the smallest key always in the middle of
// the range, all keys equal, two values. One text key of 25 bytes in mixed case, as a
// description. Each reports "x_random", its time as a ratio to the random order's,
// timed in the same run, and the comparisons made per entry.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <map>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "data/sort_records.h"

namespace {

using kalmira::data::SortKey;
using Clock = std::chrono::steady_clock;

constexpr int kEntrySize = 64, kEntries = 100000;
constexpr SortKey kKey{0, 25, 0};

enum Shape { kRandom, kSorted, kReversed, kOrganPipe, kOrganPipeDistinct, kMiddleKiller, kAllEqual, kTwoValues };
const char* const kShapeNames[] = {"random",     "sorted",        "reversed",  "organ_pipe",
                                   "organ_pipe_distinct", "middle_killer", "all_equal", "two_values"};

std::vector<int> Ranks(Shape shape, int n) {
  std::vector<int> r(static_cast<std::size_t>(n));
  std::iota(r.begin(), r.end(), 0);
  switch (shape) {
    case kRandom: std::shuffle(r.begin(), r.end(), std::mt19937(5)); break;
    case kSorted: break;
    case kReversed: std::reverse(r.begin(), r.end()); break;
    case kOrganPipe:
      for (int i = 0; i < n; ++i) r[i] = i < n / 2 ? i : n - 1 - i;
      break;
    case kOrganPipeDistinct:
      for (int i = 0; i < n; ++i) r[i] = i < n / 2 ? 2 * i : 2 * (n - 1 - i) + 1;
      break;
    case kMiddleKiller: {
      std::vector<int> at(r);
      for (int lo = 0; lo < n; ++lo) {
        const int p = (lo + n - 1) / 2;
        r[at[p]] = lo;
        std::swap(at[lo], at[p]);
      }
      break;
    }
    case kAllEqual: std::fill(r.begin(), r.end(), 7); break;
    case kTwoValues:
      for (int i = 0; i < n; ++i) r[i] = (i * 7919) % 3 == 0;
      break;
  }
  return r;
}

// A description made of the rank, its letters in mixed case: "Stem 0Ab3..." style.
const std::vector<std::uint8_t>& EntriesFor(Shape shape) {
  static std::map<int, std::vector<std::uint8_t>> made;
  auto& e = made[shape];
  if (!e.empty()) return e;
  const std::vector<int> ranks = Ranks(shape, kEntries);
  e.assign(static_cast<std::size_t>(kEntries) * kEntrySize, 0);
  for (int i = 0; i < kEntries; ++i) {
    std::uint8_t* entry = &e[static_cast<std::size_t>(i) * kEntrySize];
    std::string t = "Stem " + std::to_string(100000000 + ranks[i]).substr(1);
    for (std::size_t k = 5; k < t.size(); ++k) t[k] = static_cast<char>((t[k] - '0') % 2 ? 'a' + (t[k] - '0') : 'A' + (t[k] - '0'));
    t.resize(25, ' ');
    std::memcpy(entry, t.data(), 25);
    std::memcpy(entry + 60, &i, 4);
  }
  return e;
}

double SortSeconds(Shape shape, std::vector<std::uint8_t>& work, kalmira::data::SortStats& stats) {
  const auto& source = EntriesFor(shape);
  work = source;
  const auto start = Clock::now();
  stats = kalmira::data::SortRecords(work.data(), kEntrySize, kEntries, std::span(&kKey, 1));
  return std::chrono::duration<double>(Clock::now() - start).count();
}

void BM_SortShape(benchmark::State& state) {
  const auto shape = static_cast<Shape>(state.range(0));
  state.SetLabel(kShapeNames[shape]);
  std::vector<std::uint8_t> work;
  kalmira::data::SortStats stats;
  double random = 1e9;
  for (int run = 0; run < 5; ++run) random = std::min(random, SortSeconds(kRandom, work, stats));
  double total = 0;
  for (auto _ : state) total += SortSeconds(shape, work, stats);
  state.counters["x_random"] = total / static_cast<double>(state.iterations()) / random;
  state.counters["compares_per_entry"] = static_cast<double>(stats.comparisons) / kEntries;
  state.counters["record_order_ranges"] = stats.recordOrderRanges;
}

BENCHMARK(BM_SortShape)->DenseRange(kRandom, kTwoValues)->ArgName("shape")->Unit(benchmark::kMillisecond);

}  // namespace
