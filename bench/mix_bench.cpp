// The product mix with the large catalogue (large_catalogue.h). Building the product
// picker with its defined costs, and one pass of the mix screen on a file of 500
// entries (read the file, cost the entries, draw the totals and the window) and its
// analysis, each reported as a ratio ("x_read") to one sequential read of the files it
// uses, timed in the same run.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "large_catalogue.h"
#include "console/scripted_platform.h"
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

using bench::kProducts;
using bench::InDir;
using bench::SequentialRead;

constexpr int kMixEntries = 500;

const std::filesystem::path& CatalogueDir() {
  static bench::CatalogueFolder folder;
  static const std::filesystem::path dir = [] {
    std::mt19937 rng(7);
    bench::WriteLargeCatalogue(folder, "kalmira-mix-bench-", rng);
    std::ofstream mix(folder.path / "BIG.MMX", std::ios::binary);
    for (int i = 1; i <= kMixEntries; ++i) {
      data::MixEntry e;
      e.number = static_cast<std::int32_t>(rng() % kProducts) + 1;
      e.quantity = static_cast<float>(1 + rng() % 50);
      e.description = "Stale description";  // every entry shows the confirm text
      bench::Append(mix, data::EncodeMixRecord(e));
    }
    return folder.path;
  }();
  return dir;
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
  std::size_t bytes = 0;
  bench::TimeAgainstRead(state, SequentialRead({"BIG.MMX", "PROD.DAT", "STOCK.DAT", "ARRNG.DAT"}), [&] {
    std::string csv, error;
    shell::AnalyseMixCommand("BIG.MMX", csv, error);
    bytes = csv.size();
    benchmark::DoNotOptimize(csv.data());
  });
  state.counters["csv_bytes"] = static_cast<double>(bytes);
}

BENCHMARK(BM_BuildProductPicker)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DrawMixScreen)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AnalyseMix)->Unit(benchmark::kMillisecond);

}  // namespace
