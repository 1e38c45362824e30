// Costs of an arrangement, computed from the stock items' stored UNITCOST every time
// (never stored): each line's quantity x unit cost in double, summed in line order with
// every partial sum kept as a single.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>

#include "data/arrangement_file.h"

namespace kalmira::data {

struct ArrangementCosts {
  float definedCost = 0;   // T
  float netQuantity = 0;   // RQty x RYield / 100
  float costPerNetUnit = 0;  // T / (RQty x RYield) x 100; 0 when RQty or RYield is 0
  int lines = 0;
};

// What a line shows of its stock item.
struct LineStock {
  std::string ITMDESCR = std::string(25, ' ');
  std::string DEPT = std::string(8, ' ');
  std::string USEDBY = std::string(7, ' ');
  double UNITCOST = 0;
};

// The stock items an arrangement's lines name, each read once from STOCK.DAT with the
// file opened once. A number beyond the end of the file, a free record, or a number
// that is no record at all (0, negative) gives blank texts and a cost of 0.
struct LineStockItems {
  std::unordered_map<std::int32_t, LineStock> items;

  void Load(const ArrangementRecord& record);
  const LineStock& Of(std::int32_t ingrnum) const;
};

// Reads each line's stock item from STOCK.DAT (a missing or free item costs 0).
float ArrangementDefinedCost(const ArrangementRecord& record);
ArrangementCosts CostArrangement(const ArrangementRecord& record);
// The same from stock items already read.
ArrangementCosts CostArrangement(const ArrangementRecord& record, const LineStockItems& stock);

// A cost worked out in single precision, handed on as a double (line items, selection
// lists, the products' defined costs): the double of the digits the single's number
// text holds. The single's binary value, widened as it is, carries digits the single
// does not have (17.77545 becomes 17.7754497...), so one cost would read differently
// where it is shown as a single and where it is shown as a double.
double CostAsShown(float cost);

// The pure parts, for a defined cost already known.
float NetQuantity(float qty, float yield);
float CostPerNetUnit(float definedCost, float qty, float yield);
// One step of the sum: total + q x c, the product in double, the sum stored as a single.
inline float AddLineCost(float total, float qty, double unitCost) {
  return static_cast<float>(total + static_cast<double>(qty) * unitCost);
}

}  // namespace kalmira::data
