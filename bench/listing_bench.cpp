// Building and sorting the stock listing from generated STOCK.DAT files of 1,000 to
// 100,000 items, compared with one sequential read of the same file. The data is what a
// wholesaler's catalogue looks like: a few dozen departments and vendors shared by many
// items, in random, already sorted and reversed record order.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "console/scripted_platform.h"
#include "data/settings.h"
#include "data/stock_file.h"
#include "forms/list_box.h"
#include "stock/stock_listing.h"

namespace {

using namespace kalmira;

// kUnsorted: random order with the sort choice "NO SORTING", to separate reading from sorting.
enum Shape { kRandom = 0, kSorted = 1, kReversed = 2, kUnsorted = 3 };

struct Catalogue {
  std::filesystem::path dir;
  std::int64_t bytes = 0;
};

std::string Name(const char* prefix, int i) {
  char b[32];
  std::snprintf(b, sizeof b, "%s%04d", prefix, i);
  return b;
}

// Files are generated once per size and shape, each in its own directory.
const Catalogue& CatalogueFor(int items, Shape shape) {
  static std::map<std::pair<int, int>, Catalogue> made;
  auto key = std::make_pair(items, static_cast<int>(shape));
  auto it = made.find(key);
  if (it != made.end()) return it->second;

  std::mt19937 rng(static_cast<unsigned>(items * 3 + shape));
  struct Row { std::string dept, vendor, descr; };
  std::vector<Row> rows(static_cast<std::size_t>(items));
  for (int i = 0; i < items; ++i) {
    rows[i].dept = Name("DEPT", static_cast<int>(rng() % 24));
    rows[i].vendor = Name("VEND", static_cast<int>(rng() % 40));
    rows[i].descr = Name("Item ", static_cast<int>(rng() % 10000)) + Name(" ", i % 10000);
  }
  if (shape == kSorted || shape == kReversed) {
    std::sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) {
      return std::tie(a.dept, a.vendor, a.descr) < std::tie(b.dept, b.vendor, b.descr);
    });
    if (shape == kReversed) std::reverse(rows.begin(), rows.end());
  }
  Catalogue c;
  c.dir = std::filesystem::temp_directory_path() /
          ("kalmira-bench-" + std::to_string(getpid()) + "-" + std::to_string(items) + "-" +
           std::to_string(shape));
  std::filesystem::create_directories(c.dir);
  std::ofstream f(c.dir / "STOCK.DAT", std::ios::binary);
  for (int i = 0; i < items; ++i) {
    data::StockRecord r;
    r.INGRNUM = i + 1;
    r.DEPT = rows[i].dept;
    r.VENDOR = rows[i].vendor;
    r.ITMDESCR = rows[i].descr;
    r.PURCUNIT = "case";
    r.PURCCOST = 10 + i % 500;
    r.COSTDATE = 16000;
    const std::string bytes = data::EncodeStockRecord(r);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  std::string setup(54, '\0');
  setup[0] = shape == kUnsorted ? 1 : 5;  // 5: Dept/Vendor/Description, three keys, many runs
  std::ofstream(c.dir / "SETUP.DAT", std::ios::binary).write(setup.data(), 54);
  c.bytes = static_cast<std::int64_t>(items) * data::kStockRecordSize;
  return made.emplace(key, c).first->second;
}

struct InDir {
  std::filesystem::path old;
  explicit InDir(const std::filesystem::path& d) : old(std::filesystem::current_path()) {
    std::filesystem::current_path(d);
  }
  ~InDir() { std::filesystem::current_path(old); }
};

// Load (read every record, keep the live ones) and sort by three keys.
void BM_LoadAndSortListing(benchmark::State& state) {
  const Catalogue& c = CatalogueFor(static_cast<int>(state.range(0)), static_cast<Shape>(state.range(1)));
  InDir in(c.dir);
  stock::StockListing listing;
  for (auto _ : state) {
    stock::LoadStockListing(listing);
    benchmark::DoNotOptimize(listing.entries.data());
  }
  state.SetBytesProcessed(state.iterations() * c.bytes);
  state.counters["items"] = static_cast<double>(listing.shown);
}

// The physical limit: the same file read once from start to end.
void BM_SequentialRead(benchmark::State& state) {
  const Catalogue& c = CatalogueFor(static_cast<int>(state.range(0)), kRandom);
  std::vector<char> buffer(static_cast<std::size_t>(c.bytes));
  for (auto _ : state) {
    std::ifstream f(c.dir / "STOCK.DAT", std::ios::binary);
    f.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    benchmark::DoNotOptimize(buffer.data());
  }
  state.SetBytesProcessed(state.iterations() * c.bytes);
}

// Scrolling: one page down through the whole listing, redrawing the 18 rows each time.
void BM_ScrollPages(benchmark::State& state) {
  const Catalogue& c = CatalogueFor(static_cast<int>(state.range(0)), kRandom);
  InDir in(c.dir);
  console::ScriptedPlatform platform;
  console::SetPlatform(&platform);
  stock::StockListing listing;
  stock::LoadStockListing(listing);
  console::ColourSet colours;
  forms::ListBox box;
  box.count = listing.shown;
  box.rowText = [&](std::int32_t i) { return stock::StockListingRow(listing.Entry(i), 5); };
  forms::OpenListBox(box, colours);
  std::int64_t pages = 0;
  for (auto _ : state) {
    forms::ListPageDown(box);
    forms::DrawListRows(box, colours);
    if (box.top + box.rows >= box.count) forms::ListHome(box);
    ++pages;
  }
  console::SetPlatform(nullptr);
  state.counters["pages"] = static_cast<double>(pages);
}

BENCHMARK(BM_LoadAndSortListing)
    ->ArgsProduct({{1000, 10000, 100000}, {kRandom, kSorted, kReversed, kUnsorted}})
    ->ArgNames({"items", "shape"})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SequentialRead)->Arg(1000)->Arg(10000)->Arg(100000)->ArgName("items")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScrollPages)->Arg(100000)->ArgName("items")->Unit(benchmark::kMicrosecond);

}  // namespace
