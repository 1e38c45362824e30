// The product catalogue with the large catalogue (large_catalogue.h): building the
// arrangement picker (a defined cost for every arrangement) and the product listing,
// each reported as "x_read", a ratio to one read of the files it uses in the same run,
// and showing one product of 30 lines.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "large_catalogue.h"
#include "console/input.h"
#include "console/scripted_platform.h"
#include "data/product_entries.h"
#include "data/settings.h"
#include "products/arrangement_picker.h"
#include "products/product_view.h"

namespace {

using namespace kalmira;
using Clock = std::chrono::steady_clock;

const std::filesystem::path& CatalogueDir() {
  static bench::CatalogueFolder folder;
  static const std::filesystem::path dir = [] {
    std::mt19937 rng(9);
    bench::WriteLargeCatalogue(folder, "kalmira-products-bench-", rng);
    return folder.path;
  }();
  return dir;
}

template <class Work>
void RunBesideRead(benchmark::State& state, const std::vector<const char*>& files, Work&& work) {
  bench::InDir in(CatalogueDir());
  data::CurrentSettings() = data::Settings{};
  const double read = bench::SequentialRead(files);
  double total = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    work();
    total += std::chrono::duration<double>(Clock::now() - start).count();
  }
  state.counters["x_read"] = total / static_cast<double>(state.iterations()) / read;
  state.counters["read_ms"] = read * 1000;
}

// "Calculating and Sorting .....": every arrangement with its unit cost, sorted.
void BM_ArrangementPicker(benchmark::State& state) {
  products::ArrangementList list;
  RunBesideRead(state, {"ARRNG.DAT", "STOCK.DAT"}, [&] {
    products::BuildArrangementList(list);
    benchmark::DoNotOptimize(list.entries.data());
  });
  state.counters["entries"] = static_cast<double>(list.shown);
}

void BM_ProductListing(benchmark::State& state) {
  data::ProductEntries entries;
  RunBesideRead(state, {"PROD.DAT"}, [&] {
    data::BuildProductEntries(entries);
    benchmark::DoNotOptimize(entries.entries.data());
  });
  state.counters["entries"] = static_cast<double>(entries.shown);
}

// One call of the view on a product of 30 lines: read, cost, draw, Esc.
void BM_ProductView(benchmark::State& state) {
  bench::InDir in(CatalogueDir());
  console::ScriptedPlatform platform;
  console::SetPlatform(&platform);
  console::ColourSet colours;
  products::ProductCatalogue catalogue;
  std::int32_t number = bench::kProducts / 2;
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

BENCHMARK(BM_ArrangementPicker)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProductListing)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProductView)->Unit(benchmark::kMicrosecond);

}  // namespace
