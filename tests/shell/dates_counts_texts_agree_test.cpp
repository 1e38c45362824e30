// One day, one date; one count, one figure; one text, one text: stock items and products
// whose dates, pack counts, yields, quantities and texts sit at the edges (the first and
// last day the calendar shows, the days past it, the blank and the invalid date, leap
// days, fractions at a rounding edge of their masks, texts of full width, blank or with
// bytes the terminal cannot show raw), read off every screen, printout and export that
// shows them. Each place's text is compared with the others', allowing only the
// difference of form each place has.
#include <gtest/gtest.h>

#include <map>

#include "arrangements/arrangement_listing.h"
#include "arrangements/arrangement_report.h"
#include "arrangements/arrangement_screen.h"
#include "arrangements/stock_picker.h"
#include "console/cp437.h"
#include "console/dates.h"
#include "console/display.h"
#include "console/input.h"
#include "console/masks.h"
#include "console/printer.h"
#include "console/scripted_printer.h"
#include "console/textlib.h"
#include "console/video.h"
#include "data/arrangement_file.h"
#include "data/csv.h"
#include "data/mix_analysis.h"
#include "data/mix_file.h"
#include "data/order_sheet.h"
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

namespace kalmira::shell {
namespace {

using namespace console;
using kalmira::testing::CsvRows;
using kalmira::testing::ImportRow;
using kalmira::testing::Pad;
using kalmira::testing::Plain;
using kalmira::testing::ReadBytes;
using kalmira::testing::ReadCsv;
using kalmira::testing::Split;
using kalmira::testing::Unpadded;
using kalmira::testing::Words;
using kalmira::testing::WriteBytes;

constexpr std::int16_t kBlankDay = -32767;

// The days of the fixture, each with the date the calendar gives it (worked by hand:
// day 1 is 01-01-1980; 1900 counts a February 29, so 01-01-1900 is -29219; 7306 is
// 01-01-2000, 31 + 28 days later its February 29; 31368 is the last day shown; 04-30-1900
// is -29219 + 31 + 29 + 31 + 29).
struct Day {
  std::int16_t day;
  const char* date;  // ten "%" outside the shown range
};
const Day kDays[] = {
    {1, "01-01-1980"},       {0, "12-31-1979"},       {-1, "12-30-1979"},      {-29219, "01-01-1900"},
    {-29160, "02-29-1900"},  {-29161, "02-28-1900"},  {-29099, "04-30-1900"},  {7365, "02-29-2000"},
    {7366, "03-01-2000"},    {2923, "01-01-1988"},    {31368, "11-17-2065"},   {31369, "%%%%%%%%%%"},
    {31412, "%%%%%%%%%%"},   {-29220, "%%%%%%%%%%"},  {-32768, "%%%%%%%%%%"},  {kBlankDay, "%%%%%%%%%%"},
    {32767, "%%%%%%%%%%"},
};

// A date as a CSV gives it: ISO, empty for a day the calendar does not show.
std::string Iso(const char* date) {
  const std::string d = date;
  return d[0] == '%' ? "" : d.substr(6, 4) + "-" + d.substr(0, 2) + "-" + d.substr(3, 2);
}
// The short date of the listings and reports: MM-DD-YY.
std::string Short(const char* date) {
  const std::string d = date;
  return d.substr(0, 6) + d.substr(8, 2);
}

class DatesCountsTextsTest : public kalmira::testing::PlacesTest {
 protected:

  static data::StockRecord Stock(std::int32_t n, std::string_view descr) {
    data::StockRecord r;
    r.INGRNUM = n;
    r.ITMDESCR = Pad(std::string(descr), 25);
    r.VENDOR = Pad("ACME", 10);
    r.DEPT = Pad("FLOWERS", 8);
    r.PURCUNIT = Pad("box", 7);
    r.PACKUNIT = Pad("bunch", 7);
    r.USEDBY = Pad("stem", 7);
    r.PACKCNT = 1;
    r.CNTPERPK = 10;
    r.YIELD = 100;
    r.PURCCOST = 5;
    r.UNITCOST = 0.5;
    r.COSTDATE = 16000;
    return r;
  }

  // Every listed stock item's place in the listing, report, STOCK.TXT, stock.csv and the
  // price list's table, and its form's texts; items in record order 1..count.
  struct StockPlaces {
    std::vector<std::string> form, listing, report1, report2, stockTxt;  // per item
    CsvRows csv;
    std::string table;
  };
  StockPlaces ReadStockPlaces(int count, int formRow, int formCol, int formWidth, const std::string& cost = "5") {
    StockPlaces p;
    for (std::int32_t n = 1; n <= count; ++n) {
      platform.Check([&] { p.form.push_back(platform.Text(formRow, formCol, formWidth)); }).Key(kEsc);
      stock::StockForm form;
      EXPECT_TRUE(stock::LoadStockItemForm(form));
      stock::EditStockItem(form, n, colours);
    }
    stock::StockListing listing;
    EXPECT_EQ(stock::LoadStockListing(listing), count);
    SetPrinterDevice(1, &printer);
    std::string reportText = "All Stock items";
    reportText.resize(33, ' ');
    forms::Report report(colours);
    EXPECT_TRUE(stock::PrintStockReport(listing, 5, reportText, false, report));
    const auto printed = kalmira::testing::PrintedLines(printer.printed);
    for (int i = 1; i <= count; ++i) {
      p.listing.push_back(stock::StockListingRow(listing.Entry(i), listing.sortChoice));
      const std::string descr(reinterpret_cast<const char*>(listing.Entry(i)), 25);
      for (std::size_t l = 0; l + 1 < printed.size(); ++l)
        if (printed[l].rfind(descr, 0) == 0) {
          p.report1.push_back(printed[l]);
          p.report2.push_back(printed[l + 1]);
          break;
        }
    }
    EXPECT_EQ(p.report1.size(), static_cast<std::size_t>(count));
    p.stockTxt = Split(stock::StockExportText(listing), "\r\n");
    std::vector<std::string> messages;
    EXPECT_EQ(ExportCommand("out", messages), 0);
    p.csv = ReadCsv(ReadBytes("out/stock.csv"));
    EXPECT_EQ(p.csv.size(), static_cast<std::size_t>(count));
    // Every item priced as it is: the table shows the items as they stand.
    std::string prices = "number,cost\n";
    for (int n = 1; n <= count; ++n) prices += std::to_string(n) + "," + cost + "\n";
    WriteBytes("same.csv", prices);
    EXPECT_EQ(ImportCostsCommand({"same.csv"}, 16000, p.table, messages), 0) << p.table;
    return p;
  }

};

TEST_F(DatesCountsTextsTest, CostDateReadsAsTheSameDateEverywhere) {
  std::string stock;
  for (std::size_t i = 0; i < std::size(kDays); ++i) {
    data::StockRecord r = Stock(static_cast<std::int32_t>(i + 1), "Day " + std::to_string(kDays[i].day));
    r.COSTDATE = kDays[i].day;
    stock += data::EncodeStockRecord(r);
  }
  WriteBytes("STOCK.DAT", stock);
  const int count = static_cast<int>(std::size(kDays));
  const StockPlaces p = ReadStockPlaces(count, 16, 41, 10);
  for (int i = 0; i < count; ++i) {
    const Day& d = kDays[static_cast<std::size_t>(i)];
    SCOPED_TRACE("day " + std::to_string(d.day));
    const auto at = static_cast<std::size_t>(i);
    // The form shows a day below -32766 as the blank date's empty template, and puts its
    // dashes into the ten "%" of a day it cannot show.
    EXPECT_EQ(p.form[at], d.day < -32766 ? "  -  -19  " : d.date[0] == '%' ? "%%-%%-%%%%" : d.date);
    EXPECT_EQ(p.listing[at].substr(66, 8), Short(d.date));
    EXPECT_EQ(p.report1[at].substr(55), Short(d.date));
    const auto fields = data::csv::Parse(p.stockTxt[at] + "\r\n");
    ASSERT_EQ(fields.size(), 1u);
    ASSERT_EQ(fields[0].fields.size(), 15u);
    EXPECT_EQ(fields[0].fields[11], d.date);
    EXPECT_EQ(p.csv[at].at("cost_date"), Iso(d.date));
    const std::string row = ImportRow(p.table, i + 1);
    EXPECT_NE(row.find("  " + std::string(d.date) + "  unchanged"), std::string::npos) << row;
  }
  // Saved from the form untouched, a day the form would not take typed keeps its day;
  // only the two days below -32766 both become the blank date the form shows for them.
  for (int i = 0; i < count; ++i) {
    const std::int16_t day = kDays[static_cast<std::size_t>(i)].day;
    platform.Key(kF6).Key(kEsc);
    stock::StockForm form;
    ASSERT_TRUE(stock::LoadStockItemForm(form));
    stock::EditStockItem(form, i + 1, colours);
    data::StockRecord saved;
    ASSERT_TRUE(data::ReadStockRecord(i + 1, saved));
    EXPECT_EQ(saved.COSTDATE, day < -32766 ? kBlankDay : day) << "day " << day;
  }
  EXPECT_TRUE(platform.Exhausted());
}

// The price date: the product view and form, the summary and detail reports and
// products.csv.
TEST_F(DatesCountsTextsTest, PriceDateReadsAsTheSameDateEverywhere) {
  WriteBytes("STOCK.DAT", data::EncodeStockRecord(Stock(1, "Rose")));
  const int count = static_cast<int>(std::size(kDays));
  std::string prod;
  for (int i = 0; i < count; ++i) {
    data::ProductRecord r = products::testing::Product(i + 1, "Day " + std::to_string(kDays[i].day), 10, {{1, 1, 1}});
    r.PriceDate = kDays[i].day;
    prod += data::EncodeProductRecord(r);
  }
  WriteBytes("PROD.DAT", prod);
  std::vector<std::string> viewed, formed;
  for (std::int32_t n = 1; n <= count; ++n) {
    products::testing::ViewProduct(platform, colours, n, [&] { viewed.push_back(platform.Text(14, 38, 10)); });
    platform.Check([&] { formed.push_back(platform.Text(9, 37, 10)); }).Key(kEsc);
    products::ProductCatalogue catalogue;
    std::string command;
    ASSERT_TRUE(data::ReadProductRecord(n, catalogue.record));
    products::RunProductForm(products::ProductFormMode::Edit, catalogue, n, command, colours);
  }
  ASSERT_TRUE(platform.Exhausted());
  SetPrinterDevice(1, &printer);
  data::ProductEntries entries;
  ASSERT_EQ(data::BuildProductEntries(entries), count);
  std::vector<std::string> summary, detail;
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
  std::vector<std::string> messages;
  ASSERT_EQ(ExportCommand("out", messages), 0);
  const CsvRows csv = ReadCsv(ReadBytes("out/products.csv"));
  ASSERT_EQ(csv.size(), static_cast<std::size_t>(count));
  std::size_t detailAt = 0;
  for (int i = 0; i < count; ++i) {
    const Day& d = kDays[static_cast<std::size_t>(i)];
    SCOPED_TRACE("day " + std::to_string(d.day));
    const auto at = static_cast<std::size_t>(i);
    const std::string descr = Pad("Day " + std::to_string(d.day), 25);
    EXPECT_EQ(viewed[at], d.date);
    // The form fills its field with the date text and puts the field's dashes into it.
    EXPECT_EQ(formed[at], d.date[0] == '%' ? "%%-%%-%%%%" : d.date);
    std::string first;
    for (const std::string& l : summary)
      if (l.rfind("  " + descr, 0) == 0) first = l;
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(first.substr(40, 8), Short(d.date));
    while (detailAt < detail.size() && detail[detailAt].find("Price date:") == std::string::npos) ++detailAt;
    ASSERT_LT(detailAt, detail.size());
    EXPECT_EQ(Words(detail[detailAt++]).back(), Short(d.date));
    EXPECT_EQ(csv[at].at("price_date"), Iso(d.date));
  }
}

// The price list's date column: a date is taken as the stock item form takes it typed,
// shown in the table as the form then shows it, and refused as the form refuses it.
TEST_F(DatesCountsTextsTest, PriceListDatesAreTheDatesTheFormTakes) {
  struct Case {
    const char* date;  // the price list's text
    const char* shown;  // the table's date, or nullptr when the row is refused
    const char* why;
  };
  const Case cases[] = {
      {"02-29-2000", "02-29-2000", nullptr},
      {"11-17-2065", "11-17-2065", nullptr},
      {"01-01-1988", "01-01-1988", nullptr},
      {"", "10-21-2023", nullptr},  // today, day 16000: 7306 + 23 years of 8401 days + 293
      {"12-31-1987", nullptr, "the date 12-31-1987 is outside what the stock item form accepts"},
      // A date of the calendar (1900 has a February 29) before the form's first day.
      {"02-29-1900", nullptr, "the date 02-29-1900 is outside what the stock item form accepts"},
      // After the last day the calendar shows: the form cannot take it either.
      {"11-18-2065", nullptr, "the date 11-18-2065 is outside what the stock item form accepts"},
      {"12-31-2065", nullptr, "the date 12-31-2065 is outside what the stock item form accepts"},
      {"02-30-2000", nullptr, "the date \"02-30-2000\" is no date written as MM-DD-YYYY"},
      {"01-01-2066", nullptr, "the date \"01-01-2066\" is no date written as MM-DD-YYYY"},
  };
  const int count = static_cast<int>(std::size(cases));
  std::string stock, prices = "number,cost,date\n";
  for (int i = 0; i < count; ++i) {
    stock += data::EncodeStockRecord(Stock(i + 1, std::string("Dated ") + cases[i].date));
    prices += std::to_string(i + 1) + ",6," + cases[i].date + "\n";
  }
  WriteBytes("STOCK.DAT", stock);
  WriteBytes("dated.csv", prices);
  std::string table;
  std::vector<std::string> messages;
  EXPECT_EQ(ImportCostsCommand({"dated.csv"}, 16000, table, messages), 1) << table;
  // The counts say what the table and the list of refusals show.
  EXPECT_NE(table.find("Stock items: 4 matched, 4 changed\n"), std::string::npos) << table;
  EXPECT_NE(table.find("Rows not used: 6\n"), std::string::npos) << table;
  for (int i = 0; i < count; ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.date);
    if (c.shown) {
      EXPECT_NE(ImportRow(table, i + 1).find("$0.6000  " + std::string(c.shown)), std::string::npos);
    } else {
      EXPECT_NE(table.find("line " + std::to_string(i + 2) + ": " + c.why + "\n"), std::string::npos) << table;
    }
  }
  std::string applied;
  EXPECT_EQ(ImportCostsCommand({"dated.csv", "--apply", "--skip-bad-rows"}, 16000, applied, messages), 0) << applied;
  // What was written reads as the table showed it, on the form and in every listing.
  const StockPlaces p = ReadStockPlaces(count, 16, 41, 10, "6");
  for (int i = 0; i < count; ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.date);
    const auto at = static_cast<std::size_t>(i);
    const std::string date = c.shown ? c.shown : "10-21-2023";  // a refused row leaves the item's date
    EXPECT_EQ(p.form[at], date);
    EXPECT_EQ(p.listing[at].substr(66, 8), Short(date.c_str()));
    EXPECT_EQ(p.csv[at].at("cost_date"), Iso(date.c_str()));
  }
}


// Pack counts, usage units per pack and yields: the form's two places (one for the
// yield), the report's one, STOCK.TXT's number text and stock.csv's places.
TEST_F(DatesCountsTextsTest, PackCountsAndYieldsReadAlikeEverywhere) {
  struct Case {
    float count, yield;
    const char *formCount, *reportCount, *formYield, *reportYield;  // worked by hand
  };
  const Case cases[] = {
      // The number texts .05 and .15 round up at their last place: 0.1 and 0.2 in the report.
      {0.05f, 0.05f, "    0.05", "    0.1", "  0.1", "  0.1"},
      {0.15f, 0.15f, "    0.15", "    0.2", "  0.2", "  0.2"},
      // 2.675 as a single is 2.67499995, whose number text is 2.675: rounded up.
      {2.675f, 99.95f, "    2.68", "    2.7", "100.0", "100.0"},
      {0.125f, 100, "    0.13", "    0.1", "100.0", "100.0"},
      {0.005f, 33.3f, "    0.01", "    0.0", " 33.3", " 33.3"},
      {0, 0, "    0.00", "    0.0", "  0.0", "  0.0"},
      {9999.99f, 0.5f, "9,999.99", "%,000.0", "  0.5", "  0.5"},
      // Too wide: "%" and the last places that fit (99,999.50 and 10,000,000,000.00).
      {99999.5f, 99.94f, "%,999.50", "%,999.5", " 99.9", " 99.9"},
      {1e10f, 1e-5f, "%,000.00", "%,000.0", "  0.0", "  0.0"},
  };
  const int count = static_cast<int>(std::size(cases));
  std::string stock;
  for (int i = 0; i < count; ++i) {
    data::StockRecord r = Stock(i + 1, "Count " + std::to_string(i + 1));
    r.PACKCNT = r.CNTPERPK = cases[i].count;
    r.YIELD = cases[i].yield;
    stock += data::EncodeStockRecord(r);
  }
  WriteBytes("STOCK.DAT", stock);
  struct Form {
    std::string packs, perPack, yield;
  };
  std::vector<Form> form;
  for (std::int32_t n = 1; n <= count; ++n) {
    platform.Check([&] { form.push_back({platform.Text(10, 41, 8), platform.Text(12, 41, 8), platform.Text(13, 41, 5)}); })
        .Key(kEsc);
    stock::StockForm f;
    ASSERT_TRUE(stock::LoadStockItemForm(f));
    stock::EditStockItem(f, n, colours);
  }
  const StockPlaces p = ReadStockPlaces(count, 3, 1, 1);
  for (int i = 0; i < count; ++i) {
    const Case& c = cases[i];
    const auto at = static_cast<std::size_t>(i);
    SCOPED_TRACE(p.stockTxt[at]);
    EXPECT_EQ(form[at].packs, c.formCount);
    EXPECT_EQ(form[at].perPack, c.formCount);
    EXPECT_EQ(form[at].yield, c.formYield);
    const std::string& line2 = p.report2[at];
    ASSERT_EQ(line2.size(), 80u);
    EXPECT_EQ(line2.substr(32, 7), c.reportCount);
    EXPECT_EQ(line2.substr(52, 7), c.reportCount);
    EXPECT_EQ(line2.substr(63, 5), c.reportYield);
    // STOCK.TXT's number text is the figure the masks round.
    const auto fields = data::csv::Parse(p.stockTxt[at] + "\r\n")[0].fields;
    ASSERT_EQ(fields.size(), 15u);
    for (int k : {5, 7}) {
      EXPECT_EQ(FormatMask(" " + fields[static_cast<std::size_t>(k)], "####,.##"), c.formCount);
      EXPECT_EQ(FormatMask(" " + fields[static_cast<std::size_t>(k)], "####,.#"), c.reportCount);
    }
    EXPECT_EQ(FormatMask(" " + fields[8], "##,.#"), c.formYield);
    // stock.csv: the form's places, whole where the form's field is too narrow.
    const auto& row = p.csv[at];
    for (const char* column : {"packs_per_purchase_unit", "usage_units_per_pack"})
      EXPECT_EQ(FormatMask(" " + row.at(column), "####,.##"), c.formCount) << column;
    EXPECT_EQ(FormatMask(" " + row.at("yield_percent"), "##,.#"), c.formYield);
    if (c.formCount[0] != '%') {
      EXPECT_EQ(row.at("packs_per_purchase_unit"), Plain(c.formCount));
    }
    EXPECT_EQ(row.at("yield_percent"), Plain(c.formYield));
  }
}

// Vendor, department and unit texts at their full widths, blank, with blanks inside,
// with bytes of 0x80 and up and with control bytes: the screens and printouts show the
// stored bytes, STOCK.TXT writes them at their widths, and every CSV and table gives
// them as UTF-8, each byte as the screen's glyph, the CSVs without the padding.
TEST_F(DatesCountsTextsTest, VendorDepartmentAndUnitTextsReadAlikeEverywhere) {
  struct Case {
    const char *vendor, *dept, *unit;
  };
  const Case cases[] = {
      {"VENDORFULL", "DEPTFULL", "UNITFUL"},
      {"", "", ""},
      {" ACME", "Fl wer ", " st m"},
      {"Caf\x82", "Bl\x81te", "St\xE9m\xFF"},
      {"A\x01" "B\x7F", "D\x1B" "x", "u\x07v\x0B"},
  };
  const int count = static_cast<int>(std::size(cases));
  std::string stock;
  std::vector<products::testing::Line> lines;
  for (int i = 0; i < count; ++i) {
    data::StockRecord r = Stock(i + 1, "Text " + std::to_string(i + 1));
    r.VENDOR = Pad(cases[i].vendor, 10);
    r.DEPT = Pad(cases[i].dept, 8);
    r.PURCUNIT = r.PACKUNIT = r.USEDBY = Pad(cases[i].unit, 7);
    stock += data::EncodeStockRecord(r);
    lines.push_back({1, i + 1, 1});
  }
  WriteBytes("STOCK.DAT", stock);
  std::vector<std::pair<std::int32_t, float>> arrangementLines;
  for (int i = 1; i <= count; ++i) arrangementLines.push_back({i, 1});
  WriteBytes("ARRNG.DAT", data::EncodeArrangementRecord(
                              products::testing::Arrangement(1, "All texts", "WEDDING", "each", 1, 100, arrangementLines)));
  WriteBytes("PROD.DAT", data::EncodeProductRecord(products::testing::Product(1, "All texts", 10, lines)));
  WriteBytes("TEXTS.MMX", data::EncodeMixRecord({Pad("All texts", 25), 1, 1}));
  const StockPlaces p = ReadStockPlaces(count, 3, 1, 1);
  arrangements::StockPicker picker;
  arrangements::BuildStockPicker(picker);
  ASSERT_EQ(picker.shown, count);
  std::string ordered, error;
  ASSERT_EQ(OrderSheetCommand("TEXTS.MMX", ordered, error), 0) << error;
  const CsvRows order = ReadCsv(ordered);
  const CsvRows arrangementsCsv = ReadCsv(ReadBytes("out/arrangements.csv")), productsCsv = ReadCsv(ReadBytes("out/products.csv"));
  ASSERT_EQ(arrangementsCsv.size(), static_cast<std::size_t>(count));
  ASSERT_EQ(productsCsv.size(), static_cast<std::size_t>(count));
  arrangements::ArrangementEditor editor;
  editor.record = 1;
  arrangements::LoadArrangementImage(editor);
  ASSERT_EQ(editor.lines, count);
  std::vector<std::string> viewLines;  // the product view's line window, from column 2
  products::testing::ViewProduct(platform, colours, 1, [&] {
    for (int row = 4; row < 4 + count; ++row) viewLines.push_back(platform.Text(row, 2, 78));
  });
  std::map<std::string, std::map<std::string, std::string>> ordering;  // by description
  for (const auto& row : order)
    if (row.at("Record") == "item") ordering[row.at("Description")] = row;
  data::MixFile file;
  const data::OrderSheet sheet = data::LoadOrderSheet("TEXTS.MMX", file);
  std::map<std::string, std::vector<std::string>> sheetLines;  // the window's lines, by description
  for (const data::OrderVendor& v : sheet.vendors)
    for (const data::OrderItem& i : v.items) sheetLines[Trim(i.description)] = mix::OrderItemLines(i);
  for (int i = 0; i < count; ++i) {
    const Case& c = cases[i];
    const auto at = static_cast<std::size_t>(i);
    const std::string vendor = Pad(c.vendor, 10), dept = Pad(c.dept, 8), unit = Pad(c.unit, 7),
                      descr = "Text " + std::to_string(i + 1);
    SCOPED_TRACE(cp437::TextToUtf8(vendor));
    // The stored bytes: listing, report, picker, the order sheet's window, STOCK.TXT.
    const std::string& row = p.listing[at];
    EXPECT_NE(row.substr(0, 49).find(vendor), std::string::npos) << row;
    EXPECT_NE(row.substr(0, 49).find(dept), std::string::npos) << row;
    EXPECT_EQ(row.substr(49, 7), unit);
    EXPECT_EQ(p.report1[at].substr(29, 26), vendor + "    " + dept + "    ");
    EXPECT_EQ(p.report2[at].substr(11, 17), unit + "   " + unit);
    EXPECT_EQ(p.report2[at].substr(42, 7), unit);
    const std::string picked = arrangements::PickerRow(picker.Entry(i + 1), picker.sortChoice);
    EXPECT_NE(picked.substr(0, 49).find(dept), std::string::npos) << picked;
    EXPECT_EQ(picked.substr(49, 7), unit);
    const auto& window = sheetLines[descr];
    ASSERT_FALSE(window.empty());
    EXPECT_NE(window[0].find(unit), std::string::npos) << window[0];
    const auto txt = data::csv::Parse(p.stockTxt[at] + "\r\n")[0].fields;
    ASSERT_EQ(txt.size(), 15u);
    EXPECT_EQ(txt[1], vendor);
    EXPECT_EQ(txt[2], dept);
    EXPECT_EQ(txt[3] + txt[4] + txt[6], unit + unit + unit);
    // UTF-8: stock.csv and --order without the padding, the price list's table with it.
    const auto& csv = p.csv[at];
    EXPECT_EQ(csv.at("vendor"), Unpadded(vendor));
    EXPECT_EQ(csv.at("department"), Unpadded(dept));
    for (const char* column : {"purchase_unit", "pack_unit", "used_by"}) EXPECT_EQ(csv.at(column), Unpadded(unit)) << column;
    // The lines of the arrangement and of the product that use the item.
    const std::string arrangementRow = arrangements::ArrangementLineRow(editor, i + 1);
    EXPECT_EQ(arrangementRow.substr(0, 35), Pad(descr, 25) + " " + dept + " ");
    EXPECT_NE(arrangementRow.find(unit), std::string::npos) << arrangementRow;
    EXPECT_NE(viewLines[at].find(Pad(descr, 25)), std::string::npos) << viewLines[at];
    EXPECT_NE(viewLines[at].find(dept), std::string::npos) << viewLines[at];
    EXPECT_NE(viewLines[at].find(unit), std::string::npos) << viewLines[at];
    EXPECT_EQ(arrangementsCsv[at].at("stock_department"), csv.at("department"));
    EXPECT_EQ(arrangementsCsv[at].at("stock_used_by"), csv.at("used_by"));
    EXPECT_EQ(productsCsv[at].at("item_department"), csv.at("department"));
    EXPECT_EQ(productsCsv[at].at("unit"), csv.at("used_by"));
    const auto& o = ordering[descr];
    // The order sheet groups vendors with the blanks around their names aside, and names
    // each without them.
    EXPECT_EQ(o.at("Vendor"), Trim(csv.at("vendor")));
    for (const char* column : {"Usage unit", "Pack unit", "Purchase unit"}) EXPECT_EQ(o.at(column), Unpadded(unit)) << column;
    EXPECT_NE(ImportRow(p.table, i + 1).find(cp437::TextToUtf8(Pad(descr, 25) + "  " + vendor + "  ")), std::string::npos);
  }
  // Worked by hand: the glyphs of 0x01 (U+263A), 0x7F (U+2302), 0x82 (e acute), 0xFF (a
  // no-break space), 0x07 (U+2022), 0x0B (U+2642).
  EXPECT_EQ(p.csv[4].at("vendor"), "A\u263AB\u2302");
  EXPECT_EQ(p.csv[4].at("used_by"), "u\u2022v\u2642");
  EXPECT_EQ(p.csv[3].at("used_by"), "St\u0398m\u00A0");
  EXPECT_EQ(p.csv[2].at("vendor"), " ACME");
}

// A live stock item whose description is blank, last in the listing's order: the
// listing, the picker and STOCK.TXT stop at the last entry with a description, the
// report prints every live item and stock.csv has a row for every live record.
TEST_F(DatesCountsTextsTest, ABlankDescriptionCountsAsEachPlaceCountsIt) {
  WriteBytes("STOCK.DAT", data::EncodeStockRecord(Stock(1, "Rose")) + data::EncodeStockRecord(Stock(2, "")));
  stock::StockListing listing;
  ASSERT_EQ(stock::LoadStockListing(listing), 2);
  EXPECT_EQ(listing.shown, 1);
  arrangements::StockPicker picker;
  arrangements::BuildStockPicker(picker);
  EXPECT_EQ(picker.shown, 1);
  const auto lines = Split(stock::StockExportText(listing), "\r\n");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].substr(0, 27), "\"" + Pad("Rose", 25) + "\"");
  SetPrinterDevice(1, &printer);
  std::string reportText(33, ' ');
  forms::Report report(colours);
  ASSERT_TRUE(stock::PrintStockReport(listing, 5, reportText, false, report));
  int items = 0;
  for (const std::string& l : kalmira::testing::PrintedLines(printer.printed))
    items += l.rfind("   $5.00   box", 0) == 0;
  EXPECT_EQ(items, 2);
  std::vector<std::string> messages;
  ASSERT_EQ(ExportCommand("out", messages), 0);
  EXPECT_EQ(ReadCsv(ReadBytes("out/stock.csv")).size(), 2u);
}

// A line feed or carriage return inside a text stays on its row of the price list's
// tables, as the screen's glyph (U+25D9, U+266A).
TEST_F(DatesCountsTextsTest, LineEndsInTextsStayOnTheirRowOfThePriceListsTable) {
  data::StockRecord r = Stock(1, "Rose\nred");
  r.VENDOR = Pad("AC\rME", 10);
  WriteBytes("STOCK.DAT", data::EncodeStockRecord(r));
  WriteBytes("PROD.DAT", data::EncodeProductRecord(products::testing::Product(1, "Gift\r\nbox", 10, {{1, 1, 1}})));
  WriteBytes("lines.csv", "number,cost\n1,6\n");
  std::string table;
  std::vector<std::string> messages;
  EXPECT_EQ(ImportCostsCommand({"lines.csv"}, 16000, table, messages), 0) << table;
  const std::string row = ImportRow(table, 1);
  EXPECT_NE(row.find("Rose\u25D9red" + std::string(17, ' ') + "  AC\u266AME"), std::string::npos) << row;
  EXPECT_NE(table.find("\n      1  Gift\u266A\u25D9box"), std::string::npos) << table;
}

// Bytes that move a printer's head or paper (backspace, tab, line feed, form feed,
// carriage return) in the texts of the files print as blanks: every report prints the
// same bytes as for the texts with blanks in their place, so no item breaks a page, a
// line or a column.
TEST_F(DatesCountsTextsTest, ControlBytesInTextsKeepEveryPrintoutsLinesAndPages) {
  auto printed = [&](bool controls) {
    auto text = [controls](std::string t, std::size_t width) {
      if (!controls)
        for (char& c : t)
          if (c == '\b' || c == '\t' || c == '\n' || c == '\f' || c == '\r') c = ' ';
      return Pad(t, width);
    };
    data::StockRecord s = Stock(1, "");
    s.ITMDESCR = text("Ct\fl\r\nitem", 25);
    s.VENDOR = text("A\fB\rC", 10);
    s.DEPT = text("D\nE\bF", 8);
    s.PURCUNIT = s.PACKUNIT = s.USEDBY = text("u\tv\rw", 7);
    s.INOTE1 = text("note\fone\r\n", 53);
    WriteBytes("STOCK.DAT", data::EncodeStockRecord(s) + data::EncodeStockRecord(Stock(2, "Plain")));
    data::ArrangementRecord a = products::testing::Arrangement(1, "", "", "", 2, 90, {{1, 3}, {2, 1}});
    a.RDescrip = text("Arr\f\r", 25);
    a.RDept = text("W\nD", 8);
    a.RUsedBy = text("e\rch", 7);
    WriteBytes("ARRNG.DAT", data::EncodeArrangementRecord(a));
    data::ProductRecord p = products::testing::Product(1, "", 20, {{1, 1, 2}, {2, 1, 1}});
    p.MDescrip = text("Pro\fduct\r", 25);
    p.MDept = text("G\bI\tF\nT", 8);
    p.Note1 = text("x\fy", 53);
    WriteBytes("PROD.DAT", data::EncodeProductRecord(p));
    WriteBytes("CTL.MMX", data::EncodeMixRecord({p.MDescrip, 2, 1}));

    SetPrinterDevice(1, &printer);
    printer.printed.clear();
    stock::StockListing stockListing;
    EXPECT_EQ(stock::LoadStockListing(stockListing), 2);
    std::string reportText(33, ' ');
    forms::Report report(colours);
    EXPECT_TRUE(stock::PrintStockReport(stockListing, 5, reportText, true, report));
    arrangements::ArrangementListing arrangementListing;
    EXPECT_EQ(arrangements::LoadArrangementListing(arrangementListing), 1);
    data::ProductEntries entries;
    EXPECT_EQ(data::BuildProductEntries(entries), 1);
    for (bool detail : {false, true}) {
      arrangements::ArrangementReportOptions ao;
      ao.choice = 3;
      ao.detail = detail;
      forms::Report r1(colours);
      EXPECT_TRUE(arrangements::PrintArrangementReport(arrangementListing, ao, r1));
      products::ProductReportOptions po;
      po.choice = 3;
      po.detail = detail;
      std::int32_t highlighted = 1;
      forms::Report r2(colours);
      EXPECT_TRUE(products::PrintProductReport(entries, highlighted, po, r2));
    }
    forms::Report r3(colours);
    EXPECT_TRUE(products::PrintPriceChanges(entries, products::PriceChangeThresholds{}, "", "", r3));
    mix::MixSession session;
    session.fileName = "CTL.MMX";
    mix::LoadMixSession(session);
    forms::Report r4(colours);
    EXPECT_TRUE(mix::PrintMixReport(session, r4));
    data::MixFile file;
    EXPECT_TRUE(mix::PrintOrderSheet("CTL.MMX", data::LoadOrderSheet("CTL.MMX", file), colours));
    EXPECT_TRUE(mix::PrintMixAnalysis("CTL.MMX", data::AnalyseMix(data::MixFiguresOf(session.file.entries, session.products)),
                                      colours));
    return printer.printed;
  };
  const std::string plain = printed(false), controlled = printed(true);
  // Every report printed the items: the clean texts are there.
  for (const char* t : {"Ct l  item", "A B C", "D E F", "u v w", "note one", "Arr  ", "Pro duct ", "G I F T", "x y"})
    EXPECT_NE(plain.find(t), std::string::npos) << t;
  EXPECT_EQ(controlled, plain);
}

// An arrangement's quantity and yield and its lines' quantities at their masks' rounding
// edges and past their width: the ARRANGEMENT screen, its header form, the summary and
// detail reports and arrangements.csv.
TEST_F(DatesCountsTextsTest, ArrangementQuantitiesAndYieldsReadAlikeEverywhere) {
  struct Case {
    float qty, yield, lineQty;
    const char *shownQty, *shownYield, *shownLineQty;  // the screen's, worked by hand
    const char *formQty, *formYield;  // the header form's, when they differ from the screen's
  };
  const Case cases[] = {
      // The number texts .05, .15 and 99.95 round up at their last place. The header form
      // gets the number text cut to its field: " 99.95" in five columns is " 99.9".
      {0.05f, 99.95f, 0.005f, "    0.1", "100.0", "    0.01", nullptr, " 99.9"},
      {0.15f, 0.05f, 0.15f, "    0.2", "  0.1", "    0.15", nullptr, nullptr},
      {2.675f, 33.3f, 2.675f, "    2.7", " 33.3", "    2.68", nullptr, nullptr},
      {0, 0, 0, "    0.0", "  0.0", "    0.00", nullptr, nullptr},
      // 99,999.5 and 12,345.67 (the single of 12345.675 is 12345.6748...) are too wide:
      // "%" and the last places that fit; in the header form " 99999.5" cut to seven.
      {99999.5f, 100, 12345.675f, "%,999.5", "100.0", "%,345.67", " 99999.", nullptr},
  };
  WriteBytes("STOCK.DAT", data::EncodeStockRecord(Stock(1, "Rose")));
  std::string arrangements;
  const int count = static_cast<int>(std::size(cases));
  for (int i = 0; i < count; ++i)
    arrangements += data::EncodeArrangementRecord(products::testing::Arrangement(
        i + 1, "Arr " + std::to_string(i + 1), "WEDDING", "each", cases[i].qty, cases[i].yield, {{1, cases[i].lineQty}}));
  WriteBytes("ARRNG.DAT", arrangements);
  SetPrinterDevice(1, &printer);
  arrangements::ArrangementListing listing;
  ASSERT_EQ(arrangements::LoadArrangementListing(listing), count);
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
  std::vector<std::string> messages;
  ASSERT_EQ(ExportCommand("out", messages), 0);
  const CsvRows csv = ReadCsv(ReadBytes("out/arrangements.csv"));
  ASSERT_EQ(csv.size(), static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE("arrangement " + std::to_string(i + 1));
    arrangements::ArrangementEditor editor;
    editor.record = i + 1;
    arrangements::LoadArrangementImage(editor);
    ClearScreen(31);
    arrangements::DrawArrangementPanel(editor, colours);
    using kalmira::testing::Chars;
    EXPECT_EQ(Chars(15, 68, 7), c.shownQty);
    EXPECT_EQ(Chars(16, 70, 6), std::string(c.shownYield) + "%");
    const std::string line = arrangements::ArrangementLineRow(editor, 1);
    EXPECT_EQ(line.substr(35, 8), c.shownLineQty);
    // The header form's fields: the quantity with the panel's mask, the yield one column
    // narrower ("##,.#" against "###.#"), from the number text cut to the field.
    platform.Key(kF7)
        .Check([&] {
          EXPECT_EQ(platform.Text(14, 68, 7), c.formQty ? c.formQty : c.shownQty);
          EXPECT_EQ(platform.Text(15, 70, 5), c.formYield ? c.formYield : c.shownYield);
        })
        .Key(kEsc);
    arrangements::StockPicker picker;
    arrangements::RunArrangementScreen(editor, 0, picker, colours);
    EXPECT_TRUE(platform.Exhausted());
    const std::string descr = Pad("Arr " + std::to_string(i + 1), 25);
    std::vector<std::string> block;
    for (std::size_t l = 0; l + 1 < summary.size(); ++l)
      if (summary[l] == "  " + descr) block = Words(summary[l + 1]);
    ASSERT_EQ(block.size(), 7u);
    EXPECT_EQ(block[2], Trim(c.shownQty));
    EXPECT_EQ(block[3], Trim(c.shownYield) + "%");
    std::size_t page = 0;
    while (page < detail.size() && detail[page] != "     Description: " + descr) ++page;
    ASSERT_LT(page + 9, detail.size());
    EXPECT_EQ(detail[page + 5].substr(38, 8), c.shownLineQty);
    for (std::size_t l = page; l < detail.size() && l < page + 20; ++l)
      if (detail[l].find("Yield (net usable%):") != std::string::npos) {
        EXPECT_EQ(Words(detail[l]).back(), Trim(c.shownYield) + "%");
      }
    // arrangements.csv: the screen's places, whole where the screen's mask is too narrow.
    const auto& row = csv[static_cast<std::size_t>(i)];
    EXPECT_EQ(FormatMask(" " + row.at("quantity"), "####,.#"), c.shownQty);
    EXPECT_EQ(FormatMask(" " + row.at("yield_percent"), "###.#"), c.shownYield);
    EXPECT_EQ(FormatMask(" " + row.at("line_quantity"), "####,.##"), c.shownLineQty);
  }
}

// Product line quantities and product mix quantities at their masks' rounding edges and
// past their width: the product view, the detail report and products.csv; the mix
// screen, its report, its CSV, --analyse and the analysis window. And the counts the
// analysis and the order sheet print against the rows --analyse and --order give.
TEST_F(DatesCountsTextsTest, LineAndMixQuantitiesReadAlikeEverywhere) {
  struct Case {
    float lineQty, mixQty;
    const char *shownLineQty, *shownMixQty;  // worked by hand
  };
  const Case cases[] = {
      {0.005f, 0.05f, "    0.01", "    0.1"},
      {0.15f, 0.15f, "    0.15", "    0.2"},
      {2.675f, 2.675f, "    2.68", "    2.7"},
      {0, 0, "    0.00", "    0.0"},
      // 12,345.67 (the single of 12345.675) and 99,999.5: "%" and the places that fit.
      {12345.675f, 99999.5f, "%,345.67", "%,999.5"},
  };
  const int count = static_cast<int>(std::size(cases));
  WriteBytes("STOCK.DAT", data::EncodeStockRecord(Stock(1, "Rose")));
  std::string prod, mixFile;
  for (int i = 0; i < count; ++i) {
    const std::string descr = "Product " + std::to_string(i + 1);
    prod += data::EncodeProductRecord(products::testing::Product(i + 1, descr, 10, {{1, 1, cases[i].lineQty}}));
    mixFile += data::EncodeMixRecord({Pad(descr, 25), cases[i].mixQty, i + 1});
  }
  WriteBytes("PROD.DAT", prod);
  WriteBytes("EDGE.MMX", mixFile);

  std::vector<std::string> viewed;
  for (std::int32_t n = 1; n <= count; ++n) {
    products::testing::ViewProduct(platform, colours, n, [&] { viewed.push_back(platform.Text(4, 2, 78)); });
  }
  SetPrinterDevice(1, &printer);
  data::ProductEntries entries;
  ASSERT_EQ(data::BuildProductEntries(entries), count);
  std::int32_t highlighted = 1;
  products::ProductReportOptions o;
  o.choice = 3;
  o.detail = true;
  forms::Report report{colours};
  ASSERT_TRUE(products::PrintProductReport(entries, highlighted, o, report));
  const auto detail = kalmira::testing::PrintedLines(printer.printed);
  mix::MixSession session;
  session.fileName = "EDGE.MMX";
  mix::LoadMixSession(session);
  ASSERT_EQ(session.file.entries.size(), static_cast<std::size_t>(count));
  printer.printed.clear();
  forms::Report mixReport{colours};
  ASSERT_TRUE(mix::PrintMixReport(session, mixReport));
  const auto mixPrinted = kalmira::testing::PrintedLines(printer.printed);
  std::vector<std::string> messages;
  ASSERT_EQ(ExportCommand("out", messages), 0);
  const CsvRows productsCsv = ReadCsv(ReadBytes("out/products.csv")), mixCsv = ReadCsv(ReadBytes("out/mix-EDGE.csv"));
  std::string analysed, ordered, error;
  ASSERT_EQ(AnalyseMixCommand("EDGE.MMX", analysed, error), 0) << error;
  ASSERT_EQ(OrderSheetCommand("EDGE.MMX", ordered, error), 0) << error;
  const CsvRows analysis = ReadCsv(analysed), order = ReadCsv(ordered);
  const data::MixAnalysis a = data::AnalyseMix(data::MixFiguresOf(session.file.entries, session.products));
  ASSERT_EQ(a.entries.size(), static_cast<std::size_t>(count));

  std::size_t page = 0;
  for (int i = 0; i < count; ++i) {
    const Case& c = cases[i];
    const auto at = static_cast<std::size_t>(i);
    SCOPED_TRACE("product " + std::to_string(i + 1));
    EXPECT_EQ(viewed[at].substr(38, 8), c.shownLineQty) << viewed[at];
    while (page < detail.size() && detail[page].rfind("SRC ", 0) != 0) ++page;
    ASSERT_LT(page + 2, detail.size());
    EXPECT_EQ(detail[page + 2].substr(39, 8), c.shownLineQty) << detail[page + 2];
    ++page;
    EXPECT_EQ(FormatMask(" " + productsCsv[at].at("quantity"), "####,.##"), c.shownLineQty);
    const std::string row = mix::MixRowText(session.file.entries[at], session.products[at]);
    EXPECT_EQ(row.substr(25, 7), c.shownMixQty);
    EXPECT_EQ(mixPrinted[7 + at].substr(27), row.substr(25));
    EXPECT_EQ(FormatMask(" " + mixCsv[at].at("quantity"), "####,.#"), c.shownMixQty);
    EXPECT_EQ(analysis[at].at("Quantity"), mixCsv[at].at("quantity"));
    EXPECT_EQ(mix::AnalysisEntryLine(a.entries[at], a.classified).substr(26, 7), c.shownMixQty);
  }

  // The counts: the analysis printout's entries and classes against --analyse's rows,
  // the order sheet's items and vendors against --order's.
  printer.printed.clear();
  ASSERT_TRUE(mix::PrintMixAnalysis("EDGE.MMX", a, colours));
  const auto analysisPrinted = kalmira::testing::PrintedLines(printer.printed);
  int entryRows = 0;
  for (const auto& r : analysis) {
    if (r.at("Record") == "entry") ++entryRows;
  }
  EXPECT_EQ(entryRows, count);
  bool entriesLine = false;
  for (const std::string& l : analysisPrinted)
    if (l.find("Entries ") != std::string::npos) {
      entriesLine = true;
      EXPECT_EQ(Words(l).back(), std::to_string(entryRows)) << l;
    }
  EXPECT_TRUE(entriesLine);
  printer.printed.clear();
  data::MixFile file;
  const data::OrderSheet sheet = data::LoadOrderSheet("EDGE.MMX", file);
  ASSERT_TRUE(mix::PrintOrderSheet("EDGE.MMX", sheet, colours));
  int items = 0, vendors = 0;
  for (const auto& r : order) {
    items += r.at("Record") == "item";
    vendors += r.at("Record") == "vendor total";
  }
  // Worked by hand: every product uses the one rose, from ACME.
  EXPECT_EQ(items, 1);
  EXPECT_EQ(vendors, 1);
  bool totalLine = false;
  for (const std::string& l : kalmira::testing::PrintedLines(printer.printed))
    if (l.rfind("GRAND TOTAL", 0) == 0) {
      totalLine = true;
      EXPECT_NE(l.find(" 1 item from 1 vendor "), std::string::npos) << l;
    }
  EXPECT_TRUE(totalLine);
}

}  // namespace
}  // namespace kalmira::shell
