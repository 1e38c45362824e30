// SortRecords alone on listing entries of 64 bytes: the stock listing's three keys
// (department, vendor, description: a few dozen departments and vendors shared by many
// items) and the product listing's two (department, description with a common start),
// beside copying the same entries, which every iteration also does.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <vector>

#include "data/sort_records.h"

namespace {

using kalmira::data::SortKey;

constexpr int kEntrySize = 64;
enum Layout { kStock = 0, kProduct = 1 };

// Description (0, 25), department (25, 8), vendor (33, 10), record number at 60.
constexpr SortKey kStockKeys[] = {{25, 8, 0}, {33, 10, 0}, {0, 25, 0}};
constexpr SortKey kProductKeys[] = {{25, 8, 0}, {0, 25, 0}};

void Put(std::uint8_t* at, int width, const char* text) {
  std::memset(at, ' ', static_cast<std::size_t>(width));
  std::memcpy(at, text, std::min<std::size_t>(std::strlen(text), static_cast<std::size_t>(width)));
}

const std::vector<std::uint8_t>& EntriesFor(int n, Layout layout) {
  static std::map<std::pair<int, int>, std::vector<std::uint8_t>> made;
  auto& e = made[{n, layout}];
  if (!e.empty()) return e;
  std::mt19937 rng(static_cast<unsigned>(n * 2 + layout));
  e.assign(static_cast<std::size_t>(n) * kEntrySize, 0);
  char b[40];
  for (int i = 0; i < n; ++i) {
    std::uint8_t* entry = &e[static_cast<std::size_t>(i) * kEntrySize];
    if (layout == kStock) {
      std::snprintf(b, sizeof b, "Item %04d %04d", static_cast<int>(rng() % 10000), i % 10000);
      Put(entry, 25, b);
      std::snprintf(b, sizeof b, "DEPT%04d", static_cast<int>(rng() % 24));
      Put(entry + 25, 8, b);
      std::snprintf(b, sizeof b, "VEND%04d", static_cast<int>(rng() % 40));
      Put(entry + 33, 10, b);
    } else {
      std::snprintf(b, sizeof b, "Product %05d", static_cast<int>(rng() % 100000));
      Put(entry, 25, b);
      std::snprintf(b, sizeof b, "P%05d", static_cast<int>(rng() % 30));
      Put(entry + 25, 8, b);
    }
    std::memcpy(entry + 60, &i, 4);
  }
  return e;
}

void BM_SortListingEntries(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const auto layout = static_cast<Layout>(state.range(1));
  const auto& source = EntriesFor(n, layout);
  std::vector<std::uint8_t> work(source.size());
  const std::span<const SortKey> keys =
      layout == kStock ? std::span<const SortKey>(kStockKeys) : std::span<const SortKey>(kProductKeys);
  for (auto _ : state) {
    std::memcpy(work.data(), source.data(), source.size());
    kalmira::data::SortRecords(work.data(), kEntrySize, n, keys);
    benchmark::DoNotOptimize(work.data());
  }
}

void BM_CopyListingEntries(benchmark::State& state) {
  const auto& source = EntriesFor(static_cast<int>(state.range(0)), kStock);
  std::vector<std::uint8_t> work(source.size());
  for (auto _ : state) {
    std::memcpy(work.data(), source.data(), source.size());
    benchmark::DoNotOptimize(work.data());
  }
}

BENCHMARK(BM_SortListingEntries)
    ->ArgsProduct({{1000, 10000, 100000}, {kStock, kProduct}})
    ->ArgNames({"n", "layout"})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CopyListingEntries)->Arg(1000)->Arg(10000)->Arg(100000)->ArgName("n")->Unit(benchmark::kMillisecond);

}  // namespace
