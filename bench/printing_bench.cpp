// The all-items stock report to a spool file, a PDF document and a text file, and the
// STOCK.TXT export of the large catalogue (large_catalogue.h), in the order
// Dept/Vendor/Description. Each reports "x_read", its time as a ratio to one read of
// STOCK.DAT, and "x_read_write", the ratio to that read plus writing the bytes it wrote
// (synced for STOCK.TXT, which is synced before it replaces the old file), both timed
// in the same run, and "floor_x_read", the writing of those bytes alone as a ratio to the
// read (the least the disk allows); and the making of STOCK.TXT's text alone as a ratio
// to the read.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <string>

#include "large_catalogue.h"
#include "console/printer.h"
#include "console/scripted_platform.h"
#include "forms/report.h"
#include "stock/stock_export.h"
#include "stock/stock_listing.h"
#include "stock/stock_report.h"

namespace {

using namespace kalmira;
using Clock = std::chrono::steady_clock;

const std::filesystem::path& CatalogueDir() {
  static bench::CatalogueFolder folder;
  static const std::filesystem::path dir = [] {
    std::mt19937 rng(3);
    bench::WriteLargeCatalogue(folder, "kalmira-print-bench-", rng);
    return folder.path;
  }();
  return dir;
}

// work returns the file it wrote; synced: whether it is synced to the disk, as a
// replaced file is.
template <class Work>
void RunBesideRead(benchmark::State& state, bool synced, Work&& work) {
  bench::InDir in(CatalogueDir());
  console::ScriptedPlatform platform;  // pauses cost no real time
  console::SetPlatform(&platform);
  setenv("KALMIRA_LPT1", "", 1);  // the spool file LPT1.PRN of the current directory
  stock::StockListing listing;
  stock::LoadStockListing(listing);
  const double read = bench::SequentialRead({"STOCK.DAT"});
  double worked = 0;
  std::uintmax_t written = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    const char* file = work(listing);
    worked += std::chrono::duration<double>(Clock::now() - start).count();
    written = std::filesystem::file_size(file);
  }
  console::SetPlatform(nullptr);
  const double write = bench::WriteBytes(written, synced);
  const double each = worked / static_cast<double>(state.iterations());
  state.counters["read_ms"] = 1000 * read;
  state.counters["write_ms"] = 1000 * write;
  // What the disk allows: the same bytes written alone, as a ratio to the read; for a
  // synced file also the writing into memory alone, what is left of it without the sync.
  state.counters["floor_x_read"] = write / read;
  if (synced) state.counters["write_unsynced_ms"] = 1000 * bench::WriteBytes(written, false);
  state.counters["written_MB"] = static_cast<double>(written) / 1e6;
  state.counters["x_read"] = each / read;
  state.counters["x_read_write"] = each / (read + write);
}

void BM_AllItemsReportToSpoolFile(benchmark::State& state) {
  RunBesideRead(state, false, [](stock::StockListing& listing) {
    std::filesystem::remove("LPT1.PRN");
    console::ColourSet colours;
    forms::Report r(colours);
    stock::PrintStockReport(listing, 5, "All Stock items", true, r);
    return "LPT1.PRN";
  });
}

// The same report to a document port (the document written whole at its end; a text
// document is appended to, so it is removed first, as the spool file is).
void ReportToDocument(benchmark::State& state, const char* port, const char* file) {
  auto device = console::MakePrinterDevice(console::ParsePortSetting(1, port));
  console::SetPrinterDevice(1, device.get());
  RunBesideRead(state, false, [file](stock::StockListing& listing) {
    std::filesystem::remove(file);
    console::ColourSet colours;
    forms::Report r(colours);
    stock::PrintStockReport(listing, 5, "All Stock items", true, r);
    return file;
  });
  console::SetPrinterDevice(1, nullptr);
}

void BM_AllItemsReportToPdf(benchmark::State& state) { ReportToDocument(state, "pdf:report.pdf", "report.pdf"); }
void BM_AllItemsReportToText(benchmark::State& state) { ReportToDocument(state, "text:report.txt", "report.txt"); }

void BM_StockTxtExport(benchmark::State& state) {
  RunBesideRead(state, true, [](stock::StockListing& listing) {
    stock::WriteStockExport(listing);
    return "STOCK.TXT";
  });
}

// Making STOCK.TXT's text alone, without writing it: its time as a ratio to the read.
void BM_StockTxtText(benchmark::State& state) {
  bench::InDir in(CatalogueDir());
  stock::StockListing listing;
  stock::LoadStockListing(listing);
  const double read = bench::SequentialRead({"STOCK.DAT"});
  std::size_t made = 0;
  bench::TimeAgainstRead(state, read, [&] {
    const std::string text = stock::StockExportText(listing);
    made = text.size();
    benchmark::DoNotOptimize(text.data());
  });
  state.counters["made_MB"] = static_cast<double>(made) / 1e6;
}

BENCHMARK(BM_AllItemsReportToSpoolFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AllItemsReportToPdf)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AllItemsReportToText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StockTxtExport)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StockTxtText)->Unit(benchmark::kMillisecond);

}  // namespace
