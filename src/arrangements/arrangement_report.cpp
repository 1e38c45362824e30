/*
 * Prints arrangements from the listing and runs the print form that starts the printing.
 * PrintArrangements ties the form to the stored settings; its print step saves them, turns the
 * form texts into options and calls PrintArrangementReport. That function gathers record, stock
 * items and costs into a Printed and hands it to PrintBlock for the summary or PrintDetail for the
 * detail. The printing helpers return false once output is to stop, and their && chains pass this
 * up so that nothing more is sent.
 */
#include "arrangements/arrangement_report.h"

#include <algorithm>
#include <vector>

#include "console/dates.h"
#include "console/display.h"
#include "console/image.h"
#include "console/input.h"
#include "console/masks.h"
#include "console/textlib.h"
#include "data/arrangement_cost.h"
#include "data/arrangement_file.h"
#include "data/catalogue_image.h"
#include "data/settings.h"
#include "data/sort_records.h"
#include "forms/formedit.h"

namespace kalmira::arrangements {

namespace {

using namespace console;
namespace lo = listing_offsets;

// The summary's column headings sit over the second line that PrintBlock prints, so a change of
// spacing in one needs the same change in the other.
constexpr std::string_view kColumns1 = "  |----- Description -----|                                TOTAL        NET   ";
constexpr std::string_view kColumns2 = "                             GROSS    YIELD     NET       DEFINED      UNIT   ";
constexpr std::string_view kColumns3 = "    DEPT    USAGE UNIT        QTY   (USABLE%)   QTY         COST       COST   ";
const std::string kColumns4 = "  " + std::string(76, '-');

// Headings over the stock item lines of PrintDetail, whose spacing they follow.
constexpr std::string_view kDetailColumns = "        DESCRIPTION           DEPT       QTY     UNIT   @ UNIT COST =   TOTAL  ";
const std::string kDetailRule = " " + std::string(78, '-');

using data::EntryText;

// One arrangement as the report prints it: its record, its costs and the stock items
// its lines name.
struct Printed {
  // Filled in this order: the stock items are looked up from the record's lines, and the costs are
  // worked out from both.
  data::ArrangementRecord record;
  data::ArrangementCosts costs;
  data::LineStockItems stock;
};

// Note lines to reserve in the page check; 0 with notes off, when PrintNotes sends nothing either.
int NoteCount(const data::ArrangementRecord& a, bool notes) {
  return notes ? forms::CountNotes({a.Note1, a.Note2, a.Note3}) : 0;
}

// True means go on, not that something was printed: with notes off it sends nothing and still
// returns true, so the callers' && chains continue.
bool PrintNotes(forms::Report& r, const data::ArrangementRecord& a, bool notes) {
  return !notes || forms::PrintNotes(r, "   ", {a.Note1, a.Note2, a.Note3});
}

// Used for the first page and again as PageCheck's callback, so later summary pages carry the same
// date and report text.
bool PrintHeading(forms::Report& r, std::string_view reportText) {
  const std::string title =
      "  Report date " + forms::ShortDate(TodayDay()) + "     Arrangement(s): " + std::string(reportText);
  return forms::Heading(r, title, {kColumns1, kColumns2, kColumns3, kColumns4});
}

// Takes three lines besides the notes: description, figures and an empty line. The page check in
// PrintArrangementReport reserves exactly that, so a line added here must be added there too.
bool PrintBlock(forms::Report& r, const Printed& p, bool notes) {
  const data::ArrangementRecord& a = p.record;
  // Relies on the padded widths of the record: 2 + 8 (department) + 2 + 7 (usage unit) + 9 blanks
  // make 28 characters, so the gross quantity starts in column 29.
  std::string line2 = "  " + a.RDept + "  " + a.RUsedBy + std::string(9, ' ');
  line2 += FormatMask(a.RQty, "####,.#") + "  " + FormatMask(a.RYield, "###.#") + "%   ";
  line2 += FormatMask(p.costs.netQuantity, "####,.#") + " ";
  line2 += FormatMask(p.costs.definedCost, "$$####,.####") + FormatMask(p.costs.costPerNetUnit, "$$####,.####");
  return forms::PrintLine(r, "  " + a.RDescrip) && forms::PrintLine(r, line2) && PrintNotes(r, a, notes) &&
         forms::EmptyLine(r);
}

// A line that ends in a lone carriage return, so the next line prints over it.
bool PrintOver(forms::Report& r, std::string text) {
  // The text is cleaned before the carriage return is added, so that the return itself is not
  // blanked.
  forms::BlankPrinterControls(text);
  return forms::Send(r, text + "\r");
}

// Prints one arrangement on a page of its own: it sets the top margin itself and ends with a form
// feed, so the caller does neither for a detail report.
bool PrintDetail(forms::Report& r, const Printed& p, bool notes) {
  const data::ArrangementRecord& a = p.record;
  // Trimmed so that "(s)" follows the unit directly instead of its padding.
  const std::string unit = Trim(a.RUsedBy);
  if (!(forms::TopMargin(r) && forms::PrintLine(r, "     Report date: " + forms::ShortDate(TodayDay())) &&
        forms::EmptyLine(r) && forms::EmptyLine(r) && forms::PrintLine(r, "     Description: " + a.RDescrip) &&
        forms::PrintLine(r, "     Department : " + a.RDept) && forms::EmptyLine(r) &&
        forms::PrintLine(r, kDetailColumns) && forms::PrintLine(r, kDetailRule)))
    return false;
  // Goes through all line slots instead of stopping at the first empty one, because the record is
  // not packed here and may have gaps between its lines.
  for (int i = 0; i < data::kArrangementLines; ++i) {
    const std::int32_t n = a.LineItem[static_cast<std::size_t>(i)];
    if (n == 0) continue;
    const data::LineStock& s = p.stock.Of(n);
    const float q = a.LineQty[static_cast<std::size_t>(i)];
    // The quantity is widened to double before multiplying, so the total is not rounded to single
    // precision first: 2.5 at 1.25 gives 3.1250.
    std::string line = " " + s.ITMDESCR + "  " + s.DEPT + "  " + FormatMask(q, "####,.##") + "  " + s.USEDBY +
                       "  " + FormatMask(s.UNITCOST, "$$###.####") +
                       FormatMask(static_cast<double>(q) * s.UNITCOST, "$$####,.####");
    if (!forms::PrintLine(r, line)) return false;
  }
  // The unit labels are sent with PrintOver and the figure follows on the same paper line; its
  // leading blanks leave the label standing. A seven-letter unit ends in column 66 both times: 48
  // + 7 + 11 for gross, 50 + 7 + 9 for net.
  return forms::PrintLine(r, kDetailRule) &&
         forms::PrintLine(r, "                                                Total defined cost:" + FormatMask(p.costs.definedCost, "$$####,.####")) && forms::EmptyLine(r) &&
         forms::PrintLine(r, "                                                        Usage unit:     " + a.RUsedBy) &&
         PrintOver(r, std::string(48, ' ') + unit + "(s) (gross)") &&
         forms::PrintLine(r, "                                                                  :  " + FormatMask(a.RQty, "####,.#")) &&
         forms::PrintLine(r, "                                               Yield (net usable%):    " + FormatMask(a.RYield, "###.#") + "%") &&
         PrintOver(r, std::string(50, ' ') + unit + "(s) (net)") &&
         forms::PrintLine(r, "                                                                  :  " + FormatMask(p.costs.netQuantity, "####,.#")) &&
         forms::PrintLine(r, "                                       Cost per net usable " + a.RUsedBy + ":" + FormatMask(p.costs.costPerNetUnit, "$$####,.####")) &&
         forms::EmptyLine(r) && forms::EmptyLine(r) && PrintNotes(r, a, notes) && forms::EmptyLine(r) &&
         forms::FormFeed(r);
}

}  // namespace

// The position of a text is the report choice number: PrintArrangements finds the chosen text in
// this array and passes its index on as 1, 2 or 3, so the order must stay.
ArrangementReportChoices ArrangementReportChoicesOf(const std::uint8_t* h) {
  return {"1", std::string(EntryText(h, lo::RDescrip, 25)), "Dept=" + std::string(EntryText(h, lo::RDept, 8)),
          "All Arrangements"};
}

void BuildArrangementPrintForm(forms::FieldTable& fields, forms::FormText& texts) {
  using forms::MakeField;
  // One element more than there are fields, because element 0 is the page header and fields are
  // numbered from 1.
  fields.assign(kArrangementPrintFieldCount + 1, forms::FieldDef{});
  fields[0] = forms::MakePageHeader(kArrangementPrintFieldCount, 48);
  fields[kRRept] = MakeField(1, 5, 24, 56, 33, forms::kListChoice, "RREPT");
  fields[kRTm] = MakeField(33, 7, 51, 52, 2, forms::kInteger, "RTM", 0, 0, 6);
  fields[kRBm] = MakeField(35, 8, 51, 52, 2, forms::kInteger, "RBM", 0, 0, 6);
  fields[kRPl] = MakeField(37, 9, 51, 52, 2, forms::kInteger, "RPL", 0, 55, 100);
  fields[kSummDetail] = MakeField(39, 11, 51, 51, 1, forms::kChoice, "SUMMDETAIL");
  fields[kSummDetail].Choices = "S D";
  fields[kMult] = MakeField(40, 13, 51, 54, 4, forms::kSingle, "MULT", 1, 0.1, 50);
  fields[kMult].Protected = -1;
  fields[kRPNotes] = MakeField(44, 15, 51, 51, 1, forms::kChoice, "PNOTES");
  fields[kRPNotes].Choices = "Y N";
  fields[kRHeading] = MakeField(45, 18, 51, 51, 1, forms::kChoice, "HEADING");
  fields[kRHeading].Choices = "F A";
  fields[kRLptPort] = MakeField(46, 20, 51, 51, 2, forms::kInteger, "LPTPORT", 0, 1, 3);
  fields[kRPrntBut] = MakeField(48, 22, 31, 41, 0, forms::kButton, "PRNTBUT");
  fields[kRPrntBut].Aux = kF10;
  fields[kRPrntEsc] = MakeField(48, 22, 45, 49, 0, forms::kButton, "PRNTESC");
  fields[kRPrntEsc].Aux = kEsc;

  texts.Dim(kArrangementPrintFieldCount, 3);
  const std::string choice = forms::ReportChoiceHelp("ARRANGEMENT LISTING");
  // Help texts go by field number: entry 0 belongs to no field and the empty entry 6 holds the
  // place of kMult. A field added or removed needs the same change here, or the later texts move
  // to the wrong fields.
  forms::SetPrintFormHelp(
      texts, {"", choice, forms::kTopMarginHelp, forms::kBottomMarginHelp, forms::kLinesPerPageHelp,
              "The summary ('S') report does not print the stock item detail, while the detail ('D') report "
              "does.  Toggle this field with a press of the space bar or click of the mouse.",
              "", forms::kNotesHelp, forms::kHeadingsHelp, "Enter the parallel printer port number (1 to 3). ",
              "Print the report. ", "Return to the arrangement listing. "});
}

bool PrintArrangementReport(ArrangementListing& listing, const ArrangementReportOptions& o, forms::Report& r) {
  // Nothing to print counts as done, not as cancelled; returning before StartReport leaves no
  // report to be ended.
  if (listing.shown < 1 || o.choice < 1 || o.choice > 3) return true;
  const std::int32_t h = std::clamp(listing.selected, 1, listing.shown);
  const std::uint8_t* he = listing.Entry(h);
  if (!forms::StartReport(r)) return false;

  auto print = [&](const Printed& p) { return o.detail ? PrintDetail(r, p, o.notes) : PrintBlock(r, p, o.notes); };
  // A single arrangement is read directly from its files, without loading the whole catalogue. Its
  // summary block needs no page check as it follows the first heading.
  if (o.choice == 1) {
    Printed p;
    data::ReadArrangementRecord(ArrangementEntryNumber(he), p.record);
    p.stock.Load(p.record);
    p.costs = data::CostArrangement(p.record, p.stock);
    if (o.detail) return PrintDetail(r, p, o.notes) && forms::EndReport(r);
    return forms::TopMargin(r) && PrintHeading(r, o.reportText) && PrintBlock(r, p, o.notes) &&
           forms::FormFeed(r) && forms::EndReport(r);
  }

  // Every arrangement and stock item the report needs comes from one read of each file.
  const data::CatalogueImage image = data::LoadCatalogueImage();
  // A view into the entry's bytes, so the entries must not be reloaded or moved while the loop
  // runs.
  const std::string_view dept = EntryText(he, lo::RDept, 8);
  const std::int32_t selected = listing.selected;
  // The summary opens its first page here; in a detail report PrintDetail opens a page for each
  // arrangement.
  bool ok = o.detail || (forms::TopMargin(r) && PrintHeading(r, o.reportText));
  // Runs over all slots, not just up to shown, and skips those with number 0. For choice 2 an
  // entry must also have the department of the highlighted one.
  for (std::int32_t i = 1; ok && i <= listing.slots; ++i) {
    const std::uint8_t* e = listing.Entry(i);
    const std::int32_t n = ArrangementEntryNumber(e);
    if (n == 0 || (o.choice == 2 && !forms::SameLetters(EntryText(e, lo::RDept, 8), dept))) continue;
    listing.selected = i;
    Printed p;
    image.Arrangement(n, p.record);
    p.stock = data::LineStockOf(p.record, image);
    p.costs = data::CostArrangement(p.record, p.stock);
    // Keeps a block on one page: with two notes it asks for 2 + 3 = 5 lines before printing any of
    // them.
    if (!o.detail)
      ok = forms::PageCheck(r, NoteCount(p.record, o.notes) + 3, [&] { return PrintHeading(r, o.reportText); });
    ok = ok && print(p);
  }
  // Also reached after a cancel, because the loop ends through ok and not by a return.
  listing.selected = selected;
  if (!ok) return false;
  // The last summary page is still open and is finished here; a detail page has already been ended
  // by its own form feed.
  return (o.detail || forms::FinishPage(r)) && forms::EndReport(r);
}

void PrintArrangements(ArrangementListing& listing, const ColourSet& colours) {
  if (listing.shown < 1) return;
  // Entry does no range check, so the selection is brought into 1..shown before it is used below.
  listing.selected = std::clamp(listing.selected, 1, listing.shown);
  forms::FieldTable fields;
  forms::FormText texts;
  BuildArrangementPrintForm(fields, texts);
  data::Settings& s = data::LoadOrCreateSettings(data::ApplyArrangementPrintDefaults);
  const ArrangementReportChoices choices = ArrangementReportChoicesOf(listing.Entry(listing.selected));
  auto text = [&texts](int i) -> std::string& { return texts(i, forms::kTextColumn); };
  // Holds the addresses of the settings' own members, so taking the form's values changes s
  // directly.
  const forms::PrintSettingsBinding settings{
      &s.ArrangementTopMargin, &s.ArrangementBottomMargin, &s.ArrangementLinesPerPage, &s.ArrangementSummary,
      &s.ArrangementNotes,     &s.ArrangementHeadings,     &s.PrinterPort,             kRTm,
      kRBm,                    kRPl,                       kSummDetail,                kRPNotes,
      kRHeading,               kRLptPort};
  // The form opens on the first choice, the highlighted arrangement.
  text(kRRept) = choices[1];
  forms::ShowPrintSettings(settings, texts);
  forms::SetReportChoices(choices);

  forms::PrintDialogSteps steps;
  // The order matters: the form texts are taken into s first, and then the saved file, the page
  // layout and the detail and notes options all use the new values.
  steps.print = [&] {
    forms::TakePrintSettings(settings, texts);
    data::SaveSettings(s);
    forms::Report r(colours);
    forms::SetReportPage(r, settings);
    r.escRow = 22;
    ArrangementReportOptions o;
    o.choice = forms::FindReportChoice(choices, text(kRRept));
    o.reportText = text(kRRept);
    o.detail = forms::LetterIs(s.ArrangementSummary, 'D');
    o.notes = forms::LetterIs(s.ArrangementNotes, 'Y');
    PrintArrangementReport(listing, o, r);
  };
  forms::RunPrintDialog(ImageId::ArrangementPrinting, fields, texts, colours, steps);
}

}  // namespace kalmira::arrangements
