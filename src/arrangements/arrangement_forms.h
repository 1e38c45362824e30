// The two forms of the ARRANGEMENT screen, built in code: "Define/Edit Arrangement" (the
// header data) and "Edit Stock Item Quantity" (one line's quantity).
#pragma once

#include "forms/formdef.h"

namespace kalmira::arrangements {

// Field numbers of the header form.
inline constexpr int kHRDescrip = 1, kHRDept = 2, kHRUsedBy = 3, kHRTotl = 4, kHUString = 5,
                     kHRQty = 6, kHRYield = 7, kHUStringNet = 8, kHRQtyNet = 9, kHCString = 10,
                     kHUCost = 11, kHNote1 = 12, kHNote2 = 13, kHNote3 = 14, kHSave = 15,
                     kHEsc = 16;
inline constexpr int kHeaderFieldCount = 16;

// Field numbers of the quantity form.
inline constexpr int kQRDescrip = 1, kQRUsedBy = 2, kQRQty = 3, kQSave = 4, kQEsc = 5;
inline constexpr int kQuantityFieldCount = 5;

struct Form {
  forms::FieldTable fields;
  forms::FormText texts;
};

// The header form's tables with its help texts; the formulas are set by the caller with
// SetHeaderFormulas once the defined cost is known.
Form BuildHeaderForm();
// RQtyNet from RQty and RYield; UCost from the defined cost's number text, so that the
// cost enters the formula as a number. Both are prepared for the editor.
void SetHeaderFormulas(Form& form, float definedCost);

Form BuildQuantityForm();

}  // namespace kalmira::arrangements
