// The product catalogue with the large catalogue (large_catalogue.h): building the
// arrangement picker (a defined cost for every arrangement), whole and to its first
// screen, and the product listing,
// each reported as "x_read", a ratio to one read of the files it uses in the same run;
// the first screen of the product listing by either sort choice; and showing one
// product of 30 lines.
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
#include "forms/list_box.h"
#include "products/arrangement_picker.h"
#include "products/product_listing.h"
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

// The arrangement picker as the product screen shows it the first time: every
// arrangement costed, the first screen ordered and drawn ("x_read"), then the rest of
// the order ("full_x_read").
void BM_ArrangementPickerFirstScreen(benchmark::State& state) {
  bench::InDir in(CatalogueDir());
  data::CurrentSettings() = data::Settings{};
  bench::TimeFirstScreen<products::ArrangementList>(
      state, bench::SequentialRead({"ARRNG.DAT", "STOCK.DAT"}),
      [](products::ArrangementList& list, forms::ListBox& box) {
        products::BuildArrangementList(list, true);
        box.frameRow = 14;
        box.leftCol = 10;
        box.innerWidth = 59;
        box.maxRows = 8;
        box.count = list.shown;
        box.rowText = [&](std::int32_t i) { return products::ArrangementPickerRow(list.Entry(i), list.sortChoice); };
      },
      [](products::ArrangementList& list) { data::CompleteStagedSort(list.ordering, list.entries.data()); });
}

void BM_ProductListing(benchmark::State& state) {
  data::ProductEntries entries;
  RunBesideRead(state, {"PROD.DAT"}, [&] {
    data::BuildProductEntries(entries);
    benchmark::DoNotOptimize(entries.entries.data());
  });
  state.counters["entries"] = static_cast<double>(entries.shown);
}

// The product listing the same way, for the sort choices Dept/Description (2) and
// Description/Dept (3).
void BM_ProductListingFirstScreen(benchmark::State& state) {
  const int choice = static_cast<int>(state.range(0));
  bench::InDir in(CatalogueDir());
  const bench::SortChoiceSet set(&data::Settings::ProductSort, choice);
  bench::TimeFirstScreen<products::ProductListingState>(
      state, bench::SequentialRead({"PROD.DAT"}),
      [choice](products::ProductListingState& listing, forms::ListBox& box) {
        products::BuildProductListing(listing);
        box.frameRow = 4;
        box.leftCol = 22;
        box.innerWidth = 37;
        box.count = listing.entries.shown;
        box.rowText = [&listing, choice](std::int32_t i) {
          return products::ProductListingRow(products::ProductListingEntry(listing, i), choice);
        };
      },
      [](products::ProductListingState& listing) { products::FinishProductListing(listing); });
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
BENCHMARK(BM_ArrangementPickerFirstScreen)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProductListing)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProductListingFirstScreen)->Arg(2)->Arg(3)->ArgName("choice")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProductView)->Unit(benchmark::kMicrosecond);

}  // namespace
