// The all-items stock report to a spool file, a PDF document and a text file, and the
// STOCK.TXT export for 1,000 to 100,000 items, each timed beside one sequential read of the same STOCK.DAT in the same
// iteration; the counter "x_read" is the ratio of the two.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "console/printer.h"
#include "console/scripted_platform.h"
#include "data/settings.h"
#include "data/stock_file.h"
#include "forms/report.h"
#include "stock/stock_export.h"
#include "stock/stock_listing.h"
#include "stock/stock_report.h"

namespace {

using namespace kalmira;
using Clock = std::chrono::steady_clock;

struct Catalogue {
  std::filesystem::path dir;
  std::int64_t bytes = 0;
};

// The generated folders, removed when the benchmark ends.
struct Catalogues : std::map<int, Catalogue> {
  ~Catalogues() {
    for (const auto& [items, c] : *this) std::filesystem::remove_all(c.dir);
  }
};

const Catalogue& CatalogueFor(int items) {
  static Catalogues made;
  auto it = made.find(items);
  if (it != made.end()) return it->second;
  std::mt19937 rng(static_cast<unsigned>(items));
  Catalogue c;
  c.dir = std::filesystem::temp_directory_path() /
          ("kalmira-print-bench-" + std::to_string(getpid()) + "-" + std::to_string(items));
  std::filesystem::create_directories(c.dir);
  std::ofstream f(c.dir / "STOCK.DAT", std::ios::binary);
  for (int i = 0; i < items; ++i) {
    data::StockRecord r;
    r.INGRNUM = i + 1;
    r.DEPT = "DEPT" + std::to_string(rng() % 24);
    r.VENDOR = "VEND" + std::to_string(rng() % 40);
    r.ITMDESCR = "Item " + std::to_string(rng() % 10000) + " " + std::to_string(i);
    r.PURCUNIT = "case";
    r.PACKUNIT = "bunch";
    r.USEDBY = "stem";
    r.PACKCNT = 10;
    r.CNTPERPK = 25;
    r.YIELD = 95;
    r.PURCCOST = 10 + (i % 500) / 7.0;
    r.UNITCOST = r.PURCCOST / 10 / 25 / 0.95;
    r.COSTDATE = 16000;
    if (i % 5 == 0) r.INOTE1 = "Keep cool and out of the sun";
    const std::string bytes = data::EncodeStockRecord(r);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  std::string setup(54, '\0');
  setup[0] = 5;  // Dept/Vendor/Description
  std::ofstream(c.dir / "SETUP.DAT", std::ios::binary).write(setup.data(), 54);
  c.bytes = static_cast<std::int64_t>(items) * data::kStockRecordSize;
  return made.emplace(items, c).first->second;
}

struct InDir {
  std::filesystem::path old;
  explicit InDir(const std::filesystem::path& d) : old(std::filesystem::current_path()) {
    std::filesystem::current_path(d);
  }
  ~InDir() { std::filesystem::current_path(old); }
};

double SequentialReadSeconds(const Catalogue& c, std::vector<char>& buffer) {
  buffer.resize(static_cast<std::size_t>(c.bytes));
  const auto start = Clock::now();
  std::ifstream f(c.dir / "STOCK.DAT", std::ios::binary);
  f.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
  benchmark::DoNotOptimize(buffer.data());
  return std::chrono::duration<double>(Clock::now() - start).count();
}

template <class Work>
void RunBesideRead(benchmark::State& state, Work&& work) {
  const Catalogue& c = CatalogueFor(static_cast<int>(state.range(0)));
  InDir in(c.dir);
  console::ScriptedPlatform platform;  // pauses cost no real time
  console::SetPlatform(&platform);
  stock::StockListing listing;
  stock::LoadStockListing(listing);
  double read = 0, worked = 0;
  std::vector<char> buffer;
  for (auto _ : state) {
    read += SequentialReadSeconds(c, buffer);
    const auto start = Clock::now();
    work(listing);
    worked += std::chrono::duration<double>(Clock::now() - start).count();
  }
  console::SetPlatform(nullptr);
  state.counters["read_ms"] = 1000 * read / static_cast<double>(state.iterations());
  state.counters["x_read"] = worked / read;
}

void BM_AllItemsReportToSpoolFile(benchmark::State& state) {
  RunBesideRead(state, [](stock::StockListing& listing) {
    std::filesystem::remove("LPT1.PRN");
    console::ColourSet colours;
    forms::Report r(colours);
    stock::PrintStockReport(listing, 5, "All Stock items", true, r);
  });
}

// The same report to a document port (the document written whole at its end).
void ReportToDocument(benchmark::State& state, const char* port) {
  auto device = console::MakePrinterDevice(console::ParsePortSetting(1, port));
  console::SetPrinterDevice(1, device.get());
  RunBesideRead(state, [](stock::StockListing& listing) {
    console::ColourSet colours;
    forms::Report r(colours);
    stock::PrintStockReport(listing, 5, "All Stock items", true, r);
  });
  console::SetPrinterDevice(1, nullptr);
}

void BM_AllItemsReportToPdf(benchmark::State& state) { ReportToDocument(state, "pdf:report.pdf"); }
void BM_AllItemsReportToText(benchmark::State& state) { ReportToDocument(state, "text:report.txt"); }

void BM_StockTxtExport(benchmark::State& state) {
  RunBesideRead(state, [](stock::StockListing& listing) { stock::WriteStockExport(listing); });
}

BENCHMARK(BM_AllItemsReportToSpoolFile)->Arg(1000)->Arg(100000)->ArgName("items")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AllItemsReportToPdf)->Arg(1000)->Arg(100000)->ArgName("items")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AllItemsReportToText)->Arg(1000)->Arg(100000)->ArgName("items")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StockTxtExport)->Arg(1000)->Arg(100000)->ArgName("items")->Unit(benchmark::kMillisecond);

}  // namespace
