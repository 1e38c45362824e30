// The defined cost of a final product and its pricing quantities, computed on demand
// from STOCK.DAT and ARRNG.DAT (never stored).
#pragma once

#include "data/product_file.h"

namespace kalmira::data {

// Sum over the lines in use, kept in single precision: a stock line adds
// MQty x UNITCOST; an arrangement line adds MQty / (q x y) x s x 100, with s the
// arrangement's defined cost, q its RQty and y its RYield (0 when q or y is 0).
// Every record is read afresh; missing or free records cost 0.
float ProductDefinedCost(const ProductRecord& record);

// Unit cost of one line for display: UNITCOST of a stock line, the arrangement's cost
// per net usable unit for an arrangement line.
double LineUnitCost(const ProductRecord& record, int line);  // line 0 .. 29

struct ProductPricing {
  double cost = 0;                // the defined cost
  double costPercent = 0;         // cost / price x 100; 0 when the price is 0
  double grossProfit = 0;         // price - cost
  double grossProfitPercent = 0;  // (price - cost) / price x 100; 0 when the price is 0
  double requiredAtDollar = 0;    // cost + DGPDllar
  double requiredAtPercent = 0;   // cost / (100 - DGPPrcnt) x 100; 0 when DGPPrcnt is 100
};

ProductPricing PriceProduct(float definedCost, const ProductRecord& record);

}  // namespace kalmira::data
