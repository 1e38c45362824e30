// The arrangement part with a large catalogue: building and sorting the stock item picker
// from STOCK.DAT files of 1,000 to 100,000 items, loading and sorting the arrangement
// listing from ARRNG.DAT files of 1,000 to 10,000 arrangements of 30 lines, and drawing
// the ARRANGEMENT screen of a 30-line arrangement; each file operation beside one
// sequential read of the same file.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "arrangements/arrangement_listing.h"
#include "arrangements/arrangement_screen.h"
#include "arrangements/stock_picker.h"
#include "console/display.h"
#include "console/image.h"
#include "console/input.h"
#include "console/scripted_platform.h"
#include "data/arrangement_file.h"
#include "data/settings.h"
#include "data/stock_file.h"

namespace {

using namespace kalmira;

constexpr int kStockForArrangements = 100000;

std::string Name(const char* prefix, int i) {
  char b[32];
  std::snprintf(b, sizeof b, "%s%04d", prefix, i);
  return b;
}

std::filesystem::path DirFor(const std::string& what, int n) {
  return std::filesystem::temp_directory_path() /
         ("kalmira-arr-bench-" + std::to_string(getpid()) + "-" + what + "-" + std::to_string(n));
}

// Sorted: stock by Dept/Vendor/Description, arrangements by Dept/Description; otherwise
// both in record order, which separates reading from sorting.
void WriteSetup(const std::filesystem::path& dir, bool sorted = true) {
  std::string setup(54, '\0');
  setup[0] = sorted ? 5 : 1;
  setup[10] = sorted ? 2 : 1;
  std::ofstream(dir / "SETUP.DAT", std::ios::binary).write(setup.data(), 54);
}

void WriteStock(const std::filesystem::path& dir, int items) {
  std::mt19937 rng(static_cast<unsigned>(items));
  std::ofstream f(dir / "STOCK.DAT", std::ios::binary);
  for (int i = 0; i < items; ++i) {
    data::StockRecord r;
    r.INGRNUM = i + 1;
    r.DEPT = Name("DEPT", static_cast<int>(rng() % 24));
    r.VENDOR = Name("VEND", static_cast<int>(rng() % 40));
    r.ITMDESCR = Name("Item ", static_cast<int>(rng() % 10000)) + Name(" ", i % 10000);
    r.USEDBY = "each";
    r.UNITCOST = 0.25 + (i % 400) / 16.0;
    const std::string bytes = data::EncodeStockRecord(r);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
}

// STOCK.DAT of n items.
const std::filesystem::path& StockDir(int items) {
  static std::map<int, std::filesystem::path> made;
  if (auto it = made.find(items); it != made.end()) return it->second;
  const std::filesystem::path dir = DirFor("stock", items);
  std::filesystem::create_directories(dir);
  WriteStock(dir, items);
  WriteSetup(dir);
  return made.emplace(items, dir).first->second;
}

// ARRNG.DAT of n arrangements of 30 lines over 100,000 stock items.
const std::filesystem::path& ArrangementDir(int arrangements) {
  static std::map<int, std::filesystem::path> made;
  if (auto it = made.find(arrangements); it != made.end()) return it->second;
  const std::filesystem::path dir = DirFor("arrng", arrangements);
  std::filesystem::create_directories(dir);
  WriteStock(dir, kStockForArrangements);
  WriteSetup(dir);
  std::mt19937 rng(static_cast<unsigned>(arrangements));
  std::ofstream f(dir / "ARRNG.DAT", std::ios::binary);
  for (int n = 1; n <= arrangements; ++n) {
    data::ArrangementRecord r;
    r.Number = n;
    r.RDescrip = Name("Arrangement ", static_cast<int>(rng() % 10000)) + Name(" ", n % 10000);
    r.RDept = Name("DEP", static_cast<int>(rng() % 30));
    r.RUsedBy = "each";
    r.RQty = 1;
    r.RYield = 90;
    for (int i = 0; i < data::kArrangementLines; ++i) {
      r.LineItem[i] = static_cast<std::int32_t>(rng() % kStockForArrangements) + 1;
      r.LineQty[i] = static_cast<float>(1 + rng() % 12);
    }
    const std::string bytes = data::EncodeArrangementRecord(r);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  return made.emplace(arrangements, dir).first->second;
}

struct InDir {
  std::filesystem::path old;
  explicit InDir(const std::filesystem::path& d) : old(std::filesystem::current_path()) {
    std::filesystem::current_path(d);
  }
  ~InDir() { std::filesystem::current_path(old); }
};

void SequentialRead(benchmark::State& state, const std::filesystem::path& file) {
  std::vector<char> buffer(static_cast<std::size_t>(std::filesystem::file_size(file)));
  for (auto _ : state) {
    std::ifstream f(file, std::ios::binary);
    f.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    benchmark::DoNotOptimize(buffer.data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(buffer.size()));
}

void BM_BuildStockPicker(benchmark::State& state) {
  InDir in(StockDir(static_cast<int>(state.range(0))));
  WriteSetup(".", state.range(1) != 0);
  data::CurrentSettings() = data::Settings{};
  arrangements::StockPicker picker;
  for (auto _ : state) {
    arrangements::BuildStockPicker(picker);
    benchmark::DoNotOptimize(picker.entries.data());
  }
  state.counters["items"] = static_cast<double>(picker.shown);
}

void BM_SequentialReadStock(benchmark::State& state) {
  SequentialRead(state, StockDir(static_cast<int>(state.range(0))) / "STOCK.DAT");
}

void BM_LoadArrangementListing(benchmark::State& state) {
  InDir in(ArrangementDir(static_cast<int>(state.range(0))));
  WriteSetup(".", state.range(1) != 0);
  data::CurrentSettings() = data::Settings{};
  arrangements::ArrangementListing listing;
  for (auto _ : state) {
    arrangements::LoadArrangementListing(listing);
    benchmark::DoNotOptimize(listing.entries.data());
  }
  state.counters["arrangements"] = static_cast<double>(listing.shown);
}

void BM_SequentialReadArrangements(benchmark::State& state) {
  SequentialRead(state, ArrangementDir(static_cast<int>(state.range(0))) / "ARRNG.DAT");
}

// The screen of a 30-line arrangement drawn from the files (record read, 30 stock items
// read, costs, panel and line window), up to its first wait for a key.
void BM_DrawArrangementScreen(benchmark::State& state) {
  InDir in(ArrangementDir(10000));
  WriteSetup(".");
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

BENCHMARK(BM_BuildStockPicker)
    ->ArgsProduct({{1000, 10000, 100000}, {1, 0}})
    ->ArgNames({"items", "sorted"})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SequentialReadStock)->Arg(1000)->Arg(10000)->Arg(100000)->ArgName("items")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadArrangementListing)
    ->ArgsProduct({{1000, 10000}, {1, 0}})
    ->ArgNames({"arrangements", "sorted"})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SequentialReadArrangements)->Arg(1000)->Arg(10000)->ArgName("arrangements")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DrawArrangementScreen)->Unit(benchmark::kMicrosecond);

}  // namespace
