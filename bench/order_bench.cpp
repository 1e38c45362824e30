// The order sheet of a 500-entry mix over the shared large catalogue (10,000 products of
// 30 lines, every other line an arrangement of 30 lines, 100,000 stock items bought in
// packs from 400 vendors): the sheet as F8 builds it and the CSV as --order writes it,
// each reported as a ratio ("x_read") to one sequential read of the files they use.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "data/mix_file.h"
#include "data/order_sheet.h"
#include "large_catalogue.h"
#include "shell/order.h"

namespace {

using namespace kalmira;

constexpr int kMixEntries = 500;

const std::filesystem::path& CatalogueDir() {
  static bench::CatalogueFolder folder;
  static const std::filesystem::path dir = [] {
    std::mt19937 rng(21);
    bench::WriteLargeCatalogue(folder, "kalmira-order-bench-", rng);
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
  data::OrderSheet sheet;
  bench::TimeAgainstRead(state, bench::SequentialRead({"BIG.MMX", "PROD.DAT", "STOCK.DAT", "ARRNG.DAT"}), [&] {
    data::MixFile mix;
    sheet = data::LoadOrderSheet("BIG.MMX", mix);
    benchmark::DoNotOptimize(sheet.vendors.data());
  });
  state.counters["items"] = sheet.items;
  state.counters["vendors"] = static_cast<double>(sheet.vendors.size());
}

void BM_OrderCommand(benchmark::State& state) {
  bench::InDir in(CatalogueDir());
  std::size_t bytes = 0;
  bench::TimeAgainstRead(state, bench::SequentialRead({"BIG.MMX", "PROD.DAT", "STOCK.DAT", "ARRNG.DAT"}), [&] {
    std::string csv, error;
    shell::OrderSheetCommand("BIG.MMX", csv, error);
    bytes = csv.size();
    benchmark::DoNotOptimize(csv.data());
  });
  state.counters["csv_bytes"] = static_cast<double>(bytes);
}

BENCHMARK(BM_OrderSheet)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OrderCommand)->Unit(benchmark::kMillisecond);

}  // namespace
