// The "Define/Edit Stock Item" form around the form editor: choosing the record of a
// new item, the label fields, the purchase cost date, the item number written on save.
#pragma once

#include <cstdint>

#include "console/video.h"
#include "forms/formdef.h"

namespace kalmira::stock {

struct StockForm {
  forms::FieldTable fields;
  forms::FormText texts;
};

// Builds the form's tables from its definition text; false when that fails.
bool LoadStockItemForm(StockForm& form);

// Edits record n of STOCK.DAT, or a new item for n = -1, until Esc. Returns the form
// editor's FormChanged as it was before the last restart of the form: true when a field
// was changed, so that the caller rebuilds its listing.
bool EditStockItem(StockForm& form, std::int32_t n, const console::ColourSet& colours);

}  // namespace kalmira::stock
