// The arrangement part with the large catalogue (large_catalogue.h): loading the
// arrangement listing sorted by Dept/Description and in record order, reported as
// "x_read", a ratio to one read of ARRNG.DAT in the same run, and drawing the
// ARRANGEMENT screen of an arrangement. The stock item picker is in listing_bench.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "large_catalogue.h"
#include "arrangements/arrangement_listing.h"
#include "arrangements/arrangement_screen.h"
#include "arrangements/stock_picker.h"
#include "console/display.h"
#include "console/image.h"
#include "console/input.h"
#include "console/scripted_platform.h"
#include "data/settings.h"

namespace {

using namespace kalmira;
using Clock = std::chrono::steady_clock;

const std::filesystem::path& CatalogueDir() {
  static bench::CatalogueFolder folder;
  static const std::filesystem::path dir = [] {
    std::mt19937 rng(5);
    bench::WriteLargeCatalogue(folder, "kalmira-arr-bench-", rng);
    return folder.path;
  }();
  return dir;
}

// The arrangement sort choice: 2 Dept/Description, 1 record order.
void WriteArrangementChoice(int choice) {
  std::string setup(54, '\0');
  setup[0] = 5;
  setup[10] = static_cast<char>(choice);
  std::ofstream("SETUP.DAT", std::ios::binary).write(setup.data(), 54);
  data::CurrentSettings() = data::Settings{};
}

void BM_LoadArrangementListing(benchmark::State& state) {
  bench::InDir in(CatalogueDir());
  WriteArrangementChoice(static_cast<int>(state.range(0)));
  const double read = bench::SequentialRead({"ARRNG.DAT"});
  arrangements::ArrangementListing listing;
  double total = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    arrangements::LoadArrangementListing(listing);
    benchmark::DoNotOptimize(listing.entries.data());
    total += std::chrono::duration<double>(Clock::now() - start).count();
  }
  state.counters["x_read"] = total / static_cast<double>(state.iterations()) / read;
  state.counters["read_ms"] = read * 1000;
  state.counters["arrangements"] = static_cast<double>(listing.shown);
}

// The screen of an arrangement drawn from the files (record read, its stock items read,
// costs, panel and line window), up to its first wait for a key.
void BM_DrawArrangementScreen(benchmark::State& state) {
  bench::InDir in(CatalogueDir());
  WriteArrangementChoice(2);
  console::ScriptedPlatform platform;
  console::SetPlatform(&platform);
  console::MouseReset();
  console::ColourSet colours;
  arrangements::StockPicker picker;
  arrangements::ArrangementEditor editor;
  editor.record = 5000;
  for (auto _ : state) {
    platform.Key(console::kEsc);
    console::ShowImage(console::ImageId::ArrangementScreen, console::ImageMode());
    editor.keepImage = false;
    benchmark::DoNotOptimize(arrangements::RunArrangementScreen(editor, 0, picker, colours));
  }
  console::SetPlatform(nullptr);
  state.counters["lines"] = editor.lines;
}

BENCHMARK(BM_LoadArrangementListing)->Arg(2)->Arg(1)->ArgName("choice")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DrawArrangementScreen)->Unit(benchmark::kMicrosecond);

}  // namespace
