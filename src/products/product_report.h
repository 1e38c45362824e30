// The product reports (F10 of the product listing): the product printing form with its
// report choices built from the highlighted entry, and the summary (two lines of prices
// and profits per product, paginated) and detail (every line with its cost and a
// pricing block, one product per page) printouts.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "console/video.h"
#include "data/product_entries.h"
#include "forms/formdef.h"
#include "forms/report.h"

namespace kalmira::products {

// Field numbers of the print form.
inline constexpr int kMRept = 1, kMTm = 2, kMBm = 3, kMPl = 4, kSummDtl = 5, kMPNotes = 6, kMHeading = 7,
                     kMLptPort = 8, kMPrntBut = 9, kMPrntEsc = 10;
inline constexpr int kProductPrintFieldCount = 10;

// Element 0 "1", elements 1 to 3 the choice texts of entry h.
using ProductReportChoices = std::array<std::string, 4>;
ProductReportChoices ProductReportChoicesOf(const std::uint8_t* entry);

void BuildProductPrintForm(forms::FieldTable& fields, forms::FormText& texts);

struct ProductReportOptions {
  int choice = 1;          // 1 the highlighted product, 2 its department, 3 all
  std::string reportText;  // the MREPT text, for the summary's first heading line
  bool detail = false;
  bool notes = true;
};

// Prints the report on the highlighted entry (the printer protocol is started and ended
// here). While a product prints, highlighted is set to its entry; it is put back
// afterwards. False when the user cancelled.
bool PrintProductReport(const data::ProductEntries& entries, std::int32_t& highlighted,
                        const ProductReportOptions& options, forms::Report& report);

// F10 of the listing: the print form, until Esc. The settings are saved on F10 and on Esc.
void PrintProducts(const data::ProductEntries& entries, std::int32_t& highlighted,
                   const console::ColourSet& colours);

}  // namespace kalmira::products
