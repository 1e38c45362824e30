// The reports with a large catalogue: 100,000 stock items, 10,000 arrangements of 30
// lines and 10,000 products of 30 lines (every other line an arrangement). The detail
// report of every product to the spool file LPT1.PRN, and the price-change display's
// selection over all products, each reported as a ratio ("x_read") to one sequential
// read of the files it uses, timed in the same run.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "console/printer.h"
#include "console/scripted_platform.h"
#include "data/arrangement_file.h"
#include "data/product_entries.h"
#include "data/product_file.h"
#include "data/stock_file.h"
#include "forms/report.h"
#include "products/price_change.h"
#include "products/product_report.h"

namespace {

using namespace kalmira;
using Clock = std::chrono::steady_clock;

constexpr int kStockItems = 100000, kArrangements = 10000, kProducts = 10000;

void Append(std::ofstream& f, const std::string& bytes) {
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

const std::filesystem::path& CatalogueDir() {
  static const std::filesystem::path dir = [] {
    std::filesystem::path d =
        std::filesystem::temp_directory_path() / ("kalmira-report-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(d);
    std::mt19937 rng(7);
    std::ofstream stock(d / "STOCK.DAT", std::ios::binary);
    for (int i = 1; i <= kStockItems; ++i) {
      data::StockRecord r;
      r.INGRNUM = i;
      r.ITMDESCR = "Stock item " + std::to_string(i);
      r.UNITCOST = 0.01 * static_cast<double>(rng() % 10000);
      Append(stock, data::EncodeStockRecord(r));
    }
    std::ofstream arr(d / "ARRNG.DAT", std::ios::binary);
    for (int i = 1; i <= kArrangements; ++i) {
      data::ArrangementRecord r;
      r.Number = i;
      r.RDescrip = "Arrangement " + std::to_string(i);
      r.RQty = 1 + static_cast<float>(rng() % 5);
      r.RYield = 90;
      for (int k = 0; k < data::kArrangementLines; ++k) {
        r.LineItem[k] = static_cast<std::int32_t>(rng() % kStockItems) + 1;
        r.LineQty[k] = 0.5f * static_cast<float>(1 + rng() % 8);
      }
      Append(arr, data::EncodeArrangementRecord(r));
    }
    std::ofstream prod(d / "PROD.DAT", std::ios::binary);
    for (int i = 1; i <= kProducts; ++i) {
      data::ProductRecord r;
      r.MNum = i;
      r.MDescrip = "Product " + std::to_string(rng() % 100000);
      r.MDept = "DEPT" + std::to_string(rng() % 24);
      r.CurrPrc = 0.01 * static_cast<double>(rng() % 100000);
      r.DGPPrcnt = static_cast<float>(30 + rng() % 40);
      r.DGPDllar = 0.01 * static_cast<double>(rng() % 200000);
      r.PriceDate = 16000;
      for (int k = 0; k < data::kProductLines; ++k) {
        const bool arrangement = k % 2 == 1;
        r.MSrc[k] = arrangement ? 2 : 1;
        r.MItem[k] = static_cast<std::int32_t>(rng() % (arrangement ? kArrangements : kStockItems)) + 1;
        r.MQty[k] = static_cast<float>(1 + rng() % 4);
      }
      Append(prod, data::EncodeProductRecord(r));
    }
    return d;
  }();
  return dir;
}

struct InDir {
  std::filesystem::path old;
  explicit InDir(const std::filesystem::path& d) : old(std::filesystem::current_path()) {
    std::filesystem::current_path(d);
  }
  ~InDir() { std::filesystem::current_path(old); }
};

// The best of a few sequential reads of the files from start to end, in seconds.
double SequentialRead(const std::vector<const char*>& files) {
  double best = 1e9;
  std::vector<char> buffer;
  for (int run = 0; run < 5; ++run) {
    const auto start = Clock::now();
    for (const char* name : files) {
      std::ifstream f(name, std::ios::binary);
      buffer.resize(static_cast<std::size_t>(std::filesystem::file_size(name)));
      f.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
      benchmark::DoNotOptimize(buffer.data());
    }
    best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
  }
  return best;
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
  state.counters["x_read"] = total / static_cast<double>(state.iterations()) / read;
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
    const std::vector<products::PriceChange> changes = products::SelectPriceChanges(entries, {100, 100});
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
