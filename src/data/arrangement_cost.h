// Costs of an arrangement, computed from the stock items' stored UNITCOST every time
// (never stored): each line's quantity x unit cost in double, summed in line order with
// every partial sum kept as a single.
#pragma once

#include "data/arrangement_file.h"

namespace kalmira::data {

struct ArrangementCosts {
  float definedCost = 0;   // T
  float netQuantity = 0;   // RQty x RYield / 100
  float costPerNetUnit = 0;  // T / (RQty x RYield) x 100; 0 when RQty or RYield is 0
  int lines = 0;
};

// Reads each line's stock item from STOCK.DAT (a missing or free item costs 0).
float ArrangementDefinedCost(const ArrangementRecord& record);
ArrangementCosts CostArrangement(const ArrangementRecord& record);

// The pure parts, for a defined cost already known.
float NetQuantity(float qty, float yield);
float CostPerNetUnit(float definedCost, float qty, float yield);
// One step of the sum: total + q x c, the product in double, the sum stored as a single.
inline float AddLineCost(float total, float qty, double unitCost) {
  return static_cast<float>(total + static_cast<double>(qty) * unitCost);
}

}  // namespace kalmira::data
