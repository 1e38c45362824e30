// The FINAL PRODUCT screen: one product's lines with their costs and its pricing
// summary, inserting stock items and arrangements, deleting a line, and the quantity
// form of a line.
#pragma once

#include <cstdint>
#include <string>

#include "console/video.h"
#include "data/product_cost.h"
#include "forms/formdef.h"
#include "products/product_catalogue.h"

namespace kalmira::products {

// One call of the view. command "New" starts a new product (its record number is stored
// in number and the product form runs); anything else shows product number. On return
// command is Esc (the user left), "New" (a new product was abandoned), "@" (an
// insertion was cancelled) or unchanged (a save, a quantity change or a deletion); the
// caller draws the product screen image again and calls again until Esc or "New".
// Lines show on rows 4 .. windowBottom - 1; line is the highlighted line (1-based).
void ShowProduct(const console::ColourSet& colours, std::string& command, int windowBottom, int& line,
                 std::int32_t& number, ProductCatalogue& catalogue);

// The row text of line i (0-based) of the record, from what the line's item shows: 78
// characters, from column 2.
std::string ProductLineRow(const data::ProductRecord& record, int i, const data::LineItem& item);

// The quantity form's field table and help texts.
void BuildQuantityForm(forms::FieldTable& fields, forms::FormText& texts);

}  // namespace kalmira::products
