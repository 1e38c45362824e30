#include "products/product_report.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <vector>

#include "console/dates.h"
#include "console/display.h"
#include "console/image.h"
#include "console/input.h"
#include "console/masks.h"
#include "console/textlib.h"
#include "data/catalogue_image.h"
#include "data/product_cost.h"
#include "data/product_file.h"
#include "data/record_bytes.h"
#include "data/record_scan.h"
#include "data/stock_file.h"
#include "data/settings.h"
#include "forms/formedit.h"

namespace kalmira::products {

namespace {

using namespace console;

constexpr std::string_view kColumns1 = "  |------Description------| |-Dept-| |-Price date-|   |-Des GP%-| |-Des GP$-|";
constexpr std::string_view kColumns2 = "    CURRENT      DEFINED             GROSS     GROSS                         ";
constexpr std::string_view kColumns3 = "     PRICE        COST $   COST %   PROFIT $   PRFT %  REQ PRICE   REQ PRICE ";
constexpr std::string_view kColumns4 = "  ---------- ------------  ------ -----------  ------ ----------- -----------";
constexpr std::string_view kDetailColumns = "SRC       DESCRIPTION           DEPT       QTY     UNIT   @ UNIT COST =   TOTAL ";
const std::string kRule(80, '-');

int NoteCount(const data::ProductRecord& p, bool notes) {
  return notes ? forms::CountNotes({p.Note1, p.Note2, p.Note3}) : 0;
}

bool PrintNotes(forms::Report& r, const data::ProductRecord& p, bool notes) {
  return !notes || forms::PrintNotes(r, "   ", {p.Note1, p.Note2, p.Note3});
}

bool PrintHeading(forms::Report& r, std::string_view reportText) {
  const std::string title =
      "  Report date " + forms::ShortDate(TodayDay()) + "     Product(s): " + std::string(reportText);
  return forms::Heading(r, title, {kColumns1, kColumns2, kColumns3, kColumns4});
}

bool PrintBlock(forms::Report& r, const data::ProductRecord& p, double cost, bool notes) {
  const data::ProductPricing x = data::PriceProduct(cost, p);
  std::string line1 = "  " + p.MDescrip + " " + p.MDept + "    " + forms::ShortDate(p.PriceDate) +
                      std::string(10, ' ') + FormatMask(p.DGPPrcnt, "###.#") + "% " +
                      FormatMask(p.DGPDllar, "$$####,.####");
  std::string line2 = "  " + FormatMask(p.CurrPrc, "$$####,.##") + " " + FormatMask(cost, "$$####,.####") + "  " +
                      FormatMask(x.costPercent, "###.#") + "%" + FormatMask(x.grossProfit, "$$####,.####") + "  " +
                      FormatMask(x.grossProfitPercent, "###.#") + "% " +
                      FormatMask(x.requiredAtPercent, "$$####,.###") + FormatMask(x.requiredAtDollar, "$$####,.###");
  return forms::PrintLine(r, line1) && forms::PrintLine(r, line2) && PrintNotes(r, p, notes) && forms::EmptyLine(r);
}

// PROD.DAT read whole once, with the catalogues behind the costs, for printouts that go
// through many products.
struct ProductCatalogueImage {
  std::string products;  // the whole records of PROD.DAT
  data::CatalogueImage catalogue;

  // Product n; false (and a blank record) when it is not in the file.
  bool Product(std::int32_t n, data::ProductRecord& record) const;
};

bool ProductCatalogueImage::Product(std::int32_t n, data::ProductRecord& record) const {
  const std::string_view rec = data::RecordAt(products, data::kProductRecordLength, n);
  record = rec.empty() ? data::ProductRecord{} : data::DecodeProductRecord(rec);
  return !rec.empty();
}

ProductCatalogueImage LoadProductCatalogueImage() {
  ProductCatalogueImage image;
  if (!data::ReadAllRecords(data::kProductFileName, data::kProductRecordLength, image.products))
    image.products.clear();
  image.catalogue = data::LoadCatalogueImage();
  return image;
}

// What recurs across the detail pages of a long report, formatted once: the line
// quantities and the price dates; and the line being built.
struct DetailTexts {
  forms::TextMemo<std::uint32_t> quantities;
  forms::TextMemo<std::uint16_t> dates;
  std::string line;

  static std::uint32_t Bits(float v) {
    std::uint32_t b;
    std::memcpy(&b, &v, 4);
    return b;
  }
  const std::string& Date(std::int16_t day) {
    return dates.Get(static_cast<std::uint16_t>(day), [day] { return forms::ShortDate(day); });
  }
};

// The texts of a line's item: "ITMDESCR  DEPT  " (37 characters) and then, after the
// quantity, "  USEDBY  " with the unit cost.
constexpr std::size_t kItemHead = 25 + 2 + 8 + 2;
std::string ItemText(const data::LineItem& it) {
  std::string text;
  text.reserve(it.description.size() + it.department.size() + it.usedBy.size() + 18);
  text.append(it.description).append("  ").append(it.department).append("    ").append(it.usedBy).append("  ");
  text.append(FormatMask(it.unitCost, "$$###.####"));
  return text;
}

// Where the lines of a detail page get their items: the unit cost of line i and the
// text of its item.
struct LineSource {
  std::function<double(int)> unitCost;
  std::function<const std::string&(int)> itemText;
};

// The page's defined cost is the sum of the line costs it shows, kept in single
// precision.
bool PrintProductDetail(forms::Report& r, const data::ProductRecord& p, const LineSource& source,
                        DetailTexts& t, bool notes) {
  if (!(forms::TopMargin(r) && forms::PrintLine(r, "     Report date: " + forms::ShortDate(TodayDay())) &&
        forms::EmptyLine(r) && forms::EmptyLine(r) && forms::PrintLine(r, "     Description: " + p.MDescrip) &&
        forms::PrintLine(r, "     Department : " + p.MDept) && forms::EmptyLine(r) &&
        forms::PrintLine(r, kDetailColumns) && forms::PrintLine(r, kRule)))
    return false;
  std::string& line = t.line;
  float definedCost = 0;
  for (int i = 0; i < data::kProductLines; ++i) {
    const std::size_t k = static_cast<std::size_t>(i);
    if (p.MItem[k] == 0) continue;
    const bool stock = p.MSrc[k] == 1;
    const double unitCost = source.unitCost(i);
    const std::string& item = source.itemText(i);
    const float q = p.MQty[k];
    definedCost = static_cast<float>(definedCost + data::ProductLineCost(p.MSrc[k], q, unitCost));
    line.assign(stock ? "S " : "A ");
    line.append(item, 0, kItemHead);
    line.append(t.quantities.Get(DetailTexts::Bits(q), [q] { return FormatMask(q, "####,.##"); }));
    line.append(item, kItemHead);
    line.append(FormatMask(data::ShownProductLineCost(p.MSrc[k], q, unitCost), "$$####,.####"));
    if (!forms::PrintLine(r, line)) return false;
  }
  const data::ProductPricing x = data::PriceProduct(data::CostAsShown(definedCost), p);
  const std::string bar(40, ' ');
  return forms::PrintLine(r, kRule) &&
         forms::PrintLine(r, "                                        |        Total defined cost:" + FormatMask(definedCost, "$$####,.####")) &&
         forms::PrintLine(r, "                                        |                    Cost %:  " + FormatMask(x.costPercent, "####,.#") + "%") &&
         forms::PrintLine(r, bar + "|") &&
         forms::PrintLine(r, " DESIRED GROSS PROFIT    REQUIRED PRICE |     Current selling price:" + FormatMask(p.CurrPrc, "$$####,.##")) &&
         forms::PrintLine(r, " --------------------    -------------- |                Price date:    " + t.Date(p.PriceDate)) &&
         forms::PrintLine(r, " Gross $:" + FormatMask(p.DGPDllar, "$$####,.####") + "  =  " +
                                 FormatMask(x.requiredAtDollar, "$$####,.###") + "   |") &&
         forms::PrintLine(r, " Gross %:    " + FormatMask(p.DGPPrcnt, "###.#") + "%    =  " +
                                 FormatMask(x.requiredAtPercent, "$$####,.###") + "   |" +
                                 "              Gross profit:" + FormatMask(x.grossProfit, "$$####,.####")) &&
         forms::PrintLine(r, "                                        |            Gross profit %:  " + FormatMask(x.grossProfitPercent, "####,.#") + "%") &&
         forms::EmptyLine(r) && forms::EmptyLine(r) && PrintNotes(r, p, notes) && forms::EmptyLine(r) &&
         forms::FormFeed(r);
}

}  // namespace

ProductReportChoices ProductReportChoicesOf(const std::uint8_t* h) {
  return {"1", std::string(data::ProductEntryDescription(h)), "Dept=" + std::string(data::ProductEntryDepartment(h)),
          "All Products"};
}

void BuildProductPrintForm(forms::FieldTable& fields, forms::FormText& texts) {
  using forms::MakeField;
  fields.assign(kProductPrintFieldCount + 1, forms::FieldDef{});
  fields[0] = forms::MakePageHeader(kProductPrintFieldCount, 48);
  fields[kMRept] = MakeField(1, 6, 24, 56, 33, forms::kListChoice, "MREPT");
  fields[kMTm] = MakeField(33, 8, 51, 52, 2, forms::kInteger, "MTM", 0, 0, 6);
  fields[kMBm] = MakeField(35, 9, 51, 52, 2, forms::kInteger, "MBM", 0, 0, 6);
  fields[kMPl] = MakeField(37, 10, 51, 52, 2, forms::kInteger, "MPL", 0, 55, 100);
  fields[kSummDtl] = MakeField(39, 12, 51, 51, 1, forms::kChoice, "SUMMDTL");
  fields[kSummDtl].Choices = "S D";
  fields[kMPNotes] = MakeField(44, 14, 51, 51, 1, forms::kChoice, "PNOTES");
  fields[kMPNotes].Choices = "Y N";
  fields[kMHeading] = MakeField(45, 17, 51, 51, 1, forms::kChoice, "HEADING");
  fields[kMHeading].Choices = "F A";
  fields[kMLptPort] = MakeField(46, 19, 51, 51, 2, forms::kInteger, "LPTPORT", 0, 1, 3);
  fields[kMPrntBut] = MakeField(48, 21, 31, 41, 0, forms::kButton, "PRNTBUT");
  fields[kMPrntBut].Aux = kF10;
  fields[kMPrntEsc] = MakeField(48, 21, 45, 49, 0, forms::kButton, "PRNTESC");
  fields[kMPrntEsc].Aux = kEsc;

  texts.Dim(kProductPrintFieldCount, 3);
  const std::string choice = forms::ReportChoiceHelp("PRODUCT LISTING");
  forms::SetPrintFormHelp(
      texts, {"", choice, forms::kTopMarginHelp, forms::kBottomMarginHelp, forms::kLinesPerPageHelp,
              "The summary ('S') report does not print the detail, while the detail ('D') report does.  "
              "Toggle this field with a press of the space bar or click of the mouse.",
              forms::kNotesHelp, forms::kHeadingsHelp, "Enter the parallel printer port number (1 to 3). ",
              "Print the report. ", "Return to the product listing. "});
}

bool PrintProductReport(const data::ProductEntries& entries, std::int32_t& highlighted,
                        const ProductReportOptions& o, forms::Report& r) {
  if (entries.shown < 1 || o.choice < 1 || o.choice > 3) return true;
  const std::int32_t h = std::clamp(highlighted, 1, entries.shown);
  const std::uint8_t* he = entries.Entry(h);
  if (!forms::StartReport(r)) return false;

  if (o.choice == 1) {
    data::ProductRecord p;
    data::ReadProductRecord(data::ProductEntryNumber(he), p);
    const data::ProductCosting c = data::CostProduct(p);
    if (o.detail) {
      DetailTexts texts;
      std::string item;
      const LineSource source{[&c](int i) { return c.items[static_cast<std::size_t>(i)].unitCost; },
                              [&c, &item](int i) -> const std::string& {
                                return item = ItemText(c.items[static_cast<std::size_t>(i)]);
                              }};
      return PrintProductDetail(r, p, source, texts, o.notes) && forms::EndReport(r);
    }
    return forms::TopMargin(r) && PrintHeading(r, o.reportText) && PrintBlock(r, p, c.definedCost, o.notes) &&
           forms::FormFeed(r) && forms::EndReport(r);
  }

  // Every product, stock item and arrangement comes from one read of each file.
  const ProductCatalogueImage image = LoadProductCatalogueImage();
  const std::string_view dept = data::ProductEntryDepartment(he);
  const std::int32_t selected = highlighted;
  bool ok = o.detail || (forms::TopMargin(r) && PrintHeading(r, o.reportText));
  data::ProductRecord p;
  DetailTexts texts;
  const data::CatalogueImage& catalogue = image.catalogue;
  const std::vector<double>& unitCost = catalogue.tables.unitCost;
  const std::vector<data::ArrangementTerms>& terms = catalogue.tables.arrangements;
  std::vector<std::string> stockTexts(unitCost.size()), arrangementTexts(terms.size());
  const LineSource source{
      [&](int i) {
        const std::int32_t n = p.MItem[static_cast<std::size_t>(i)];
        if (p.MSrc[static_cast<std::size_t>(i)] == 1)
          return n > 0 && static_cast<std::size_t>(n) < unitCost.size() ? unitCost[static_cast<std::size_t>(n)] : 0.0;
        return n > 0 && static_cast<std::size_t>(n) < terms.size()
                   ? terms[static_cast<std::size_t>(n)].unitCost
                   : 0.0;
      },
      [&](int i) -> const std::string& {
        // Each item's text is made the first time a line names it.
        const std::int32_t n = p.MItem[static_cast<std::size_t>(i)];
        const bool stock = p.MSrc[static_cast<std::size_t>(i)] == 1;
        std::vector<std::string>& texts = stock ? stockTexts : arrangementTexts;
        const std::size_t at = n > 0 && static_cast<std::size_t>(n) < texts.size() ? static_cast<std::size_t>(n) : 0;
        if (at == 0 || texts[at].empty())
          texts[at] = ItemText(stock ? catalogue.StockItem(n) : catalogue.ArrangementItem(n));
        return texts[at];
      }};
  for (std::int32_t i = 1; ok && i <= entries.slots; ++i) {
    const std::uint8_t* e = entries.Entry(i);
    const std::int32_t n = data::ProductEntryNumber(e);
    if (n == 0 || (o.choice == 2 && !forms::SameLetters(data::ProductEntryDepartment(e), dept))) continue;
    highlighted = i;
    image.Product(n, p);
    if (o.detail) {
      // The stock items of the page are asked for from memory all at once, not one
      // line after the other.
      for (std::size_t k = 0; k < p.MItem.size(); ++k) {
        const std::int32_t item = p.MItem[k];
        if (p.MSrc[k] != 1 || item <= 0 || static_cast<std::size_t>(item) >= stockTexts.size()) continue;
        data::bytes::Prefetch(data::RecordAt(catalogue.stock, data::kStockRecordSize, item));
        __builtin_prefetch(&stockTexts[static_cast<std::size_t>(item)]);
        __builtin_prefetch(&unitCost[static_cast<std::size_t>(item)]);
      }
      ok = PrintProductDetail(r, p, source, texts, o.notes);
    } else {
      ok = forms::PageCheck(r, NoteCount(p, o.notes) + 3, [&] { return PrintHeading(r, o.reportText); }) &&
           PrintBlock(r, p, data::ProductDefinedCost(p, image.catalogue.tables), o.notes);
    }
  }
  highlighted = selected;
  if (!ok) return false;
  return (o.detail || forms::FinishPage(r)) && forms::EndReport(r);
}

void PrintProducts(const data::ProductEntries& entries, std::int32_t& highlighted, const ColourSet& colours) {
  if (entries.shown < 1) return;
  highlighted = std::clamp(highlighted, 1, entries.shown);
  forms::FieldTable fields;
  forms::FormText texts;
  BuildProductPrintForm(fields, texts);
  data::Settings& s = data::LoadOrCreateSettings(data::ApplyProductPrintDefaults);
  const ProductReportChoices choices = ProductReportChoicesOf(entries.Entry(highlighted));
  auto text = [&texts](int i) -> std::string& { return texts(i, forms::kTextColumn); };
  const forms::PrintSettingsBinding settings{
      &s.ProductTopMargin, &s.ProductBottomMargin, &s.ProductLinesPerPage, &s.ProductSummary,
      &s.ProductNotes,     &s.ProductHeadings,     &s.PrinterPort,         kMTm,
      kMBm,                kMPl,                   kSummDtl,               kMPNotes,
      kMHeading,           kMLptPort};
  text(kMRept) = choices[1];
  forms::ShowPrintSettings(settings, texts);
  forms::SetReportChoices(choices);

  // The settings go back to SETUP.DAT on F10 and on Esc alike.
  forms::PrintDialogSteps steps;
  steps.leave = [&] {
    forms::TakePrintSettings(settings, texts);
    data::SaveSettings(s);
  };
  steps.print = [&] {
    steps.leave();
    forms::Report r(colours);
    forms::SetReportPage(r, settings);
    r.quickReady = true;
    ProductReportOptions o;
    o.choice = forms::FindReportChoice(choices, text(kMRept));
    o.reportText = text(kMRept);
    o.detail = forms::LetterIs(s.ProductSummary, 'D');
    o.notes = forms::LetterIs(s.ProductNotes, 'Y');
    PrintProductReport(entries, highlighted, o, r);
  };
  forms::RunPrintDialog(ImageId::ProductPrinting, fields, texts, colours, steps);
}

}  // namespace kalmira::products
