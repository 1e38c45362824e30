// What a save costs: one stock item saved in place in a STOCK.DAT of 1,000 items, as
// the form saves it (old bytes kept for the undo, the write, fdatasync), next to the
// bare write of the same record without the sync. The difference is the price of a save
// that survives a power cut. The files live in a folder of the current directory, on
// the disk the program would use (not a memory file system).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "console/files.h"
#include "data/record_file.h"
#include "data/stock_file.h"

namespace {

using namespace kalmira;

struct Folder {
  std::filesystem::path dir, previous;
  Folder() {
    previous = std::filesystem::current_path();
    dir = previous / ("save_bench." + std::to_string(::getpid()));
    std::filesystem::create_directory(dir);
    std::filesystem::current_path(dir);
    std::ofstream out(data::kStockFileName, std::ios::binary);
    for (int n = 1; n <= 1000; ++n) {
      data::StockRecord r;
      r.ITMDESCR = "Item " + std::to_string(n);
      r.INGRNUM = n;
      out << data::EncodeStockRecord(r);
    }
  }
  ~Folder() {
    std::filesystem::current_path(previous);
    std::filesystem::remove_all(dir);
  }
};

std::string Record(int n, int round) {
  data::StockRecord r;
  r.ITMDESCR = "Saved " + std::to_string(round);
  r.INGRNUM = n;
  return data::EncodeStockRecord(r);
}

void BM_SaveStockItemSynced(benchmark::State& state) {
  Folder folder;
  int round = 0;
  for (auto _ : state) {
    ++round;
    if (!data::SaveStockRecord(500, Record(500, round))) state.SkipWithError("save failed");
  }
}
BENCHMARK(BM_SaveStockItemSynced)->Unit(benchmark::kMicrosecond);

void BM_WriteStockItemWithoutSync(benchmark::State& state) {
  Folder folder;
  int round = 0;
  for (auto _ : state) {
    ++round;
    const int handle = console::OpenFile(data::kStockFileName);
    const std::string bytes = Record(500, round);
    if (!console::WriteRecord(handle, bytes, 500, data::kStockRecordSize)) state.SkipWithError("write failed");
    console::CloseFile(handle);
  }
}
BENCHMARK(BM_WriteStockItemWithoutSync)->Unit(benchmark::kMicrosecond);

}  // namespace
