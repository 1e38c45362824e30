/*
 * Tests the stock report end to end: a stock file is written to a scratch folder, loaded as a
 * listing and printed to a scripted printer whose bytes are then checked. The fixture hooks a
 * recording platform and that printer into the console before each test, and the tests drive the
 * report either directly through Print or through the print form with scripted keys. The printer's
 * text grows over a whole test, so tests that print again clear it first. A second fixture swaps
 * in 7,000 generated items and compares sizes and digests instead of golden files. Script steps
 * must be queued before the call that consumes them.
 */
#include "stock/stock_report.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "console/input.h"
#include "console/printer.h"
#include "console/scripted_printer.h"
#include "data/settings.h"
#include "data/stock_file.h"
#include "support/fixture_bytes.h"
#include "support/generated_catalogue.h"
#include "support/recording_platform.h"

namespace kalmira::stock {
namespace {

using namespace console;
using namespace data;
using testing::ReadBytes;
using testing::WriteBytes;

// Twenty items in record order; item 15 has three notes, item 3 one (its second line).
std::string Catalogue() {
  std::string out;
  for (int i = 1; i <= 20; ++i) {
    StockRecord r;
    r.INGRNUM = i;
    r.ITMDESCR = "Item " + std::to_string(100 + i);
    r.VENDOR = i % 3 == 0 ? "Dutch" : "Local";
    // Even items are "ROSES", items 1, 5, 9 ... "roses" and items 3, 7, 11, 15 and 19 "Greens", so
    // a match that minds case would lose either 10 or 5 of the 15 rose items.
    r.DEPT = i % 2 == 0 ? "ROSES" : (i % 4 == 1 ? "roses" : "Greens");
    r.PURCUNIT = "case";
    r.PACKUNIT = "bunch";
    r.PACKCNT = 10;
    r.USEDBY = "stem";
    r.CNTPERPK = 25;
    r.YIELD = 95;
    r.PURCCOST = 12.5 + i;
    // Cost per stem: the purchase cost over 10 packs, 25 per pack and a 95 % yield. Items 7 and 12
    // get exactly 0 and are the only hits for the "$0 unit cost" choice.
    r.UNITCOST = (i == 7 || i == 12) ? 0.0 : r.PURCCOST / 10 / 25 / 0.95;
    r.COSTDATE = static_cast<std::int16_t>(16793 + i);
    if (i == 15) {
      r.INOTE1 = "First note of item 115";
      r.INOTE2 = "Second note";
      r.INOTE3 = "Third note";
    }
    if (i == 3) r.INOTE2 = "Only the middle note";
    out += EncodeStockRecord(r);
  }
  return out;
}

// Cuts text at each sep and keeps empty parts, so a text that ends in sep gives an empty last
// part: two pages that each end in a form feed come back as three parts. sep must not be empty, or
// start would never advance.
std::vector<std::string> Split(const std::string& text, const std::string& sep) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = text.find(sep, start);
    parts.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) return parts;
    start = end + sep.size();
  }
}

class StockReportTest : public ::testing::Test {
 protected:
  // The platform goes in before the mouse and screen calls that work through it, and both data
  // files are written before the listing is loaded from them.
  void SetUp() override {
    SetPlatform(&platform);
    SetPrinterDevice(1, &printer);
    CurrentSettings() = Settings{};
    MouseReset();
    ClearScreen(31);
    WriteBytes("STOCK.DAT", Catalogue());
    std::string setup(54, '\0');
    setup[0] = 1;  // no sorting: record order
    WriteBytes("SETUP.DAT", setup);
    LoadStockListing(listing);
  }
  // Both hooks point at members of the fixture, which are destroyed after this runs; left in place
  // they would dangle into the next test.
  void TearDown() override {
    SetPrinterDevice(1, nullptr);
    SetPlatform(nullptr);
  }

  forms::Report MarginReport(bool allPages) {
    forms::Report r(colours);
    r.topMargin = 2;
    r.bottomMargin = 3;
    r.linesPerPage = 60;
    r.headingsOnAllPages = allPages;
    return r;
  }
  // Prints one choice for the highlighted entry, so listing.selected must be set before the call.
  // The text is padded to 33 columns, the width the print form shows. The result is everything the
  // printer has received since it was last cleared, including the two bytes of the readiness test.
  std::string Print(int choice, forms::Report& r, bool notes = true) {
    const StockReportChoices choices = ReportChoices(listing.Entry(listing.selected));
    std::string text = choices[static_cast<std::size_t>(choice)];
    text.resize(33, ' ');
    EXPECT_TRUE(PrintStockReport(listing, choice, text, notes, r));
    return printer.printed;
  }
  // Compares with the golden file (KALMIRA_UPDATE_GOLDEN=1 rewrites it).
  void ExpectGolden(const std::string& name, const std::string& printed) {
    const std::string path = std::string(KALMIRA_TEST_DATA) + "/" + name;
    // In update mode the comparison below reads back what was just written, so such a run checks
    // nothing about the printout itself.
    if (std::getenv("KALMIRA_UPDATE_GOLDEN") != nullptr) WriteBytes(path, printed);
    EXPECT_EQ(printed, ReadBytes(path)) << name;
  }

  testing::ScratchDir dir;
  testing::RecordingPlatform platform;
  ScriptedPrinter printer;
  ColourSet colours;
  StockListing listing;
};

TEST_F(StockReportTest, ChoicesComeFromTheHighlightedEntry) {
  const StockReportChoices c = ReportChoices(listing.Entry(3));
  EXPECT_EQ(c[0], "1");
  EXPECT_EQ(c[1], "Item 103                 ");
  EXPECT_EQ(c[2], "Dept=Greens  ");
  EXPECT_EQ(c[3], "Vendor=Dutch     ");
  EXPECT_EQ(c[4], "Dept=Greens & Vendor=Dutch     ");
  EXPECT_EQ(c[5], "All Stock items");
  EXPECT_EQ(c[6], "All with $0 unit cost");
  // The padding differs from that of c[3] and the choice is still found. A text that is only the
  // start of a choice is not, and gives 0, which is also the index of the first choice.
  EXPECT_EQ(FindReportChoice(c, "Vendor=Dutch                     "), 3);
  EXPECT_EQ(FindReportChoice(c, "All Stock items"), 5);
  EXPECT_EQ(FindReportChoice(c, "All Stock"), 0);
}

// Margins 2 and 3 on 60-line pages: page 1 holds the title, the column lines and 14
// items (item 103 with its one note), up to line 51; item 115 with three notes needs six
// lines and moves to page 2 although a plain item would still fit. Every page ends with the page number as its
// 59th line and a form feed.
TEST_F(StockReportTest, AllItemsWithMarginsAndHeadingsOnAllPages) {
  forms::Report r = MarginReport(true);
  const std::string printed = Print(5, r);
  ASSERT_EQ(printed.substr(0, 2), " \b");  // the readiness test
  const std::vector<std::string> pages = Split(printed.substr(2), "\f");
  ASSERT_EQ(pages.size(), 3u);
  EXPECT_EQ(pages[2], "");
  for (int p = 0; p < 2; ++p) {
    // The page number line ends in a lone "\r" before the form feed, so 58 separators give 59
    // parts and the "\r" stays on the last one.
    const std::vector<std::string> lines = Split(pages[p], "\n\r");
    ASSERT_EQ(lines.size(), 59u) << p;  // 58 lines and the page number line
    EXPECT_EQ(lines[58], std::string(36, ' ') + "Page  " + std::to_string(p + 1) + "\r");
    EXPECT_EQ(lines[0], "");
    EXPECT_EQ(lines[1], "");
  }
  const std::vector<std::string> page1 = Split(pages[0], "\n\r");
  EXPECT_EQ(page1[2], "Report date 12-22-26     Stock item(s): All Stock items                  ");
  // After two margin lines come the title, an empty line and four column lines, so item 101 starts
  // at index 8. Items take three lines and item 103 takes four: item 104 starts at 18 and item 114
  // at 18 + 10 * 3 = 48.
  EXPECT_EQ(page1[48].substr(0, 8), "Item 114");
  const std::vector<std::string> page2 = Split(pages[1], "\n\r");
  EXPECT_EQ(page2[2], "|----- Description -----|    |-Vendor-|    |-Dept-|    |-Date-|");
  // Page 2 repeats the four column lines but not the title, so its first item starts at 2 + 4 = 6,
  // and the first note follows the item's two lines at 8.
  EXPECT_EQ(page2[6].substr(0, 8), "Item 115");
  EXPECT_EQ(page2[8], std::string(9, ' ') + "First note of item 115" + std::string(31, ' '));
  ExpectGolden("stock_all_margins_2_3_headings_A.prn", printed);
}

TEST_F(StockReportTest, HeadingsOnTheFirstPageOnlyAndWithoutNotes) {
  forms::Report r = MarginReport(false);
  const std::string printed = Print(5, r, false);
  const std::vector<std::string> pages = Split(printed.substr(2), "\f");
  ASSERT_EQ(pages.size(), 3u);
  const std::vector<std::string> page2 = Split(pages[1], "\n\r");
  // With no headings on page 2 the item comes straight after the top margin. Without notes item
  // 115 needs only three lines and stays on page 1.
  EXPECT_EQ(page2[2].substr(0, 8), "Item 116");  // page 1 takes 15 plain items
  EXPECT_EQ(printed.find("note"), std::string::npos);
  ExpectGolden("stock_all_margins_2_3_headings_F.prn", printed);
}

TEST_F(StockReportTest, OneItemHasNoPageNumber) {
  listing.selected = 15;
  forms::Report r(colours);
  const std::string printed = Print(1, r);
  EXPECT_EQ(printed.find("Page"), std::string::npos);
  ASSERT_FALSE(printed.empty());
  EXPECT_EQ(printed.back(), '\f');
  // Title, empty line, 4 column lines, 2 item lines, 3 notes, empty line; then the form feed.
  const std::vector<std::string> lines = Split(printed.substr(2), "\n\r");
  // Twelve lines, each closed by "\n\r", leave the form feed as a thirteenth part.
  ASSERT_EQ(lines.size(), 13u);
  EXPECT_EQ(lines[12], "\f");
  EXPECT_EQ(printer.jobsEnded, 1);
  ExpectGolden("stock_one_item.prn", printed);
}

TEST_F(StockReportTest, DepartmentAndVendorChoicesIgnoreCase) {
  listing.selected = 1;  // "roses", Local
  forms::Report r(colours);
  const std::string dept = Print(2, r);
  for (int i = 1; i <= 20; ++i) {
    const bool roses = i % 2 == 0 || i % 4 == 1;
    EXPECT_EQ(dept.find("Item " + std::to_string(100 + i)) != std::string::npos, roses) << i;
  }
  printer.printed.clear();
  forms::Report both(colours);
  listing.selected = 3;  // Greens, Dutch
  const std::string printed = Print(4, both);
  for (int i = 1; i <= 20; ++i) {
    // Vendor and department must both match: of the Dutch items 3, 6, 9, 12, 15 and 18 only 3 and
    // 15 are Greens.
    const bool match = i % 3 == 0 && i % 2 == 1 && i % 4 != 1;
    EXPECT_EQ(printed.find("Item " + std::to_string(100 + i)) != std::string::npos, match) << i;
  }
}

TEST_F(StockReportTest, ZeroCostItemsOrTheirMessage) {
  forms::Report r(colours);
  const std::string printed = Print(6, r);
  EXPECT_NE(printed.find("Item 107"), std::string::npos);
  EXPECT_NE(printed.find("Item 112"), std::string::npos);
  EXPECT_EQ(printed.find("Item 101"), std::string::npos);

  // Without such an item nothing is printed and the message is shown for 36 ticks.
  std::string all = Catalogue();
  for (int i : {7, 12}) {
    // Records are 257 bytes long and item i starts at (i - 1) * 257, so item 7 is at 1542.
    std::string rec = all.substr(static_cast<std::size_t>(i - 1) * 257, 257);
    StockRecord item = DecodeStockRecord(rec);
    item.UNITCOST = 0.5;
    all.replace(static_cast<std::size_t>(i - 1) * 257, 257, EncodeStockRecord(item));
  }
  // The listing is not loaded again, so the report has to see the new costs in the file when it
  // prints.
  WriteBytes("STOCK.DAT", all);
  printer.printed.clear();
  forms::Report none(colours);
  EXPECT_EQ(Print(6, none), " \b");
  EXPECT_TRUE(platform.Showed("No $0 cost items found."));
  // The count is still that of the first printout: a report without items ends no job, although it
  // returns true.
  EXPECT_EQ(printer.jobsEnded, 1);
}

TEST_F(StockReportTest, TheSelectionFollowsThePrintedItemAndIsPutBack) {
  listing.selected = 3;
  // An undisturbed run gives both the expected bytes and the place of item 109 in them.
  const std::string before = [&] {
    forms::Report r(colours);
    return Print(3, r);  // the Dutch items: 103, 106, 109 ...
  }();
  const std::size_t at = before.find("Item 109") - 0;
  printer.printed.clear();
  // Refuse the first character of item 109: the prompt shows while it is selected.
  printer.RefuseAt(at);
  platform.Check([&] { EXPECT_EQ(listing.selected, 9); }).Key(kEnter);
  forms::Report r(colours);
  EXPECT_EQ(Print(3, r), before);  // resumed without a character twice
  EXPECT_EQ(listing.selected, 3);
  // Shows that the prompt did come up and the check inside the script ran; otherwise its steps
  // would be left over.
  EXPECT_TRUE(platform.Exhausted());
}

TEST_F(StockReportTest, ACancelStopsMidPageWithoutAFormFeed) {
  printer.RefuseAt(1000);
  platform.Key(kEsc);
  forms::Report r(colours);
  // The choice number 5 selects the items here; the text can stay blank.
  std::string text(33, ' ');
  EXPECT_FALSE(PrintStockReport(listing, 5, text, true, r));
  EXPECT_EQ(printer.printed.size(), 1000u);
  EXPECT_EQ(printer.printed.find('\f'), std::string::npos);
  EXPECT_EQ(printer.jobsAbandoned, 1);
  EXPECT_EQ(listing.selected, 1);
}

TEST_F(StockReportTest, ThePrintFormSavesItsSettingsAtF10AndPrintsTheChosenReport) {
  listing.selected = 2;
  std::vector<Cell> before;
  // The screen before the form opens, compared at the end to show that the form puts back what it
  // covered.
  SaveRect(1, 1, 25, 80, before);
  // Nothing runs here: the steps are queued and are played when PrintStockItems below asks for
  // keys.
  platform
      .Check([&] {
        EXPECT_EQ(platform.Text(8, 24, 33), "Item 102                         ");
        EXPECT_EQ(platform.Text(10, 51, 2), " 0");
        EXPECT_EQ(platform.Text(12, 51, 2), "60");
        EXPECT_EQ(platform.Text(14, 51, 1), "Y");
        EXPECT_EQ(platform.Text(17, 51, 1), "A");
        EXPECT_EQ(platform.Text(19, 51, 1), "1");
      })
      .Key(kEnter)  // opens the report choices
      .Key(kDown).Key(kDown).Key(kDown).Key(kDown)
      .Key(kEnter)  // "All Stock items"
      .Check([&] { EXPECT_EQ(platform.Text(8, 24, 15), "All Stock items"); })
      .Key(kTab).Keys("2").Key(kTab).Keys("3").Key(kTab)
      .Key(kF10)
      .Check([&] {
        EXPECT_NE(printer.printed.find("Stock item(s): All Stock items"), std::string::npos);
        EXPECT_NE(printer.printed.find("Page  2"), std::string::npos);
        EXPECT_EQ(listing.selected, 2);
      })
      .Key(kEsc);
  PrintStockItems(listing, colours);
  const std::string setup = ReadBytes("SETUP.DAT");
  ASSERT_EQ(setup.size(), 54u);
  EXPECT_EQ(setup[0], 1);  // the sort choice is left as it was
  // SetUp left zeros in all these bytes, so F10 stores the two margins typed above and also the
  // fields that were only shown: 60, Y, A and 1.
  EXPECT_EQ(setup[2], 2);
  EXPECT_EQ(setup[4], 3);
  EXPECT_EQ(setup[6], 60);
  EXPECT_EQ(setup[8], 'Y');
  EXPECT_EQ(setup[9], 'A');
  EXPECT_EQ(setup[52], 1);
  std::vector<Cell> after;
  SaveRect(1, 1, 25, 80, after);
  EXPECT_EQ(after, before);
  EXPECT_TRUE(platform.Exhausted());
}

TEST_F(StockReportTest, EscLeavesThePrintFormWithoutSaving) {
  ::unlink("SETUP.DAT");
  // Types a new top margin first, so there is a changed value for Esc to drop.
  platform.Keys("\t4").Key(kEsc);
  PrintStockItems(listing, colours);
  EXPECT_EQ(ReadBytes("SETUP.DAT"), "");  // created empty, not written
  EXPECT_EQ(printer.printed, "");
}

// A catalogue of 7,000 items sorted by department, vendor and description: the
// printouts keep the bytes (here their digests and sizes) that the item-by-item writer
// gave, for every mix of margins, headings, notes and choices, and a refusal deep in
// the report still shows the prompt while the item it falls in is selected.
class LargeStockReportTest : public StockReportTest {
 protected:
  // The base class runs first for the platform, printer and screen. Its 20-item listing is then
  // replaced, so the stock and the sort choice must both be written before the second load.
  void SetUp() override {
    StockReportTest::SetUp();
    testing::WriteGeneratedStock(7000, 11);
    std::string setup(54, '\0');
    setup[0] = 5;  // Dept/Vendor/Description
    WriteBytes("SETUP.DAT", setup);
    LoadStockListing(listing);
  }
};

TEST_F(LargeStockReportTest, PrintoutsKeepTheirBytes) {
  struct Case {
    int choice, selected, top, bottom, lines;
    bool allPages, notes;
    std::size_t size;
    std::uint64_t digest;
  };
  // For choices 2 and 3 the selected entry decides which items print; for 5 and 6 it only has to
  // be put back. The sizes include the two bytes of the readiness test.
  const Case cases[] = {
      {5, 1, 2, 3, 60, true, true, 1846318, 0x7f0160e61dd649d8ULL},
      {2, 40, 0, 6, 55, false, false, 169346, 0x7997e86910a61029ULL},
      {6, 1, 1, 0, 100, true, true, 249591, 0xc0834e2aa16ec866ULL},
      {3, 3000, 6, 6, 66, true, true, 383217, 0x7cf8ad3c2acdbfa0ULL},
  };
  for (const Case& c : cases) {
    printer.printed.clear();
    listing.selected = c.selected;
    forms::Report r(colours);
    r.topMargin = c.top;
    r.bottomMargin = c.bottom;
    r.linesPerPage = c.lines;
    r.headingsOnAllPages = c.allPages;
    const std::string printed = Print(c.choice, r, c.notes);
    EXPECT_EQ(printed.size(), c.size) << c.choice;
    EXPECT_EQ(testing::Digest(printed), c.digest) << c.choice;
    EXPECT_EQ(listing.selected, c.selected);
  }
}

TEST_F(LargeStockReportTest, ARefusalDeepInTheReportResumesWithTheItemSelected) {
  forms::Report first(colours);
  const std::string before = Print(5, first);
  printer.printed.clear();
  const std::int32_t k = 5001;
  const std::string descr(EntryText(listing.Entry(k), entry_offsets::ITMDESCR, 25));
  // The line break in the search ties the description to the start of a line, and + 2 steps over
  // it, so the refused byte is the description's first character.
  const std::size_t at = before.find("\n\r" + descr) + 2;
  // A failed search gives npos, and npos + 2 wraps round to 1, so the check compares with that sum
  // and not with npos.
  ASSERT_NE(at, std::string::npos + 2);
  printer.RefuseAt(at);
  platform.Check([&] { EXPECT_EQ(listing.selected, k); }).Key(kEnter);
  forms::Report r(colours);
  // Compared inside EXPECT_TRUE, so a failure does not write out both whole printouts.
  EXPECT_TRUE(Print(5, r) == before);  // resumed without a character twice
  EXPECT_EQ(listing.selected, 1);

  // Cancelled there, the printout stops at that byte.
  printer.printed.clear();
  // A refusal holds once, since the resumed run above got past this byte, so it has to be set
  // again.
  printer.RefuseAt(at);
  platform.Check([&] { EXPECT_EQ(listing.selected, k); }).Key(kEsc);
  forms::Report cancelled(colours);
  std::string text = "All Stock items";
  text.resize(33, ' ');
  // Called directly because Print expects success, while a cancelled report returns false.
  EXPECT_FALSE(PrintStockReport(listing, 5, text, true, cancelled));
  EXPECT_TRUE(printer.printed == before.substr(0, at));
  EXPECT_EQ(listing.selected, 1);
  EXPECT_TRUE(platform.Exhausted());
}

}  // namespace
}  // namespace kalmira::stock
