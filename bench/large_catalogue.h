// The large catalogue of the benchmarks that cost products: 100,000 stock items,
// 10,000 arrangements of 30 lines and 10,000 products of 30 lines (every other line an
// arrangement), written once per run into a temporary folder that is removed at exit,
// and the sequential read that the benchmarks' times are compared with.
#pragma once

#include <unistd.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "data/arrangement_file.h"
#include "data/product_file.h"
#include "data/stock_file.h"

namespace kalmira::bench {

inline constexpr int kStockItems = 100000, kArrangements = 10000, kProducts = 10000;

inline void Append(std::ofstream& f, const std::string& bytes) {
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The folder and its files, removed when the program ends.
struct CatalogueFolder {
  std::filesystem::path path;
  ~CatalogueFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
};

// Writes STOCK.DAT, ARRNG.DAT and PROD.DAT into a fresh folder named prefix + the
// process id; rng goes on for any further files of the caller.
inline void WriteLargeCatalogue(CatalogueFolder& folder, const std::string& prefix, std::mt19937& rng) {
  const std::filesystem::path d = std::filesystem::temp_directory_path() / (prefix + std::to_string(getpid()));
  std::filesystem::create_directories(d);
  folder.path = d;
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
    r.DGPPrcnt = static_cast<float>(30 + rng() % 40);
    r.DGPDllar = 0.01 * static_cast<double>(rng() % 200000);
    r.PriceDate = 16000;
    for (int k = 0; k < data::kProductLines; ++k) {
      const bool arrangement = k % 2 == 1;
      r.MSrc[k] = arrangement ? 2 : 1;
      r.MItem[k] = static_cast<std::int32_t>(rng() % (arrangement ? kArrangements : kStockItems)) + 1;
      r.MQty[k] = static_cast<float>(1 + rng() % 4);
    }
    Append(prod, data::EncodeProductRecord(r));
  }
}

struct InDir {
  std::filesystem::path old;
  explicit InDir(const std::filesystem::path& d) : old(std::filesystem::current_path()) {
    std::filesystem::current_path(d);
  }
  ~InDir() { std::filesystem::current_path(old); }
};

// The best of a few sequential reads of the files from start to end, in seconds.
inline double SequentialRead(const std::vector<const char*>& files) {
  double best = 1e9;
  std::vector<char> buffer;
  for (int run = 0; run < 5; ++run) {
    const auto start = std::chrono::steady_clock::now();
    for (const char* name : files) {
      std::ifstream f(name, std::ios::binary);
      buffer.resize(static_cast<std::size_t>(std::filesystem::file_size(name)));
      f.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
      benchmark::DoNotOptimize(buffer.data());
    }
    best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  return best;
}

}  // namespace kalmira::bench
