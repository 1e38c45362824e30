/*
 * Prints the open product mix as a paged table, after a dialog for the page length and the printer
 * port. PrintProductMix fills the form from the stored layout and gives the dialog a print step,
 * which sets up a new Report from the form's current texts and hands it to PrintMixReport. The
 * printing calls return false on failure and are chained, so the first failure ends the report.
 */
#include "mix/mix_report.h"

#include <algorithm>
#include <vector>

#include "console/dates.h"
#include "console/display.h"
#include "console/image.h"
#include "console/input.h"
#include "data/settings.h"
#include "forms/formedit.h"

namespace kalmira::mix {

namespace {

using namespace console;

// Takes seven lines of the page. The dashes follow the row layout: a blank, 25 columns of
// description, another blank and then the figures.
bool PrintHeader(forms::Report& r, const std::string& fileName) {
  return forms::EmptyLine(r) && forms::EmptyLine(r) &&
         forms::PrintLine(r, "  Report date: " + forms::ShortDate(TodayDay()) + "        File name: " + fileName) &&
         forms::EmptyLine(r) && forms::PrintLine(r, "                                    UNIT     TOTAL    UNIT    TOTAL     TOTAL   ") && forms::PrintLine(r, "    PRODUCT DESCRIPTION      QTY   REVENUE  REVENUE   COST     COST   GROSS PRFT") &&
         forms::PrintLine(r, " ------------------------- ------- ------- -------- -------- -------- ----------");
}

}  // namespace

void BuildMixPrintForm(forms::FieldTable& fields, forms::FormText& texts) {
  using forms::MakeField;
  // One element more than there are fields, because element 0 is the page header and the field
  // constants index the table directly.
  fields.assign(kMixPrintFieldCount + 1, forms::FieldDef{});
  fields[0] = forms::MakePageHeader(kMixPrintFieldCount, 4);
  // The last two numbers are the limits of the value: 55 to 100 lines here, ports 1 to 3 in the
  // next field.
  fields[kMixPl] = MakeField(1, 11, 51, 52, 2, forms::kInteger, "MPL", 0, 55, 100);
  fields[kMixLptPort] = MakeField(3, 13, 51, 51, 2, forms::kInteger, "LPTPORT", 0, 1, 3);
  fields[kMixPrntBut] = MakeField(5, 15, 31, 41, 0, forms::kButton, "PRNTBUT");
  fields[kMixPrntBut].Aux = kF10;
  fields[kMixPrntEsc] = MakeField(5, 15, 45, 49, 0, forms::kButton, "PRNTESC");
  fields[kMixPrntEsc].Aux = kEsc;

  texts.Dim(kMixPrintFieldCount, 3);
  forms::SetPrintFormHelp(texts, {"", forms::kLinesPerPageHelp, "Enter the parallel printer port number (1 to 3). ",
                                  "Print the report. ", "Return to the previous screen."});
}

bool PrintMixReport(const MixSession& s, forms::Report& r) {
  if (!forms::StartReport(r)) return false;
  auto header = [&] { return PrintHeader(r, s.fileName); };
  if (!header()) return false;
  // Entry i belongs to product i; the shorter of the two lists sets the limit, so neither is read
  // past its end.
  const std::size_t n = std::min(s.file.entries.size(), s.products.size());
  for (std::size_t i = 0; i < n; ++i) {
    const data::MixEntry& e = s.file.entries[i];
    if (e.number == 0) continue;  // the empty placeholder of a mix without entries
    // Keeps room for an empty line and the page number: with 55 lines per page the break comes
    // once line reaches 53. The break itself is printed inside the condition.
    if (r.line + 2 >= r.linesPerPage &&
        !(forms::EmptyLine(r) && forms::PageNumberLine(r) && forms::FormFeed(r)))
      return false;
    if (r.line == 1 && !header()) return false;
    // The row as the mix screen shows it, with a blank before and after the description.
    const std::string row = MixRowText(e, s.products[i]);
    if (!forms::PrintLine(r, " " + row.substr(0, 25) + " " + row.substr(25))) return false;
  }
  if (r.line + 4 > r.linesPerPage && !(forms::FinishPage(r) && header())) return false;
  return forms::PrintLine(r, " " + std::string(79, '-')) &&
         forms::PrintLine(r, "                                 $ Totals:" + MixTotalsText(s.totals)) && forms::FinishPage(r) && forms::EndReport(r);
}

void PrintProductMix(const MixSession& session, const ColourSet& colours) {
  forms::FieldTable fields;
  forms::FormText texts;
  BuildMixPrintForm(fields, texts);
  data::Settings& s = data::LoadOrCreateSettings();
  const data::PageLayout layout = data::MixReportPageLayout(s);
  // Returns a reference, so the same helper fills the fields now and reads the user's changes when
  // printing.
  auto text = [&texts](int i) -> std::string& { return texts(i, forms::kTextColumn); };
  text(kMixPl) = std::to_string(layout.LinesPerPage);
  text(kMixLptPort) = std::to_string(layout.PrinterPort);

  forms::PrintDialogSteps steps;
  steps.shown = [] {
    PaintAttributes(9, 56, 17, 57, 8);
    PaintAttributes(17, 27, 17, 56, 8);
  };
  // The dialog's values serve its printouts only; nothing is saved.
  steps.print = [&] {
    // A new Report for each printout, so line counts and settings of an earlier one do not carry
    // over.
    forms::Report r(colours);
    r.linesPerPage = forms::WholeNumber(text(kMixPl));
    r.port = forms::WholeNumber(text(kMixLptPort));
    r.topMargin = r.bottomMargin = 0;
    r.quickReady = true;
    r.escRow = 15;
    PrintMixReport(session, r);
  };
  forms::RunPrintDialog(ImageId::PrintProductMix, fields, texts, colours, steps);
}

}  // namespace kalmira::mix
