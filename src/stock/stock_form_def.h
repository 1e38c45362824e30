// The stock item form's definition: field table, help texts and formulas as text.
#pragma once

#include <string_view>

#include "forms/formdef.h"

namespace kalmira::stock {

// Field numbers of the stock item form.
inline constexpr int kItmDescr = 1, kVendor = 2, kDept = 3, kPurcUnit = 4, kPackUnit = 5,
                     kPackCnt = 6, kUsedBy = 7, kCntPerPk = 8, kYield = 9, kPurcCost = 10,
                     kCostDate = 11, kINote1 = 12, kINote2 = 13, kINote3 = 14, kIngrNum = 15,
                     kUnitCost = 16, kString = 17, kString2 = 18, kString3 = 19, kString4 = 20,
                     kString5 = 21, kSaveButton = 22, kEscButton = 23;
inline constexpr int kStockFieldCount = 23;
inline constexpr int kStockRecordLength = 257;

// The definition text: header line, 23 field lines, 24 help texts, 24 formulas.
std::string_view StockFormDefinition();

// Reads the definition into the tables and prepares its formulas; false if it is damaged.
bool LoadStockForm(forms::FieldTable& fields, forms::FormText& texts);

}  // namespace kalmira::stock
