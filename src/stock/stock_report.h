// The stock item reports (F10 of the listing): the "Stock Item Printing" form with its
// report choices built from the highlighted entry, and the paginated report itself.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "console/video.h"
#include "forms/formdef.h"
#include "forms/report.h"
#include "stock/stock_listing.h"

namespace kalmira::stock {

// Field numbers of the print form.
inline constexpr int kIngrRept = 1, kIngrTm = 2, kIngrBm = 3, kIngrPl = 4, kPNotes = 5, kHeading = 6,
                     kLptPort = 7, kPrntBut = 8, kPrntEsc = 9;
inline constexpr int kPrintFieldCount = 9;

// The report choices of an entry: element 0 "1", elements 1 to 6 the choice texts.
using StockReportChoices = std::array<std::string, 7>;
StockReportChoices ReportChoices(const std::uint8_t* entry);
// The choice (1 to 6) whose text, without trailing blanks, is the field text without
// trailing blanks; 0 when none is.
inline int FindReportChoice(const StockReportChoices& choices, std::string_view fieldText) {
  return forms::FindReportChoice(choices, fieldText);
}

// The print form's tables.
void BuildStockPrintForm(forms::FieldTable& fields, forms::FormText& texts);

// Prints report choice 1 to 6 of the listing's selected entry (the printer protocol is
// started and ended here); reportText is the INGRREPT text for the first heading line.
// While an entry prints it is the listing's selected entry; the selection is put back
// afterwards. False when the user cancelled.
bool PrintStockReport(StockListing& listing, int choice, std::string_view reportText, bool notes,
                      forms::Report& report);

// F10 of the listing: the print form, until Esc.
void PrintStockItems(StockListing& listing, const console::ColourSet& colours);

}  // namespace kalmira::stock
