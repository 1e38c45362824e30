// The order sheet of a 500-entry mix over the large catalogue (10,000 products of 30
// lines, every other line an arrangement of 30 lines, 100,000 stock items bought in packs
// from 400 vendors): the sheet as F8 builds it and the CSV as --order writes it, each
// reported as a ratio ("x_read") to one sequential read of the files they use.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "data/mix_file.h"
#include "data/order_sheet.h"
#include "data/record_bytes.h"
#include "data/stock_file.h"
#include "large_catalogue.h"
#include "shell/order.h"

namespace {

using namespace kalmira;
using Clock = std::chrono::steady_clock;

constexpr int kMixEntries = 500;

// Gives every stock item a vendor and the pack figures it is bought by, as a shop's
// catalogue has them, where the catalogue left them out.
void AddPackFigures(const std::filesystem::path& stockFile) {
  std::ifstream in(stockFile, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), {});
  in.close();
  namespace so = data::stock_offsets;
  for (std::size_t at = 0, n = 0; at + data::kStockRecordSize <= bytes.size(); at += data::kStockRecordSize, ++n) {
    std::string rec = bytes.substr(at, data::kStockRecordSize);
    if (data::bytes::GetSingle(rec, so::CNTPERPK) != 0) continue;
    data::bytes::PutText(rec, so::VENDOR, 10, "VENDOR" + std::to_string(n % 400));
    data::bytes::PutText(rec, so::PURCUNIT, 7, "box");
    data::bytes::PutText(rec, so::PACKUNIT, 7, "bunch");
    data::bytes::PutText(rec, so::USEDBY, 7, "stem");
    const float packCnt = static_cast<float>(1 + n % 6), cntPerPk = static_cast<float>(5 + n % 21),
                yield = static_cast<float>(80 + n % 21);
    data::bytes::PutSingle(rec, so::PACKCNT, packCnt);
    data::bytes::PutSingle(rec, so::CNTPERPK, cntPerPk);
    data::bytes::PutSingle(rec, so::YIELD, yield);
    data::bytes::PutDouble(rec, so::PURCCOST,
                           data::bytes::GetDouble(rec, so::UNITCOST) * packCnt * cntPerPk * yield / 100.0);
    bytes.replace(at, data::kStockRecordSize, rec);
  }
  std::ofstream out(stockFile, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

const std::filesystem::path& CatalogueDir() {
  static bench::CatalogueFolder folder;
  static const std::filesystem::path dir = [] {
    std::mt19937 rng(21);
    bench::WriteLargeCatalogue(folder, "kalmira-order-bench-", rng);
    AddPackFigures(folder.path / "STOCK.DAT");
    std::ofstream mix(folder.path / "BIG.MMX", std::ios::binary);
    for (int i = 1; i <= kMixEntries; ++i) {
      data::MixEntry e;
      e.number = static_cast<std::int32_t>(rng() % bench::kProducts) + 1;
      e.quantity = static_cast<float>(1 + rng() % 50);
      e.description = "Stale description";
      bench::Append(mix, data::EncodeMixRecord(e));
    }
    return folder.path;
  }();
  return dir;
}

void BM_OrderSheet(benchmark::State& state) {
  bench::InDir in(CatalogueDir());
  const double read = bench::SequentialRead({"BIG.MMX", "PROD.DAT", "STOCK.DAT", "ARRNG.DAT"});
  double total = 0;
  data::OrderSheet sheet;
  for (auto _ : state) {
    const auto start = Clock::now();
    data::MixFile mix;
    sheet = data::LoadOrderSheet("BIG.MMX", mix);
    benchmark::DoNotOptimize(sheet.vendors.data());
    total += std::chrono::duration<double>(Clock::now() - start).count();
  }
  state.counters["x_read"] = total / static_cast<double>(state.iterations()) / read;
  state.counters["read_ms"] = read * 1000;
  state.counters["items"] = sheet.items;
  state.counters["vendors"] = static_cast<double>(sheet.vendors.size());
}

void BM_OrderCommand(benchmark::State& state) {
  bench::InDir in(CatalogueDir());
  const double read = bench::SequentialRead({"BIG.MMX", "PROD.DAT", "STOCK.DAT", "ARRNG.DAT"});
  double total = 0;
  std::size_t bytes = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    std::string csv, error;
    shell::OrderSheetCommand("BIG.MMX", csv, error);
    bytes = csv.size();
    benchmark::DoNotOptimize(csv.data());
    total += std::chrono::duration<double>(Clock::now() - start).count();
  }
  state.counters["x_read"] = total / static_cast<double>(state.iterations()) / read;
  state.counters["read_ms"] = read * 1000;
  state.counters["csv_bytes"] = static_cast<double>(bytes);
}

BENCHMARK(BM_OrderSheet)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OrderCommand)->Unit(benchmark::kMillisecond);

}  // namespace
