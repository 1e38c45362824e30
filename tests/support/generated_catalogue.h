// A generated catalogue large enough that the reports and the export share their work
// out among threads: stock items with every mix of notes (blank ones between written
// ones), free records, blank and negative figures and double quotes; arrangements; and
// products of up to 30 lines that name live, free and missing items. The same seed
// always gives the same bytes (only the generator's own output is used, never a
// library distribution), and the descriptions all differ, so that every sort order is
// one order. A digest of a printout stands for its bytes in the comparisons.
#pragma once

#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <string_view>

#include "data/arrangement_file.h"
#include "data/product_file.h"
#include "data/stock_file.h"
#include "support/fixture_bytes.h"

namespace kalmira::testing {

// FNV-1a, 64 bits.
inline std::uint64_t Digest(std::string_view bytes) {
  std::uint64_t h = 14695981039346656037ULL;
  for (unsigned char c : bytes) {
    h ^= c;
    h *= 1099511628211ULL;
  }
  return h;
}

inline const char* const kGeneratedDepartments[] = {"ROSES", "roses", "Greens", "FILLERS", "RIBBON", "Wedding"};
inline const char* const kGeneratedVendors[] = {"Dutch", "Local", "DUTCH", "Glass,Co", "Flora"};

// STOCK.DAT of count records; every 17th is free.
inline void WriteGeneratedStock(int count, std::uint32_t seed) {
  std::mt19937 rng(seed);
  std::string out;
  for (int i = 1; i <= count; ++i) {
    data::StockRecord r;
    if (i % 17 == 0) {  // a free record
      out += data::EncodeStockRecord(r);
      continue;
    }
    r.INGRNUM = i;
    r.ITMDESCR = (rng() % 9 == 0 ? "Vase 12\" " : "Item ") + std::to_string(100000 + rng() % 900000) + "-" +
                 std::to_string(i);
    r.VENDOR = kGeneratedVendors[rng() % 5];
    r.DEPT = kGeneratedDepartments[rng() % 6];
    r.PURCUNIT = rng() % 2 ? "case" : "box";
    r.PACKUNIT = rng() % 2 ? "bunch" : "";
    r.USEDBY = rng() % 3 ? "stem" : "each";
    r.PACKCNT = static_cast<float>(rng() % 40) / 2;
    r.CNTPERPK = rng() % 11 == 0 ? -std::numeric_limits<float>::max() : static_cast<float>(1 + rng() % 30);
    r.YIELD = static_cast<float>(50 + rng() % 51);
    r.PURCCOST = static_cast<double>(rng() % 2000000) / 10000.0 - (rng() % 13 == 0 ? 50.0 : 0.0);
    r.UNITCOST = rng() % 7 == 0 ? 0.0 : r.PURCCOST / 37.0;
    if (rng() % 23 == 0) r.UNITCOST = -std::numeric_limits<double>::max();
    r.COSTDATE = static_cast<std::int16_t>(rng() % 19 == 0 ? -32767 : 14000 + rng() % 6000);
    const unsigned notes = rng() % 8;  // which of the three notes are written
    if (notes & 1) r.INOTE1 = "First note " + std::to_string(rng());
    if (notes & 2) r.INOTE2 = "Second, with \"quotes\"";
    if (notes & 4) r.INOTE3 = std::string(53, 'z');
    out += data::EncodeStockRecord(r);
  }
  WriteBytes("STOCK.DAT", out);
}

// ARRNG.DAT of count arrangements of up to 30 lines over the first stockCount items.
inline void WriteGeneratedArrangements(int count, int stockCount, std::uint32_t seed) {
  std::mt19937 rng(seed);
  std::string out;
  for (int i = 1; i <= count; ++i) {
    data::ArrangementRecord a;
    a.Number = i % 29 == 0 ? 0 : i;
    a.RDescrip = "Arrangement " + std::to_string(i);
    a.RDept = kGeneratedDepartments[rng() % 6];
    a.RUsedBy = "each";
    a.RQty = static_cast<float>(rng() % 5);  // 0 now and then: no unit cost
    a.RYield = static_cast<float>(rng() % 9 == 0 ? 0 : 80 + rng() % 21);
    const int lines = 1 + static_cast<int>(rng() % data::kArrangementLines);
    for (int k = 0; k < lines; ++k) {
      a.LineItem[k] = static_cast<std::int32_t>(rng() % static_cast<unsigned>(stockCount + 3)) + 1;
      a.LineQty[k] = 0.25f * static_cast<float>(1 + rng() % 12);
    }
    out += data::EncodeArrangementRecord(a);
  }
  WriteBytes("ARRNG.DAT", out);
}

// PROD.DAT of count products whose lines name stock items and arrangements up to a few
// beyond the files' ends; every 13th record is free.
inline void WriteGeneratedProducts(int count, int stockCount, int arrangementCount, std::uint32_t seed) {
  std::mt19937 rng(seed);
  std::string out;
  for (int i = 1; i <= count; ++i) {
    data::ProductRecord p;
    if (i % 13 == 0) {
      out += data::EncodeProductRecord(p);
      continue;
    }
    p.MNum = i;
    p.MDescrip = "Product " + std::to_string(100000 + rng() % 900000) + "-" + std::to_string(i);
    p.MDept = kGeneratedDepartments[rng() % 6];
    p.CurrPrc = rng() % 10 == 0 ? 0.0 : static_cast<double>(rng() % 100000) / 100.0;
    p.DGPPrcnt = static_cast<float>(rng() % 90);
    p.DGPDllar = static_cast<double>(rng() % 50000) / 100.0;
    p.PriceDate = static_cast<std::int16_t>(14000 + rng() % 6000);
    if (rng() % 3 == 0) p.Note1 = "Deliver in water";
    if (rng() % 5 == 0) p.Note3 = "Third note " + std::to_string(i);
    const int lines = static_cast<int>(rng() % (data::kProductLines + 1));
    for (int k = 0; k < lines; ++k) {
      if (rng() % 6 == 0) continue;  // a line not in use between used ones
      const bool arrangement = rng() % 2 == 0;
      p.MSrc[k] = arrangement ? 2 : 1;
      p.MItem[k] =
          static_cast<std::int32_t>(rng() % static_cast<unsigned>((arrangement ? arrangementCount : stockCount) + 3)) +
          1;
      p.MQty[k] = 0.5f * static_cast<float>(rng() % 10);
    }
    out += data::EncodeProductRecord(p);
  }
  WriteBytes("PROD.DAT", out);
}

}  // namespace kalmira::testing
