#include "data/arrangement_cost.h"

#include "data/record_bytes.h"
#include "data/record_file.h"
#include "data/stock_file.h"

namespace kalmira::data {

float ArrangementDefinedCost(const ArrangementRecord& record) {
  RecordFile file(kStockFileName, kStockRecordSize);
  float total = 0;
  std::string b;
  for (int i = 0; i < kArrangementLines; ++i) {
    if (record.LineItem[i] == 0) continue;
    // A line naming a record beyond the end or a free record reads blank: cost 0.
    double unitCost = 0;
    if (file.Read(record.LineItem[i], b) &&
        bytes::GetI32(b, stock_offsets::INGRNUM) != 0)
      unitCost = bytes::GetDouble(b, stock_offsets::UNITCOST);
    total = AddLineCost(total, record.LineQty[i], unitCost);
  }
  return total;
}

float NetQuantity(float qty, float yield) { return qty * yield / 100.0f; }

float CostPerNetUnit(float definedCost, float qty, float yield) {
  if (qty == 0 || yield == 0) return 0;
  return definedCost / (qty * yield) * 100.0f;
}

ArrangementCosts CostArrangement(const ArrangementRecord& record) {
  ArrangementCosts c;
  c.definedCost = ArrangementDefinedCost(record);
  c.netQuantity = NetQuantity(record.RQty, record.RYield);
  c.costPerNetUnit = CostPerNetUnit(c.definedCost, record.RQty, record.RYield);
  c.lines = ArrangementLineCount(record);
  return c;
}

}  // namespace kalmira::data
