// A supplier's price list (CSV) applied to the stock items: each row names a stock item
// by description and vendor or by number and gives its new purchase cost and, when it
// has one, the date of that cost. The plan is made in memory from STOCK.DAT, ARRNG.DAT
// and PROD.DAT read once each: the new stock records, every product whose defined cost
// changes with it, and every row that cannot be used, with its line and why.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "data/csv.h"
#include "data/product_cost.h"

namespace kalmira::data {

// What a stock record becomes for a new cost: the caller puts the cost text (as typed,
// "36.5") and the date into the 257 bytes of record n the way the stock item form does.
// costChanged false sets the date only. False, with why, when the form would refuse it.
using StockRepricing = std::function<bool(std::int32_t n, std::string& record, std::string_view costText,
                                          bool costChanged, std::int16_t day, std::string& why)>;

struct RepricedItem {
  int line = 0;            // of the price list
  std::int32_t number = 0; // INGRNUM
  std::string description, vendor;  // as stored (code page 437)
  double oldCost = 0, newCost = 0;  // PURCCOST
  double oldUnitCost = 0, newUnitCost = 0;
  std::int16_t oldDate = 0, newDate = 0;
  bool changed = false;    // the record's bytes change
  std::string record;      // the new 257 bytes, when changed
};

struct RippledProduct {
  std::int32_t number = 0;
  std::string description;  // as stored
  double oldCost = 0, newCost = 0;  // defined cost, as ProductDefinedCost gives it
  double price = 0;                // CurrPrc
  double grossProfitPercent = 0;   // at the new cost, as the product view computes it
  float desiredPercent = 0;        // DGPPrcnt
  bool belowDesired = false;
};

struct RowProblem {
  int line = 0;
  std::string why;  // UTF-8
};

struct CostImportPlan {
  std::string fileProblem;  // the list cannot be used at all (empty, no header); UTF-8
  std::vector<RepricedItem> items;
  std::vector<RippledProduct> products;
  std::vector<RowProblem> problems;
  bool anyChange = false;
};

// The catalogue files as read for the import.
struct CostImportFiles {
  std::string stock, arrangements, products;  // whole records of each
};
// The same bytes wherever they are held (a whole-file image).
struct CostImportBytes {
  std::string_view stock, arrangements, products;
  CostImportBytes() = default;
  CostImportBytes(const CostImportFiles& f) : stock(f.stock), arrangements(f.arrangements), products(f.products) {}
};

// Matches the rows against the stock items and works out every change. today is the
// day number a row without a date gets. newRepricing gives a repricing of its own to
// each thread that makes new records (a long list is shared out among several).
CostImportPlan PlanCostImport(std::string_view csvText, const CostImportBytes& files, std::int16_t today,
                              const std::function<StockRepricing()>& newRepricing);

// The same in steps: the rows of the list (as csv::Parse reads them) read and checked
// as far as they can be without the catalogue files; the stock items and the rows that
// cannot be used; then the products whose defined cost changes with the items (none
// when no record changes).
struct PriceList {
  struct Rows;
  std::unique_ptr<Rows> rows;
  PriceList();
  ~PriceList();
  PriceList(PriceList&&) noexcept;
  PriceList& operator=(PriceList&&) noexcept;
};
PriceList ReadPriceList(std::vector<csv::Row> rows, std::int16_t today);
CostImportPlan PlanStockChanges(const PriceList& list, const CostImportBytes& files,
                                const std::function<StockRepricing()>& newRepricing);
CostImportPlan PlanStockChanges(std::vector<csv::Row> rows, const CostImportBytes& files, std::int16_t today,
                                const std::function<StockRepricing()>& newRepricing);
void AddRipple(CostImportPlan& plan, const CostImportBytes& files);
// The same from the cost tables of the files as they are, worked out beforehand by
// CostsBeforeImport on the calling thread alone (while the stock items are priced on
// the others).
CostTables CostsBeforeImport(const CostImportBytes& files);
void AddRipple(CostImportPlan& plan, const CostImportBytes& files, const CostTables& before);

// STOCK.DAT with the plan's changes: the file's bytes with every changed record put in.
std::string NewStockImage(const CostImportPlan& plan, std::string_view stock);

// The table of what the plan changes, UTF-8, for standard output: the stock items, the
// products whose defined cost changes and the rows that cannot be used.
std::string CostImportReport(const CostImportPlan& plan);
// The table in two parts, one after the other: the stock items (which the ripple leaves
// as they are, so that it can be made meanwhile), then the products and the rows that
// cannot be used.
std::string StockItemsTable(const CostImportPlan& plan);
std::string RippleTable(const CostImportPlan& plan);

}  // namespace kalmira::data
