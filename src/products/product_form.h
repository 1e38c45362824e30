// The "Define/Edit Final Product" form: description, department, selling price, desired
// gross profit in dollars and percent and notes, with the pricing that follows from them
// recalculated by the form's formulas.
#pragma once

#include <cstdint>
#include <string>

#include "console/video.h"
#include "forms/formdef.h"
#include "products/product_catalogue.h"

namespace kalmira::products {

// Field numbers of the product form.
inline constexpr int kMDescrip = 1, kMDept = 2, kCurrPrc = 3, kPriceDate = 4, kTotlCost = 5,
                     kCostPercnt = 6, kProfDollar = 7, kProfPercnt = 8, kDGPDllar = 9, kReqPrc1 = 10,
                     kDGPPrcnt = 11, kReqPrc2 = 12, kNote1 = 13, kNote2 = 14, kNote3 = 15,
                     kSaveEdit = 16, kDesGPDol = 17, kDesGPPnt = 18, kESCEdit = 19;
inline constexpr int kProductFormFields = 19;

// The field table and help texts (formulas are installed when the form runs).
void BuildProductForm(forms::FieldTable& fields, forms::FormText& texts);

enum class ProductFormMode { New, Edit };

// Runs the form on the catalogue's record image for record number. F6 (with a
// description) writes the record, sets the changed flag and clears the reload flag;
// Esc writes nothing, sets the reload flag and, in new mode, the command text "New".
// Returns true when the record was written.
bool RunProductForm(ProductFormMode mode, ProductCatalogue& catalogue, std::int32_t number,
                    std::string& command, const console::ColourSet& colours);

}  // namespace kalmira::products
