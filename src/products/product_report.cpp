/*
 * Prints one product, a department or all products, as summary blocks or as detail pages, and runs
 * the dialog in which this is chosen. PrintProducts fills the dialog from the settings and passes
 * the choices to PrintProductReport. A single product is read and costed by itself; for the other
 * choices the data files are loaded into memory once and the chosen entries collected first.
 * Summary blocks go out line by line, while detail pages are formatted in ranges on several
 * threads and sent in entry order. The highlighted entry follows the product being printed and is
 * put back afterwards.
 */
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
#include "data/parallel_ranges.h"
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

// The first heading line belongs to the first line of a summary block, the other three to the
// second. PrintBlock builds those lines by fixed widths, so a changed column has to be changed in
// both places.
constexpr std::string_view kColumns1 = "  |------Description------| |-Dept-| |-Price date-|   |-Des GP%-| |-Des GP$-|";
constexpr std::string_view kColumns2 = "    CURRENT      DEFINED             GROSS     GROSS                         ";
constexpr std::string_view kColumns3 = "     PRICE        COST $   COST %   PROFIT $   PRFT %  REQ PRICE   REQ PRICE ";
constexpr std::string_view kColumns4 = "  ---------- ------------  ------ -----------  ------ ----------- -----------";
constexpr std::string_view kDetailColumns = "SRC       DESCRIPTION           DEPT       QTY     UNIT   @ UNIT COST =   TOTAL ";
const std::string kRule(80, '-');

// Says how many lines PrintNotes will need, for the page check made before a block; with notes
// switched off that is none.
int NoteCount(const data::ProductRecord& p, bool notes) {
  return notes ? forms::CountNotes({p.Note1, p.Note2, p.Note3}) : 0;
}

// With notes switched off there is nothing to print, and that counts as success.
bool PrintNotes(forms::Report& r, const data::ProductRecord& p, bool notes) {
  return !notes || forms::PrintNotes(r, "   ", {p.Note1, p.Note2, p.Note3});
}

// Used for the first page and, through the page check, for the following ones, so their headings
// have the same layout.
bool PrintHeading(forms::Report& r, std::string_view reportText) {
  const std::string title =
      "  Report date " + forms::ShortDate(TodayDay()) + "     Product(s): " + std::string(reportText);
  return forms::Heading(r, title, {kColumns1, kColumns2, kColumns3, kColumns4});
}

// A product's summary block, its lines formatted into one kept buffer.
bool PrintBlock(forms::Report& r, const data::ProductRecord& p, double cost, bool notes) {
  // Parsed at the first call and kept. Together with the kept line buffer below this ties the
  // function to one thread at a time, which is why the summary is not formatted in parallel.
  static const NumberMask kPercent = ParseNumberMask("###.#"), kDollars = ParseNumberMask("$$####,.####"),
                          kPrice = ParseNumberMask("$$####,.##"), kRequired = ParseNumberMask("$$####,.###");
  static std::string line;  // kept, so that a long summary makes no text per block
  const data::ProductPricing x = data::PriceProduct(cost, p);
  line.assign("  ").append(p.MDescrip).append(" ").append(p.MDept).append("    ");
  forms::AppendShortDate(line, p.PriceDate);
  line.append(10, ' ');
  AppendMask(line, p.DGPPrcnt, kPercent);
  line.append("% ");
  AppendMask(line, p.DGPDllar, kDollars);
  if (!forms::PrintLine(r, line)) return false;
  line.assign("  ");
  AppendMask(line, p.CurrPrc, kPrice);
  line.append(" ");
  AppendMask(line, cost, kDollars);
  line.append("  ");
  AppendMask(line, x.costPercent, kPercent);
  line.append("%");
  AppendMask(line, x.grossProfit, kDollars);
  line.append("  ");
  AppendMask(line, x.grossProfitPercent, kPercent);
  line.append("% ");
  AppendMask(line, x.requiredAtPercent, kRequired);
  AppendMask(line, x.requiredAtDollar, kRequired);
  // Stops at the first line that fails. A block is two lines, its notes and an empty line, and the
  // page check in PrintSummaryBlocks counts on exactly that.
  return forms::PrintLine(r, line) && PrintNotes(r, p, notes) && forms::EmptyLine(r);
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
  if (rec.empty()) {
    // Callers use one record for many products, so it is blanked here; otherwise the values of the
    // product before would be printed again.
    record = data::ProductRecord{};
    return false;
  }
  data::DecodeProductRecordInto(rec, record);
  return true;
}

ProductCatalogueImage LoadProductCatalogueImage() {
  ProductCatalogueImage image;
  // A failed read may leave part of the file behind. With the text emptied, each product number is
  // treated as not in the file.
  if (!data::ReadAllRecords(data::kProductFileName, data::kProductRecordLength, image.products))
    image.products.clear();
  image.catalogue = data::LoadCatalogueImage();
  return image;
}

// The texts of a line's item (the image's own bytes, or blanks) and the unit cost its
// line shows.
using ItemView = data::CatalogueImage::ItemView;

// Parsed once for the detail pages and only read afterwards, so the formatting threads can share
// them.
const NumberMask kQuantityMask = ParseNumberMask("####,.##"), kUnitCostMask = ParseNumberMask("$$###.####"),
                 kLineCostMask = ParseNumberMask("$$####,.####"), kCostPercentMask = ParseNumberMask("####,.#"),
                 kPriceMask = ParseNumberMask("$$####,.##"), kRequiredMask = ParseNumberMask("$$####,.###"),
                 kGrossPercentMask = ParseNumberMask("###.#");

// A product's detail page up to its form feed, added to block; returns its lines.
// unitCost(i) gives the unit cost of line i and item(i) what it shows of its item (an
// ItemView). The page's defined cost is the sum of the line costs it shows, kept in
// single precision. reportDate: the date as the page shows it.
template <class UnitCost, class Item>
int AppendProductDetail(std::string& block, const data::ProductRecord& p, const UnitCost& unitCostOf,
                        const Item& itemOf, std::string_view reportDate, int topMargin, bool notes) {
  using forms::kLineEnd;
  int lines = 0;
  std::size_t lineStart = block.size();
  auto end = [&] {
    // Works on the line just finished, from lineStart on, and comes before the line end is added
    // so that the line end itself is not blanked.
    forms::BlankPrinterControls(block, lineStart);
    block.append(kLineEnd);
    lineStart = block.size();
    ++lines;
  };
  for (int i = 0; i < topMargin; ++i) end();
  block.append("     Report date: ").append(reportDate);
  end();
  end();
  end();
  block.append("     Description: ").append(p.MDescrip);
  end();
  block.append("     Department : ").append(p.MDept);
  end();
  end();
  block.append(kDetailColumns);
  end();
  block.append(kRule);
  end();
  float definedCost = 0;
  for (int i = 0; i < data::kProductLines; ++i) {
    const std::size_t k = static_cast<std::size_t>(i);
    // An item number of 0 marks an unused line; the lines in use need not stand together.
    if (p.MItem[k] == 0) continue;
    const bool stock = p.MSrc[k] == 1;
    const double unitCost = unitCostOf(i);
    const ItemView item = itemOf(i);
    const float q = p.MQty[k];
    // Rounded to single precision after each addition. Adding in double and rounding once at the
    // end could give other last digits.
    definedCost = static_cast<float>(definedCost + data::ProductLineCost(p.MSrc[k], q, unitCost));
    // The common case, where the texts have their record widths: 2 + 25 + 2 + 8 + 2 = 39 bytes
    // before the quantity and 2 + 7 + 2 = 11 after it. The fixed copies are valid for these sizes
    // only, hence the test.
    if (item.description.size() == 25 && item.department.size() == 8 && item.usedBy.size() == 7) {
      // The texts of the record widths, put together in place of one append each.
      char head[40], middle[11];
      head[0] = stock ? 'S' : 'A';
      head[1] = ' ';
      std::memcpy(head + 2, item.description.data(), 25);
      std::memcpy(head + 27, "  ", 2);
      std::memcpy(head + 29, item.department.data(), 8);
      std::memcpy(head + 37, "  ", 2);
      block.append(head, 39);
      AppendMask(block, q, kQuantityMask);
      std::memcpy(middle, "  ", 2);
      std::memcpy(middle + 2, item.usedBy.data(), 7);
      std::memcpy(middle + 9, "  ", 2);
      block.append(middle, 11);
    } else {
      // Must give the same layout as the branch above, for texts of other widths.
      block.append(stock ? "S " : "A ");
      block.append(item.description).append("  ").append(item.department).append("  ");
      AppendMask(block, q, kQuantityMask);
      block.append("  ").append(item.usedBy).append("  ");
    }
    AppendMask(block, item.unitCost, kUnitCostMask);
    AppendMask(block, data::ShownProductLineCost(p.MSrc[k], q, unitCost), kLineCostMask);
    end();
  }
  // Prices the product from the line costs added up above, where the summary takes its cost from
  // ProductDefinedCost.
  const data::ProductPricing x = data::PriceProduct(data::CostAsShown(definedCost), p);
  block.append(kRule);
  end();
  block.append("                                        |        Total defined cost:");
  AppendMask(block, definedCost, kLineCostMask);
  end();
  block.append("                                        |                    Cost %:  ");
  AppendMask(block, x.costPercent, kCostPercentMask);
  block.append("%");
  end();
  block.append(40, ' ').append("|");
  end();
  block.append(" DESIRED GROSS PROFIT    REQUIRED PRICE |     Current selling price:");
  AppendMask(block, p.CurrPrc, kPriceMask);
  end();
  block.append(" --------------------    -------------- |                Price date:    ");
  forms::AppendShortDate(block, p.PriceDate);
  end();
  block.append(" Gross $:");
  AppendMask(block, p.DGPDllar, kLineCostMask);
  block.append("  =  ");
  AppendMask(block, x.requiredAtDollar, kRequiredMask);
  block.append("   |");
  end();
  block.append(" Gross %:    ");
  AppendMask(block, p.DGPPrcnt, kGrossPercentMask);
  block.append("%    =  ");
  AppendMask(block, x.requiredAtPercent, kRequiredMask);
  block.append("   |              Gross profit:");
  AppendMask(block, x.grossProfit, kLineCostMask);
  end();
  block.append("                                        |            Gross profit %:  ");
  AppendMask(block, x.grossProfitPercent, kCostPercentMask);
  block.append("%");
  end();
  end();
  end();
  if (notes)
    for (const std::string* note : {&p.Note1, &p.Note2, &p.Note3}) {
      // A blank note takes no line, so pages differ in length and the lines have to be counted.
      if (IsBlank(*note) != 0) continue;
      block.append("   ").append(*note);
      end();
    }
  end();
  // The single-product printout passes this count on with the block; the range printout records
  // where pages end in the text and does not use it.
  return lines;
}

// Products formatted together, in one range of a detail printout.
constexpr std::int64_t kRangeProducts = 128;

// The entries a printout goes through, in order, and their product numbers.
struct Chosen {
  // The two run in parallel: entries[k] and numbers[k] belong to the same product and are added
  // together.
  std::vector<std::int32_t> entries, numbers;
};

// The summary blocks of the chosen entries, after the top margin and the heading, with
// a page check before each.
bool PrintSummaryBlocks(const Chosen& chosen, const ProductCatalogueImage& image, const ProductReportOptions& o,
                        std::int32_t& highlighted, forms::Report& r) {
  if (!(forms::TopMargin(r) && PrintHeading(r, o.reportText))) return false;
  data::ProductRecord p;
  for (std::size_t k = 0; k < chosen.entries.size(); ++k) {
    highlighted = chosen.entries[k];
    // A number that has no record in the image still gets a block, made from a blank record.
    image.Product(chosen.numbers[k], p);
    // Keeps a block together on one page. It needs two lines, an empty one and its notes, so a
    // product with two notes asks for 5.
    if (!(forms::PageCheck(r, NoteCount(p, o.notes) + 3, [&] { return PrintHeading(r, o.reportText); }) &&
          PrintBlock(r, p, data::ProductDefinedCost(p, image.catalogue.tables), o.notes)))
      return false;
  }
  return true;
}

// The detail pages of the chosen entries: made in ranges on other threads while this
// one sends the ranges done, in order. While a page is sent its entry is highlighted,
// so that the not-ready prompt shows with the product it stopped in highlighted.
bool PrintDetailPages(const Chosen& chosen, const ProductCatalogueImage& image, bool notes, std::int32_t& highlighted,
                      forms::Report& r) {
  const data::CatalogueImage& catalogue = image.catalogue;
  const std::vector<double>& unitCost = catalogue.tables.unitCost;
  const std::vector<data::ArrangementTerms>& terms = catalogue.tables.arrangements;
  // Taken once before the threads start, so all pages carry the same date even if the printout
  // runs past midnight.
  const std::string reportDate = forms::ShortDate(TodayDay());
  auto productRecord = [&](std::int64_t k) {
    return data::RecordAt(image.products, data::kProductRecordLength, chosen.numbers[static_cast<std::size_t>(k)]);
  };
  // Asks for the stock items and arrangements that the lines of the k-th product name,
  // read from its record as it lies in the image.
  const auto prefetchLines = [&](std::int64_t k) {
    namespace po = data::product_offsets;
    const std::string_view rec = productRecord(k);
    if (rec.empty()) return;
    for (int line = 0; line < data::kProductLines; ++line) {
      const std::int32_t item = data::bytes::GetI32(rec, static_cast<std::size_t>(po::MItem + 4 * line));
      // Unused lines and impossible numbers have nothing to fetch. The whole step affects speed
      // only: leaving out a fetch changes no printed value.
      if (item <= 0) continue;
      const auto at = static_cast<std::size_t>(item);
      if (data::bytes::GetI16(rec, static_cast<std::size_t>(po::MSrc + 2 * line)) != 1) {
        // The texts at the start of the record and the number that says it is live.
        const std::string_view arrangement = data::RecordAt(catalogue.arrangements, data::kArrangementRecordLength, item);
        if (!arrangement.empty()) {
          __builtin_prefetch(arrangement.data());
          __builtin_prefetch(arrangement.data() + data::arrangement_offsets::Number);
        }
        // The test keeps the address inside the table, as an item number in a record can be larger
        // than the table.
        if (at < terms.size()) __builtin_prefetch(&terms[at]);
      } else if (at < unitCost.size()) {
        data::bytes::Prefetch(data::RecordAt(catalogue.stock, data::kStockRecordSize, item));
        __builtin_prefetch(&unitCost[at]);
      }
    }
  };

  // One thread fills a Range and the sending thread empties it. The ends let the sender tell which
  // product a byte of the text belongs to.
  struct Range {
    std::string text;                 // the pages, one after the other
    std::vector<std::uint32_t> ends;  // where each page ends in text
  };
  const auto count = static_cast<std::int64_t>(chosen.numbers.size());
  // Rounded up, with at least one range: 100 products make 1, and 300 make (300 + 127) / 128 = 3.
  const std::int64_t ranges = count < kRangeProducts ? 1 : (count + kRangeProducts - 1) / kRangeProducts;
  std::vector<Range> parts(static_cast<std::size_t>(ranges));
  // A copy, because sending changes the line and page of r while other threads are still
  // formatting.
  const forms::Report settings = r;  // what the other threads read of the printout
  // Runs on any of the threads and writes only to the part of its own range. The first and last it
  // is given count from 1 and are both included, hence first - 1 as the starting index.
  auto format = [&](std::int64_t range, std::int64_t first, std::int64_t last) {
    Range& part = parts[static_cast<std::size_t>(range)];
    forms::Report pages = settings;
    // Sends what this copy of the report puts out, here the form feed, into the text of the range.
    pages.block = &part.text;
    // An estimate of 3600 bytes a page, which saves most of the regrowing; a full range of 128
    // products reserves about 460 KB. Longer pages still fit, as the string grows.
    part.text.reserve(static_cast<std::size_t>(last - first + 1) * 3600);
    data::ProductRecord p;
    // Both functions look at p when they are called, so they follow the loop as it loads one
    // product after another. An item number outside its table costs 0.
    const auto unitCostOf = [&](int i) {
      const std::int32_t n = p.MItem[static_cast<std::size_t>(i)];
      if (p.MSrc[static_cast<std::size_t>(i)] == 1)
        return n > 0 && static_cast<std::size_t>(n) < unitCost.size() ? unitCost[static_cast<std::size_t>(n)] : 0.0;
      return n > 0 && static_cast<std::size_t>(n) < terms.size() ? terms[static_cast<std::size_t>(n)].unitCost : 0.0;
    };
    const auto itemOf = [&](int i) {
      const std::int32_t n = p.MItem[static_cast<std::size_t>(i)];
      return p.MSrc[static_cast<std::size_t>(i)] == 1 ? catalogue.StockItemView(n) : catalogue.ArrangementItemView(n);
    };
    // The first product has none before it during which its items could be fetched, so they are
    // asked for here.
    if (first <= last) prefetchLines(first - 1);
    for (std::int64_t k = first - 1; k < last; ++k) {
      // While this page is formatted, memory brings in the items of the next product
      // and the record of the one after it.
      if (k + 1 < last) prefetchLines(k + 1);
      // Two ahead, because the next round reads this record itself to find the items to fetch.
      if (k + 2 < last) data::bytes::Prefetch(productRecord(k + 2));
      image.Product(chosen.numbers[static_cast<std::size_t>(k)], p);
      AppendProductDetail(part.text, p, unitCostOf, itemOf, reportDate, settings.topMargin, notes);
      forms::FormFeed(pages);
      // Recorded after the form feed, so that the form feed counts as part of the page it closes.
      part.ends.push_back(static_cast<std::uint32_t>(part.text.size()));
    }
  };
  auto send = [&](std::int64_t range) {
    Range& part = parts[static_cast<std::size_t>(range)];
    // The index of the first product in this range, which has to agree with the way the products
    // are divided for formatting. 300 products in 3 ranges start at 0, 100 and 200.
    const std::int64_t first = count * range / ranges;
    const bool sent = forms::Send(r, part.text, [&](std::size_t gone) {
      // Finds the first page that ends beyond the bytes already gone. With pages ending at 3000
      // and 6100 and 3000 bytes gone, that is the second page, and its entry is highlighted.
      const auto it = std::upper_bound(part.ends.begin(), part.ends.end(), gone);
      highlighted = chosen.entries[static_cast<std::size_t>(first + (it - part.ends.begin()))];
    });
    // The text went out as one piece, so line and page are brought up to date here: the last page
    // ended with a form feed, and each end stands for one page.
    r.line = 1;
    r.page += static_cast<int>(part.ends.size());
    part = Range{};  // sent: its memory goes back
    return sent;
  };
  return data::ForEachRangeInOrder(count, ranges, data::RangesFor(count, kRangeProducts) - 1, format, send);
}

}  // namespace

// The positions matter: 1, 2 and 3 are the choice numbers PrintProductReport works by, for the
// product, its department and all products. The texts are made from the entry passed in, so they
// change with the highlighted product.
ProductReportChoices ProductReportChoicesOf(const std::uint8_t* h) {
  return {"1", std::string(data::ProductEntryDescription(h)), "Dept=" + std::string(data::ProductEntryDepartment(h)),
          "All Products"};
}

void BuildProductPrintForm(forms::FieldTable& fields, forms::FormText& texts) {
  using forms::MakeField;
  // One more than the number of fields, as element 0 holds the page header and the fields are then
  // set by their numbers.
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
  // The texts go by field number, starting with an empty one for element 0, so a new field needs
  // its help text at the matching place.
  forms::SetPrintFormHelp(
      texts, {"", choice, forms::kTopMarginHelp, forms::kBottomMarginHelp, forms::kLinesPerPageHelp,
              "The summary ('S') report does not print the detail, while the detail ('D') report does.  "
              "Toggle this field with a press of the space bar or click of the mouse.",
              forms::kNotesHelp, forms::kHeadingsHelp, "Enter the parallel printer port number (1 to 3). ",
              "Print the report. ", "Return to the product listing. "});
}

bool PrintProductReport(const data::ProductEntries& entries, std::int32_t& highlighted,
                        const ProductReportOptions& o, forms::Report& r) {
  // An empty listing or an unknown choice prints nothing and still counts as done; false is kept
  // for a printout that did not go through.
  if (entries.shown < 1 || o.choice < 1 || o.choice > 3) return true;
  const std::int32_t h = std::clamp(highlighted, 1, entries.shown);
  const std::uint8_t* he = entries.Entry(h);
  if (!forms::StartReport(r)) return false;

  // One product needs only its own record and items, so the data files are not loaded whole for
  // it.
  if (o.choice == 1) {
    data::ProductRecord p;
    data::ReadProductRecord(data::ProductEntryNumber(he), p);
    const data::ProductCosting c = data::CostProduct(p);
    if (o.detail) {
      std::string block;
      const int lines = AppendProductDetail(
          block, p, [&c](int i) { return c.items[static_cast<std::size_t>(i)].unitCost; },
          [&c](int i) {
            const data::LineItem& it = c.items[static_cast<std::size_t>(i)];
            return ItemView{it.description, it.department, it.usedBy, it.unitCost};
          },
          forms::ShortDate(TodayDay()), r.topMargin, o.notes);
      // AppendProductDetail stops short of the form feed, so it is added here, as the range
      // printout does after each of its pages.
      return forms::PrintLines(r, block, lines) && forms::FormFeed(r) && forms::EndReport(r);
    }
    return forms::TopMargin(r) && PrintHeading(r, o.reportText) && PrintBlock(r, p, c.definedCost, o.notes) &&
           forms::FormFeed(r) && forms::EndReport(r);
  }

  // Every product, stock item and arrangement comes from one read of each file.
  const ProductCatalogueImage image = LoadProductCatalogueImage();
  const std::string_view dept = data::ProductEntryDepartment(he);
  const std::int32_t selected = highlighted;
  Chosen chosen;
  // Goes on to slots and not just to shown, so entries that the listing leaves out are considered
  // too. A number of 0 marks an entry without a product.
  for (std::int32_t i = 1; i <= entries.slots; ++i) {
    const std::uint8_t* e = entries.Entry(i);
    const std::int32_t n = data::ProductEntryNumber(e);
    if (n != 0 && (o.choice != 2 || forms::SameLetters(data::ProductEntryDepartment(e), dept))) {
      chosen.entries.push_back(i);
      chosen.numbers.push_back(n);
    }
  }
  const bool ok = o.detail ? PrintDetailPages(chosen, image, o.notes, highlighted, r)
                           : PrintSummaryBlocks(chosen, image, o, highlighted, r);
  // Put back before the result is looked at, so that a printout broken off also leaves the user's
  // own selection highlighted.
  highlighted = selected;
  if (!ok) return false;
  // Detail pages have each ended with their form feed already, so only the summary has a last page
  // to finish.
  return (o.detail || forms::FinishPage(r)) && forms::EndReport(r);
}

// The clamped selection goes back to the caller through the reference, so the entry used for the
// choices is a valid one and also the one highlighted.
void PrintProducts(const data::ProductEntries& entries, std::int32_t& highlighted, const ColourSet& colours) {
  if (entries.shown < 1) return;
  highlighted = std::clamp(highlighted, 1, entries.shown);
  forms::FieldTable fields;
  forms::FormText texts;
  BuildProductPrintForm(fields, texts);
  // A reference to the settings themselves: what the dialog takes over is written into them and
  // then saved.
  data::Settings& s = data::LoadOrCreateSettings(data::ApplyProductPrintDefaults);
  const ProductReportChoices choices = ProductReportChoicesOf(entries.Entry(highlighted));
  auto text = [&texts](int i) -> std::string& { return texts(i, forms::kTextColumn); };
  // Pairs seven settings with seven form fields, both in the same order. The same pairs serve to
  // show the settings and to take them back, so a swapped entry would mix up two settings.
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
  // The steps refer to the local variables of this function, which works because the dialog runs
  // to its end before the function returns.
  steps.leave = [&] {
    forms::TakePrintSettings(settings, texts);
    data::SaveSettings(s);
  };
  steps.print = [&] {
    // Has to come first: the page settings, the detail flag and the notes flag below are read from
    // the settings, which hold the typed values only after this step.
    steps.leave();
    forms::Report r(colours);
    forms::SetReportPage(r, settings);
    r.quickReady = true;
    ProductReportOptions o;
    // Turns the text in the form back into the choice number, by looking it up among the texts the
    // form was offered.
    o.choice = forms::FindReportChoice(choices, text(kMRept));
    o.reportText = text(kMRept);
    o.detail = forms::LetterIs(s.ProductSummary, 'D');
    o.notes = forms::LetterIs(s.ProductNotes, 'Y');
    PrintProductReport(entries, highlighted, o, r);
  };
  forms::RunPrintDialog(ImageId::ProductPrinting, fields, texts, colours, steps);
}

}  // namespace kalmira::products
