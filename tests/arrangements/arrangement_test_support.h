// Fixtures of the arrangement tests: stock items and arrangements written as files.
#pragma once

#include <string>
#include <vector>

#include "data/arrangement_file.h"
#include "data/product_file.h"
#include "data/stock_file.h"

namespace kalmira::arrangements::fixture {

// A stock item in short form. The vendor comes last, so a list in braces can leave it out and take
// the default.
struct Item {
  std::string descr, dept = "FLOWERS", usedBy = "each";
  double unitCost = 1.0;
  std::string vendor = "VEND";
};

// Items numbered 1, 2, ... in record order.
inline std::string StockFile(const std::vector<Item>& items) {
  std::string out;
  std::int32_t n = 0;
  for (const Item& it : items) {
    data::StockRecord r;
    // Counting up before the assignment numbers the first item 1, so number and record position
    // agree.
    r.INGRNUM = ++n;
    r.ITMDESCR = it.descr;
    r.VENDOR = it.vendor;
    r.DEPT = it.dept;
    r.USEDBY = it.usedBy;
    r.UNITCOST = it.unitCost;
    out += data::EncodeStockRecord(r);
  }
  return out;
}

// One arrangement line: a stock number, counted from 1, and its quantity.
struct Line {
  std::int32_t item;
  float qty;
};

// Fills the slots from the first one on and leaves the rest at their defaults. The lines must fit
// the 30 slots of a record.
inline data::ArrangementRecord Arrangement(std::int32_t number, std::string descr, std::vector<Line> lines,
                                           std::string dept = "WEDDING", float qty = 1, float yield = 100) {
  data::ArrangementRecord r;
  r.Number = number;
  r.RDescrip = descr;
  r.RDept = dept;
  r.RUsedBy = "each";
  r.RQty = qty;
  r.RYield = yield;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    r.LineItem[i] = lines[i].item;
    r.LineQty[i] = lines[i].qty;
  }
  return r;
}

// Position follows the order of the list, whatever Number says; a default record yields a free
// one.
inline std::string ArrangementFile(const std::vector<data::ArrangementRecord>& records) {
  std::string out;
  for (const auto& r : records) out += data::EncodeArrangementRecord(r);
  return out;
}

// A live product with the given lines (kind, number).
inline std::string ProductRecord(std::int32_t number, std::string descr,
                                 std::vector<std::pair<std::int16_t, std::int32_t>> lines) {
  // The first of a pair goes to MSrc and the second to MItem, with quantity 1 throughout.
  data::ProductRecord p;
  p.MNum = number;
  p.MDescrip = descr;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    p.MSrc[i] = lines[i].first;
    p.MItem[i] = lines[i].second;
    p.MQty[i] = 1;
  }
  return data::EncodeProductRecord(p);
}

}  // namespace kalmira::arrangements::fixture
