/*
 * Finds the products whose current price differs by a minimum amount from the price that their
 * desired gross profit calls for, and lists them on the screen or the printer. PriceChanges runs
 * the criteria form, stores the two thresholds and starts ShowPriceChanges or PrintPriceChanges.
 * Both get their rows from SelectPriceChanges, which reads the product records and cost tables
 * once and tests each product through Compare. The rows come back in entry order, each with its
 * entry index, and both callers walk the entries and the rows side by side, relying on that order.
 * Thresholds are whole numbers of ten-thousandths: 0.25 is held as 2500.
 */
#include "products/price_change.h"

#include <algorithm>
#include <cmath>

#include "console/dates.h"
#include "console/display.h"
#include "console/files.h"
#include "console/image.h"
#include "console/input.h"
#include "console/masks.h"
#include "console/numtext.h"
#include "console/textlib.h"
#include "data/record_bytes.h"
#include "data/record_scan.h"
#include "data/settings.h"
#include "forms/formedit.h"
#include "forms/msgbox.h"
#include "forms/recordio.h"
#include "products/product_report.h"

namespace kalmira::products {

namespace {

using namespace console;

constexpr std::string_view kNoRecords = "No records meet the criteria.";
// The length of kNoRecords; the empty box that takes the message down uses the same width.
constexpr int kNoRecordsWidth = 29;
// Must equal the height of the text window set in ShowPriceChanges: rows 9 to 21 are 13.
constexpr int kWindowRows = 13;

// The value rounded to three decimals the way its three-decimal text reads back; a
// value too large for the text stays as it is.
double RoundTo3(double v) {
  // Rounding through the text makes the comparison use the same three decimals that the user sees
  // in the listing.
  const std::string t = FormatMask(v, "##################.###");
  if (t.empty() || t.find('%') != std::string::npos) return v;
  return TextValue(t);
}

// |a - b| as currency; -1 when it is no finite amount (a damaged record never qualifies).
std::int64_t Difference(double a, double b) {
  const double d = std::fabs(RoundTo3(a) - RoundTo3(b)) * 10000.0;
  // The limit lies just under the largest 64-bit integer, about 9.22e18, so llround cannot
  // overflow. A NaN or an infinity is caught by the first test.
  if (!std::isfinite(d) || d >= 9.2e18) return -1;
  return std::llround(d);
}

std::string Head(const PriceChange& c, std::string_view between) {
  return c.description + std::string(between) + c.department;
}

// Ends a screenful: waits for a key or click, then clears the text window for the next lines. With
// none set it also shows the message and removes it afterwards.
void Pause(const ColourSet& colours, bool none) {
  if (none) {
    Locate(11, 1);
    SetCursorVisible(false);
    forms::MessageBox(kNoRecords, kNoRecordsWidth, colours);
  }
  int row = 0, col = 0;
  WaitKeyOrClick(row, col);
  if (none) forms::MessageBox("", kNoRecordsWidth, colours);
  ClearTextWindow(colours.Attr3);
  // The button is waited out and the press counts of both buttons are read off, so the click that
  // ended this pause is not taken for a new one later.
  WaitButtonsUp();
  int status = 0, count = 0, x = 0, y = 0;
  MousePresses(1, status, count, x, y);
  MousePresses(2, status, count, x, y);
}

// The chain of && stops at the first line that fails, and that failure reaches PrintPriceChanges
// through its header callback.
bool PrintHeader(forms::Report& r, std::string_view compare1, std::string_view compare2) {
  return forms::PrintLine(r, "    " + forms::ShortDate(TodayDay()) + "                 MENU ITEM PRICE CHANGES                  ") && forms::EmptyLine(r) &&
         forms::PrintLine(r, "    Where change from current price is a minimum +/- " + std::string(compare1) + "   " + std::string(compare2)) &&
         forms::EmptyLine(r) && forms::PrintLine(r, "                                            Current    Price at     Price at  ") && forms::PrintLine(r, "            Description          Dept        Price    Desired GP%  Desired GP$") &&
         forms::PrintLine(r, "    --------------------------------------------------------------------------");
}

// The inverse of ThresholdValue: 2500 becomes the text of 0.25.
std::string ThresholdText(std::int64_t currency) { return NumberText(static_cast<double>(currency) / 10000.0); }

}  // namespace

namespace {

// Whether the three-decimal values of a and b lie at least threshold (currency) apart.
// Rounding each to three places moves their difference by at most 0.001, so a
// difference clearly above or below the threshold is decided without the texts.
bool FarEnough(double a, double b, std::int64_t threshold) {
  // With a threshold of 2500, t is 0.25: a difference of 0.2511 or more passes, one below 0.2489
  // fails, and only the narrow band between needs the exact test. The extra 0.0001 over the
  // rounding effect leaves room for floating-point error.
  const double d = std::fabs(a - b), t = static_cast<double>(threshold) / 10000.0;
  // A NaN, infinite or very large difference skips the shortcut and is left to Difference.
  if (std::isfinite(d) && d < 1e12) {
    if (d >= t + 0.0011) return true;
    if (d < t - 0.0011) return false;
  }
  const std::int64_t exact = Difference(a, b);
  // The first test is needed because the -1 of an unusable difference would otherwise meet a
  // negative threshold.
  return exact >= 0 && exact >= threshold;
}

// The required prices of a product and where it qualifies; no texts.
void Compare(PriceChange& c, const data::ProductRecord& p, double definedCost, const PriceChangeThresholds& t) {
  // Fills only the prices and the two flags; the description, department and entry index are left
  // to the callers.
  const data::ProductPricing x = data::PriceProduct(definedCost, p);
  c.price = p.CurrPrc;
  c.atPercent = x.requiredAtPercent;
  c.atDollar = x.requiredAtDollar;
  // The two targets are tested independently, so a product can qualify by either one or by both.
  c.byPercent = FarEnough(c.price, c.atPercent, t.percent);
  c.byDollar = FarEnough(c.price, c.atDollar, t.dollar);
}

}  // namespace

PriceChange ComparePrices(const data::ProductRecord& p, double definedCost, const PriceChangeThresholds& t) {
  PriceChange c;
  Compare(c, p, definedCost, t);
  c.description = p.MDescrip;
  c.department = p.MDept;
  return c;
}

std::vector<PriceChange> SelectPriceChanges(const data::ProductEntries& entries, const PriceChangeThresholds& t,
                                            std::int32_t last) {
  namespace po = data::product_offsets;
  std::vector<PriceChange> out;
  std::string products;
  last = std::min(last, entries.slots);
  // A failed read gives the same empty result as no product qualifying, and the cost tables are
  // then not loaded.
  if (last < 1 || !data::ReadAllRecords(data::kProductFileName, data::kProductRecordLength, products))
    return out;
  const data::CostTables tables = data::LoadCostTables();
  // Only the price fields take part in the comparison; the texts are taken for the
  // products that are listed.
  data::ProductRecord p;
  // Going upwards keeps the results in ascending entry order, which the callers' side-by-side walk
  // depends on.
  for (std::int32_t i = 1; i <= last; ++i) {
    const std::int32_t n = data::ProductEntryNumber(entries.Entry(i));
    // Number 0 marks a slot without a product.
    if (n == 0) continue;
    const std::string_view rec = data::RecordAt(products, data::kProductRecordLength, n);
    if (rec.empty()) continue;
    // p is reused for every product, so each of the three fields has to be set again on each pass.
    p.CurrPrc = data::bytes::GetDouble(rec, po::CurrPrc);
    p.DGPDllar = data::bytes::GetDouble(rec, po::DGPDllar);
    p.DGPPrcnt = data::bytes::GetSingle(rec, po::DGPPrcnt);
    PriceChange c;
    Compare(c, p, data::ProductDefinedCost(rec, tables), t);
    if (!c.byPercent && !c.byDollar) continue;
    c.entry = i;
    c.description = data::bytes::GetText(rec, po::MDescrip, 25);
    c.department = data::bytes::GetText(rec, po::MDept, 8);
    out.push_back(std::move(c));
  }
  return out;
}

bool ThresholdValue(std::string_view text, std::int64_t& currency) {
  double v = 0;
  // The bound keeps the scaled value within 9.0e18, which fits 64 bits. On failure currency is
  // left untouched.
  if (!forms::ParseNumber(text, v) || !std::isfinite(v) || std::fabs(v) > 9.0e14) return false;
  currency = std::llround(v * 10000.0);
  return true;
}

std::string PriceChangeDisplayLine(const PriceChange& c) {
  std::string line = Head(c, " ") + "  " + FormatMask(c.price, "$$####,.##");
  if (c.byPercent) {
    line += " " + FormatMask(c.atPercent, "$$####,.###");
    if (c.byDollar) line += " " + FormatMask(c.atDollar, "$$####,.###");
  } else {
    // The blank stands for the missing percent column: a space, 11 characters of amount and the
    // next space make 13. Reaching this branch implies byDollar, since SelectPriceChanges drops
    // rows with neither flag.
    line += std::string(13, ' ') + FormatMask(c.atDollar, "$$####,.###");
  }
  return line;
}

std::string PriceChangePrintLine(const PriceChange& c) {
  std::string line = "    " + Head(c, "  ") + " " + FormatMask(c.price, "$$####,.##");
  if (c.byPercent) {
    line += "  " + FormatMask(c.atPercent, "$$####,.###");
    if (c.byDollar) line += "  " + FormatMask(c.atDollar, "$$####,.###");
  } else {
    // As in the display line, but with two-space gaps: 2 + 11 + 2 = 15.
    line += std::string(15, ' ') + FormatMask(c.atDollar, "$$####,.###");
  }
  return line;
}

void BuildPriceChangeForm(forms::FieldTable& fields, forms::FormText& texts) {
  using forms::MakeField;
  // One more than the field count, because element 0 holds the page header and the fields count
  // from 1.
  fields.assign(kPriceChangeFieldCount + 1, forms::FieldDef{});
  fields[0] = forms::MakePageHeader(kPriceChangeFieldCount, 16);
  fields[kCompare1] = MakeField(1, 13, 65, 74, 8, forms::kMoney, "Compare1", 3, 0.001, 1000);
  fields[kCompare2] = MakeField(9, 15, 65, 74, 8, forms::kMoney, "Compare2", 3, 0.001, 1000);
  fields[kDisply] = MakeField(16, 18, 16, 29, 0, forms::kButton, "DISPLY");
  // Aux carries the key that PriceChanges tests for; the other two buttons are set up the same
  // way.
  fields[kDisply].Aux = kF6;
  fields[kPrnt] = MakeField(16, 18, 36, 48, 0, forms::kButton, "PRNT");
  fields[kPrnt].Aux = kF10;
  fields[kPcEsc] = MakeField(16, 18, 55, 64, 0, forms::kButton, "ESC");
  fields[kPcEsc].Aux = kEsc;

  texts.Dim(kPriceChangeFieldCount, 3);
  const std::string compare =
      "Enter the minimum price change to use for the comparison.  If the calculated required selling price "
      "varies from the current selling price by a minimum +/- this value, the item will be listed.";
  texts(kCompare1, forms::kHelpColumn) = compare;
  texts(kCompare2, forms::kHelpColumn) = compare;
  texts(kDisply, forms::kHelpColumn) =
      "Display the list of menu items where the current selling price varies from the calculated required "
      "selling price.  To appear in the listing, price changes must be a minimum of +/- the value entered above.";
  texts(kPrnt, forms::kHelpColumn) =
      "Same report as F6=Display, except report is sent to printer.  The printed report uses existing printer "
      "and page settings established in MENU ITEM PRINTING (F10 from Menu Item Listing).";
  texts(kPcEsc, forms::kHelpColumn) = "Return to the menu item listing.";
}

void ShowPriceChanges(const data::ProductEntries& entries, const PriceChangeThresholds& t, std::string_view compare1,
                      std::string_view compare2, const ColourSet& colours) {
  ShowImage(ImageId::ProductPriceChanges, ImageMode());
  Locate(4, 53);
  PrintAt(std::string(compare1) + "  " + std::string(compare2), 4, 53, 255);
  SetTextWindow(9, 5, 21, 75);
  // Only the shown entries are compared here, while the printout goes through all slots.
  const std::vector<PriceChange> changes = SelectPriceChanges(entries, t, entries.shown);
  std::size_t next = 0;
  int k = 0;
  const std::int32_t n = entries.shown;
  // Entries that do not qualify are walked as well, because reaching the last entry is what ends a
  // partly filled page.
  for (std::int32_t i = 1; i <= n; ++i) {
    if (next < changes.size() && changes[next].entry == i) {
      LocateInWindow(k + 1, 1);
      WriteInWindow(PriceChangeDisplayLine(changes[next]), colours.Attr3);
      ++k;
      ++next;
    }
    if (k == kWindowRows || i == n) {
      Pause(colours, changes.empty());
      k = 0;
    }
  }
  // With no shown entry the loop does not run, so the message has to be given here.
  if (n < 1) Pause(colours, true);
  // Back to the full screen, or later window output would stay confined to the list area.
  SetTextWindow(1, 1, kRows, kCols);
}

bool PrintPriceChanges(const data::ProductEntries& entries, const PriceChangeThresholds& t, std::string_view compare1,
                       std::string_view compare2, forms::Report& r) {
  // Comes first so that a report that does not start costs no reading of files.
  if (!forms::StartReport(r)) return false;
  const std::vector<PriceChange> changes = SelectPriceChanges(entries, t, entries.slots);
  auto header = [&] { return PrintHeader(r, compare1, compare2); };
  bool ok = forms::TopMargin(r) && header();
  std::size_t next = 0;
  for (std::int32_t i = 1; ok && i <= entries.slots; ++i) {
    if (data::ProductEntryNumber(entries.Entry(i)) == 0) continue;
    if (next < changes.size() && changes[next].entry == i) ok = forms::PrintLine(r, PriceChangePrintLine(changes[next++]));
    // The check runs for every numbered entry, whether or not it printed a line, and is skipped
    // once a line has failed.
    ok = ok && forms::PageCheck(r, 1, header);
  }
  if (!ok || !forms::FinishPage(r) || !forms::EndReport(r)) return false;
  // The headings have been printed by now. The message leaves by itself after 54 ticks, without a
  // key, and the result is still true.
  if (changes.empty()) {
    PauseTicks(18);
    Locate(11, 1);
    SetCursorVisible(false);
    forms::MessageBox(kNoRecords, kNoRecordsWidth, r.colours);
    PauseTicks(54);
    forms::MessageBox("", kNoRecordsWidth, r.colours);
  }
  return true;
}

void PriceChanges(const data::ProductEntries& entries, const ColourSet& colours) {
  std::vector<Cell> screen;
  SaveRect(1, 1, kRows, kCols, screen);
  ShowImage(ImageId::PriceChangeCriteria, ImageMode());

  forms::FieldTable fields;
  forms::FormText texts;
  BuildPriceChangeForm(fields, texts);
  data::Settings& s = data::CurrentSettings();
  PriceChangeThresholds t;
  if (FileExists(data::kSettingsFile) != 0) {
    data::LoadSettings(s);
    data::ApplyPriceChangeDefaults(s);
    // Read only after the defaults have been applied to the loaded settings. Without a settings
    // file t keeps the initial values of PriceChangeThresholds.
    t = {s.PriceChangeMinPercent, s.PriceChangeMinDollar};
  } else {
    data::CreateSettingsFileIfMissing();
  }
  // Returns a reference into the form's own texts, so what FormEdit changes there is what store
  // and the listings read.
  auto text = [&texts](int i) -> std::string& { return texts(i, forms::kTextColumn); };
  text(kCompare1) = ThresholdText(t.percent);
  text(kCompare2) = ThresholdText(t.dollar);

  // The thresholds go back to SETUP.DAT when the display or the printout starts.
  auto store = [&]() -> bool {
    // Both fields are parsed into a separate value first, so a bad second field leaves t and the
    // stored settings as they were.
    PriceChangeThresholds typed;
    if (!ThresholdValue(text(kCompare1), typed.percent) || !ThresholdValue(text(kCompare2), typed.dollar))
      return false;
    t = typed;
    // Loads again before saving, so that the other settings go back as the file holds them now and
    // only the two thresholds change.
    data::LoadSettings(s);
    s.PriceChangeMinPercent = t.percent;
    s.PriceChangeMinDollar = t.dollar;
    data::SaveSettings(s);
    return true;
  };

  forms::FormState state;
  int action = forms::kFormStart;
  // A return with another key, or a threshold that store refuses, leads back to the form. F6
  // leaves the loop after its listing, while F10 comes round again after printing.
  for (;;) {
    forms::FormEdit(texts, fields, state, colours, action);
    if (state.KeyCode == kEsc) {
      Locate(1, 1);
      break;
    }
    if (state.KeyCode == kF6 && store()) {
      ShowPriceChanges(entries, t, text(kCompare1), text(kCompare2), colours);
      break;
    }
    if (state.KeyCode == kF10 && store()) {
      // store has just reloaded s, so the layout follows the current file.
      const data::PageLayout layout = data::PriceChangePageLayout(s);
      forms::Report r(colours);
      r.port = layout.PrinterPort;
      r.topMargin = layout.TopMargin;
      r.bottomMargin = layout.BottomMargin;
      r.linesPerPage = layout.LinesPerPage;
      r.headingsOnAllPages = true;
      r.quickReady = true;
      r.escRow = 18;
      // Columns 55 to 64 are those of the form's ESC button.
      r.escLeft = 55;
      r.escRight = 64;
      PrintPriceChanges(entries, t, text(kCompare1), text(kCompare2), r);
    }
  }
  RestoreRect(1, 1, kRows, kCols, screen);
}

}  // namespace kalmira::products
