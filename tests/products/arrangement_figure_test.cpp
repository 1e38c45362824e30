// One arrangement's cost per net usable unit, read off every screen and printout that
// shows it: the same text everywhere, and a product line of quantity 1 costing that
// figure adds up to the product's defined cost.
#include <gtest/gtest.h>

#include <sstream>

#include "arrangements/arrangement_listing.h"
#include "arrangements/arrangement_report.h"
#include "arrangements/arrangement_screen.h"
#include "console/printer.h"
#include "console/scripted_printer.h"
#include "console/textlib.h"
#include "data/product_cost.h"
#include "data/product_entries.h"
#include "forms/report.h"
#include "forms/scripted_screen.h"
#include "mix/mix_screen.h"
#include "mix/product_picker.h"
#include "products/arrangement_picker.h"
#include "products/product_fixture.h"
#include "products/product_report.h"
#include "products/product_view.h"
#include "support/mix_records.h"
#include "support/printout.h"

namespace kalmira::products {
namespace {

using namespace console;

// Splits at white space, so the padding between columns drops out and a figure can be picked by
// its place in the row, counted from either end.
std::vector<std::string> Words(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

// The printout's lines, all pages together.
std::vector<std::string> Lines(const std::string& printed) {
  std::vector<std::string> lines;
  for (const auto& page : kalmira::testing::Pages(printed)) lines.insert(lines.end(), page.begin(), page.end());
  return lines;
}

// Returns the first line that contains text, as a reference into lines, so the vector must live as
// long as the result is used. A miss is recorded without stopping the test, and the static empty
// string gives the reference something lasting to point to.
const std::string& LineWith(const std::vector<std::string>& lines, std::string_view text) {
  static const std::string kNone;
  for (const std::string& l : lines)
    if (l.find(text) != std::string::npos) return l;
  ADD_FAILURE() << "no line with " << text;
  return kNone;
}

// One case: the stock, the lines of the single arrangement made from it, and the texts expected.
// The item number in a line is the place in stock counted from 1, as WriteStock numbers the
// records.
struct Figure {
  const char* what;
  std::vector<testing::StockItem> stock;
  std::vector<std::pair<std::int32_t, float>> lines;  // stock item, quantity
  const char* shown;     // with four decimals, as the ARRANGEMENT screen has it
  const char* mixUnit;   // the mix screen's unit cost, three decimals
};

class ArrangementFigureTest : public testing::ProductScreenTest {
 protected:
  // Device 1 may still point at the member printer, so it is detached before the fixture is
  // destroyed.
  void TearDown() override {
    SetPrinterDevice(1, nullptr);
    ProductScreenTest::TearDown();
  }

  // Quantity 1 and yield 100 make the arrangement's cost per net usable unit equal to the sum of
  // its lines. The product has one line of kind 2, an arrangement, with item 1 and quantity 1, so
  // its defined cost is that same figure.
  void Write(const Figure& f) {
    testing::WriteStock(f.stock);
    kalmira::testing::WriteBytes(
        "ARRNG.DAT", data::EncodeArrangementRecord(testing::Arrangement(1, "Rose vase", "VASES", "each", 1, 100, f.lines)));
    testing::WriteProducts({testing::Product(1, "Rose vase gift", 30, {{2, 1, 1}})});
    kalmira::testing::WriteBytes("GIFTS.MMX", kalmira::testing::MixRecord("Rose vase gift", 1, 1));
  }

  std::string PrintArrangements(bool detail) {
    SetPrinterDevice(1, &printer);
    // Cleared so that the returned string holds just this printout and not the one before.
    printer.printed.clear();
    arrangements::ArrangementListing listing;
    arrangements::LoadArrangementListing(listing);
    arrangements::ArrangementReportOptions o;
    o.choice = 1;
    o.detail = detail;
    forms::Report report{colours};
    EXPECT_TRUE(arrangements::PrintArrangementReport(listing, o, report));
    return printer.printed;
  }
  std::string PrintProducts(bool detail) {
    SetPrinterDevice(1, &printer);
    printer.printed.clear();
    data::ProductEntries entries;
    data::BuildProductEntries(entries);
    std::int32_t highlighted = 1;
    ProductReportOptions o;
    o.choice = 1;
    o.detail = detail;
    forms::Report report{colours};
    EXPECT_TRUE(PrintProductReport(entries, highlighted, o, report));
    return printer.printed;
  }

  ScriptedPrinter printer;
};

TEST_F(ArrangementFigureTest, EveryScreenAndPrintoutShowsTheArrangementsOwnFigure) {
  // The first case adds 4.50 + 1.5 x 0.1367 + 5 x 0.30 + 3 x 0.7456 + 12 x 0.7778 = 17.77545.
  // Rounding that decimal value gives 17.7755, while rounding the binary one would give 17.7754,
  // so the last digit shows which was used.
  const std::vector<Figure> figures{
      // Roses at $70.00 a box of 4 bunches x 25 stems, 90 % usable: 0.7778 a stem. The
      // sum is the single 17.77545 (17.775449753 in binary).
      {"several lines",
       {{"Vase", "GLASS", "each", 4.50},
        {"Ribbon", "SUNDRY", "yard", 0.1367},
        {"Fern", "GREENS", "stem", 0.30},
        {"Gypsophila", "FILLER", "stem", 0.7456},
        {"Rose", "ROSES", "stem", 0.7778}},
       {{1, 1}, {2, 1.5f}, {3, 5}, {4, 3}, {5, 12}},
       "$17.7755",
       "17.775"},
      // The single nearest 2.0005 lies just below it: widened as it is, it shows 2.000
      // with three decimals.
      {"a half in the last place", {{"Vase", "GLASS", "each", 2.0005}}, {{1, 1}}, "$2.0005", "2.001"},
  };
  for (const Figure& f : figures) {
    SCOPED_TRACE(f.what);
    Write(f);
    const std::string shown = f.shown;

    arrangements::ArrangementEditor editor;
    editor.record = 1;
    arrangements::LoadArrangementImage(editor);
    arrangements::DrawArrangementPanel(editor, colours);
    EXPECT_EQ(Trim(kalmira::testing::Chars(18, 66, 12)), shown) << "ARRANGEMENT screen";

    const auto summary = Lines(PrintArrangements(false));
    // The first entry stands at index 7, so the size is checked before indexing.
    ASSERT_GE(summary.size(), 8u);
    EXPECT_EQ(Words(summary[7]).back(), shown) << "arrangement summary";
    EXPECT_EQ(Words(LineWith(Lines(PrintArrangements(true)), "Cost per net usable")).back(), shown)
        << "arrangement detail";

    ArrangementList list;
    ASSERT_TRUE(BuildArrangementList(list));
    EXPECT_EQ(Words(ArrangementPickerRow(list.Entry(1), list.sortChoice)).back(), shown) << "arrangement picker";

    // The record is read back from the product file and costed afresh. With quantity 1 the last
    // two words of the row, unit cost and line cost, must be the same text.
    const data::ProductRecord p = Stored(1);
    const auto row = Words(ProductLineRow(p, 0, data::CostProduct(p).items[0]));
    ASSERT_GE(row.size(), 2u);
    EXPECT_EQ(row[row.size() - 2], shown) << "product line unit cost";
    EXPECT_EQ(row.back(), shown) << "product line cost";
    std::string command;
    int line = 1;
    std::int32_t number = 1;
    ProductCatalogue catalogue;
    // Queued before ShowProduct starts: the check runs when the view waits for its first key, and
    // Esc then ends it.
    platform.Check([&] { EXPECT_EQ(Trim(platform.Text(14, 66, 12)), shown) << "product defined cost"; }).Key(kEsc);
    ShowProduct(colours, command, 10, line, number, catalogue);

    const auto detail = Lines(PrintProducts(true));
    // The search text starts with the A because "Rose vase" alone would also match the product's
    // own description, "Rose vase gift".
    const auto arrangementLine = Words(LineWith(detail, "A Rose vase"));
    ASSERT_GE(arrangementLine.size(), 2u);
    EXPECT_EQ(arrangementLine[arrangementLine.size() - 2], shown) << "product detail unit cost";
    EXPECT_EQ(arrangementLine.back(), shown) << "product detail line cost";
    EXPECT_EQ(Words(LineWith(detail, "Total defined cost:")).back(), shown) << "product detail total";
    const auto productSummary = Lines(PrintProducts(false));
    ASSERT_GE(productSummary.size(), 8u);
    EXPECT_EQ(Words(productSummary[7])[1], shown) << "product summary";

    mix::ProductSelection selection;
    mix::BuildProductSelection(selection);
    EXPECT_EQ(Words(mix::PickerRowText(selection.entries.Entry(1), 2)).back(), shown) << "mix product picker";
    mix::MixSession session;
    session.fileName = "GIFTS.MMX";
    mix::LoadMixSession(session);
    ASSERT_EQ(session.products.size(), 1u);
    // Cutting the first 25 characters leaves six words, of which the fourth is the unit cost, with
    // three decimals and no dollar sign.
    const auto mixRow = Words(mix::MixRowText(session.file.entries[0], session.products[0]).substr(25));
    ASSERT_EQ(mixRow.size(), 6u);
    EXPECT_EQ(mixRow[3], f.mixUnit) << "mix unit cost";
  }
}

}  // namespace
}  // namespace kalmira::products
