// The arrangement reports (F10 of the arrangement listing): the "Arrangement Printing"
// form with its report choices built from the highlighted entry, and the summary
// (one block of totals per arrangement, paginated) and detail (every stock item line,
// one arrangement per page) printouts.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "arrangements/arrangement_listing.h"
#include "console/video.h"
#include "forms/formdef.h"
#include "forms/report.h"

namespace kalmira::arrangements {

// Field numbers of the print form.
inline constexpr int kRRept = 1, kRTm = 2, kRBm = 3, kRPl = 4, kSummDetail = 5, kMult = 6, kRPNotes = 7,
                     kRHeading = 8, kRLptPort = 9, kRPrntBut = 10, kRPrntEsc = 11;
inline constexpr int kArrangementPrintFieldCount = 11;

// Element 0 "1", elements 1 to 3 the choice texts of entry h.
using ArrangementReportChoices = std::array<std::string, 4>;
ArrangementReportChoices ArrangementReportChoicesOf(const std::uint8_t* entry);

void BuildArrangementPrintForm(forms::FieldTable& fields, forms::FormText& texts);

struct ArrangementReportOptions {
  int choice = 1;          // 1 the highlighted arrangement, 2 its department, 3 all
  std::string reportText;  // the RREPT text, for the summary's first heading line
  bool detail = false;
  bool notes = true;
};

// Prints the report on the listing's selected entry (the printer protocol is started
// and ended here). While an arrangement prints it is the listing's selected entry; the
// selection is put back afterwards. False when the user cancelled.
bool PrintArrangementReport(ArrangementListing& listing, const ArrangementReportOptions& options,
                            forms::Report& report);

// F10 of the listing: the print form, until Esc.
void PrintArrangements(ArrangementListing& listing, const console::ColourSet& colours);

}  // namespace kalmira::arrangements
