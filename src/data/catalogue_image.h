// STOCK.DAT and ARRNG.DAT read whole, once, for an operation that costs many products
// or arrangements (the reports): the items the lines name and their costs come from
// memory, with the same figures as reading every record afresh.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "console/files.h"
#include "data/arrangement_cost.h"
#include "data/arrangement_file.h"
#include "data/product_cost.h"
#include "data/product_file.h"

namespace kalmira::data {

struct CatalogueImage {
  console::ImageBuffer stockImage, arrangementImage;  // the whole records of the files
  std::string_view stock, arrangements;              // the same, empty when unread
  CostTables tables;

  // What a line shows of stock item n or arrangement n; blank and costing 0 when the
  // record is free or not in the file.
  LineItem StockItem(std::int32_t n) const;
  LineItem ArrangementItem(std::int32_t n) const;
  // The same with the texts seen in the image (or blanks), for reports that format
  // many lines without making texts.
  struct ItemView {
    std::string_view description, department, usedBy;
    double unitCost = 0;
  };
  ItemView StockItemView(std::int32_t n) const;
  ItemView ArrangementItemView(std::int32_t n) const;
  // Arrangement record n as read; false (and a blank record) when it is not in the file.
  bool Arrangement(std::int32_t n, ArrangementRecord& record) const;
};

// The cost tables from whole-file images of STOCK.DAT and ARRNG.DAT, as LoadCostTables
// builds them from the files.
CostTables CostTablesOf(std::string_view stock, std::string_view arrangements);

// Reads both files once each; a missing file holds no records.
CatalogueImage LoadCatalogueImage();

// The product's defined cost and the items of its lines, from the image.
ProductCosting CostProduct(const ProductRecord& record, const CatalogueImage& image);
// The stock items an arrangement's lines name, as LineStockItems::Load reads them.
LineStockItems LineStockOf(const ArrangementRecord& record, const CatalogueImage& image);

}  // namespace kalmira::data
