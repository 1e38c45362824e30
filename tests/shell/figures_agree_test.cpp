// One figure, one text: a small catalogue of awkward records (costs at a rounding edge,
// yields of 0 and fractions, quantities of 0, values past the masks, a deleted item
// still named by an arrangement, free items, a price of 0, desired gross profits of 0
// and 99.99, texts with a comma, a quote, an e acute and trailing blanks) read off every
// screen, printout and export that shows its figures. Each place's text is compared with
// the others', allowing only the difference of form each place has (a mask's "$", its
// thousands commas and its places against the plain decimals of a CSV).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <sstream>

#include "arrangements/arrangement_listing.h"
#include "arrangements/arrangement_report.h"
#include "arrangements/arrangement_screen.h"
#include "arrangements/stock_picker.h"
#include "console/cp437.h"
#include "console/dates.h"
#include "console/numtext.h"
#include "console/display.h"
#include "console/input.h"
#include "console/masks.h"
#include "console/printer.h"
#include "console/scripted_printer.h"
#include "console/textlib.h"
#include "console/video.h"
#include "data/arrangement_cost.h"
#include "data/arrangement_file.h"
#include "data/csv.h"
#include "data/mix_analysis.h"
#include "data/mix_file.h"
#include "data/order_sheet.h"
#include "data/product_cost.h"
#include "data/product_entries.h"
#include "data/product_file.h"
#include "data/settings.h"
#include "data/stock_file.h"
#include "forms/report.h"
#include "forms/scripted_screen.h"
#include "mix/mix_analysis_screen.h"
#include "mix/mix_report.h"
#include "mix/mix_screen.h"
#include "mix/order_sheet_screen.h"
#include "mix/product_picker.h"
#include "products/arrangement_picker.h"
#include "products/price_change.h"
#include "products/product_catalogue.h"
#include "products/product_fixture.h"
#include "products/product_form.h"
#include "products/product_report.h"
#include "products/product_view.h"
#include "shell/analyse.h"
#include "shell/export.h"
#include "shell/import_costs.h"
#include "shell/order.h"
#include "stock/stock_export.h"
#include "stock/stock_form.h"
#include "stock/stock_listing.h"
#include "stock/stock_report.h"
#include "support/figures_text.h"
#include "support/fixture_bytes.h"
#include "support/printout.h"
#include "support/recording_platform.h"
#include "support/run_command.h"

namespace kalmira::shell {
namespace {

using namespace console;
using kalmira::testing::CsvRows;
using kalmira::testing::ImportRow;
using kalmira::testing::Pad;
using kalmira::testing::Plain;
using kalmira::testing::ReadCsv;
using kalmira::testing::Split;
using kalmira::testing::Unpadded;
using kalmira::testing::Words;
using kalmira::testing::ReadBytes;
using kalmira::testing::WriteBytes;

struct Stock {
  const char* descr;
  const char* vendor;
  float packCnt, cntPerPk, yield;
  const char* cost;  // the purchase cost as the price list gives it
};

// Stock items 1 to 9; item 9 is deleted after the costs are in (an arrangement still
// names it, as a damaged file would).
const Stock kStock[] = {
    {"Rose, \"red\" caf\x82   ", "ACME", 4, 25, 90, "70.00"},  // 0.7777...
    {"Ribbon", "ACME", 1, 1, 100, "2.675"},                  // 2.675, just below in binary
    {"Wire", "Caf\x82 Co", 1, 1, 100, "1.005"},               // 1.005, just below in binary
    {"Pin", "acme", 1, 8, 100, "1.00"},                       // 0.125
    {"Moss", "ACME", 1, 20, 100, "2.469"},                    // 2.469 / 20 = 0.12345
    {"Free fern", "ACME", 1, 1, 100, "0"},                    // free
    {"No yield", "ACME", 1, 1, 0, "5.00"},                    // yield 0: unit cost 0
    {"Third usable", "ACME", 1, 3, 33.3f, "10.00"},           // 10.01001...
    {"Gone", "ACME", 1, 1, 100, "3.00"},
};

class FiguresAgreeTest : public kalmira::testing::PlacesTest {
 protected:
  void SetUp() override {
    PlacesTest::SetUp();
    std::string stock;
    std::string prices = "number,cost,date\n";
    for (std::size_t i = 0; i < std::size(kStock); ++i) {
      const Stock& s = kStock[i];
      data::StockRecord r;
      r.INGRNUM = static_cast<std::int32_t>(i + 1);
      r.ITMDESCR = Pad(s.descr, 25);
      r.VENDOR = Pad(s.vendor, 10);
      r.DEPT = Pad("FLOWERS", 8);
      r.PURCUNIT = Pad("box", 7);
      r.PACKUNIT = Pad("bunch", 7);
      r.USEDBY = Pad("stem", 7);
      r.PACKCNT = s.packCnt;
      r.CNTPERPK = s.cntPerPk;
      r.YIELD = s.yield;
      r.COSTDATE = 16000;
      stock += data::EncodeStockRecord(r);
      prices += std::to_string(i + 1) + "," + s.cost + ",03-15-2026\n";
    }
    WriteBytes("STOCK.DAT", stock);
    // The costs go in as the stock item form stores them.
    WriteBytes("prices.csv", prices);
    std::string out;
    std::vector<std::string> messages;
    ASSERT_EQ(ImportCostsCommand({"prices.csv", "--apply"}, 16000, out, messages), 0) << out;
    data::StockRecord gone;
    ASSERT_TRUE(data::ReadStockRecord(9, gone));
    gone.INGRNUM = 0;
    std::string bytes = ReadBytes("STOCK.DAT");
    bytes.replace(8 * 257, 257, data::EncodeStockRecord(gone));
    // Two unit costs written elsewhere (the form stores four places): a half in the
    // fifth place (its description with a leading blank), and one past the masks' width.
    bytes += RawStock(10, " Half place", 0.12345, 0.12345);
    bytes += RawStock(11, "Huge", 999.9, 123456.785);
    WriteBytes("STOCK.DAT", bytes);

    WriteBytes("ARRNG.DAT",
               data::EncodeArrangementRecord(Arr(1, "Bouquet, \"A\" caf\x82  ", 3, 90,
                                                         {{1, 12}, {2, 1.5f}, {3, 1}, {9, 2}, {6, 4}, {4, 0}})) +
                   data::EncodeArrangementRecord(Arr(2, "Zero quantity", 0, 100, {{2, 1}})) +
                   data::EncodeArrangementRecord(Arr(3, "Third", 1, 33.3f, {{3, 1}, {10, 1}})) +
                   data::EncodeArrangementRecord(Arr(4, "Half place", 1, 100, {{10, 1}})));
    WriteBytes("PROD.DAT", data::EncodeProductRecord(Product(1, "Gift, \"big\" caf\x82  ", 19.99, 5.005, 33.35f,
                                                            {{1, 1, 3}, {2, 1, 0.5f}, {1, 2, 1}})) +
                               data::EncodeProductRecord(Product(2, "Free", 0, 0, 0, {{1, 6, 2}, {2, 2, 1}})) +
                               data::EncodeProductRecord(Product(3, "Max", 9999.99, 9999.99, 99.99f,
                                                                 {{1, 11, 1}, {2, 3, 2.5f}})) +
                               data::EncodeProductRecord(Product(4, "No lines", 2.675, 0, 99, {})) +
                               data::EncodeProductRecord(data::ProductRecord{}) +
                               data::EncodeProductRecord(Product(6, " Edge", 1.005, 0.125, 50,
                                                                 {{1, 10, 1}, {2, 4, 1}})));
    WriteBytes("EDGE.MMX", Entry(1, "Gift, \"big\" caf\x82  ", 2.5f) + Entry(2, "Free", 0) + Entry(3, "Max", 9999.9f) +
                               Entry(4, "No lines", 1) + Entry(5, "Gone", 3) + Entry(6, " Edge", 0.1f) +
                               Entry(1, "Gift, \"big\" caf\x82  ", 1));
  }

  // Arrangement n of department WEDDING, used by the each.
  static data::ArrangementRecord Arr(std::int32_t n, const char* descr, float qty, float yield,
                                     const std::vector<std::pair<std::int32_t, float>>& lines) {
    return products::testing::Arrangement(n, descr, "WEDDING", "each", qty, yield, lines);
  }
  static std::string RawStock(std::int32_t n, const char* descr, double cost, double unitCost) {
    data::StockRecord r;
    r.INGRNUM = n;
    r.ITMDESCR = Pad(descr, 25);
    r.VENDOR = Pad("ACME", 10);
    r.DEPT = Pad("FLOWERS", 8);
    r.PURCUNIT = Pad("box", 7);
    r.PACKUNIT = Pad("bunch", 7);
    r.USEDBY = Pad("stem", 7);
    r.PACKCNT = 1;
    r.CNTPERPK = 1;
    r.YIELD = 100;
    r.PURCCOST = cost;
    r.UNITCOST = unitCost;
    r.COSTDATE = 16000;
    return data::EncodeStockRecord(r);
  }
  static data::ProductRecord Product(std::int32_t n, const char* descr, double price, double desiredDollars,
                                     float desiredPercent, const std::vector<products::testing::Line>& lines) {
    data::ProductRecord p = products::testing::Product(n, descr, price, lines);
    p.DGPDllar = desiredDollars;
    p.DGPPrcnt = desiredPercent;
    return p;
  }
  static std::string Entry(std::int32_t n, const char* descr, float qty) {
    return data::EncodeMixRecord({Pad(descr, 25), qty, n});
  }

  void ViewProduct(std::int32_t n, const std::function<void()>& check) {
    products::testing::ViewProduct(platform, colours, n, check);
  }

};

// The line after the first that starts with start (the second line of a block).
std::string LineAfter(const std::vector<std::string>& lines, std::string_view start) {
  for (std::size_t i = 0; i + 1 < lines.size(); ++i)
    if (lines[i].rfind(start, 0) == 0) return lines[i + 1];
  ADD_FAILURE() << "no line starting " << start;
  return {};
}
// The first line holding text.
const std::string& LineWith(const std::vector<std::string>& lines, std::string_view text) {
  static const std::string kNone;
  for (const std::string& l : lines)
    if (l.find(text) != std::string::npos) return l;
  ADD_FAILURE() << "no line with " << text;
  return kNone;
}

// The figure of a mask in a printed or shown text, and the same figure in a CSV: the
// CSV holds the mask's places in plain decimals.
#define EXPECT_FIGURE(csvValue, shown) EXPECT_EQ(csvValue, Plain(shown)) << "shown as [" << (shown) << "]"
// The same for a figure that may be too wide for its mask: the CSV's figure put through
// the mask gives the text shown, the overflow mark and the digits that fit.
#define EXPECT_MASKED(csvValue, mask, shown) \
  EXPECT_EQ(FormatMask((csvValue)[0] == '-' ? (csvValue) : " " + (csvValue), mask), shown) << "CSV " << (csvValue)

// Stock items in listing order (record order; item 9 is deleted).
constexpr std::int32_t kLiveStock[] = {1, 2, 3, 4, 5, 6, 7, 8, 10, 11};

TEST_F(FiguresAgreeTest, StockItemCostsReadAlikeOnEveryScreenPrintoutAndExport) {
  struct Shown {
    std::string formCost, formUnit, listingCost, reportCost, reportUnit, pickerUnit, importCost, importUnit;
  };
  std::map<std::int32_t, Shown> shown;
  for (std::int32_t n : kLiveStock) {
    platform.Check([&, n] {
      shown[n].formCost = platform.Text(14, 41, 7);
      shown[n].formUnit = platform.Text(15, 41, 9);
    }).Key(kEsc);
    stock::StockForm form;
    ASSERT_TRUE(stock::LoadStockItemForm(form));
    stock::EditStockItem(form, n, colours);
  }
  stock::StockListing listing;
  ASSERT_EQ(stock::LoadStockListing(listing), 10);
  SetPrinterDevice(1, &printer);
  std::string reportText = "All Stock items";
  reportText.resize(33, ' ');
  forms::Report report(colours);
  ASSERT_TRUE(stock::PrintStockReport(listing, 5, reportText, false, report));
  const auto printed = kalmira::testing::PrintedLines(printer.printed);
  arrangements::StockPicker picker;
  arrangements::BuildStockPicker(picker);
  ASSERT_EQ(picker.shown, 10);
  // The price list of the costs as they are: the import's table shows the old figures.
  WriteBytes("same.csv", "number,cost\n1,70\n2,2.68\n3,1.01\n4,1\n5,2.47\n6,0\n7,5\n8,10\n10,0.12\n11,999.9\n");
  std::string table;
  std::vector<std::string> messages;
  EXPECT_EQ(ImportCostsCommand({"same.csv"}, 16000, table, messages), 0) << table;
  for (int i = 1; i <= 10; ++i) {
    const std::int32_t n = kLiveStock[i - 1];
    Shown& s = shown[n];
    ASSERT_EQ(stock::EntryNumber(listing.Entry(i)), n);
    s.listingCost = stock::StockListingRow(listing.Entry(i), listing.sortChoice).substr(56, 8);
    const std::string line2 = LineAfter(printed, std::string(reinterpret_cast<const char*>(listing.Entry(i)), 25));
    s.reportCost = line2.substr(0, 8);
    s.reportUnit = line2.substr(70, 10);
    s.pickerUnit = arrangements::PickerRow(picker.Entry(i), picker.sortChoice).substr(56, 10);
    const std::string row = ImportRow(table, n);
    const std::size_t arrow = row.find(" -> "), arrow2 = row.find(" -> ", arrow + 4);
    ASSERT_NE(arrow2, std::string::npos) << row;
    s.importCost = row.substr(arrow - 8, 8);
    s.importUnit = row.substr(arrow2 - 10, 10);
  }
  ASSERT_EQ(ExportCommand("out", messages), 0);
  const CsvRows csv = ReadCsv(ReadBytes("out/stock.csv"));
  ASSERT_EQ(csv.size(), 10u);
  const auto stockTxt = Split(stock::StockExportText(listing), "\r\n");
  for (int i = 1; i <= 10; ++i) {
    const std::int32_t n = kLiveStock[i - 1];
    const Shown& s = shown[n];
    SCOPED_TRACE("stock item " + std::to_string(n));
    const auto& row = csv[static_cast<std::size_t>(i - 1)];
    EXPECT_EQ(row.at("number"), std::to_string(n));
    // The purchase cost, two places: form, listing, report, import table, stock.csv.
    for (const std::string* t : {&s.listingCost, &s.reportCost, &s.importCost})
      EXPECT_EQ(Trim(*t), Trim(s.formCost)) << "purchase cost";
    EXPECT_FIGURE(row.at("purchase_cost"), s.formCost);
    // The unit cost, four places: the report and the picker have a mask one column wider
    // than the form's field, so only a figure that fits reads alike in all of them.
    for (const std::string* t : {&s.pickerUnit, &s.importUnit}) EXPECT_EQ(*t, s.reportUnit) << "unit cost";
    if (n != 11) {
      EXPECT_EQ(Trim(s.reportUnit), Trim(s.formUnit)) << "unit cost";
      EXPECT_FIGURE(row.at("unit_cost"), s.formUnit);
    }
    // STOCK.TXT keeps the purchase cost to the ten-thousandth and the unit cost as a
    // single: rounded to the screens' places, the same figures.
    const auto fields = data::csv::Parse(stockTxt[static_cast<std::size_t>(i - 1)] + "\r\n");
    ASSERT_EQ(fields.size(), 1u);
    ASSERT_EQ(fields[0].fields.size(), 15u);
    EXPECT_EQ(data::csv::Decimal(TextValue(fields[0].fields[9]), 2), row.at("purchase_cost"));
    if (n != 11) {
      EXPECT_EQ(data::csv::Decimal(TextValue(fields[0].fields[10]), 4), row.at("unit_cost"));
    }
  }
  // Worked by hand: 70 / 4 / 25 / 0.9 = 0.77777..., stored with the four places the form
  // shows; the typed 2.675 and 1.005 are stored with the cost field's two places, while
  // the unit cost is worked out from the typed figure before that (2.675 / 1 / 1 / 1).
  EXPECT_EQ(shown[1].formUnit, "  $0.7778");
  EXPECT_EQ(shown[2].formCost, "  $2.68");
  EXPECT_EQ(shown[2].formUnit, "  $2.6750");
  EXPECT_EQ(shown[3].formCost, "  $1.01");
  EXPECT_EQ(shown[5].formUnit, "  $0.1235");  // 2.469 / 20 = 0.12345, the half rounded up
  EXPECT_EQ(shown[7].formUnit, "  $0.0000");  // yield 0
  EXPECT_EQ(shown[8].formUnit, " $10.0100");  // 10 / 3 / 0.333 = 10.01001
  EXPECT_EQ(shown[10].formUnit, "  $0.1235");  // 0.12345, a half in the fifth place
  // 123456.785 is too wide for the form's nine columns and the report's ten: both show
  // the overflow mark with the digits that fit.
  EXPECT_EQ(shown[11].formUnit, "%456.7850");
  EXPECT_EQ(shown[11].reportUnit, "%3456.7850");
}

TEST_F(FiguresAgreeTest, ArrangementCostsReadAlikeOnEveryScreenPrintoutAndExport) {
  SetPrinterDevice(1, &printer);
  arrangements::ArrangementListing listing;
  ASSERT_EQ(arrangements::LoadArrangementListing(listing), 4);
  std::vector<std::string> summary, detail;
  for (bool d : {false, true}) {
    printer.printed.clear();
    arrangements::ArrangementReportOptions o;
    o.choice = 3;
    o.detail = d;
    forms::Report report{colours};
    ASSERT_TRUE(arrangements::PrintArrangementReport(listing, o, report));
    (d ? detail : summary) = kalmira::testing::PrintedLines(printer.printed);
  }
  products::ArrangementList list;
  ASSERT_TRUE(products::BuildArrangementList(list));
  std::vector<std::string> messages;
  ASSERT_EQ(ExportCommand("out", messages), 0);
  const CsvRows csv = ReadCsv(ReadBytes("out/arrangements.csv"));
  const CsvRows productsCsv = ReadCsv(ReadBytes("out/products.csv"));

  std::size_t csvRow = 0;
  std::map<std::int32_t, std::string> perNetUnit;
  for (std::int32_t n = 1; n <= 4; ++n) {
    SCOPED_TRACE("arrangement " + std::to_string(n));
    arrangements::ArrangementEditor editor;
    editor.record = n;
    arrangements::LoadArrangementImage(editor);
    ClearScreen(31);  // the screen image under the panel, as the listing draws it
    arrangements::DrawArrangementPanel(editor, colours);
    using kalmira::testing::Chars;
    const std::string defined = Chars(14, 66, 12), net = Chars(17, 68, 7), unit = Chars(18, 66, 12),
                      qty = Chars(15, 68, 7);
    perNetUnit[n] = unit;
    const std::string descr = editor.image.RDescrip;
    // The header form (F7) shows the panel's figures in its one column wider fields.
    platform.Key(kF7)
        .Check([&] {
          EXPECT_EQ(Trim(platform.Text(13, 65, 13)), Trim(defined));
          EXPECT_EQ(Trim(platform.Text(14, 68, 7)), Trim(qty));
          EXPECT_EQ(Trim(platform.Text(16, 68, 7)), Trim(net));
          EXPECT_EQ(Trim(platform.Text(17, 65, 13)), Trim(unit));
        })
        .Key(kEsc);
    arrangements::StockPicker picker;
    arrangements::RunArrangementScreen(editor, 0, picker, colours);
    EXPECT_TRUE(platform.Exhausted());
    // Summary block: gross quantity, yield, net quantity, defined cost, cost per unit.
    const auto block = Words(LineAfter(summary, "  " + descr));
    ASSERT_EQ(block.size(), 7u);
    EXPECT_EQ(block[2], Trim(qty));
    EXPECT_EQ(block[4], Trim(net));
    EXPECT_EQ(block[5], Trim(defined));
    EXPECT_EQ(block[6], Trim(unit));
    // Detail page: the total, the net quantity and the cost per unit of its page.
    std::size_t page = 0;
    while (page < detail.size() && detail[page] != "     Description: " + descr) ++page;
    ASSERT_LT(page, detail.size());
    const std::vector<std::string> own(detail.begin() + static_cast<long>(page), detail.end());
    EXPECT_EQ(Words(LineWith(own, "Total defined cost:")).back(), Trim(defined));
    EXPECT_EQ(Words(LineWith(own, "Cost per net usable")).back(), Trim(unit));
    EXPECT_EQ(Words(LineWith(own, "(s) (net)")).back(), Trim(net));
    // The picker of the product screen.
    EXPECT_EQ(Words(products::ArrangementPickerRow(list.Entry(n), list.sortChoice)).back(), Trim(unit));
    // The CSV: a row per line, the arrangement's figures on each.
    const int lines = std::max(editor.lines, 1);
    for (int l = 1; l <= lines; ++l, ++csvRow) {
      ASSERT_LT(csvRow, csv.size());
      const auto& row = csv[csvRow];
      EXPECT_EQ(row.at("arrangement_number"), std::to_string(n));
      EXPECT_FIGURE(row.at("defined_cost"), defined);
      EXPECT_FIGURE(row.at("net_quantity"), net);
      EXPECT_FIGURE(row.at("cost_per_net_unit"), unit);
      EXPECT_FIGURE(row.at("quantity"), qty);
      if (editor.lines == 0) continue;
      // The line on the screen, on the detail page and in the CSV.
      const std::string text = arrangements::ArrangementLineRow(editor, l);
      const auto printed = Words(own[4 + static_cast<std::size_t>(l)]);  // under the column lines
      ASSERT_GE(printed.size(), 3u);
      EXPECT_EQ(printed.back(), Trim(text.substr(62))) << "line cost";
      EXPECT_EQ(printed[printed.size() - 2], Trim(text.substr(52, 10))) << "unit cost";
      EXPECT_FIGURE(row.at("line_quantity"), text.substr(35, 9));
      EXPECT_FIGURE(row.at("stock_unit_cost"), text.substr(52, 10));
      EXPECT_FIGURE(row.at("line_cost"), text.substr(62));
    }
  }
  EXPECT_EQ(csvRow, csv.size());
  // A product line of an arrangement costs its figure per unit, wherever it is shown.
  for (const auto& row : productsCsv)
    if (row.at("item_kind") == "arrangement") {
      EXPECT_FIGURE(row.at("unit_cost"), perNetUnit[std::stoi(row.at("item_number"))]);
    }
  // Worked by hand. Bouquet: 12 x 0.7778 + 1.5 x 2.675 + 1 x 1.005 + 2 x 0 (a deleted
  // item) + 4 x 0 (free) + 0 x 0.125 = 9.3336 + 4.0125 + 1.005 = 14.3511; 3 at 90 %
  // give 2.7 net, 14.3511 / 2.7 = 5.31522. Quantity 0: $0 per unit. Third: 1.005 +
  // 0.12345 = 1.12845, a single just above the half, so $1.1285; 1.12845 / 0.333 =
  // 3.38874.
  EXPECT_EQ(csv[0].at("defined_cost"), "14.3511");
  EXPECT_EQ(csv[0].at("cost_per_net_unit"), "5.3152");
  EXPECT_EQ(Trim(perNetUnit[2]), "$0.0000");
  EXPECT_EQ(csv[6].at("defined_cost"), "2.6750");
  EXPECT_EQ(csv[7].at("defined_cost"), "1.1285");
  EXPECT_EQ(Trim(perNetUnit[3]), "$3.3887");
  EXPECT_EQ(Trim(perNetUnit[4]), "$0.1235");
}

// A percentage as a screen prints it, the "%" after the mask's text, in a CSV's form.
std::string Percent(std::string_view shown) {
  std::string t = Trim(shown);
  if (!t.empty() && t.back() == '%') t.pop_back();
  return Plain(t);
}

TEST_F(FiguresAgreeTest, ProductFiguresReadAlikeOnEveryScreenPrintoutAndExport) {
  // Each product's figures as the product view shows them.
  struct View {
    std::string cost, costPercent, price, desired, atDollar, profit, desiredPercent, atPercent, profitPercent;
    std::vector<std::string> lines;  // the line window's rows from column 2
  };
  const std::int32_t kLive[] = {1, 2, 3, 4, 6};
  std::map<std::int32_t, View> view;
  std::map<std::int32_t, std::map<std::string, std::string>> form;
  for (std::int32_t n : kLive) {
    ViewProduct(n, [&, n] {
      View& v = view[n];
      v.cost = platform.Text(14, 66, 12);
      v.costPercent = platform.Text(15, 68, 8);
      v.price = platform.Text(16, 66, 10);
      v.desired = platform.Text(17, 13, 12);
      v.atDollar = platform.Text(17, 36, 11);
      v.profit = platform.Text(17, 66, 12);
      v.desiredPercent = platform.Text(18, 17, 6);
      v.atPercent = platform.Text(18, 36, 11);
      v.profitPercent = platform.Text(18, 68, 8);
      for (int row = 4; platform.Text(row, 1, 1) == "\xBA"; ++row) v.lines.push_back(platform.Text(row, 2, 78));
    });
    products::ProductCatalogue catalogue;
    std::string command;
    platform.Check([&, n] {
      auto& f = form[n];
      f["cost"] = platform.Text(9, 66, 12);
      f["costPercent"] = platform.Text(10, 66, 9);
      f["price"] = platform.Text(11, 66, 10);
      f["profit"] = platform.Text(12, 66, 12);
      f["profitPercent"] = platform.Text(13, 66, 9);
      f["desired"] = platform.Text(12, 13, 12);
      f["atDollar"] = platform.Text(12, 37, 10);
      f["atPercent"] = platform.Text(13, 37, 10);
    }).Key(kEsc);
    ASSERT_TRUE(data::ReadProductRecord(n, catalogue.record));
    products::RunProductForm(products::ProductFormMode::Edit, catalogue, n, command, colours);
  }
  ASSERT_TRUE(platform.Exhausted());

  SetPrinterDevice(1, &printer);
  data::ProductEntries entries;
  ASSERT_EQ(data::BuildProductEntries(entries), 5);
  std::vector<std::string> summary, detail, changes;
  for (bool d : {false, true}) {
    printer.printed.clear();
    std::int32_t highlighted = 1;
    products::ProductReportOptions o;
    o.choice = 3;
    o.detail = d;
    forms::Report report{colours};
    ASSERT_TRUE(products::PrintProductReport(entries, highlighted, o, report));
    (d ? detail : summary) = kalmira::testing::PrintedLines(printer.printed);
  }
  printer.printed.clear();
  forms::Report report{colours};
  ASSERT_TRUE(products::PrintPriceChanges(entries, products::PriceChangeThresholds{}, "", "", report));
  changes = kalmira::testing::PrintedLines(printer.printed);
  mix::ProductSelection selection;
  mix::BuildProductSelection(selection);
  std::vector<std::string> messages;
  ASSERT_EQ(ExportCommand("out", messages), 0);
  const CsvRows csv = ReadCsv(ReadBytes("out/products.csv"));

  for (std::int32_t n : kLive) {
    SCOPED_TRACE("product " + std::to_string(n));
    const View& v = view[n];
    auto& f = form[n];
    data::ProductRecord r;
    ASSERT_TRUE(data::ReadProductRecord(n, r));
    // The product form: the same masks for the money figures, a wider field for the
    // percentages and one column less for the required prices.
    for (auto [shown, inForm] : {std::pair{&v.cost, "cost"}, std::pair{&v.price, "price"},
                                 std::pair{&v.profit, "profit"}, std::pair{&v.desired, "desired"}})
      EXPECT_EQ(*shown, f[inForm]) << inForm;
    if (n != 3) {  // Max's gross profit % and required prices overflow the view's masks
      EXPECT_EQ(Percent(v.costPercent), Percent(f["costPercent"]));
      EXPECT_EQ(Percent(v.profitPercent), Percent(f["profitPercent"]));
      EXPECT_EQ(Trim(v.atDollar), Trim(f["atDollar"]));
      EXPECT_EQ(Trim(v.atPercent), Trim(f["atPercent"]));
    }
    // The CSV, the figures with the view's places.
    for (const auto& row : csv) {
      if (row.at("product_number") != std::to_string(n)) continue;
      if (!row.at("line").empty()) {
        const std::string& text = v.lines.at(static_cast<std::size_t>(std::stoi(row.at("line")) - 1));
        EXPECT_EQ(row.at("item_description"), Unpadded(text.substr(3, 25)));
        EXPECT_MASKED(row.at("quantity"), "####,.##", text.substr(38, 8));
        EXPECT_MASKED(row.at("unit_cost"), "$$###.####", text.substr(55, 10));
        EXPECT_MASKED(row.at("line_cost"), "$$####,.####", text.substr(66, 12));
      }
      EXPECT_MASKED(row.at("defined_cost"), "$$####,.####", v.cost);
      EXPECT_MASKED(row.at("price"), "$$####,.##", v.price);
      EXPECT_MASKED(row.at("gross_profit"), "$$####,.####", v.profit);
      EXPECT_MASKED(row.at("desired_gross_profit"), "$$####,.####", v.desired);
      EXPECT_MASKED(row.at("required_price_at_desired_gross_profit"), "$$####,.###", v.atDollar);
      EXPECT_MASKED(row.at("required_price_at_desired_gross_profit_percent"), "$$####,.###", v.atPercent);
      EXPECT_MASKED(row.at("cost_percent"), "####,.#", v.costPercent.substr(0, 7));
      EXPECT_MASKED(row.at("gross_profit_percent"), "####,.#", v.profitPercent.substr(0, 7));
      EXPECT_MASKED(row.at("desired_gross_profit_percent"), "###.#", v.desiredPercent.substr(0, 5));
    }
    // The detail page prints the view's figures with the view's masks.
    std::size_t page = 0;
    while (page < detail.size() && detail[page] != "     Description: " + r.MDescrip) ++page;
    ASSERT_LT(page, detail.size());
    const std::vector<std::string> own(detail.begin() + static_cast<long>(page), detail.end());
    const auto last = [](const std::string& line, std::size_t n) { return line.substr(line.size() - std::min(n, line.size())); };
    ASSERT_EQ(v.lines.size(), static_cast<std::size_t>(data::CostProduct(r).lines));
    for (std::size_t l = 0; l < v.lines.size(); ++l) {  // the lines under the column lines
      EXPECT_EQ(own[5 + l].substr(58, 10), v.lines[l].substr(55, 10)) << "unit cost, line " << l + 1;
      EXPECT_EQ(last(own[5 + l], 12), v.lines[l].substr(66, 12)) << "line cost, line " << l + 1;
    }
    EXPECT_EQ(last(LineWith(own, "Total defined cost:"), 12), v.cost);
    EXPECT_EQ(Words(LineWith(own, "Cost %:")).back(), Trim(v.costPercent));
    EXPECT_EQ(Words(LineWith(own, "Current selling price:")).back(), Trim(v.price));
    const auto dollar = Words(LineWith(own, " Gross $:"));
    EXPECT_EQ(dollar[2], Trim(v.desired));
    EXPECT_EQ(dollar[4], Trim(v.atDollar));
    const auto percent = Words(LineWith(own, " Gross %:"));
    EXPECT_EQ(percent[2], Trim(v.desiredPercent));
    EXPECT_EQ(percent[4], Trim(v.atPercent));
    EXPECT_EQ(last(LineWith(own, " Gross %:"), 12), v.profit);
    EXPECT_EQ(Words(LineWith(own, "Gross profit %:")).back(), Trim(v.profitPercent));
    // The summary's second line: the cost % and gross profit % have the narrower mask
    // "###.#", so a figure of 1,000 % or more reads differently there (Max).
    const auto second = Words(LineAfter(summary, "  " + r.MDescrip));
    if (n != 3) {
      ASSERT_EQ(second.size(), 7u);
      EXPECT_EQ(second[0], Trim(v.price));
      EXPECT_EQ(second[1], Trim(v.cost));
      EXPECT_EQ(second[2], Trim(v.costPercent));
      EXPECT_EQ(second[3], Trim(v.profit));
      EXPECT_EQ(second[4], Trim(v.profitPercent));
      EXPECT_EQ(second[5], Trim(v.atPercent));
      EXPECT_EQ(second[6], Trim(v.atDollar));
    }
    // The price changes (every product whose price differs by a cent or more).
    if (r.CurrPrc != 0) {
      const auto change = Words(LineWith(changes, "    " + r.MDescrip.substr(0, 20)));
      ASSERT_GE(change.size(), 3u);
      EXPECT_EQ(change[change.size() - 3], Trim(v.price));
      EXPECT_EQ(change[change.size() - 2], Trim(v.atPercent));
      EXPECT_EQ(change.back(), Trim(v.atDollar));
    }
  }
  // The mix screen's product picker shows the defined cost with the view's mask.
  for (int i = 1; i <= selection.entries.shown; ++i) {
    const std::int32_t n = data::ProductEntryNumber(selection.entries.Entry(i));
    EXPECT_EQ(mix::PickerRowText(selection.entries.Entry(i), 1).substr(37, 12), view[n].cost) << "product " << n;
  }

  // Worked by hand. Gift: 3 x 0.7778 + 0.5 x 5.31522 + 1 x 2.675 = 2.3334 + 2.65761 +
  // 2.675 = 7.66601; at $19.99: cost 38.349 %, gross profit 12.32399 (61.65 %), $5.005
  // more gives 12.67101, 33.35 % gives 7.66601 / 0.6665 = 11.50189.
  const View& gift = view[1];
  EXPECT_EQ(Trim(gift.cost), "$7.6660");
  EXPECT_EQ(Trim(gift.costPercent), "38.3%");
  EXPECT_EQ(Trim(gift.profit), "$12.3240");
  EXPECT_EQ(Trim(gift.profitPercent), "61.7%");
  EXPECT_EQ(Trim(gift.atDollar), "$12.671");
  EXPECT_EQ(Trim(gift.atPercent), "$11.502");
  EXPECT_EQ(Trim(gift.desiredPercent), "33.4%");  // 33.35 typed; the form keeps "33.35"
  // A price of 0: cost % and gross profit % are 0; a quantity-0 arrangement costs 0.
  EXPECT_EQ(Trim(view[2].costPercent), "0.0%");
  EXPECT_EQ(Trim(view[2].profitPercent), "0.0%");
  // No lines, priced 2.675 (written elsewhere): $2.68, gross profit $2.6750, 100 %.
  EXPECT_EQ(Trim(view[4].price), "$2.68");
  EXPECT_EQ(Trim(view[4].profit), "$2.6750");
  // Edge: 0.12345 + 1 x 0.12345 = 0.2469; + 0.125 = 0.3719; / 0.5 = 0.4938.
  EXPECT_EQ(Trim(view[6].cost), "$0.2469");
  EXPECT_EQ(Trim(view[6].atDollar), "$0.372");
  EXPECT_EQ(Trim(view[6].atPercent), "$0.494");
  // Max: 123456.785 + 2.5 x 3.38874 = 123465.3 overflows every cost mask; the form's
  // defined cost shows the overflow as the view does.
  EXPECT_EQ(form[3]["cost"], "%23,465.3000");
}

// The view's percentages and its required price at the desired GP % read as the product
// form shows them, worked by hand in decimals; from the singles' binary values they fell
// a place short at a rounding edge.
TEST(ProductPricingTest, FiguresAtARoundingEdgeReadAsTheProductFormShowsThem) {
  struct Case {
    float cost, desiredPercent;
    double price;
    const char *costPercent, *profitPercent, *atPercent;
  };
  const Case cases[] = {
      // 0.055 / 10 x 100 = 0.55 -> 0.6; 9.945 / 10 x 100 = 99.45 -> 99.5; 0.055 / 0.9 = 0.0611.
      {0.055f, 10, 10.00, "0.6", "99.5", "$0.061"},
      // 1.5575 / 0.712 = 2.1875 -> $2.188; 1.5575 / 2.5 x 100 = 62.3; 0.9425 / 2.5 = 37.7.
      {1.5575f, 28.8f, 2.50, "62.3", "37.7", "$2.188"},
      // 0.45 / 100 x 100 = 0.45 -> 0.5 (0.45 as a single is 0.4499999...).
      {0.45f, 0, 100.00, "0.5", "99.6", "$0.450"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cost);
    data::ProductRecord r;
    r.CurrPrc = c.price;
    r.DGPPrcnt = c.desiredPercent;
    const data::ProductPricing p = data::PriceProduct(data::CostAsShown(c.cost), r);
    EXPECT_EQ(Trim(FormatMask(p.costPercent, "####,.#")), c.costPercent);
    EXPECT_EQ(Trim(FormatMask(p.grossProfitPercent, "####,.#")), c.profitPercent);
    EXPECT_EQ(Trim(FormatMask(p.requiredAtPercent, "$$####,.###")), c.atPercent);
  }
}

TEST_F(FiguresAgreeTest, MixFiguresReadAlikeOnTheScreenItsPrintoutsAndTheCommandLine) {
  mix::MixSession session;
  session.fileName = "EDGE.MMX";
  mix::LoadMixSession(session);
  ASSERT_EQ(session.file.entries.size(), 6u);  // Gone's entry is left out
  SetPrinterDevice(1, &printer);
  forms::Report report{colours};
  ASSERT_TRUE(mix::PrintMixReport(session, report));
  const auto printed = kalmira::testing::PrintedLines(printer.printed);
  std::vector<std::string> messages;
  ASSERT_EQ(ExportCommand("out", messages), 0);
  const CsvRows csv = ReadCsv(ReadBytes("out/mix-EDGE.csv"));
  ASSERT_EQ(csv.size(), 7u);
  std::string analysed, ordered, error;
  ASSERT_EQ(AnalyseMixCommand("EDGE.MMX", analysed, error), 0) << error;
  ASSERT_EQ(OrderSheetCommand("EDGE.MMX", ordered, error), 0) << error;
  const CsvRows analysis = ReadCsv(analysed), order = ReadCsv(ordered);
  const data::MixAnalysis a = data::AnalyseMix(data::MixFiguresOf(session.file.entries, session.products));
  ASSERT_EQ(a.entries.size(), 6u);

  const char* columns[] = {"quantity", "unit_revenue", "total_revenue", "unit_cost", "total_cost", "gross_profit"};
  const char* masks[] = {"####,.#", "####,.##", "#####,.##", "####,.###", "#####,.##", "######,.##"};
  const int from[] = {25, 32, 40, 49, 58, 67}, width[] = {7, 8, 9, 9, 9, 10};
  for (std::size_t k = 0; k < 6; ++k) {
    SCOPED_TRACE("entry " + std::to_string(k + 1));
    const std::string row = mix::MixRowText(session.file.entries[k], session.products[k]);
    // The printout's line is the screen's row after its description.
    EXPECT_EQ(printed[7 + k].substr(27), row.substr(25));
    for (int c = 0; c < 6; ++c)
      EXPECT_MASKED(csv[k].at(columns[c]), masks[c], row.substr(static_cast<std::size_t>(from[c]), static_cast<std::size_t>(width[c])));
    // --analyse: the mix's own figures, and the margin its window shows.
    const auto& e = analysis[k];
    EXPECT_EQ(e.at("Quantity"), csv[k].at("quantity"));
    EXPECT_EQ(e.at("Price"), csv[k].at("unit_revenue"));
    EXPECT_EQ(e.at("Cost"), csv[k].at("unit_cost"));
    EXPECT_EQ(e.at("Revenue"), csv[k].at("total_revenue"));
    EXPECT_EQ(e.at("Gross profit"), csv[k].at("gross_profit"));
    const std::string line = mix::AnalysisEntryLine(a.entries[k], a.classified);
    EXPECT_MASKED(e.at("Quantity"), "####,.#", line.substr(26, 7));
    EXPECT_MASKED(e.at("Margin"), "####,.###", line.substr(42, 9));
    EXPECT_MASKED(e.at("Gross profit"), "######,.##", line.substr(53, 10));
  }
  const std::string totals = mix::MixTotalsText(session.totals);
  EXPECT_EQ(LineWith(printed, "$ Totals:").substr(42), totals);
  EXPECT_EQ(csv[6].at("row"), "total");
  EXPECT_MASKED(csv[6].at("total_revenue"), "#####,.##", totals.substr(0, 9));
  EXPECT_MASKED(csv[6].at("total_cost"), "#####,.##", totals.substr(18, 9));
  EXPECT_MASKED(csv[6].at("gross_profit"), "######,.##", totals.substr(27));
  // The classes add up the entries' revenue and gross profit.
  for (int c = 0; c < data::kMixClassCount; ++c) {
    const auto& row = analysis[6 + static_cast<std::size_t>(c)];
    const std::string line = mix::AnalysisSummaryLine(a, static_cast<data::MixClass>(c));
    EXPECT_MASKED(row.at("Revenue"), "#######,.##", line.substr(22, 11)) << row.at("Description");
    EXPECT_MASKED(row.at("Gross profit"), "#######,.##", line.substr(38, 11)) << row.at("Description");
  }

  // The order sheet: the window's lines and --order's rows, and its defined cost the
  // mix's total cost.
  data::MixFile file;
  const data::OrderSheet sheet = data::LoadOrderSheet("EDGE.MMX", file);
  std::size_t r = 0;
  for (const data::OrderVendor& v : sheet.vendors) {
    for (const data::OrderItem& i : v.items) {
      ASSERT_LT(r, order.size());
      const auto& row = order[r++];
      SCOPED_TRACE(row.at("Description"));
      EXPECT_EQ(row.at("Record"), "item");
      const auto lines = mix::OrderItemLines(i);
      EXPECT_MASKED(row.at("Usage needed"), "######,.##", lines[0].substr(26, 10));
      if (i.packsKnown) {
        EXPECT_MASKED(row.at("Packs"), "######", lines[0].substr(45, 6));
      }
      if (i.unitsKnown) {
        EXPECT_MASKED(row.at("Purchase units"), "#####", lines[0].substr(60, 5));
      }
      EXPECT_MASKED(row.at("Purchase cost"), "$$######,.##", lines[1].substr(52, 12));
      EXPECT_MASKED(row.at("Usage cost"), "$$######,.##", lines[1].substr(64, 12));
    }
    ASSERT_LT(r, order.size());
    const auto& total = order[r++];
    EXPECT_EQ(total.at("Record"), "vendor total");
    const std::string line = mix::OrderVendorTotalLine(v);
    EXPECT_MASKED(total.at("Purchase cost"), "$$######,.##", line.substr(52, 12));
    EXPECT_MASKED(total.at("Usage cost"), "$$######,.##", line.substr(64, 12));
  }
  ASSERT_LT(r, order.size());
  EXPECT_EQ(order[r].at("Record"), "grand total");
  EXPECT_EQ(order[r].at("Defined cost"), csv[6].at("total_cost"));
  EXPECT_MASKED(order[r].at("Defined cost"), "$$######,.##", mix::OrderDefinedCostLine(sheet).substr(64));

  // Worked by hand. No lines, priced 2.675: $2.68 a unit and in revenue. Edge: 0.1 x
  // 1.005 = 0.1005, $0.10; its unit cost 0.2469 shows $0.247. Gift, 2.5 at $19.99: the
  // double of 2.5 x 19.99 is 49.974999999999994, whose number text rounds to 49.97 (a
  // hand's 49.975 would round up), the same on every one of these.
  EXPECT_EQ(csv[3].at("unit_revenue"), "2.68");
  EXPECT_EQ(csv[3].at("total_revenue"), "2.68");
  EXPECT_EQ(csv[4].at("total_revenue"), "0.10");
  EXPECT_EQ(csv[4].at("unit_cost"), "0.247");
  EXPECT_EQ(csv[0].at("total_revenue"), "49.97");
  // Max, 9999.9 at 9999.99 with a cost of 123465.3: gross profit 9999.9 x -113465.31 =
  // -1134641797.79, too wide for the screen but whole in the CSVs.
  EXPECT_EQ(csv[2].at("gross_profit"), "-1134641797.79");
  EXPECT_EQ(analysis[2].at("Margin"), "-113465.310");
  // Ribbon: 3.5 used as stems, and 3.5 x 0.5 / 2.7 x 1.5 through the bouquet: 4.47222;
  // at 2.675: 11.96. Rose: 3.5 x 3 + 3.5 x 0.5 / 2.7 x 12 = 18.27778 stems, one bunch
  // of 22.5, one box of 90 at $70.00; usage 18.27778 x 0.7778 = 14.22.
  for (const auto& row : order)
    if (row.at("Description") == "Ribbon") {
      EXPECT_EQ(row.at("Usage needed"), "4.47");
      EXPECT_EQ(row.at("Usage cost"), "11.96");
    } else if (row.at("Description") == "Rose, \"red\" caf\u00e9") {
      EXPECT_EQ(row.at("Usage needed"), "18.28");
      EXPECT_EQ(row.at("Packs"), "1");
      EXPECT_EQ(row.at("Purchase units"), "1");
      EXPECT_EQ(row.at("Purchase cost"), "70.00");
      EXPECT_EQ(row.at("Usage cost"), "14.22");
    }
}

// Texts of the data files: a comma, a quote, an e acute (0x82), trailing and leading
// blanks. Every CSV gives the text the screens show, as UTF-8 without the padding.
TEST_F(FiguresAgreeTest, TextsReadAlikeInEveryExport) {
  const std::string rose = Unpadded(Pad(kStock[0].descr, 25)), bouquet = "Bouquet, \"A\" caf\u00e9",
                    gift = "Gift, \"big\" caf\u00e9";
  EXPECT_EQ(rose, "Rose, \"red\" caf\u00e9");
  std::vector<std::string> messages;
  ASSERT_EQ(ExportCommand("out", messages), 0);
  const CsvRows stockCsv = ReadCsv(ReadBytes("out/stock.csv")), arrangementsCsv = ReadCsv(ReadBytes("out/arrangements.csv")),
                productsCsv = ReadCsv(ReadBytes("out/products.csv")), mixCsv = ReadCsv(ReadBytes("out/mix-EDGE.csv"));
  EXPECT_EQ(stockCsv[0].at("description"), rose);
  EXPECT_EQ(stockCsv[2].at("vendor"), "Caf\u00e9 Co");
  EXPECT_EQ(stockCsv[8].at("description"), " Half place");
  EXPECT_EQ(arrangementsCsv[0].at("description"), bouquet);
  EXPECT_EQ(arrangementsCsv[0].at("stock_description"), rose);
  EXPECT_EQ(productsCsv[0].at("description"), gift);
  EXPECT_EQ(productsCsv[1].at("item_description"), bouquet);
  EXPECT_EQ(mixCsv[0].at("description"), gift);
  EXPECT_EQ(mixCsv[4].at("description"), " Edge");

  std::string analysed, ordered, error;
  ASSERT_EQ(AnalyseMixCommand("EDGE.MMX", analysed, error), 0) << error;
  ASSERT_EQ(OrderSheetCommand("EDGE.MMX", ordered, error), 0) << error;
  const CsvRows analysis = ReadCsv(analysed), order = ReadCsv(ordered);
  for (std::size_t k = 0; k < 6; ++k) EXPECT_EQ(analysis[k].at("Description"), mixCsv[k].at("description"));
  std::map<std::string, std::string> vendorOf;
  for (const auto& row : order)
    if (row.at("Record") == "item") vendorOf[row.at("Description")] = row.at("Vendor");
  EXPECT_EQ(vendorOf[rose], "ACME");
  EXPECT_EQ(vendorOf[" Half place"], "ACME");
  EXPECT_EQ(vendorOf["Wire"], "Caf\u00e9 Co");
  EXPECT_EQ(vendorOf["Pin"], "ACME");  // "acme" is ordered from ACME, as its first item spells it

  // The price list's table names the item as the listing does, its padding kept.
  WriteBytes("rose.csv", "description,vendor,cost\n\"Rose, \"\"red\"\" caf\u00e9\",ACME,70\n");
  std::string table;
  EXPECT_EQ(ImportCostsCommand({"rose.csv"}, 16000, table, messages), 0) << table;
  EXPECT_NE(ImportRow(table, 1).find(cp437::TextToUtf8(Pad(kStock[0].descr, 25)) + "  ACME      "), std::string::npos)
      << table;
}

// The price list's table of the products a new cost changes: the defined cost the
// product view shows now, the one it shows once the cost is in, its price and gross
// profit %.
TEST_F(FiguresAgreeTest, PriceListRippleShowsTheProductViewsFigures) {
  auto viewed = [&](std::int32_t n) {
    std::map<std::string, std::string> v;
    ViewProduct(n, [&] {
      v["cost"] = platform.Text(14, 66, 12);
      v["price"] = platform.Text(16, 66, 10);
      v["profitPercent"] = platform.Text(18, 68, 7);
    });
    return v;
  };
  const auto before = viewed(1);
  // The ribbon from 2.68 to 3.005: used by Gift directly and through the bouquet.
  WriteBytes("ribbon.csv", "number,cost\n2,3.005\n");
  std::string dry, applied;
  std::vector<std::string> messages;
  ASSERT_EQ(ImportCostsCommand({"ribbon.csv"}, 16000, dry, messages), 0) << dry;
  ASSERT_EQ(ImportCostsCommand({"ribbon.csv", "--apply"}, 16000, applied, messages), 0) << applied;
  EXPECT_EQ(dry, applied);
  const auto after = viewed(1);
  std::string row;
  for (const std::string& line : Split(dry))
    if (line.rfind("      1  ", 0) == 0 && line.find(" -> ") != std::string::npos && line.find("Gift") != std::string::npos) row = line;
  ASSERT_FALSE(row.empty()) << dry;
  const std::size_t arrow = row.find(" -> ");
  EXPECT_EQ(row.substr(arrow - 12, 12), before.at("cost"));
  EXPECT_EQ(row.substr(arrow + 4, 12), after.at("cost"));
  EXPECT_EQ(row.substr(arrow + 18, 10), after.at("price"));
  EXPECT_EQ(row.substr(arrow + 28, 7), after.at("profitPercent"));
  // Worked by hand: the typed 3.005 gives a unit cost of 3.005 (shown $3.0050); the
  // bouquet then costs 9.3336 + 1.5 x 3.005 + 1.005 = 14.846, 5.498519 a unit, and Gift
  // 2.3334 + 0.5 x 5.498519 + 3.005 = 8.08766: $8.0877, (19.99 - 8.08766) / 19.99 =
  // 59.54 %.
  EXPECT_EQ(Trim(after.at("cost")), "$8.0877");
  EXPECT_EQ(Trim(after.at("profitPercent")), "59.5");
  EXPECT_NE(ImportRow(dry, 2).find("$2.6750 ->    $3.0050"), std::string::npos) << dry;
}

// A text: port gives the printed figures as the spool file has them: the same lines in
// UTF-8 without the blanks at their ends; a pdf: port the same characters.
TEST_F(FiguresAgreeTest, TextPortPrintsTheFiguresOfThePrintout) {
  auto print = [&](const std::function<bool()>& report) {
    SetPrinterDevice(1, &printer);
    printer.printed.clear();
    EXPECT_TRUE(report());
    std::vector<std::string> expected;
    // The printer's readiness test (a blank and a backspace) is not part of the text.
    ASSERT_EQ(printer.printed.substr(0, 2), " \b");
    for (const auto& page : kalmira::testing::Pages(printer.printed.substr(2))) {
      for (std::string line : page) {
        if (!line.empty() && line.back() == '\r') line.pop_back();  // the page number line
        expected.push_back(Unpadded(line));
      }
    }
    std::remove("report.txt");
    const auto device = MakePrinterDevice(ParsePortSetting(1, "text:report.txt"));
    SetPrinterDevice(1, device.get());
    EXPECT_TRUE(report());
    SetPrinterDevice(1, nullptr);
    std::vector<std::string> got;
    for (const std::string& line : Split(ReadBytes("report.txt")))
      if (line != "\f") got.push_back(line);
    expected.erase(std::remove(expected.begin(), expected.end(), std::string()), expected.end());
    got.erase(std::remove(got.begin(), got.end(), std::string()), got.end());
    EXPECT_EQ(got, expected);
    // A pdf: port sets the same characters: read back as text, the same words in order.
    std::remove("report.pdf");
    const auto pdf = MakePrinterDevice(ParsePortSetting(1, "pdf:report.pdf"));
    SetPrinterDevice(1, pdf.get());
    EXPECT_TRUE(report());
    SetPrinterDevice(1, nullptr);
    std::string read;
    ASSERT_EQ(kalmira::testing::RunCommand("pdftotext -layout report.pdf -", read), 0);
    std::vector<std::string> words, printedWords;
    for (const std::string& line : got)
      for (const std::string& w : Words(line)) printedWords.push_back(w);
    for (const std::string& w : Words(read)) words.push_back(w);
    EXPECT_EQ(words, printedWords);
  };
  data::ProductEntries entries;
  ASSERT_EQ(data::BuildProductEntries(entries), 5);
  print([&] {
    std::int32_t highlighted = 1;
    products::ProductReportOptions o;
    o.choice = 3;
    o.detail = true;
    forms::Report report{colours};
    return products::PrintProductReport(entries, highlighted, o, report);
  });
  mix::MixSession session;
  session.fileName = "EDGE.MMX";
  mix::LoadMixSession(session);
  print([&] {
    forms::Report report{colours};
    return mix::PrintMixReport(session, report);
  });
}

// A figure wider than its form field shows "%" and its last digits; the form must not
// take those digits back as the figure when it starts again or saves.
TEST_F(FiguresAgreeTest, FormsKeepFiguresTooWideForTheirFields) {
  // The stock item form on a unit cost of 123456.785: shown overflowed, saved whole.
  platform.Check([&] { EXPECT_EQ(platform.Text(15, 41, 9), "%456.7850"); }).Key(kF6).Key(kEsc);
  stock::StockForm form;
  ASSERT_TRUE(stock::LoadStockItemForm(form));
  stock::EditStockItem(form, 11, colours);
  ASSERT_TRUE(platform.Exhausted());
  data::StockRecord huge;
  ASSERT_TRUE(data::ReadStockRecord(11, huge));
  EXPECT_EQ(huge.UNITCOST, 123456.785);

  // A cost typed through the form (the price list takes its way) whose unit cost is
  // $1,000 or more: 999.90 / 0.5 / 1 / 0.5 = 3999.6.
  data::StockRecord half;
  ASSERT_TRUE(data::ReadStockRecord(8, half));
  half.PACKCNT = 0.5f;
  half.CNTPERPK = 1;
  half.YIELD = 50;
  std::string bytes = ReadBytes("STOCK.DAT");
  bytes.replace(7 * 257, 257, data::EncodeStockRecord(half));
  WriteBytes("STOCK.DAT", bytes);
  WriteBytes("dear.csv", "number,cost\n8,999.90\n");
  std::string out;
  std::vector<std::string> messages;
  ASSERT_EQ(ImportCostsCommand({"dear.csv", "--apply"}, 16000, out, messages), 0) << out;
  ASSERT_TRUE(data::ReadStockRecord(8, half));
  EXPECT_NEAR(half.UNITCOST, 3999.6, 1e-9);
  EXPECT_NE(ImportRow(out, 8).find("$10.0100 -> $3999.6000"), std::string::npos) << out;

  // The product form of Max (defined cost 123465.3, past its field): a new price of
  // 5000 gives a cost of 123465.3 / 5000 = 2469.3 %, not that of the digits shown.
  products::ProductCatalogue catalogue;
  ASSERT_TRUE(data::ReadProductRecord(3, catalogue.record));
  platform.Check([&] { EXPECT_EQ(platform.Text(9, 66, 12), "%23,465.3000"); })
      .Key(kTab)
      .Key(kTab)
      .Keys("5000")
      .Key(kTab)
      .Check([&] {
        EXPECT_EQ(platform.Text(9, 66, 12), "%23,465.3000");
        EXPECT_EQ(platform.Text(10, 66, 9), "  2,469.3");
      })
      .Key(kEsc);
  std::string command;
  products::RunProductForm(products::ProductFormMode::Edit, catalogue, 3, command, colours);
  EXPECT_TRUE(platform.Exhausted());
}

}  // namespace
}  // namespace kalmira::shell
