/*
 * Prints the stock item report and runs the dialog that sets it up. PrintStockItems fills the
 * print form from the settings, and its print step saves them and calls PrintStockReport with the
 * chosen report. That function picks items from the listing's entries but prints from the full
 * records, which it reads from STOCK.DAT by the entries' numbers. AppendItem turns a record into
 * lines; for several items this happens in ranges on other threads, while the calling thread sends
 * the finished text in order and breaks the pages. listing.selected moves along during sending and
 * is put back at the end.
 */
#include "stock/stock_report.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "console/dates.h"
#include "console/display.h"
#include "console/image.h"
#include "console/input.h"
#include "console/masks.h"
#include "console/numtext.h"
#include "console/printer.h"
#include "console/textlib.h"
#include "data/parallel_ranges.h"
#include "data/record_bytes.h"
#include "data/record_file.h"
#include "data/record_scan.h"
#include "data/settings.h"
#include "data/stock_file.h"
#include "data/sort_records.h"
#include "forms/formedit.h"
#include "forms/msgbox.h"

namespace kalmira::stock {

namespace {

using namespace console;
namespace so = data::stock_offsets;
namespace eo = entry_offsets;
namespace bytes = data::bytes;

using data::EntryText;

// The bars stand over the first line that AppendItem makes: 25, 10, 8 and 8 characters with gaps
// of 4, 63 in all.
constexpr std::string_view kColumns1 = "|----- Description -----|    |-Vendor-|    |-Dept-|    |-Date-|";
constexpr std::string_view kColumns2 =
    " PURCHASE  PURCHASE            PACK QTY/   USAGE   USAGE QTY/  USABLE%    UNIT  ";
constexpr std::string_view kColumns3 =
    "   COST      UNIT   PACK UNIT  PURCH UNIT  UNIT    PACK UNIT    YIELD     COST  ";
const std::string kColumns4(80, '-');

// The width bytes of a text field; a record that is not there reads blank.
std::string_view Field(std::string_view rec, int offset, int width) {
  // Serves widths up to 64; the widest field asked for here is a note of 53. The result points
  // into rec or into this static, so rec has to outlive it.
  static const std::string blanks(64, ' ');
  if (rec.size() < static_cast<std::size_t>(offset + width)) return std::string_view(blanks).substr(0, width);
  return rec.substr(static_cast<std::size_t>(offset), static_cast<std::size_t>(width));
}

constexpr std::array<int, 3> kNotes{so::INOTE1, so::INOTE2, so::INOTE3};

// Most notes are all blanks: those are told eight bytes at a time.
bool BlankNote(std::string_view note) {
  // A note of 53 characters is six words and five single bytes. Anything but a space hands the
  // whole note to IsBlank, whose answer then counts.
  constexpr std::uint64_t kBlanks = 0x2020202020202020ULL;
  std::size_t i = 0;
  for (; i + 8 <= note.size(); i += 8) {
    std::uint64_t word;
    std::memcpy(&word, note.data() + i, 8);
    if (word != kBlanks) return IsBlank(note) != 0;
  }
  for (; i < note.size(); ++i)
    if (note[i] != ' ') return IsBlank(note) != 0;
  return true;
}

// Parsed once at start-up and only read afterwards, also by the threads that format ranges.
const NumberMask kCostMask = ParseNumberMask("$$###.##"), kCountMask = ParseNumberMask("####,.#"),
                 kYieldMask = ParseNumberMask("###.#"), kUnitCostMask = ParseNumberMask("$$###.####");

// An item's two lines and its notes added to out; returns the lines it takes.
int AppendItem(std::string& out, std::string_view rec, bool notes) {
  // out may already hold earlier items, so this line begins at its present end.
  std::size_t lineStart = out.size();
  auto endLine = [&out, &lineStart] {
    // Runs on this line's text alone and before the line end is added, so the line end itself is
    // not touched.
    forms::BlankPrinterControls(out, lineStart);
    out.append(forms::kLineEnd);
    lineStart = out.size();
  };
  // The texts are of fixed widths: put together in place, then added at once.
  char texts[64];
  // Each position is the one before plus its width and gap, and the last text has to end within
  // the 64 bytes: 43 + 8 + 4 = 55.
  auto put = [&texts](std::size_t at, std::string_view text, std::size_t gap) {
    std::memcpy(texts + at, text.data(), text.size());
    std::memset(texts + at + text.size(), ' ', gap);
  };
  put(0, Field(rec, so::ITMDESCR, 25), 4);
  put(29, Field(rec, so::VENDOR, 10), 4);
  put(43, Field(rec, so::DEPT, 8), 4);
  out.append(texts, 55);
  forms::AppendShortDate(out, bytes::GetI16(rec, so::COSTDATE));
  endLine();

  // With numbers that fit their masks the second line fills the 80 columns: 8 + 24 + 7 + 13 + 7 +
  // 4 + 5 + 2 + 10.
  AppendMask(out, bytes::GetDouble(rec, so::PURCCOST), kCostMask);
  put(0, "   ", 0);
  put(3, Field(rec, so::PURCUNIT, 7), 3);
  put(13, Field(rec, so::PACKUNIT, 7), 4);
  out.append(texts, 24);
  AppendMask(out, bytes::GetSingle(rec, so::PACKCNT), kCountMask);
  put(0, "   ", 0);
  put(3, Field(rec, so::USEDBY, 7), 3);
  out.append(texts, 13);
  AppendMask(out, bytes::GetSingle(rec, so::CNTPERPK), kCountMask);
  out.append(4, ' ');
  AppendMask(out, bytes::GetSingle(rec, so::YIELD), kYieldMask);
  out.append("% ");
  AppendMask(out, bytes::GetDouble(rec, so::UNITCOST), kUnitCostMask);
  endLine();

  // An item with one note that is not blank takes 4 lines, one with three takes 6. The count has
  // to match the calls of endLine, because the page breaks are worked out from it.
  int lines = 3;  // the two above and the empty line that ends the item
  if (notes)
    for (int off : kNotes) {
      const std::string_view note = Field(rec, off, 53);
      if (BlankNote(note)) continue;
      out.append(9, ' ').append(note);
      endLine();
      ++lines;
    }
  endLine();
  return lines;
}

std::string HeadingTitle(std::string_view reportText) {
  return "Report date " + forms::ShortDate(TodayDay()) + "     Stock item(s): " + std::string(reportText);
}

bool PrintHeading(forms::Report& r, std::string_view title) {
  return forms::Heading(r, title, {kColumns1, kColumns2, kColumns3, kColumns4});
}

// Items formatted together, in one range of the multi-item reports.
constexpr std::int64_t kRangeItems = 2048;

// Whether entry e belongs to multi-item choice 2 to 6 made on entry h.
bool Matches(int choice, const std::uint8_t* e, const std::uint8_t* h, std::string_view rec) {
  auto same = [&](int offset, int width) {
    return forms::SameLetters(EntryText(e, offset, width), EntryText(h, offset, width));
  };
  // Choice 6 looks at the record because an entry carries no unit cost. Choice 1 does not come
  // here; PrintStockReport handles it apart.
  switch (choice) {
    case 2: return same(eo::DEPT, 8);
    case 3: return same(eo::VENDOR, 10);
    case 4: return same(eo::DEPT, 8) && same(eo::VENDOR, 10);
    case 5: return true;
    case 6: return bytes::GetDouble(rec, so::UNITCOST) == 0.0;
    default: return false;
  }
}

}  // namespace

// The index is the choice number that PrintStockReport takes, so the order here has to agree with
// the cases in Matches.
StockReportChoices ReportChoices(const std::uint8_t* h) {
  StockReportChoices c;
  c[0] = "1";
  c[1] = std::string(EntryText(h, eo::ITMDESCR, 25));
  c[2] = "Dept=" + std::string(EntryText(h, eo::DEPT, 8));
  c[3] = "Vendor=" + std::string(EntryText(h, eo::VENDOR, 10));
  // At full length this is 5 + 8 + 10 + 10 = 33 characters, the width given to the choice field.
  c[4] = "Dept=" + TrimRight(EntryText(h, eo::DEPT, 8)) + " & Vendor=" + std::string(EntryText(h, eo::VENDOR, 10));
  c[5] = "All Stock items";
  c[6] = "All with $0 unit cost";
  return c;
}

void BuildStockPrintForm(forms::FieldTable& fields, forms::FormText& texts) {
  using forms::MakeField;
  // Slot 0 holds the page header, so the table has one slot more than there are fields.
  fields.assign(kPrintFieldCount + 1, forms::FieldDef{});
  fields[0] = forms::MakePageHeader(kPrintFieldCount, 43);
  fields[0].LeftCol = 8;
  fields[kIngrRept] = MakeField(1, 8, 24, 56, 33, forms::kListChoice, "INGRREPT");
  fields[kIngrTm] = MakeField(33, 10, 51, 52, 2, forms::kInteger, "INGRTM", 0, 0, 6);
  fields[kIngrBm] = MakeField(35, 11, 51, 52, 2, forms::kInteger, "INGRBM", 0, 0, 6);
  fields[kIngrPl] = MakeField(37, 12, 51, 52, 2, forms::kInteger, "INGRPL", 0, 55, 100);
  fields[kPNotes] = MakeField(39, 14, 51, 51, 1, forms::kChoice, "PNOTES");
  fields[kPNotes].Choices = "Y N";
  fields[kHeading] = MakeField(40, 17, 51, 51, 1, forms::kChoice, "HEADING");
  fields[kHeading].Choices = "F A";
  fields[kLptPort] = MakeField(41, 19, 51, 51, 2, forms::kInteger, "LPTPORT", 0, 1, 3);
  fields[kPrntBut] = MakeField(43, 21, 31, 41, 0, forms::kButton, "PRNTBUT");
  fields[kPrntBut].Aux = kF10;
  fields[kPrntEsc] = MakeField(43, 21, 45, 49, 0, forms::kButton, "PRNTESC");
  fields[kPrntEsc].Aux = kEsc;

  texts.Dim(kPrintFieldCount, 3);
  const std::string choice = forms::ReportChoiceHelp("STOCK ITEM LISTING");
  // One text per field in the order set above, after an empty one for slot 0.
  forms::SetPrintFormHelp(texts, {"", choice, forms::kTopMarginHelp, forms::kBottomMarginHelp,
                                  forms::kLinesPerPageHelp, forms::kNotesHelp, forms::kHeadingsHelp,
                                  "Enter the parallel printer port number (1 to 3).", "Print the report.",
                                  "Return to the stock item listing."});
}

bool PrintStockReport(StockListing& listing, int choice, std::string_view reportText, bool notes,
                      forms::Report& r) {
  // Nothing to print is not a failure, so the result is true. False is kept for a printing step
  // that did not succeed.
  if (listing.shown < 1 || choice < 1 || choice > 6) return true;
  // The selection can be 0 after the first item was deleted; it then counts as 1.
  const std::int32_t h = std::clamp(listing.selected, 1, listing.shown);
  const std::uint8_t* he = listing.Entry(h);
  if (!forms::StartReport(r)) return false;
  const std::string title = HeadingTitle(reportText);

  if (choice == 1) {
    std::string rec;
    // After a failed read the item is still printed, with its text fields blank.
    if (!data::ReadRecordOf(data::kStockFileName, data::kStockRecordSize, EntryNumber(he), rec)) rec.clear();
    std::string block;
    const int lines = AppendItem(block, rec, notes);
    // The steps run from left to right, and the first one that fails ends the report without the
    // rest.
    return forms::TopMargin(r) && PrintHeading(r, title) && forms::PrintLines(r, block, lines) &&
           forms::FormFeed(r) && forms::EndReport(r);
  }

  // STOCK.DAT in one read (none when it cannot be read); a record that is not in the
  // file reads blank.
  console::ImageBuffer image;
  // record gives out views into image, so image has to live until the last range is sent.
  data::ReadAllRecords(data::kStockFileName, data::kStockRecordSize, image);
  const auto record = [all = image.view()](std::int32_t n) { return data::RecordAt(all, data::kStockRecordSize, n); };
  std::vector<std::int32_t> chosen, numbers;  // the entries printed and their records
  // Goes through all slots and not just the shown ones, so items with blank descriptions at the
  // end are printed too. A slot without an item has number 0.
  for (std::int32_t i = 1; i <= listing.slots; ++i) {
    const std::uint8_t* e = listing.Entry(i);
    const std::int32_t n = EntryNumber(e);
    if (n != 0 && Matches(choice, e, he, record(n))) {
      chosen.push_back(i);
      numbers.push_back(n);
    }
  }
  // With choices 2 to 5 the selected entry matches itself, so only choice 6 needs this case.
  // StartReport has already run, so the job is given up here.
  if (choice == 6 && chosen.empty()) {
    forms::MessageBox("", 32, r.colours);
    Locate(11, 1);
    forms::MessageBox("No $0 cost items found.", 23, r.colours);
    PauseTicks(36);
    forms::MessageBox("", 23, r.colours);
    AbandonPrintJob(r.port);
    return true;
  }
  if (!(forms::TopMargin(r) && PrintHeading(r, title))) return false;

  // The items are formatted in ranges on other threads while this one sends the ranges
  // done, in order, breaking the pages between them as it goes.
  const auto count = static_cast<std::int64_t>(chosen.size());
  struct Range {
    std::string text;                 // the items' lines, one after the other
    std::vector<std::uint32_t> ends;  // where each item's lines end in text
    std::vector<std::uint8_t> lines;  // the lines each item takes
  };
  // 5000 items give (5000 + 2047) / 2048 = 3 ranges. A small or zero count gives 1, so the
  // division in send has no zero divisor.
  const std::int64_t ranges = count < kRangeItems ? 1 : (count + kRangeItems - 1) / kRangeItems;
  std::vector<Range> parts(static_cast<std::size_t>(ranges));
  auto itemRecord = [&](std::int64_t k) { return record(numbers[static_cast<std::size_t>(k)]); };
  // Runs on other threads, so it writes only to the part of its own range; the records and numbers
  // are just read. first and last count from 1 and both belong to the range.
  auto format = [&](std::int64_t range, std::int64_t first, std::int64_t last) {
    Range& part = parts[static_cast<std::size_t>(range)];
    part.text.reserve(static_cast<std::size_t>(last - first + 1) * 200);
    part.ends.reserve(static_cast<std::size_t>(last - first + 1));
    part.lines.reserve(static_cast<std::size_t>(last - first + 1));
    for (std::int64_t k = first - 1; k < last; ++k) {
      if (k + 8 < last) bytes::Prefetch(itemRecord(k + 8));
      // At most 6 lines an item, so a byte is enough.
      part.lines.push_back(static_cast<std::uint8_t>(AppendItem(part.text, itemRecord(k), notes)));
      part.ends.push_back(static_cast<std::uint32_t>(part.text.size()));
    }
  };
  // While an item is sent it is the listing's selected entry, so that the not-ready
  // prompt shows with the item it stopped in selected.
  const std::int32_t selected = listing.selected;
  auto send = [&](std::int64_t range) {
    Range& part = parts[static_cast<std::size_t>(range)];
    // Has to agree with the division by which ForEachRangeInOrder calls format. 5000 items in 3
    // ranges start at 0, 1666 and 3333.
    const std::int64_t first = count * range / ranges;  // the range's first item
    std::size_t from = 0;                                // the first byte not yet sent
    auto sendUpTo = [&](std::size_t to) {
      const std::size_t start = from;
      from = to;
      const auto refusedAt = [&](std::size_t gone) {
        // Finds the item that holds the first byte not taken. With ends 150, 300, 520, a piece
        // starting at 150 and 150 bytes gone, the first end above 300 is 520, so it is the third
        // item.
        const auto it = std::upper_bound(part.ends.begin(), part.ends.end(), start + gone);
        listing.selected = chosen[static_cast<std::size_t>(first + (it - part.ends.begin()))];
      };
      return start == to || forms::Send(r, std::string_view(part.text).substr(start, to - start), refusedAt);
    };
    for (std::size_t j = 0; j < part.lines.size(); ++j) {
      const int lines = part.lines[j];
      // Items are only counted until a break is due, so that a whole page goes out in one piece.
      // r.line therefore runs ahead of the bytes sent.
      if (forms::PageBreakDue(r, lines)) {
        // The items before this one have to be out before PageCheck changes the page.
        if (!sendUpTo(j == 0 ? 0 : part.ends[j - 1])) return false;
        listing.selected = chosen[static_cast<std::size_t>(first) + j];
        if (!forms::PageCheck(r, lines, [&] { return PrintHeading(r, title); })) return false;
      }
      r.line += lines;
    }
    const bool sent = sendUpTo(part.text.size());
    part = Range{};  // sent: its memory goes back
    return sent;
  };
  // Only send touches the report and the listing, and it runs here on the calling thread, range
  // after range.
  const bool ok = data::ForEachRangeInOrder(count, ranges, data::RangesFor(count, kRangeItems) - 1, format, send);
  // Put back after a failure too, since send leaves it at the item it last dealt with.
  listing.selected = selected;
  return ok && forms::FinishPage(r) && forms::EndReport(r);
}

void PrintStockItems(StockListing& listing, const ColourSet& colours) {
  if (listing.shown < 1) return;
  // Written back to the listing, because Entry below needs a position of at least 1.
  listing.selected = std::clamp(listing.selected, 1, listing.shown);
  forms::FieldTable fields;
  forms::FormText texts;
  BuildStockPrintForm(fields, texts);
  data::Settings& s = data::LoadOrCreateSettings(data::ApplyStockPrintDefaults);
  const StockReportChoices choices = ReportChoices(listing.Entry(listing.selected));
  auto text = [&texts](int i) -> std::string& { return texts(i, forms::kTextColumn); };
  // Pointers to the settings come first, then the form fields in the same order. The nullptr and
  // the 0 in fourth place stand for a setting this form does not have.
  const forms::PrintSettingsBinding settings{
      &s.StockTopMargin, &s.StockBottomMargin, &s.StockLinesPerPage, nullptr, &s.StockNotes, &s.StockHeadings,
      &s.PrinterPort,    kIngrTm,              kIngrBm,              kIngrPl, 0,           kPNotes,
      kHeading,          kLptPort};
  // The dialog opens with the selected item alone as the report.
  text(kIngrRept) = choices[1];
  forms::ShowPrintSettings(settings, texts);
  forms::SetReportChoices(choices);

  forms::PrintDialogSteps steps;
  steps.print = [&] {
    // The form's values have to be taken first, because both the saving and SetReportPage read the
    // settings and not the form.
    forms::TakePrintSettings(settings, texts);
    data::SaveSettings(s);
    forms::Report r(colours);
    forms::SetReportPage(r, settings);
    // The text in the form is turned back into a choice number, and the same text goes into the
    // report's title.
    PrintStockReport(listing, FindReportChoice(choices, text(kIngrRept)), text(kIngrRept),
                     forms::LetterIs(s.StockNotes, 'Y'), r);
  };
  forms::RunPrintDialog(ImageId::StockItemPrinting, fields, texts, colours, steps);
}

}  // namespace kalmira::stock
