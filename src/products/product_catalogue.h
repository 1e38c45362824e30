// What the product screens keep while the product catalogue is open: the record image
// of the product view, its reload and catalogue-changed flags, and the two selection
// lists, which the shell frees when the user leaves the catalogue.
#pragma once

#include "arrangements/stock_picker.h"
#include "data/product_file.h"
#include "products/arrangement_picker.h"

namespace kalmira::products {

struct ProductCatalogue {
  data::ProductRecord record;  // the view's record image
  int reload = 0;              // 0: read the record again at the next entry; 1: the image is current
  bool changed = false;        // a product form save wrote PROD.DAT
  arrangements::StockPicker stockList;
  ArrangementList arrangementList;
};

}  // namespace kalmira::products
