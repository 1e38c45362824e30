// The benchmarks' large catalogue, shaped like a flower wholesaler's: 100,000 stock items
// in 30 departments from 400 vendors (a few vendors supply most items, as a Zipf law
// has it), mixed-case flower descriptions that repeat across vendors, and purchase
// costs that all differ; 10,000 arrangements of 1 to 30 lines; 10,000 products of 30
// lines, every other line an arrangement. The files are written once per run into a
// temporary folder removed at exit. Beside them, what the benchmarks' times are
// compared with: one sequential read of the files (as `cat` does), and writing the same
// number of bytes as a report.
#pragma once

#include <unistd.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "console/scripted_platform.h"
#include "data/arrangement_file.h"
#include "data/product_file.h"
#include "data/settings.h"
#include "data/stock_file.h"
#include "forms/list_box.h"

namespace kalmira::bench {

inline constexpr int kStockItems = 100000, kArrangements = 10000, kProducts = 10000;
inline constexpr int kDepartments = 30, kVendors = 400;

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

// The order of the stock records in STOCK.DAT, relative to the order of a sort choice:
// random, sorted, reversed, organ pipe (every other item rising, the rest falling), or
// the order in which a quicksort taking the middle entry as pivot always finds the
// smallest key there.
enum class StockOrder { kRandom, kSorted, kReversed, kOrganPipe, kMiddleKiller };

struct CatalogueOptions {
  StockOrder order = StockOrder::kRandom;
  int sortChoice = 5;  // SETUP.DAT's stock sort choice: Dept/Vendor/Description
};

inline const char* const kFlowers[] = {
    "Rose",      "Tulip",     "Lily",       "Carnation",   "Gerbera",  "Alstroemeria", "Chrysanthemum",
    "Iris",      "Freesia",   "Orchid",     "Hydrangea",   "Peony",    "Ranunculus",   "Sunflower",
    "Stock",     "Snapdragon", "Delphinium", "Gypsophila", "Eucalyptus", "Leather Fern", "Ruscus",
    "Aster",     "Statice",   "Larkspur",   "Calla",       "Anemone",  "Lisianthus",   "Protea",
    "Waxflower", "Solidago",  "Limonium",   "Gladiolus",   "Dahlia",   "Sweet Pea",    "Hypericum"};
inline const char* const kColours[] = {"Red",  "White", "Pink",     "Yellow",   "Peach", "Lavender", "Orange",
                                       "Cream", "Blue", "Burgundy", "Hot Pink", "Green", "Mixed",    "Coral"};
inline const char* const kGrades[] = {"40cm", "50cm",  "60cm",   "70cm",  "Spray", "Mini",
                                      "Std",  "Select", "Fancy", "Prem",  "Bunch", "Stem"};
inline const char* const kDepartmentNames[kDepartments] = {
    "ROSES", "TULIPS",  "LILIES",  "GREENS",   "FILLERS", "TROPICAL", "POTTED",  "DRIED",   "SUPPLIES", "RIBBON",
    "VASES", "BASKETS", "FOAM",    "WIRE",     "CARDS",   "SEASONAL", "WEDDING", "FUNERAL", "PLANTS",   "BULBS",
    "ORCHIDS", "SPRAYS", "CARNATN", "MUMS",    "GERBERA", "SILK",     "BALLOON", "CANDLES", "WRAP",     "MISC"};

// 400 vendor names of up to 10 characters, all different.
inline std::string VendorName(int v) {
  static const char* const first[] = {"Ber", "Cal", "Dor", "Eld", "Fio", "Gre", "Hol", "Ivy", "Jad", "Kes",
                                      "Lor", "Mar", "Nor", "Oak", "Pal", "Que", "Ros", "Sun", "Tul", "Val"};
  static const char* const second[] = {"Farms", "Flora", "Bloom", "Grow",  "Stems", "Fleur", "Petal",
                                       "Green", "Field", "Roots", "Wood",  "Vale",  "Dale",  "Hill",
                                       "Glen",  "Brook", "Acre",  "Land",  "Nurse", "Wings"};
  return std::string(first[v % 20]) + second[v / 20 % 20];
}

// A text in the case a user typed it: mostly as written, sometimes all upper or lower.
inline std::string MixedCase(std::string s, std::mt19937& rng) {
  const unsigned r = rng() % 20;
  if (r < 4) std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::toupper(c); });
  else if (r < 6) std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}

inline std::string Fit(std::string s, std::size_t width) {
  s.resize(width, ' ');
  return s;
}

// Vendor numbers drawn with weight 1 / (rank + 1).
struct ZipfVendors {
  std::vector<double> cumulative;
  ZipfVendors() {
    double sum = 0;
    for (int v = 0; v < kVendors; ++v) cumulative.push_back(sum += 1.0 / (v + 1));
  }
  int Draw(std::mt19937& rng) const {
    const double x = std::uniform_real_distribution<double>(0, cumulative.back())(rng);
    return static_cast<int>(std::lower_bound(cumulative.begin(), cumulative.end(), x) - cumulative.begin());
  }
};

// The stock sort keys of a sort choice as (offset, length) in the stock record.
inline std::vector<std::pair<int, int>> StockRecordKeys(int choice) {
  const std::pair<int, int> dept{data::stock_offsets::DEPT, 8}, vendor{data::stock_offsets::VENDOR, 10},
      descr{data::stock_offsets::ITMDESCR, 25};
  switch (choice) {
    case 2: return {dept};
    case 3: return {dept, vendor};
    case 4: return {dept, descr};
    case 5: return {dept, vendor, descr};
    case 6: return {dept, descr, vendor};
    case 7: return {vendor};
    case 8: return {vendor, dept};
    case 9: return {vendor, descr};
    case 10: return {vendor, dept, descr};
    case 11: return {vendor, descr, dept};
    case 12: return {descr};
    case 13: return {descr, dept};
    case 14: return {descr, vendor};
    case 15: return {descr, dept, vendor};
    case 16: return {descr, vendor, dept};
    default: return {};
  }
}

// Puts the encoded records into the order asked for, by the folded keys of the choice.
inline void OrderStockRecords(std::vector<std::string>& records, const CatalogueOptions& o) {
  if (o.order == StockOrder::kRandom) return;
  const auto keys = StockRecordKeys(o.sortChoice);
  auto folded = [&](const std::string& r) {
    std::string k;
    for (const auto& [offset, length] : keys) k += r.substr(static_cast<std::size_t>(offset), static_cast<std::size_t>(length));
    for (char& c : k) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return k;
  };
  std::stable_sort(records.begin(), records.end(),
                   [&](const std::string& a, const std::string& b) { return folded(a) < folded(b); });
  const std::size_t n = records.size();
  std::vector<std::string> out(n);
  switch (o.order) {
    case StockOrder::kSorted: return;
    case StockOrder::kReversed: std::reverse(records.begin(), records.end()); return;
    case StockOrder::kOrganPipe:
      // the even ranks rising, then the odd ones falling
      for (std::size_t i = 0; i < n; ++i) out[i] = records[i < (n + 1) / 2 ? 2 * i : 2 * (n - 1 - i) + 1];
      break;
    case StockOrder::kMiddleKiller: {
      // Follow the passes: with the smallest key in the middle of the range, a pass swaps
      // it with the first entry and splits off just that one.
      std::vector<std::size_t> at(n);
      std::iota(at.begin(), at.end(), 0);
      for (std::size_t lo = 0; lo < n; ++lo) {
        const std::size_t p = (lo + n - 1) / 2;
        out[at[p]] = records[lo];
        std::swap(at[lo], at[p]);
      }
      break;
    }
    case StockOrder::kRandom: break;
  }
  records.swap(out);
}

// Writes STOCK.DAT, ARRNG.DAT, PROD.DAT and SETUP.DAT into a fresh folder named prefix +
// the process id; rng goes on for any further files of the caller.
inline void WriteLargeCatalogue(CatalogueFolder& folder, const std::string& prefix, std::mt19937& rng,
                                const CatalogueOptions& options = {}) {
  const std::filesystem::path d = std::filesystem::temp_directory_path() / (prefix + std::to_string(getpid()));
  std::filesystem::create_directories(d);
  folder.path = d;
  const ZipfVendors vendors;
  // All-different costs: a shuffled run of cent values.
  std::vector<int> cents(kStockItems);
  std::iota(cents.begin(), cents.end(), 25);
  std::shuffle(cents.begin(), cents.end(), rng);
  std::vector<std::string> stock;
  stock.reserve(kStockItems);
  std::vector<double> unitCosts;
  for (int i = 0; i < kStockItems; ++i) {
    data::StockRecord r;
    r.ITMDESCR = Fit(MixedCase(std::string(kFlowers[rng() % std::size(kFlowers)]) + " " +
                                   kColours[rng() % std::size(kColours)] + " " + kGrades[rng() % std::size(kGrades)],
                               rng),
                     25);
    r.VENDOR = Fit(VendorName(vendors.Draw(rng)), 10);
    r.DEPT = Fit(kDepartmentNames[rng() % kDepartments], 8);
    r.PURCUNIT = Fit(rng() % 3 ? "case" : "box", 7);
    r.PACKUNIT = Fit(rng() % 2 ? "bunch" : "pack", 7);
    r.USEDBY = Fit(rng() % 4 ? "stem" : "each", 7);
    r.PACKCNT = static_cast<float>(1 + rng() % 20);
    r.CNTPERPK = static_cast<float>(5 + rng() % 21);
    r.YIELD = static_cast<float>(80 + rng() % 21);
    r.PURCCOST = cents[static_cast<std::size_t>(i)] / 100.0;
    r.UNITCOST = r.PURCCOST / r.PACKCNT / r.CNTPERPK / (r.YIELD / 100.0);
    r.COSTDATE = static_cast<std::int16_t>(15000 + rng() % 2000);
    if (rng() % 5 == 0) r.INOTE1 = Fit("Keep cool and out of the sun", 53);
    if (rng() % 20 == 0) r.INOTE2 = Fit("Order two days ahead in season", 53);
    stock.push_back(data::EncodeStockRecord(r));
  }
  OrderStockRecords(stock, options);
  {
    std::ofstream f(d / "STOCK.DAT", std::ios::binary);
    for (int i = 0; i < kStockItems; ++i) {
      data::StockRecord r = data::DecodeStockRecord(stock[static_cast<std::size_t>(i)]);
      r.INGRNUM = i + 1;  // the item's number is its record
      Append(f, data::EncodeStockRecord(r));
    }
  }
  std::ofstream arr(d / "ARRNG.DAT", std::ios::binary);
  static const char* const styles[] = {"Vase", "Basket", "Bouquet", "Centrepiece", "Corsage", "Wreath", "Spray"};
  for (int i = 1; i <= kArrangements; ++i) {
    data::ArrangementRecord r;
    r.Number = i;
    r.RDescrip = Fit(MixedCase(std::string(kColours[rng() % std::size(kColours)]) + " " +
                                   kFlowers[rng() % std::size(kFlowers)] + " " + styles[rng() % std::size(styles)],
                               rng),
                     25);
    r.RDept = Fit(kDepartmentNames[rng() % 12], 8);
    r.RUsedBy = Fit("each", 7);
    r.RQty = 1 + static_cast<float>(rng() % 5);
    r.RYield = static_cast<float>(85 + rng() % 16);
    const int lines = 1 + static_cast<int>(rng() % data::kArrangementLines);
    for (int k = 0; k < lines; ++k) {
      r.LineItem[k] = static_cast<std::int32_t>(rng() % kStockItems) + 1;
      r.LineQty[k] = 0.5f * static_cast<float>(1 + rng() % 8);
    }
    Append(arr, data::EncodeArrangementRecord(r));
  }
  std::ofstream prod(d / "PROD.DAT", std::ios::binary);
  static const char* const occasions[] = {"Birthday", "Sympathy", "Wedding", "Anniversary", "Get Well", "Thanks"};
  for (int i = 1; i <= kProducts; ++i) {
    data::ProductRecord r;
    r.MNum = i;
    r.MDescrip = Fit(MixedCase(std::string(occasions[rng() % std::size(occasions)]) + " " +
                                   kFlowers[rng() % std::size(kFlowers)] + " " + std::to_string(rng() % 100),
                               rng),
                     25);
    r.MDept = Fit(kDepartmentNames[rng() % 24], 8);
    r.CurrPrc = 0.01 * static_cast<double>(1000 + rng() % 100000);
    r.DGPPrcnt = static_cast<float>(30 + rng() % 40);
    r.DGPDllar = 0.01 * static_cast<double>(rng() % 200000);
    r.PriceDate = static_cast<std::int16_t>(15000 + rng() % 2000);
    if (rng() % 4 == 0) r.Note1 = Fit("Deliver in water", 74);
    for (int k = 0; k < data::kProductLines; ++k) {
      const bool arrangement = k % 2 == 1;
      r.MSrc[k] = arrangement ? 2 : 1;
      r.MItem[k] = static_cast<std::int32_t>(rng() % (arrangement ? kArrangements : kStockItems)) + 1;
      r.MQty[k] = static_cast<float>(1 + rng() % 4);
    }
    Append(prod, data::EncodeProductRecord(r));
  }
  std::string setup(54, '\0');
  setup[0] = static_cast<char>(options.sortChoice);
  std::ofstream(d / "SETUP.DAT", std::ios::binary).write(setup.data(), 54);
}

struct InDir {
  std::filesystem::path old;
  explicit InDir(const std::filesystem::path& d) : old(std::filesystem::current_path()) {
    std::filesystem::current_path(d);
  }
  ~InDir() { std::filesystem::current_path(old); }
};

// Runs run() once per iteration of the benchmark, timing it alone, and reports its mean
// time as a ratio ("x_read") to read, the time of one sequential read of its files
// (read_ms beside it).
template <typename Run>
void TimeAgainstRead(benchmark::State& state, double read, Run&& run) {
  double total = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    run();
    total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  state.counters["x_read"] = total / static_cast<double>(state.iterations()) / read;
  state.counters["read_ms"] = read * 1000;
}

// A listing as the user meets it the first time, once per iteration: build(listing,
// box) reads its file into a new listing, puts its first screen in order and sets up
// the list box, which is then drawn ("x_read", the time to the first screen as a ratio
// to read); finish(listing) makes the rest of the order ("full_x_read", the time until
// the order is complete).
template <typename Listing, typename Build, typename Finish>
void TimeFirstScreen(benchmark::State& state, double read, Build&& build, Finish&& finish) {
  console::ScriptedPlatform platform;
  console::SetPlatform(&platform);
  const console::ColourSet colours;
  double first = 0, full = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    Listing listing;
    forms::ListBox box;
    build(listing, box);
    forms::OpenListBox(box, colours);
    first += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    finish(listing);
    full += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    forms::CloseListBox(box);
  }
  console::SetPlatform(nullptr);
  const double n = static_cast<double>(state.iterations());
  state.counters["x_read"] = first / n / read;
  state.counters["full_x_read"] = full / n / read;
  state.counters["read_ms"] = read * 1000;
}

// One sort choice of the current folder's SETUP.DAT set for the life of the object.
struct SortChoiceSet {
  data::Settings stored;
  SortChoiceSet(std::int16_t data::Settings::*field, int choice) {
    data::Settings& s = data::CurrentSettings();
    data::LoadSettings(s);
    stored = s;
    s.*field = static_cast<std::int16_t>(choice);
    data::SaveSettings(s);
  }
  ~SortChoiceSet() {
    data::SaveSettings(stored);
    data::CurrentSettings() = stored;
  }
  SortChoiceSet(const SortChoiceSet&) = delete;
  SortChoiceSet& operator=(const SortChoiceSet&) = delete;
};

// The best of a few sequential reads of the files from start to end (what `cat` of
// them to /dev/null costs), in seconds.
inline double SequentialRead(const std::vector<const char*>& files) {
  double best = 1e9;
  std::vector<char> buffer(1 << 16);
  for (int run = 0; run < 5; ++run) {
    const auto start = std::chrono::steady_clock::now();
    for (const char* name : files) {
      std::FILE* f = std::fopen(name, "rb");
      if (f == nullptr) continue;
      while (std::fread(buffer.data(), 1, buffer.size(), f) == buffer.size()) {
      }
      std::fclose(f);
      benchmark::DoNotOptimize(buffer.data());
    }
    best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  return best;
}

// The best of a few writes of bytes bytes to a new file in the current folder, in
// 64 KiB blocks, synced to the disk when sync is set, in seconds: what a report of that
// size costs at the least.
inline double WriteBytes(std::uintmax_t bytes, bool sync = false) {
  double best = 1e9;
  std::vector<char> block(1 << 16, 'x');
  for (int run = 0; run < 3; ++run) {
    const auto start = std::chrono::steady_clock::now();
    std::FILE* f = std::fopen("WRITE.TMP", "wb");
    if (f == nullptr) return 0;
    for (std::uintmax_t left = bytes; left > 0;) {
      const std::size_t n = static_cast<std::size_t>(std::min<std::uintmax_t>(left, block.size()));
      std::fwrite(block.data(), 1, n, f);
      left -= n;
    }
    std::fflush(f);
    if (sync) fsync(fileno(f));
    std::fclose(f);
    best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  std::filesystem::remove("WRITE.TMP");
  return best;
}

}  // namespace kalmira::bench
