// The defined cost of a final product and its pricing quantities, computed on demand
// from STOCK.DAT and ARRNG.DAT (never stored). One product reads just the records its
// lines name, each once; many products are costed from both files read whole into
// memory. Both give the same figures as reading every record afresh.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "data/product_file.h"

namespace kalmira::data {

// What the cost of an arrangement line needs: s, the arrangement's defined cost (its
// lines' quantity x UNITCOST summed as singles), q its RQty and y its RYield, and the
// unit cost they give. A free or missing arrangement is all zero.
struct ArrangementTerms {
  float s = 0, q = 0, y = 0;
  // The arrangement's unit cost on a product line: its cost per net usable unit,
  // s / (q x y) x 100 (0 when q or y is 0) in single precision, as CostAsShown hands it
  // on, so it reads as on the arrangement's own screen.
  double unitCost = 0;
};
ArrangementTerms MakeArrangementTerms(float s, float q, float y);

// What a product line costs, as it adds to the defined cost: a stock item line (kind 1)
// MQty x UNITCOST; an arrangement line MQty x the unit cost above, a single. A line of
// quantity 1 costs the arrangement's figure.
double ProductLineCost(std::int16_t kind, float qty, double unitCost);
// The same as it is shown: an arrangement line's single handed on as CostAsShown.
double ShownProductLineCost(std::int16_t kind, float qty, double unitCost);

// What a product line shows of its item: ITMDESCR, DEPT, USEDBY and UNITCOST of a stock
// item, RDescrip, RDept, RUsedBy and the unit cost above of an arrangement. An item
// that is free or missing shows blanks and costs 0.
struct LineItem {
  std::string description = std::string(25, ' ');
  std::string department = std::string(8, ' ');
  std::string usedBy = std::string(7, ' ');
  double unitCost = 0;
};

struct ProductCosting {
  double definedCost = 0;  // as ProductDefinedCost gives it
  int lines = 0;                                // lines in use
  std::array<LineItem, kProductLines> items{};  // by line, 0-based
};

// Reads the stock items and arrangements the product's lines name, each record once.
ProductCosting CostProduct(const ProductRecord& record);

// The defined cost: the line costs of the lines in use (ProductLineCost) summed in line
// order in single precision, the sum handed on as CostAsShown. An arrangement whose q
// or y is 0 adds nothing.
double ProductDefinedCost(const ProductRecord& record);
// Unit cost of one line (0 .. 29) for display.
double LineUnitCost(const ProductRecord& record, int line);

// Both catalogues in memory, indexed by record number (index 0 unused): each file is
// read once (LoadCostTables). Free records cost 0.
struct CostTables {
  std::vector<double> unitCost;                // UNITCOST of live stock items
  std::vector<ArrangementTerms> arrangements;  // terms of live arrangements
};

// UNITCOST of every live stock item by position, STOCK.DAT read once, in ranges on
// several threads at once; a missing or unreadable file gives no item.
std::vector<double> LoadUnitCosts();
// The terms of one ARRNG.DAT record image, from unit costs in memory.
ArrangementTerms TermsOfArrangement(std::string_view recordBytes, const std::vector<double>& unitCost);
CostTables LoadCostTables();
double ProductDefinedCost(const ProductRecord& record, const CostTables& tables);
// The same from a PROD.DAT record image, without decoding it.
double ProductDefinedCost(std::string_view recordBytes, const CostTables& tables);

struct ProductPricing {
  double cost = 0;                // the defined cost
  double costPercent = 0;         // cost / price x 100 as a single holds it; 0 when the price is 0
  double grossProfit = 0;         // price - cost
  double grossProfitPercent = 0;  // (price - cost) / price x 100 as a single; 0 when the price is 0
  double requiredAtDollar = 0;    // cost + DGPDllar
  double requiredAtPercent = 0;   // cost / (100 - DGPPrcnt by its digits) x 100; 0 when DGPPrcnt is 100
};

ProductPricing PriceProduct(double definedCost, const ProductRecord& record);

}  // namespace kalmira::data
