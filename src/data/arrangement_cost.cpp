#include "data/arrangement_cost.h"

#include <cmath>

#include "console/numtext.h"

#include "data/record_bytes.h"
#include "data/record_file.h"
#include "data/stock_file.h"

namespace kalmira::data {

void LineStockItems::Load(const ArrangementRecord& record) {
  items.clear();
  RecordFile file(kStockFileName, kStockRecordSize);
  std::string b;
  namespace so = stock_offsets;
  for (std::int32_t n : record.LineItem) {
    if (n == 0 || items.count(n) != 0) continue;
    LineStock& s = items[n];
    if (!file.Read(n, b) || bytes::GetI32(b, so::INGRNUM) == 0) continue;
    s.ITMDESCR = bytes::GetText(b, so::ITMDESCR, 25);
    s.DEPT = bytes::GetText(b, so::DEPT, 8);
    s.USEDBY = bytes::GetText(b, so::USEDBY, 7);
    s.UNITCOST = bytes::GetDouble(b, so::UNITCOST);
  }
}

const LineStock& LineStockItems::Of(std::int32_t ingrnum) const {
  static const LineStock kBlank;
  const auto it = items.find(ingrnum);
  return it == items.end() ? kBlank : it->second;
}

float ArrangementDefinedCost(const ArrangementRecord& record) {
  LineStockItems stock;
  stock.Load(record);
  return CostArrangement(record, stock).definedCost;
}

namespace {

constexpr double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                   1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

}  // namespace

double CostAsShown(float cost) {
  if (!std::isfinite(cost)) return cost;
  const console::NumberDigits d = console::DigitsOf(cost);
  // At most 7 digits: a whole number that a double holds exactly, so one multiplication
  // or division by an exact power of ten gives the double nearest the text.
  double whole = 0;
  for (int i = 0; i < d.count; ++i) whole = whole * 10 + (d.digits[i] - '0');
  const int scale = d.exponent - d.count + 1;
  double v;
  if (d.count == 0) {
    v = 0;
  } else if (scale >= 0 && scale <= 22) {
    v = whole * kPowersOfTen[scale];
  } else if (scale < 0 && scale >= -22) {
    v = whole / kPowersOfTen[-scale];
  } else {
    return console::TextValue(console::NumberText(cost));
  }
  return d.negative ? -v : v;
}

float NetQuantity(float qty, float yield) { return qty * yield / 100.0f; }

float CostPerNetUnit(float definedCost, float qty, float yield) {
  if (qty == 0 || yield == 0) return 0;
  return definedCost / (qty * yield) * 100.0f;
}

ArrangementCosts CostArrangement(const ArrangementRecord& record, const LineStockItems& stock) {
  ArrangementCosts c;
  for (int i = 0; i < kArrangementLines; ++i) {
    if (record.LineItem[i] == 0) continue;
    c.definedCost = AddLineCost(c.definedCost, record.LineQty[i], stock.Of(record.LineItem[i]).UNITCOST);
  }
  c.netQuantity = NetQuantity(record.RQty, record.RYield);
  c.costPerNetUnit = CostPerNetUnit(c.definedCost, record.RQty, record.RYield);
  c.lines = ArrangementLineCount(record);
  return c;
}

ArrangementCosts CostArrangement(const ArrangementRecord& record) {
  LineStockItems stock;
  stock.Load(record);
  return CostArrangement(record, stock);
}

}  // namespace kalmira::data
