/*
 * Works out what a product costs from its lines, and the percentages and required prices that
 * follow from that cost. One template, DefinedCostOf, does the summing and takes its unit costs
 * from either of two sources: FileSource reads stock and arrangement records when a line first
 * needs them, which suits a single product, while TableSource looks them up in tables that
 * LoadCostTables fills beforehand, which suits a run over many. Both sources build arrangement
 * terms through AddLineCost and MakeArrangementTerms, so a change to the rounding belongs in those
 * shared steps.
 */
#include "data/product_cost.h"

#include <cstring>
#include <type_traits>
#include <unordered_map>

#include "console/numtext.h"
#include "data/arrangement_cost.h"
#include "data/arrangement_file.h"
#include "data/live_slots.h"
#include "data/parallel_ranges.h"
#include "data/record_bytes.h"
#include "data/record_file.h"
#include "data/record_scan.h"
#include "data/stock_file.h"

namespace kalmira::data {

namespace {

namespace so = stock_offsets;
namespace ao = arrangement_offsets;
namespace po = product_offsets;

// The sum over a product's lines, whatever holds the items: src.UnitCost(n) and
// src.Terms(n) give a stock item's UNITCOST and an arrangement's terms (0 when free or
// missing). Lines are read through line(i) -> (kind, number, quantity).
template <typename Source, typename Line>
double DefinedCostOf(Source& src, Line line) {
  // The running total is a single: each line is added in double and the sum rounded back before
  // the next. Summing in double throughout would change the last digits.
  float total = 0;
  for (int i = 0; i < kProductLines; ++i) {
    const auto [kind, number, qty] = line(i);
    if (number == 0) continue;
    double unitCost;
    // Kind 1 is a stock item; every other value is looked up as an arrangement.
    if (kind == 1) {
      unitCost = src.UnitCost(number);
    } else {
      const ArrangementTerms& t = src.Terms(number);
      // An arrangement with a zero q or y adds nothing to the total, whatever its unit cost says.
      if (t.q == 0 || t.y == 0) continue;
      unitCost = t.unitCost;
    }
    total = static_cast<float>(total + ProductLineCost(kind, qty, unitCost));
  }
  return CostAsShown(total);
}

// Gives DefinedCostOf the lines of a decoded record. It holds a reference, so the record must
// outlive it.
struct LineOfRecord {
  const ProductRecord& r;
  struct Triple {
    std::int16_t kind;
    std::int32_t number;
    float qty;
  };
  Triple operator()(int i) const { return {r.MSrc[i], r.MItem[i], r.MQty[i]}; }
};

// Records read from the open files on first use and kept for the operation.
struct FileSource {
  RecordFile stockFile{kStockFileName, kStockRecordSize};
  RecordFile arrFile{kArrangementFileName, kArrangementRecordLength};
  struct Arrangement {
    LineItem item;
    ArrangementTerms terms;
  };
  std::unordered_map<std::int32_t, LineItem> stock;
  std::unordered_map<std::int32_t, Arrangement> arrangements;
  // Read buffer shared by both files: each read overwrites what the one before left here.
  std::string b;

  const LineItem& StockItem(std::int32_t n) {
    // The entry is added before the read, so a missing or free record leaves a default item behind
    // and is not read again. References into an unordered_map survive later insertions, so callers
    // may keep the one returned.
    auto [it, added] = stock.try_emplace(n);
    if (added && stockFile.Read(n, b) && bytes::GetI32(b, so::INGRNUM) != 0) {
      it->second.description = bytes::GetText(b, so::ITMDESCR, 25);
      it->second.department = bytes::GetText(b, so::DEPT, 8);
      it->second.usedBy = bytes::GetText(b, so::USEDBY, 7);
      it->second.unitCost = bytes::GetDouble(b, so::UNITCOST);
    }
    return it->second;
  }
  double UnitCost(std::int32_t n) { return StockItem(n).unitCost; }

  const Arrangement& ArrangementItem(std::int32_t n) {
    auto [it, added] = arrangements.try_emplace(n);
    if (added && arrFile.Read(n, b) && bytes::GetI32(b, ao::Number) != 0) {
      // Decoded before the loop below, because UnitCost may read stock records into the same b.
      const ArrangementRecord a = DecodeArrangementRecord(b);
      // Stays valid through the loop, which adds entries to stock only.
      Arrangement& e = it->second;
      float s = 0;
      for (int i = 0; i < kArrangementLines; ++i)
        if (a.LineItem[i] != 0) s = AddLineCost(s, a.LineQty[i], UnitCost(a.LineItem[i]));
      e.terms = MakeArrangementTerms(s, a.RQty, a.RYield);
      e.item.description = a.RDescrip;
      e.item.department = a.RDept;
      e.item.usedBy = a.RUsedBy;
      e.item.unitCost = e.terms.unitCost;
    }
    return it->second;
  }
  const ArrangementTerms& Terms(std::int32_t n) { return ArrangementItem(n).terms; }
};

// Answers from the loaded tables. A number that is negative, 0 or past the end costs 0 or gets the
// empty terms, which are a member because Terms returns a reference.
struct TableSource {
  const CostTables& t;
  ArrangementTerms none{};
  double UnitCost(std::int32_t n) const {
    return n > 0 && static_cast<std::size_t>(n) < t.unitCost.size() ? t.unitCost[n] : 0.0;
  }
  const ArrangementTerms& Terms(std::int32_t n) const {
    return n > 0 && static_cast<std::size_t>(n) < t.arrangements.size() ? t.arrangements[n] : none;
  }
};

// value(record) of every live record of a catalogue file by its position (index 0
// unused; free records and a file that does not open give Value{}), the file read once
// in ranges on several threads (FillLiveSlots). Each live record's slot holds its
// position and its value, which are then put in place.
template <class Value, class Make>
std::vector<Value> ByPosition(const char* fileName, int length, const LiveRecordLayout& layout, const Make& value) {
  static_assert(std::is_trivially_copyable_v<Value>);
  // A slot is the position followed directly by the value, 4 + 8 = 12 bytes for a double. The
  // value may therefore be misaligned, which is why it is copied with memcpy and not through a
  // cast pointer.
  constexpr int kSlot = static_cast<int>(sizeof(std::int32_t) + sizeof(Value));
  RecordFile file(fileName, length);
  const std::int32_t count = file.IsOpen() ? file.Count() : 0;
  std::vector<Value> byPosition(static_cast<std::size_t>(count) + 1, Value{});
  if (count == 0) return byPosition;
  // Room for every record being live; only the first read.live slots are read back below.
  std::vector<std::uint8_t> slots(static_cast<std::size_t>(count) * kSlot, 0);
  const LiveSlots read = FillLiveSlots(file, layout, kSlot, slots,
                                       [&value](std::uint8_t* slot, std::int32_t n, std::string_view rec) {
                                         const Value v = value(rec);
                                         std::memcpy(slot, &n, sizeof n);
                                         std::memcpy(slot + sizeof n, &v, sizeof v);
                                       });
  for (std::int32_t i = 0; i < read.live; ++i) {
    const std::uint8_t* slot = slots.data() + static_cast<std::size_t>(i) * kSlot;
    std::int32_t n;
    std::memcpy(&n, slot, sizeof n);
    std::memcpy(&byPosition[static_cast<std::size_t>(n)], slot + sizeof n, sizeof(Value));
  }
  return byPosition;
}

}  // namespace

ArrangementTerms MakeArrangementTerms(float s, float q, float y) {
  return {s, q, y, CostAsShown(CostPerNetUnit(s, q, y))};
}

double ProductLineCost(std::int16_t kind, float qty, double unitCost) {
  const double cost = static_cast<double>(qty) * unitCost;
  // A stock line keeps its double, any other is rounded to single: 3 at 0.1 gives 0.3 for a stock
  // item but about 0.30000001 for an arrangement.
  return kind == 1 ? cost : static_cast<float>(cost);
}

double ShownProductLineCost(std::int16_t kind, float qty, double unitCost) {
  const double cost = ProductLineCost(kind, qty, unitCost);
  return kind == 1 ? cost : CostAsShown(static_cast<float>(cost));
}

ProductCosting CostProduct(const ProductRecord& record) {
  FileSource src;
  ProductCosting c;
  // This pass looks up every line with an item number, so the loop below finds them all in src's
  // maps and reads no file.
  c.definedCost = DefinedCostOf(src, LineOfRecord{record});
  for (int i = 0; i < kProductLines; ++i) {
    if (record.MItem[i] == 0) continue;
    // Counts lines with an item number, including those whose record is missing. Items keep their
    // line's index, so blank lines leave gaps.
    ++c.lines;
    c.items[i] = record.MSrc[i] == 1 ? src.StockItem(record.MItem[i])
                                     : src.ArrangementItem(record.MItem[i]).item;
  }
  return c;
}

double ProductDefinedCost(const ProductRecord& record) {
  FileSource src;
  return DefinedCostOf(src, LineOfRecord{record});
}

// Makes a new FileSource on each call and keeps nothing between calls; a blank line or one out of
// range gives 0.
double LineUnitCost(const ProductRecord& record, int line) {
  if (line < 0 || line >= kProductLines || record.MItem[line] == 0) return 0;
  FileSource src;
  if (record.MSrc[line] == 1) return src.UnitCost(record.MItem[line]);
  return src.ArrangementItem(record.MItem[line]).item.unitCost;
}

std::vector<double> LoadUnitCosts() {
  return ByPosition<double>(kStockFileName, kStockRecordSize, {so::INGRNUM, so::ITMDESCR, 25},
                            [](std::string_view rec) { return bytes::GetDouble(rec, so::UNITCOST); });
}

// The same sum as FileSource::ArrangementItem, taken from the raw record and a table of unit
// costs. A short or free record gives empty terms.
ArrangementTerms TermsOfArrangement(std::string_view rec, const std::vector<double>& unitCost) {
  if (rec.size() < static_cast<std::size_t>(kArrangementRecordLength) ||
      bytes::GetI32(rec, ao::Number) == 0)
    return {};
  float s = 0;
  for (int i = 0; i < kArrangementLines; ++i) {
    const std::int32_t item = bytes::GetI32(rec, ao::LineItem + 4 * i);
    if (item == 0) continue;
    const double c = item > 0 && static_cast<std::size_t>(item) < unitCost.size() ? unitCost[item] : 0.0;
    s = AddLineCost(s, bytes::GetSingle(rec, ao::LineQty + 4 * i), c);
  }
  return MakeArrangementTerms(s, bytes::GetSingle(rec, ao::RQty), bytes::GetSingle(rec, ao::RYield));
}

CostTables LoadCostTables() {
  CostTables tables;
  // Must be complete before the arrangements are read: their callback uses it from several
  // threads, which is sound only while nobody writes to it.
  tables.unitCost = LoadUnitCosts();
  tables.arrangements = ByPosition<ArrangementTerms>(
      kArrangementFileName, kArrangementRecordLength, {ao::Number, ao::RDescrip, 25},
      [&tables](std::string_view rec) { return TermsOfArrangement(rec, tables.unitCost); });
  return tables;
}

double ProductDefinedCost(const ProductRecord& record, const CostTables& tables) {
  TableSource src{tables};
  return DefinedCostOf(src, LineOfRecord{record});
}

double ProductDefinedCost(std::string_view rec, const CostTables& tables) {
  if (rec.size() < static_cast<std::size_t>(kProductRecordLength)) return 0;
  TableSource src{tables};
  return DefinedCostOf(src, [rec](int i) {
    return LineOfRecord::Triple{bytes::GetI16(rec, po::MSrc + 2 * i), bytes::GetI32(rec, po::MItem + 4 * i),
                                bytes::GetSingle(rec, po::MQty + 4 * i)};
  });
}

ProductPricing PriceProduct(double definedCost, const ProductRecord& record) {
  ProductPricing p;
  const double cost = definedCost, price = record.CurrPrc;
  // The figures the product form shows for the same record: its percentages are single
  // fields, and its formulas take the single DGPPrcnt by its digits. Worked out from the
  // singles' binary values instead, a cost of 0.055 at 10 showed 0.5 % against the
  // form's 0.6 %, and 28.8 % of 1.5575 a price of $2.187 against $2.188.
  const auto asSingleField = [](double value) { return CostAsShown(console::ToSingle(value)); };
  const double desiredPercent = CostAsShown(record.DGPPrcnt);
  p.cost = cost;
  // A price of 0 gives 0 here and below instead of a division by zero. Cost 3 at price 5 gives 60
  // % cost and 40 % gross profit.
  p.costPercent = price == 0 ? 0 : asSingleField(cost / price * 100.0);
  p.grossProfit = price - cost;
  p.grossProfitPercent = price == 0 ? 0 : asSingleField((price - cost) / price * 100.0);
  p.requiredAtDollar = cost + record.DGPDllar;
  // The price at which the desired percentage is left as gross profit: cost 3 at 40 % gives 3 / 60
  // x 100 = 5. At 100 the divisor would be 0, so the result is 0.
  p.requiredAtPercent = record.DGPPrcnt == 100 ? 0 : cost / (100.0 - desiredPercent) * 100.0;
  return p;
}

}  // namespace kalmira::data
