/*
 * Tests the mix order sheet at three levels: its text lines and blocks, its window on screen, and
 * its printed pages. Small builders encode stock and product records, the tests write them as data
 * files, and LoadOrderSheet or ProductMixFiles then works from those files. Screen tests queue
 * keys and checks on the recording platform first and run them with one ProductMixFiles call, so a
 * script has to end with enough Esc keys to leave every screen. The platform, settings, picker
 * highlight and printer device are process-wide, so they are reset or detached around the tests.
 */
#include "mix/order_sheet_screen.h"

#include <gtest/gtest.h>

#include <random>

#include "console/input.h"
#include "console/masks.h"
#include "console/printer.h"
#include "console/scripted_printer.h"
#include "console/video.h"
#include "data/arrangement_file.h"
#include "data/order_sheet.h"
#include "data/product_file.h"
#include "data/settings.h"
#include "data/stock_file.h"
#include "mix/mix_files.h"
#include "mix/mix_screen.h"
#include "mix/mix_window.h"
#include "mix/product_picker.h"
#include "support/fixture_bytes.h"
#include "support/mix_records.h"
#include "support/recording_platform.h"

namespace kalmira::mix {
namespace {

using namespace console;
using namespace data;
using testing::MixRecord;
using testing::Pad;
using testing::ReadBytes;
using testing::WriteBytes;

// A stock item bought as purchase units of packCnt packs of cntPerPk usage units at
// yield %, its UNITCOST as the form computes it.
std::string Stock(std::int32_t n, std::string_view descr, std::string_view vendor, float packCnt, float cntPerPk,
                  float yield, double cost) {
  StockRecord r;
  r.INGRNUM = n;
  r.ITMDESCR = Pad(descr, 25);
  r.VENDOR = Pad(vendor, 10);
  r.USEDBY = Pad("stem", 7);
  r.PACKUNIT = Pad("bunch", 7);
  r.PURCUNIT = Pad("box", 7);
  r.PACKCNT = packCnt;
  r.CNTPERPK = cntPerPk;
  r.YIELD = yield;
  r.PURCCOST = cost;
  // Yield is a percentage, so 70 for a box of 4 x 25 at 90 gives 70 / 4 / 25 / 0.9 = 0.7778 a
  // stem. Pack count, count per pack and yield must all be non-zero here.
  r.UNITCOST = cost / packCnt / cntPerPk / (yield / 100.0);
  return EncodeStockRecord(r);
}

std::string Product(std::int32_t n, std::string_view descr, double price,
                    std::vector<std::tuple<std::int16_t, std::int32_t, float>> lines) {
  // Each tuple is source, item number and quantity, where source 1 means a stock item and 2 an
  // arrangement. The list must fit the record's line arrays, as the loop copies every tuple it is
  // given.
  ProductRecord r;
  r.MNum = n;
  r.MDescrip = Pad(descr, 25);
  r.CurrPrc = price;
  for (std::size_t i = 0; i < lines.size(); ++i) std::tie(r.MSrc[i], r.MItem[i], r.MQty[i]) = lines[i];
  return EncodeProductRecord(r);
}

class OrderSheetScreenTest : public ::testing::Test {
 protected:
  // Settings, highlight, mouse and screen outlive a single test, so each one starts from the same
  // state whatever ran before it.
  void SetUp() override {
    SetPlatform(&platform);
    CurrentSettings() = Settings{};
    PickerHighlight() = 1;
    MouseReset();
    ClearScreen(31);
  }
  // The platform is a member of the fixture, which is destroyed after TearDown, so the global
  // pointer has to be cleared here or it would dangle.
  void TearDown() override { SetPlatform(nullptr); }

  // Roses from FLORAMART ($70.00 a box of 4 bunches x 25 at 90 %) and fern from GREENCO
  // ($30.00 a box of 10 bunches x 20), one product of 9 roses and 2 fern.
  void SmallCatalogue() {
    WriteBytes("STOCK.DAT", Stock(1, "Roses red", "FLORAMART", 4, 25, 90, 70) +
                                Stock(2, "Fern", "GREENCO", 10, 20, 100, 30));
    WriteBytes("PROD.DAT", Product(1, "Nine roses", 40, {{1, 1, 9}, {1, 2, 2}}));
  }

  testing::ScratchDir dir;
  testing::RecordingPlatform platform;
  ColourSet colours;
};

TEST_F(OrderSheetScreenTest, LinesOfAWorkedSheet) {
  SmallCatalogue();
  // A mix record takes name, quantity and product number. 11 of product 1 need 11 x 9 = 99 roses
  // and 11 x 2 = 22 fern.
  WriteBytes("T.MMX", MixRecord("Nine roses", 11, 1));
  MixFile mix;
  const OrderSheet sheet = LoadOrderSheet("T.MMX", mix);
  ASSERT_EQ(sheet.vendors.size(), 2u);
  // 99 stems: 5 bunches of 22.5, 2 boxes of 90; 22 fronds: 2 bunches, 1 box.
  EXPECT_EQ(OrderItemLines(sheet.vendors[0].items[0]),
            (std::vector<std::string>{
                "Roses red                      99.00 stem         5 bunch       2 box       ",
                "    1 bunch = 22.50, 1 box = 90.00                       $140.00      $77.00"}));
  // The two amounts are purchase and usage cost: 2 whole boxes at $70.00 make $140.00, while 99
  // stems at 0.7778 make $77.00.
  EXPECT_EQ(OrderVendorTotalLine(sheet.vendors[0]),
            "    Total FLORAMART                                      $140.00      $77.00");
  // Fern adds one box at $30.00 and 22 x 0.15 = $3.30 of usage, which gives 140 + 30 = 170 and
  // 77.00 + 3.30 = 80.30.
  EXPECT_EQ(OrderGrandTotalLine(sheet),
            "GRAND TOTAL  2 items from 2 vendors                      $170.00      $80.30");
  EXPECT_EQ(OrderDefinedCostLine(sheet),
            "Total defined cost of the mix, to compare with the usage cost         $80.30");
  const auto blocks = OrderVendorBlocks(sheet);
  ASSERT_EQ(blocks.size(), 2u);
  EXPECT_EQ(blocks[0].front().text, "VENDOR  FLORAMART");
  EXPECT_TRUE(blocks[0].front().heading);
  EXPECT_EQ(blocks[0].size(), 5u);  // heading, the item's two lines, the total and a blank
  EXPECT_TRUE(OrderNoteBlocks(sheet).empty());
}

TEST_F(OrderSheetScreenTest, AnItemThatCannotBeConvertedAndALongNote) {
  // The sheet is filled in by hand, so this covers the formatting alone, with no files or cost
  // calculation behind it.
  OrderSheet sheet;
  OrderItem ribbon;
  ribbon.description = Pad("Ribbon", 25);
  ribbon.usedBy = Pad("yard", 7);
  ribbon.usage = 3;
  ribbon.usageCost = 0.3;
  ribbon.unconverted = "cannot be converted: usage per pack or yield 0";
  // An empty vendor name prints as "(no vendor)". The figures are purchase cost 0, usage cost 0.30
  // and one item without a purchase cost, which the total line has to mention because its purchase
  // sum leaves that item out.
  sheet.vendors.push_back(OrderVendor{"", {ribbon}, 0, 0.3, 1});
  sheet.notes = {std::string(60, 'x') + " and more words than one line can hold, so it wraps"};
  EXPECT_EQ(OrderItemLines(ribbon),
            (std::vector<std::string>{
                "Ribbon                          3.00 yard                                   ",
                "    cannot be converted: usage per pack or yield 0                     $0.30"}));
  // 52 characters cover the label and its remark only; the cost columns after them are not
  // compared.
  EXPECT_EQ(OrderVendorTotalLine(sheet.vendors[0]).substr(0, 52),
            "    Total (no vendor), 1 item without purchase cost ");
  const auto notes = OrderNoteBlocks(sheet);
  ASSERT_EQ(notes.size(), 1u);
  // The heading plus two wrapped lines. The first holds 75 characters, and " than" would take it
  // to 80, past the sheet's 76 columns; the continuation is indented by two.
  ASSERT_EQ(notes[0].size(), 3u);
  EXPECT_EQ(notes[0][0].text, "NOT ON THE ORDER");
  EXPECT_EQ(notes[0][1].text, std::string(60, 'x') + " and more words");
  EXPECT_EQ(notes[0][2].text, "  than one line can hold, so it wraps");
}

TEST_F(OrderSheetScreenTest, F8ShowsTheSheetScrollsAndEscReturnsToTheUnchangedMix) {
  // 12 stock items from 3 vendors: more lines than the window's 16 rows.
  std::string stock;
  std::vector<std::tuple<std::int16_t, std::int32_t, float>> lines;
  // i % 3 deals four items to each vendor, so a vendor block is 1 + 4 x 2 + 1 + 1 = 11 lines and
  // the sheet 33. VENDOR0 gets items 3, 6, 9 and 12, which is why "Item 13" comes first under it.
  for (int i = 1; i <= 12; ++i) {
    stock += Stock(i, "Item " + std::to_string(10 + i), "VENDOR" + std::to_string(i % 3), 4, 25, 90, 70);
    lines.emplace_back(1, i, 1.0f);
  }
  WriteBytes("STOCK.DAT", stock);
  WriteBytes("PROD.DAT", Product(1, "Everything", 99, lines));
  const std::string bytes = MixRecord("Everything", 2, 1);
  WriteBytes("BIG.MMX", bytes);
  std::string mixRow;
  // Nothing runs yet: keys and checks are only queued, and ProductMixFiles below consumes them in
  // order. The row saved here, before F8, is the reference for what must reappear once the sheet
  // closes.
  platform.Key(kEnter)
      .Check([&] { mixRow = platform.Text(5, 2, 77); })
      .Key(kF8)
      .Check([&] {
        EXPECT_NE(platform.Text(1, 1, 80).find(" Order sheet (F8): BIG.MMX "), std::string::npos);
        EXPECT_EQ(platform.Text(2, 3, 76), OrderColumnHeader());
        EXPECT_EQ(platform.Text(5, 3, 16), "VENDOR  VENDOR0 ");
        EXPECT_EQ(platform.Text(6, 3, 25), Pad("Item 13", 25));
        EXPECT_EQ(platform.Text(20, 80, 1), "\x19");  // more below
        // Row 22 lies below the scrolling rows 5 to 20, so the grand total shows even while the
        // list is at its top.
        EXPECT_EQ(platform.Text(22, 3, 35), "GRAND TOTAL  12 items from 3 vendor");
        EXPECT_EQ(platform.Text(24, 3, static_cast<int>(kMixWindowKeyLine.size())), kMixWindowKeyLine);
      })
      .Key(kDown)
      .Check([&] {
        EXPECT_EQ(platform.Text(5, 3, 25), Pad("Item 13", 25));
        EXPECT_EQ(platform.Text(5, 80, 1), "\x18");  // more above
      })
      .Key(kEnd)
      .Check([&] { EXPECT_EQ(platform.Text(19, 3, 15), "    Total VENDO"); })
      .Key(kHome)
      .Check([&] { EXPECT_EQ(platform.Text(5, 3, 16), "VENDOR  VENDOR0 "); })
      .Key(kEsc)
      .Check([&] {
        // The first Esc closes only the sheet, so the mix row it covered must be back; the two
        // that follow leave the mix and the file list.
        EXPECT_EQ(platform.Text(5, 2, 77), mixRow);
        EXPECT_EQ(platform.Text(1, 1, 80).find("Order sheet"), std::string::npos);
      })
      .Key(kEsc)
      .Key(kEsc);
  ProductMixFiles(colours);
  // Compares the raw bytes, so even a rewrite of the mix with altered contents would fail.
  EXPECT_EQ(ReadBytes("BIG.MMX"), bytes);
  EXPECT_TRUE(platform.Exhausted());
}

// F10 prints with the mix report's 66-line pages: the title on page 1, the column
// header on every page, a vendor's total never apart from its last item, each page
// ending with its page number line and a form feed.
TEST_F(OrderSheetScreenTest, F10PrintsPagesWithTheHeaderOnEachAndTotalsKeptWithTheirVendor) {
  std::string stock;
  std::vector<std::tuple<std::int16_t, std::int32_t, float>> lines;
  for (int i = 1; i <= 30; ++i) {
    // 29 items go to V0 and the last to V1, so V0's block is too long for one page and has to
    // break near its end.
    stock += Stock(i, "Item " + std::to_string(10 + i), i < 30 ? "V0" : "V1", 4, 25, 90, 70);
    lines.emplace_back(1, i, 1.0f);
  }
  WriteBytes("STOCK.DAT", stock);
  WriteBytes("PROD.DAT", Product(1, "Everything", 99, lines));
  WriteBytes("BIG.MMX", MixRecord("Everything", 1, 1));
  ScriptedPrinter printer;
  SetPrinterDevice(1, &printer);
  platform.Key(kEnter).Key(kF8).Key(kF10).Key(kEsc).Key(kEsc).Key(kEsc);
  ProductMixFiles(colours);
  // The printer is a local object, so it is detached before it goes out of scope.
  SetPrinterDevice(1, nullptr);
  EXPECT_TRUE(platform.Exhausted());
  EXPECT_EQ(printer.jobsEnded, 1);

  const std::string& out = printer.printed;
  std::vector<std::vector<std::string>> pages;
  // Every page ends with a form feed, so text after the last one would not be collected as a page.
  // Lines within a page end in "\n\r", except the page number line, which the form feed ends.
  for (std::size_t start = 0, ff; (ff = out.find('\f', start)) != std::string::npos; start = ff + 1) {
    std::vector<std::string> page;
    const std::string text = out.substr(start, ff - start);
    for (std::size_t at = 0, end; (end = text.find("\n\r", at)) != std::string::npos; at = end + 2)
      page.push_back(text.substr(at, end - at));
    page.push_back(text.substr(text.rfind("\n\r") + 2));  // the page number line
    pages.push_back(page);
  }
  // Page 1 has room for the header, V0's heading and 28 of its 29 items: the last one
  // goes to page 2 with V0's total, not the total alone.
  ASSERT_EQ(pages.size(), 2u);
  // The expected headers are padded but printed lines carry no trailing blanks. For an all-blank
  // line find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole line is erased.
  auto trimmed = [](std::string line) { return line.erase(line.find_last_not_of(' ') + 1); };
  for (std::size_t p = 0; p < pages.size(); ++p) {
    const auto& page = pages[p];
    // 64 lines precede the page number. On page 1 the title, empty line and header take 5, leaving
    // at most 59; V0's heading and 28 items use 57, and the last item with its total needs 3 more.
    ASSERT_EQ(page.size(), 65u) << "page " << p + 1;
    EXPECT_EQ(page.back().find("Page"), 36u);
    const std::size_t header = p == 0 ? 2 : 0;  // the title and an empty line on page 1
    EXPECT_EQ(page[header], trimmed(OrderColumnHeader()));
    EXPECT_EQ(page[header + 1], trimmed(OrderColumnHeader2()));
    EXPECT_EQ(page[header + 2], std::string(76, '-'));
    // What follows the header starts a block: a vendor heading or an item's first line.
    const std::string& next = page[header + 3];
    EXPECT_EQ(next.rfind(p == 0 ? "VENDOR  V0" : "Item 39", 0), 0u) << next;
    // An item takes two lines, so the line two above a total must be the first line of that
    // vendor's last item. A total at the top of a page would find a header line there and fail.
    for (std::size_t k = header + 3; k < page.size(); ++k)
      if (page[k].rfind("    Total V", 0) == 0) {
        EXPECT_EQ(page[k - 2].rfind("Item ", 0), 0u) << page[k];
      }
  }
  EXPECT_NE(pages[0][0].find("ORDER SHEET  BIG.MMX  "), std::string::npos);
  EXPECT_EQ(out.find("ORDER SHEET", out.find("ORDER SHEET") + 1), std::string::npos);  // on page 1 only
  std::size_t totals = 0;
  // One total for each vendor over all pages, so the page break neither drops nor repeats one.
  for (const auto& page : pages)
    for (const auto& line : page) totals += line.rfind("    Total V", 0) == 0;
  EXPECT_EQ(totals, 2u);
  EXPECT_NE(out.find("GRAND TOTAL  30 items from 2 vendors"), std::string::npos);
}

// Many products, through stock lines and arrangements of every yield: the usage costs of
// the order sheet add up to the mix screen's total defined cost, to the cent.
TEST_F(OrderSheetScreenTest, GrandUsageCostIsTheMixScreensDefinedCost) {
  // The fixed seed makes the same build draw the same data on each run. pick returns 0 to n - 1
  // and needs a positive n.
  std::mt19937 rng(11);
  auto pick = [&rng](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  std::string stock, arrangements, products, mixFile;
  constexpr int kItems = 80, kArrangements = 25, kProducts = 120;
  // Packs run from 1 to 6, units from 5 to 24, yield from 70 to 100 and cost from 5.00 to 94.99.
  // None can be zero, so every item converts to purchase units.
  for (int i = 1; i <= kItems; ++i)
    stock += Stock(i, "Item " + std::to_string(i), "V" + std::to_string(i % 9), static_cast<float>(1 + pick(6)),
                   static_cast<float>(5 + pick(20)), static_cast<float>(70 + pick(31)), 5.0 + pick(9000) / 100.0);
  for (int a = 1; a <= kArrangements; ++a) {
    ArrangementRecord r;
    r.Number = a;
    r.RDescrip = Pad("Arrangement " + std::to_string(a), 25);
    r.RQty = static_cast<float>(1 + pick(3));
    r.RYield = static_cast<float>(60 + pick(41));
    for (int k = 0, n = 1 + pick(12); k < n; ++k) {
      // The same stock item may be drawn twice within an arrangement, and both lines count.
      // Quantities are quarters from 0.25 to 5, which a float holds exactly.
      r.LineItem[k] = 1 + pick(kItems);
      r.LineQty[k] = 0.25f * static_cast<float>(1 + pick(20));
    }
    arrangements += EncodeArrangementRecord(r);
  }
  for (int p = 1; p <= kProducts; ++p) {
    std::vector<std::tuple<std::int16_t, std::int32_t, float>> lines;
    for (int k = 0, n = 1 + pick(10); k < n; ++k) {
      // Drawn first because it decides the range of the item number: 1 to 25 for an arrangement, 1
      // to 80 for a stock item. About a third of the lines are arrangements.
      const bool arrangement = pick(3) == 0;
      lines.emplace_back(arrangement ? 2 : 1, 1 + pick(arrangement ? kArrangements : kItems),
                         0.5f * static_cast<float>(1 + pick(6)));
    }
    products += Product(p, "Product " + std::to_string(p), 30, lines);
    mixFile += MixRecord("Product " + std::to_string(p), static_cast<float>(1 + pick(12)), p);
  }
  WriteBytes("STOCK.DAT", stock);
  WriteBytes("ARRNG.DAT", arrangements);
  WriteBytes("PROD.DAT", products);
  WriteBytes("MANY.MMX", mixFile);

  MixSession session;
  session.fileName = "MANY.MMX";
  LoadMixSession(session);
  // Confirms that all 120 products were loaded, as the cost comparison would mean little on a
  // partly read mix.
  ASSERT_EQ(session.file.entries.size(), static_cast<std::size_t>(kProducts));
  MixFile mix;
  const OrderSheet sheet = LoadOrderSheet("MANY.MMX", mix);
  EXPECT_TRUE(sheet.notes.empty());
  // The defined cost must match to the last bit, whereas the usage cost is summed item by item,
  // where rounding can differ slightly, so it is compared below as formatted text.
  EXPECT_EQ(sheet.definedCost, session.totals.cost);
  // Keeps the comparisons from passing on two totals that are both zero.
  EXPECT_GT(sheet.usageCost, 1000);
  EXPECT_EQ(FormatMask(sheet.usageCost, "#####,.##"), FormatMask(session.totals.cost, "#####,.##"));
  // The cost field starts at offset 18 of the totals text and is 9 characters wide, the length of
  // the mask.
  EXPECT_EQ(MixTotalsText(session.totals).substr(18, 9), FormatMask(sheet.usageCost, "#####,.##"));
}

}  // namespace
}  // namespace kalmira::mix
