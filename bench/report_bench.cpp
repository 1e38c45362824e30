// The reports with the large catalogue (large_catalogue.h). The detail report of every
// product to the spool file LPT1.PRN, and the price-change display's selection over all
// products, each reported as a ratio ("x_read") to one sequential read of the files it
// uses, and the report also to that read plus writing its bytes ("x_read_write"), timed
// in the same run.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "large_catalogue.h"
#include "console/printer.h"
#include "console/scripted_platform.h"
#include "data/product_entries.h"
#include "data/product_file.h"
#include "data/stock_file.h"
#include "forms/report.h"
#include "products/price_change.h"
#include "products/product_report.h"

namespace {

using namespace kalmira;
using Clock = std::chrono::steady_clock;

using bench::InDir;
using bench::SequentialRead;

const std::filesystem::path& CatalogueDir() {
  static bench::CatalogueFolder folder;
  static const std::filesystem::path dir = [] {
    std::mt19937 rng(7);
    bench::WriteLargeCatalogue(folder, "kalmira-report-bench-", rng);
    return folder.path;
  }();
  return dir;
}

void BM_ProductDetailReportOfAll(benchmark::State& state) {
  InDir in(CatalogueDir());
  console::ScriptedPlatform platform;
  console::SetPlatform(&platform);
  setenv("KALMIRA_LPT1", "", 1);  // the spool file LPT1.PRN of the current directory
  const console::ColourSet colours;
  const double read = SequentialRead({"PROD.DAT", "STOCK.DAT", "ARRNG.DAT"});
  data::ProductEntries entries;
  data::BuildProductEntries(entries);
  double total = 0;
  std::uintmax_t printed = 0;
  for (auto _ : state) {
    std::filesystem::remove("LPT1.PRN");
    const auto start = Clock::now();
    forms::Report r(colours);
    r.quickReady = true;
    products::ProductReportOptions o;
    o.choice = 3;
    o.reportText = "All Products";
    o.detail = true;
    std::int32_t highlighted = 1;
    if (!products::PrintProductReport(entries, highlighted, o, r)) state.SkipWithError("printout cancelled");
    total += std::chrono::duration<double>(Clock::now() - start).count();
    printed = std::filesystem::file_size("LPT1.PRN");
  }
  std::filesystem::remove("LPT1.PRN");
  console::SetPlatform(nullptr);
  const double write = bench::WriteBytes(printed);
  state.counters["x_read"] = total / static_cast<double>(state.iterations()) / read;
  state.counters["x_read_write"] = total / static_cast<double>(state.iterations()) / (read + write);
  state.counters["write_ms"] = write * 1000;
  state.counters["read_ms"] = read * 1000;
  state.counters["printed_MB"] = static_cast<double>(printed) / 1e6;
}

void BM_PriceChangeSelection(benchmark::State& state) {
  InDir in(CatalogueDir());
  const double read = SequentialRead({"PROD.DAT", "STOCK.DAT", "ARRNG.DAT"});
  data::ProductEntries entries;
  data::BuildProductEntries(entries);
  double total = 0;
  std::size_t listed = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    const std::vector<products::PriceChange> changes = products::SelectPriceChanges(entries, {100, 100}, entries.shown);
    listed = changes.size();
    benchmark::DoNotOptimize(changes.data());
    total += std::chrono::duration<double>(Clock::now() - start).count();
  }
  state.counters["x_read"] = total / static_cast<double>(state.iterations()) / read;
  state.counters["read_ms"] = read * 1000;
  state.counters["listed"] = static_cast<double>(listed);
}

BENCHMARK(BM_ProductDetailReportOfAll)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PriceChangeSelection)->Unit(benchmark::kMillisecond);

}  // namespace
