// The catalogue's data in and out at size: 100,000 stock items, 10,000 arrangements of
// 30 lines and 10,000 products of 30 lines (every other line an arrangement). "--export"
// of every catalogue as CSV (and the making of its texts alone, without the writing),
// and "--import-costs" of a 10,000-row price list matched by description and vendor with
// the ripple over every product, shown (the dry run) and applied. Each is reported as a ratio ("x_read") to one sequential read of the files it
// reads, timed in the same run.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <cctype>
#include <fstream>
#include <iterator>
#include <map>
#include <future>
#include <random>
#include <string>
#include <vector>

#include "console/scripted_platform.h"
#include "large_catalogue.h"
#include "data/arrangement_file.h"
#include "data/catalogue_export.h"
#include "data/product_file.h"
#include "data/record_scan.h"
#include "data/stock_file.h"
#include "shell/export.h"
#include "shell/import_costs.h"

namespace {

using namespace kalmira;
using Clock = std::chrono::steady_clock;
using bench::InDir;
using bench::SequentialRead;

constexpr int kPriceRows = 10000;

const std::filesystem::path& CatalogueDir() {
  static bench::CatalogueFolder folder;
  static const std::filesystem::path dir = [] {
    std::mt19937 rng(11);
    bench::WriteLargeCatalogue(folder, "kalmira-io-bench-", rng);
    // Two price lists for the same 10,000 items with different costs, so that every
    // applied run changes them all: items whose description and vendor no other item
    // has, named as the listing shows them.
    std::ifstream in(folder.path / "STOCK.DAT", std::ios::binary);
    const std::string stock((std::istreambuf_iterator<char>(in)), {});
    auto text = [](std::string_view rec, std::size_t at, std::size_t width) {
      std::string t(rec.substr(at, width));
      while (!t.empty() && t.back() == ' ') t.pop_back();
      return t;
    };
    std::map<std::pair<std::string, std::string>, std::vector<int>> byKey;
    for (int n = 1; n <= bench::kStockItems; ++n) {
      const std::string_view rec = std::string_view(stock).substr(static_cast<std::size_t>(n - 1) * 257, 257);
      std::string d = text(rec, 0, 25), v = text(rec, 25, 10);
      for (char& c : d) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      for (char& c : v) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      byKey[{d, v}].push_back(n);
    }
    std::vector<int> items;
    for (const auto& [key, numbers] : byKey)
      if (numbers.size() == 1) items.push_back(numbers[0]);
    std::shuffle(items.begin(), items.end(), rng);
    if (items.size() > kPriceRows) items.resize(kPriceRows);
    for (const char* name : {"prices-a.csv", "prices-b.csv"}) {
      std::ofstream csv(folder.path / name, std::ios::binary);
      csv << "Description,Vendor,Cost,Date\r\n";
      for (int n : items) {
        const std::string_view rec = std::string_view(stock).substr(static_cast<std::size_t>(n - 1) * 257, 257);
        csv << '"' << text(rec, 0, 25) << "\",\"" << text(rec, 25, 10) << "\",\"$" << 1 + rng() % 900 << "."
            << rng() % 100 << "\",03-15-2026\r\n";
      }
    }
    ::sync();  // the files written out, so that the reads timed meet no writing behind them
    return folder.path;
  }();
  return dir;
}

void BM_Export(benchmark::State& state) {
  InDir in(CatalogueDir());
  const double read = SequentialRead({"STOCK.DAT", "ARRNG.DAT", "PROD.DAT"});
  double total = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    std::vector<std::string> messages;
    if (shell::ExportCommand("export", messages) != 0) state.SkipWithError("export failed");
    total += std::chrono::duration<double>(Clock::now() - start).count();
  }
  const std::uintmax_t bytes = std::filesystem::file_size("export/stock.csv") +
                              std::filesystem::file_size("export/arrangements.csv") +
                              std::filesystem::file_size("export/products.csv");
  const double write = bench::WriteBytes(bytes, true);
  state.counters["x_read"] = total / static_cast<double>(state.iterations()) / read;
  state.counters["x_read_write"] = total / static_cast<double>(state.iterations()) / (read + write);
  state.counters["read_ms"] = read * 1000;
  state.counters["write_ms"] = write * 1000;
  // What the disk allows: the synced writing of the same bytes alone as a ratio to the
  // read, and the writing into memory alone (the files are synced before they are
  // renamed, so this is what no export can reach).
  state.counters["floor_x_read"] = write / read;
  state.counters["write_unsynced_ms"] = bench::WriteBytes(bytes, false) * 1000;
  state.counters["csv_MB"] = static_cast<double>(bytes) / 1e6;
}

// The part of the export that is not the writing: the catalogues read and made into
// the pieces of their CSV texts, as --export makes them, nothing written.
void BM_ExportTextsOnly(benchmark::State& state) {
  InDir in(CatalogueDir());
  const double read = SequentialRead({"STOCK.DAT", "ARRNG.DAT", "PROD.DAT"});
  double total = 0;
  std::size_t bytes = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    data::CatalogueImage image;
    console::ImageBuffer products;
    std::string why;
    data::ReadCatalogueFile(data::kStockFileName, data::kStockRecordSize, image.stockImage, why);
    data::ReadCatalogueFile(data::kArrangementFileName, data::kArrangementRecordLength, image.arrangementImage, why);
    data::ReadCatalogueFile(data::kProductFileName, data::kProductRecordLength, products, why);
    image.stock = image.stockImage.view();
    image.arrangements = image.arrangementImage.view();
    const data::CatalogueCsvs csvs = data::MakeCatalogueCsvs(image, products.view(), data::kCsvPieces, data::kCsvThreads);
    bytes = 0;
    for (const auto* file : {&csvs.stock, &csvs.arrangements, &csvs.products})
      for (const data::CsvPiece& piece : *file) bytes += piece.size;
    total += std::chrono::duration<double>(Clock::now() - start).count();
  }
  state.counters["x_read"] = total / static_cast<double>(state.iterations()) / read;
  state.counters["read_ms"] = read * 1000;
  state.counters["csv_MB"] = static_cast<double>(bytes) / 1e6;
}

void ImportCosts(benchmark::State& state, bool apply) {
  InDir in(CatalogueDir());
  console::ScriptedPlatform platform;
  console::SetPlatform(&platform);
  const double read = SequentialRead({"prices-a.csv", "STOCK.DAT", "ARRNG.DAT", "PROD.DAT"});
  double total = 0;
  std::size_t outBytes = 0;
  int run = 0;
  for (auto _ : state) {
    std::vector<std::string> args = {++run % 2 ? "prices-a.csv" : "prices-b.csv"};
    if (apply) args.push_back("--apply");
    std::string out;
    std::vector<std::string> messages;
    const auto start = Clock::now();
    if (shell::ImportCostsCommand(args, 16000, out, messages) != 0) {
      state.SkipWithError(messages.empty() ? "import failed" : messages.back().c_str());
      break;
    }
    total += std::chrono::duration<double>(Clock::now() - start).count();
    outBytes = out.size();
  }
  console::SetPlatform(nullptr);
  state.counters["x_read"] = total / static_cast<double>(state.iterations()) / read;
  state.counters["read_ms"] = read * 1000;
  state.counters["table_MB"] = static_cast<double>(outBytes) / 1e6;
  if (apply) {
    const double write = bench::WriteBytes(std::filesystem::file_size("STOCK.DAT"), true);
    state.counters["write_ms"] = write * 1000;
    state.counters["x_read_write"] = total / static_cast<double>(state.iterations()) / (read + write);
  }
}

void BM_ImportCostsDryRun(benchmark::State& state) { ImportCosts(state, false); }
void BM_ImportCostsApply(benchmark::State& state) { ImportCosts(state, true); }

}  // namespace

BENCHMARK(BM_Export)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ExportTextsOnly)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ImportCostsDryRun)->Unit(benchmark::kMillisecond)->Iterations(6);
BENCHMARK(BM_ImportCostsApply)->Unit(benchmark::kMillisecond)->Iterations(6);
