// The product catalogue at size: building the arrangement picker (a defined cost for
// every arrangement), opening the product listing and showing one product of 30 lines,
// for N products and arrangements of 30 lines (half of a product's lines arrangements)
// over 10 x N stock items, each next to one sequential read of the files it uses.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "console/input.h"
#include "console/scripted_platform.h"
#include "data/arrangement_file.h"
#include "data/product_entries.h"
#include "data/product_file.h"
#include "data/settings.h"
#include "data/stock_file.h"
#include "products/arrangement_picker.h"
#include "products/product_view.h"

namespace {

using namespace kalmira;

struct Catalogue {
  std::filesystem::path dir;
  std::int64_t stockBytes = 0, arrangementBytes = 0, productBytes = 0;
};

std::string Name(const char* prefix, int i) {
  char b[32];
  std::snprintf(b, sizeof b, "%s%05d", prefix, i);
  return b;
}

const Catalogue& CatalogueFor(int n) {
  static std::map<int, Catalogue> made;
  if (auto it = made.find(n); it != made.end()) return it->second;
  std::mt19937 rng(static_cast<unsigned>(n));
  const int stock = 10 * n;
  Catalogue c;
  c.dir = std::filesystem::temp_directory_path() /
          ("kalmira-products-bench-" + std::to_string(getpid()) + "-" + std::to_string(n));
  std::filesystem::create_directories(c.dir);
  {
    std::ofstream f(c.dir / "STOCK.DAT", std::ios::binary);
    for (int i = 1; i <= stock; ++i) {
      data::StockRecord r;
      r.INGRNUM = i;
      r.ITMDESCR = Name("Item ", i);
      r.DEPT = Name("D", static_cast<int>(rng() % 24));
      r.USEDBY = "each";
      r.UNITCOST = 0.01 * static_cast<double>(rng() % 10000);
      f << data::EncodeStockRecord(r);
    }
  }
  {
    std::ofstream f(c.dir / "ARRNG.DAT", std::ios::binary);
    for (int i = 1; i <= n; ++i) {
      data::ArrangementRecord a;
      a.Number = i;
      a.RDescrip = Name("Arrangement ", static_cast<int>(rng() % 100000));
      a.RDept = Name("A", static_cast<int>(rng() % 30));
      a.RUsedBy = "each";
      a.RQty = 1 + static_cast<float>(rng() % 10);
      a.RYield = 50 + static_cast<float>(rng() % 51);
      for (int k = 0; k < data::kArrangementLines; ++k) {
        a.LineItem[k] = 1 + static_cast<std::int32_t>(rng() % stock);
        a.LineQty[k] = 1 + static_cast<float>(rng() % 12);
      }
      f << data::EncodeArrangementRecord(a);
    }
  }
  {
    std::ofstream f(c.dir / "PROD.DAT", std::ios::binary);
    for (int i = 1; i <= n; ++i) {
      data::ProductRecord p;
      p.MNum = i;
      p.MDescrip = Name("Product ", static_cast<int>(rng() % 100000));
      p.MDept = Name("P", static_cast<int>(rng() % 30));
      p.CurrPrc = 10 + rng() % 200;
      for (int k = 0; k < data::kProductLines; ++k) {
        p.MSrc[k] = static_cast<std::int16_t>(k % 2 == 0 ? 1 : 2);
        p.MItem[k] = 1 + static_cast<std::int32_t>(rng() % (k % 2 == 0 ? stock : n));
        p.MQty[k] = 1 + static_cast<float>(rng() % 5);
      }
      f << data::EncodeProductRecord(p);
    }
  }
  std::string setup(54, '\0');
  setup[10] = 2;  // arrangements by department and description
  setup[25] = 2;  // products likewise
  std::ofstream(c.dir / "SETUP.DAT", std::ios::binary).write(setup.data(), 54);
  c.stockBytes = static_cast<std::int64_t>(stock) * data::kStockRecordSize;
  c.arrangementBytes = static_cast<std::int64_t>(n) * data::kArrangementRecordLength;
  c.productBytes = static_cast<std::int64_t>(n) * data::kProductRecordLength;
  return made.emplace(n, c).first->second;
}

struct InDir {
  std::filesystem::path old;
  explicit InDir(const std::filesystem::path& d) : old(std::filesystem::current_path()) {
    std::filesystem::current_path(d);
  }
  ~InDir() { std::filesystem::current_path(old); }
};

void ReadWhole(const std::filesystem::path& file, std::vector<char>& buffer) {
  std::ifstream f(file, std::ios::binary);
  buffer.resize(static_cast<std::size_t>(std::filesystem::file_size(file)));
  f.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
  benchmark::DoNotOptimize(buffer.data());
}

// "Calculating and Sorting .....": every arrangement with its unit cost, sorted.
void BM_ArrangementPicker(benchmark::State& state) {
  const Catalogue& c = CatalogueFor(static_cast<int>(state.range(0)));
  InDir in(c.dir);
  data::CurrentSettings() = data::Settings{};
  products::ArrangementList list;
  for (auto _ : state) {
    products::BuildArrangementList(list);
    benchmark::DoNotOptimize(list.entries.data());
  }
  state.counters["entries"] = static_cast<double>(list.shown);
}

// What the picker reads: ARRNG.DAT and STOCK.DAT once each.
void BM_ReadArrangementsAndStock(benchmark::State& state) {
  const Catalogue& c = CatalogueFor(static_cast<int>(state.range(0)));
  std::vector<char> a, s;
  for (auto _ : state) {
    ReadWhole(c.dir / "ARRNG.DAT", a);
    ReadWhole(c.dir / "STOCK.DAT", s);
  }
  state.SetBytesProcessed(state.iterations() * (c.arrangementBytes + c.stockBytes));
}

void BM_ProductListing(benchmark::State& state) {
  const Catalogue& c = CatalogueFor(static_cast<int>(state.range(0)));
  InDir in(c.dir);
  data::CurrentSettings() = data::Settings{};
  data::ProductEntries entries;
  for (auto _ : state) {
    data::BuildProductEntries(entries);
    benchmark::DoNotOptimize(entries.entries.data());
  }
  state.counters["entries"] = static_cast<double>(entries.shown);
}

void BM_ReadProducts(benchmark::State& state) {
  const Catalogue& c = CatalogueFor(static_cast<int>(state.range(0)));
  std::vector<char> p;
  for (auto _ : state) ReadWhole(c.dir / "PROD.DAT", p);
  state.SetBytesProcessed(state.iterations() * c.productBytes);
}

// One call of the view on a product of 30 lines: read, cost, draw, Esc.
void BM_ProductView(benchmark::State& state) {
  const Catalogue& c = CatalogueFor(static_cast<int>(state.range(0)));
  InDir in(c.dir);
  console::ScriptedPlatform platform;
  console::SetPlatform(&platform);
  console::ColourSet colours;
  products::ProductCatalogue catalogue;
  std::int32_t number = static_cast<std::int32_t>(state.range(0) / 2);
  int line = 1;
  for (auto _ : state) {
    platform.Key(console::kEsc);
    std::string command;
    catalogue.reload = 0;
    products::ShowProduct(colours, command, 10, line, number, catalogue);
    benchmark::DoNotOptimize(command.data());
  }
  console::SetPlatform(nullptr);
}

BENCHMARK(BM_ArrangementPicker)->Arg(1000)->Arg(10000)->ArgName("n")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadArrangementsAndStock)->Arg(1000)->Arg(10000)->ArgName("n")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProductListing)->Arg(1000)->Arg(10000)->ArgName("n")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadProducts)->Arg(1000)->Arg(10000)->ArgName("n")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProductView)->Arg(10000)->ArgName("n")->Unit(benchmark::kMicrosecond);

}  // namespace
