// Building the stock listing and the stock item picker from the large catalogue
// (large_catalogue.h) for the sort choices Dept/Vendor/Description (three keys) and
// Description (one), with STOCK.DAT in random, sorted and reversed order and in the
// orders that defeat a middle-pivot quicksort, and "NO SORTING" to separate reading
// from sorting; the first screen of the listing, and the listing loaded again with an
// order known from before; the first screen of the arrangement listing, by either of its
// sort choices. Each reports "x_read", its time as a ratio to one read of the file it
// lists in the same run.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <string>

#include "large_catalogue.h"
#include "arrangements/arrangement_listing.h"
#include "arrangements/stock_picker.h"
#include "console/scripted_platform.h"
#include "forms/list_box.h"
#include "stock/stock_listing.h"

namespace {

using namespace kalmira;
using bench::StockOrder;
using Clock = std::chrono::steady_clock;

const char* const kOrderNames[] = {"random", "sorted", "reversed", "organ_pipe", "middle_killer"};

// One folder per order and sort choice, written the first time it is asked for.
const std::filesystem::path& CatalogueFor(StockOrder order, int choice) {
  static std::map<std::pair<int, int>, std::unique_ptr<bench::CatalogueFolder>> made;
  auto& folder = made[{static_cast<int>(order), choice}];
  if (!folder) {
    folder = std::make_unique<bench::CatalogueFolder>();
    std::mt19937 rng(11);
    bench::WriteLargeCatalogue(*folder,
                               std::string("kalmira-listing-") + kOrderNames[static_cast<int>(order)] + "-" +
                                   std::to_string(choice) + "-",
                               rng, {order, choice});
  }
  return folder->path;
}

template <class Work>
void RunBesideRead(benchmark::State& state, Work&& work) {
  const auto order = static_cast<StockOrder>(state.range(0));
  const int choice = static_cast<int>(state.range(1));
  bench::InDir in(CatalogueFor(order, choice));
  state.SetLabel(kOrderNames[state.range(0)]);
  const double read = bench::SequentialRead({"STOCK.DAT"});
  double total = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    work();
    total += std::chrono::duration<double>(Clock::now() - start).count();
  }
  state.counters["x_read"] = total / static_cast<double>(state.iterations()) / read;
  state.counters["read_ms"] = read * 1000;
}

// Load (read every record, keep the live ones) and sort, the first time: no order is
// known from an earlier sort.
void BM_LoadAndSortListing(benchmark::State& state) {
  stock::StockListing listing;
  RunBesideRead(state, [&] {
    stock::ForgetKnownStockOrder();
    listing = stock::StockListing{};
    stock::LoadStockListing(listing);
    benchmark::DoNotOptimize(listing.entries.data());
  });
}

// The listing loaded again, as after leaving it and coming back with STOCK.DAT as it was.
void BM_LoadListingAgain(benchmark::State& state) {
  stock::StockListing listing;
  stock::ForgetKnownStockOrder();
  RunBesideRead(state, [&] {
    listing = stock::StockListing{};
    stock::LoadStockListing(listing);
    benchmark::DoNotOptimize(listing.entries.data());
  });
}

void BM_BuildStockPicker(benchmark::State& state) {
  arrangements::StockPicker picker;
  RunBesideRead(state, [&] {
    stock::ForgetKnownStockOrder();
    picker = arrangements::StockPicker{};
    arrangements::BuildStockPicker(picker);
    benchmark::DoNotOptimize(picker.entries.data());
  });
}

// The listing as the user meets it the first time: the file read, the first screen
// ordered and drawn ("x_read", time to the first screen), then the rest of the order
// ("full_x_read", time until the order is complete).
void BM_ListingFirstScreen(benchmark::State& state) {
  const auto order = static_cast<StockOrder>(state.range(0));
  bench::InDir in(CatalogueFor(order, static_cast<int>(state.range(1))));
  state.SetLabel(kOrderNames[state.range(0)]);
  bench::TimeFirstScreen<stock::StockListing>(
      state, bench::SequentialRead({"STOCK.DAT"}),
      [](stock::StockListing& listing, forms::ListBox& box) {
        stock::ForgetKnownStockOrder();
        stock::LoadStockListingFirstScreen(listing);
        box.count = listing.shown;
        box.rowText = [&](std::int32_t i) { return stock::StockListingRow(listing.Entry(i), listing.sortChoice); };
      },
      [](stock::StockListing& listing) { stock::FinishStockListing(listing); });
}

// The arrangement listing (10,000 arrangements) the same way, for the sort choices
// Dept/Description (2) and Description/Dept (3).
void BM_ArrangementListingFirstScreen(benchmark::State& state) {
  const int choice = static_cast<int>(state.range(0));
  bench::InDir in(CatalogueFor(StockOrder::kRandom, 5));
  const bench::SortChoiceSet set(&data::Settings::ArrangementSort, choice);
  bench::TimeFirstScreen<arrangements::ArrangementListing>(
      state, bench::SequentialRead({"ARRNG.DAT"}),
      [choice](arrangements::ArrangementListing& listing, forms::ListBox& box) {
        arrangements::LoadArrangementListing(listing, true);
        box.frameRow = 4;
        box.leftCol = 22;
        box.innerWidth = 37;
        box.count = listing.shown;
        box.rowText = [&listing, choice](std::int32_t i) {
          return arrangements::ArrangementListingRow(listing.Entry(i), choice);
        };
      },
      [](arrangements::ArrangementListing& listing) { arrangements::FinishArrangementListing(listing); });
}

// Scrolling: one page down through the whole listing, redrawing the 18 rows each time.
void BM_ScrollPages(benchmark::State& state) {
  bench::InDir in(CatalogueFor(StockOrder::kRandom, 5));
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

void ListingShapes(benchmark::internal::Benchmark* b) {
  b->ArgNames({"order", "choice"});
  for (int choice : {5, 12})
    for (int order = 0; order < 5; ++order) b->Args({order, choice});
  b->Args({0, 1});  // NO SORTING: reading alone
  b->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_LoadAndSortListing)->Apply(ListingShapes);
BENCHMARK(BM_ListingFirstScreen)->Apply(ListingShapes);
BENCHMARK(BM_LoadListingAgain)->Args({0, 5})->ArgNames({"order", "choice"})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildStockPicker)->Apply(ListingShapes);
BENCHMARK(BM_ArrangementListingFirstScreen)->Arg(2)->Arg(3)->ArgName("choice")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScrollPages)->Unit(benchmark::kMicrosecond);

}  // namespace
