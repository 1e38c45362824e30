// The product mix with a large catalogue: 100,000 stock items, 10,000 arrangements of
// 30 lines and 10,000 products of 30 lines (every other line an arrangement). Building
// the product picker with its defined costs, and one pass of the mix screen on a file of
// 500 entries (read the file, cost the entries, draw the totals and the window) and its
// analysis, each
// reported as a ratio ("x_read") to one sequential read of the files it uses, timed in
// the same run.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "console/scripted_platform.h"
#include "data/arrangement_file.h"
#include "data/mix_file.h"
#include "data/product_file.h"
#include "data/stock_file.h"
#include "forms/list_box.h"
#include "mix/mix_screen.h"
#include "mix/product_picker.h"
#include "shell/analyse.h"

namespace {

using namespace kalmira;
using Clock = std::chrono::steady_clock;

constexpr int kStockItems = 100000, kArrangements = 10000, kProducts = 10000, kMixEntries = 500;

void Append(std::ofstream& f, const std::string& bytes) {
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

const std::filesystem::path& CatalogueDir() {
  static const std::filesystem::path dir = [] {
    std::filesystem::path d =
        std::filesystem::temp_directory_path() / ("kalmira-mix-bench-" + std::to_string(getpid()));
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
      for (int k = 0; k < data::kProductLines; ++k) {
        const bool arrangement = k % 2 == 1;
        r.MSrc[k] = arrangement ? 2 : 1;
        r.MItem[k] = static_cast<std::int32_t>(rng() % (arrangement ? kArrangements : kStockItems)) + 1;
        r.MQty[k] = static_cast<float>(1 + rng() % 4);
      }
      Append(prod, data::EncodeProductRecord(r));
    }
    std::ofstream mix(d / "BIG.MMX", std::ios::binary);
    for (int i = 1; i <= kMixEntries; ++i) {
      data::MixEntry e;
      e.number = static_cast<std::int32_t>(rng() % kProducts) + 1;
      e.quantity = static_cast<float>(1 + rng() % 50);
      e.description = "Stale description";  // every entry shows the confirm text
      Append(mix, data::EncodeMixRecord(e));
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

void BM_BuildProductPicker(benchmark::State& state) {
  InDir in(CatalogueDir());
  const double read = SequentialRead({"PROD.DAT", "STOCK.DAT", "ARRNG.DAT"});
  double total = 0;
  mix::ProductSelection selection;
  for (auto _ : state) {
    const auto start = Clock::now();
    selection = mix::ProductSelection{};
    mix::BuildProductSelection(selection);
    benchmark::DoNotOptimize(selection.entries.entries.data());
    total += std::chrono::duration<double>(Clock::now() - start).count();
  }
  state.counters["x_read"] = total / static_cast<double>(state.iterations()) / read;
  state.counters["read_ms"] = read * 1000;
  state.counters["products"] = selection.entries.shown;
}

void BM_DrawMixScreen(benchmark::State& state) {
  InDir in(CatalogueDir());
  console::ScriptedPlatform platform;
  console::SetPlatform(&platform);
  const console::ColourSet colours;
  const double read = SequentialRead({"BIG.MMX", "PROD.DAT", "STOCK.DAT", "ARRNG.DAT"});
  double total = 0;
  mix::MixSession session;
  session.fileName = "BIG.MMX";
  for (auto _ : state) {
    const auto start = Clock::now();
    forms::ListBox box;
    mix::ShowMixFile(session, box, colours);
    forms::CloseListBox(box);
    total += std::chrono::duration<double>(Clock::now() - start).count();
  }
  console::SetPlatform(nullptr);
  state.counters["x_read"] = total / static_cast<double>(state.iterations()) / read;
  state.counters["read_ms"] = read * 1000;
  state.counters["entries"] = static_cast<double>(session.file.entries.size());
}

// The menu-engineering analysis of the 500-entry mix as --analyse makes it: the file and
// the catalogues read, the entries costed, analysed and written as CSV.
void BM_AnalyseMix(benchmark::State& state) {
  InDir in(CatalogueDir());
  const double read = SequentialRead({"BIG.MMX", "PROD.DAT", "STOCK.DAT", "ARRNG.DAT"});
  double total = 0;
  std::size_t bytes = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    std::string csv, error;
    shell::AnalyseMixCommand("BIG.MMX", csv, error);
    bytes = csv.size();
    benchmark::DoNotOptimize(csv.data());
    total += std::chrono::duration<double>(Clock::now() - start).count();
  }
  state.counters["x_read"] = total / static_cast<double>(state.iterations()) / read;
  state.counters["read_ms"] = read * 1000;
  state.counters["csv_bytes"] = static_cast<double>(bytes);
}

BENCHMARK(BM_BuildProductPicker)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DrawMixScreen)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AnalyseMix)->Unit(benchmark::kMillisecond);

}  // namespace
