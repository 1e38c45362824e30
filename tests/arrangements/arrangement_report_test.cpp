#include "arrangements/arrangement_report.h"

#include <gtest/gtest.h>

#include "arrangements/arrangement_test_support.h"
#include "console/input.h"
#include "console/printer.h"
#include "console/scripted_printer.h"
#include "data/settings.h"
#include "forms/scripted_screen.h"
#include "support/fixture_bytes.h"
#include "support/printout.h"
#include "support/temp_dir.h"

namespace kalmira::arrangements {
namespace {

using namespace console;
using testing::Pages;
using testing::PageNumberLine;

constexpr const char* kReady = " \b";  // the readiness test's blank and backspace

// The first line of the summary block of "Bouquet nn".
std::string Block(int n) {
  char name[32];
  std::snprintf(name, sizeof name, "Bouquet %02d", n);
  return "  " + testing::Pad(name, 25);
}

class ArrangementReportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetPrinterDevice(1, &printer);
    screen.platform.SetToday(2024, 3, 15);
    data::CurrentSettings() = data::Settings{};
    // 12 roses at 1.1111 and a vase at 2.50 make 15.8332.
    testing::WriteBytes("STOCK.DAT", fixture::StockFile({{"Rose red", "ROSES", "stem", 1.1111},
                                                         {"Vase", "GLASS", "each", 2.5},
                                                         {"Fern", "GREENS", "bunch", 0.35}}));
  }
  void TearDown() override { SetPrinterDevice(1, nullptr); }

  void WriteArrangements(const std::vector<data::ArrangementRecord>& records) {
    testing::WriteBytes("ARRNG.DAT", fixture::ArrangementFile(records));
    LoadArrangementListing(listing);
  }
  // Twenty arrangements without notes, alternately of two departments.
  void WriteTwenty() {
    std::vector<data::ArrangementRecord> records;
    for (int i = 1; i <= 20; ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "Bouquet %02d", i);
      records.push_back(fixture::Arrangement(i, name, {{1, static_cast<float>(i)}, {2, 1}}, "WEDDING", 1, 100));
    }
    WriteArrangements(records);
  }
  std::string Print(int choice, bool detail, bool notes = true) {
    ArrangementReportOptions o;
    o.choice = choice;
    o.reportText = ArrangementReportChoicesOf(listing.Entry(listing.selected))[static_cast<std::size_t>(choice)];
    o.detail = detail;
    o.notes = notes;
    EXPECT_TRUE(PrintArrangementReport(listing, o, report));
    return printer.printed;
  }

  testing::TempDirectory dir;
  testing::ScriptedScreen screen;
  ScriptedPrinter printer;
  ColourSet colours;
  forms::Report report{colours};
  ArrangementListing listing;
};

TEST_F(ArrangementReportTest, SummaryOfTwentyPutsSeventeenBlocksOnPageOneAndThreeUnderTheColumnsOfPageTwo) {
  WriteTwenty();
  const std::string printed = Print(3, false);
  testing::ExpectGolden(KALMIRA_TEST_DATA, "arrangement_summary_20.prn", printed);

  ASSERT_EQ(printed.substr(0, 2), kReady);
  const auto pages = Pages(printed.substr(2));
  ASSERT_EQ(pages.size(), 2u);  // and nothing after the last form feed
  for (int p = 0; p < 2; ++p) {
    ASSERT_EQ(pages[p].size(), 59u) << p;  // 58 lines, then the page number line as line 59
    EXPECT_EQ(pages[p][58], PageNumberLine(p + 1));
  }
  EXPECT_EQ(pages[0][0].substr(0, 27), "  Report date 03-15-24     ");
  EXPECT_EQ(pages[0][0].substr(27), "Arrangement(s): All Arrangements");
  EXPECT_EQ(pages[0][6], Block(01));
  EXPECT_EQ(pages[0][54], Block(17));
  EXPECT_EQ(pages[0][57], "");  // the one empty line before the page number
  EXPECT_EQ(pages[1][0].substr(0, 12), "  |----- Des");  // column lines only on page 2
  EXPECT_EQ(pages[1][4], Block(18));
  EXPECT_EQ(pages[1][10], Block(20));
}

TEST_F(ArrangementReportTest, MarginsTwoAndThreeWithHeadingsOnTheFirstPageOnly) {
  WriteTwenty();
  report.topMargin = 2;
  report.bottomMargin = 3;
  report.headingsOnAllPages = false;
  const std::string printed = Print(3, false);
  testing::ExpectGolden(KALMIRA_TEST_DATA, "arrangement_summary_margins.prn", printed);

  const auto pages = Pages(printed.substr(2));
  ASSERT_GE(pages.size(), 2u);
  // Page 1: two margin lines, six heading lines, then blocks while 3 + L + 3 < 60.
  EXPECT_EQ(pages[0][0], "");
  EXPECT_EQ(pages[0][1], "");
  EXPECT_EQ(pages[0][2].substr(0, 13), "  Report date");
  EXPECT_EQ(pages[0][8], Block(01));
  EXPECT_EQ(pages[0][8 + 3 * 14], Block(15));
  // Page 2 starts with the margin and goes straight on with the next block.
  EXPECT_EQ(pages[1][0], "");
  EXPECT_EQ(pages[1][1], "");
  EXPECT_EQ(pages[1][2], Block(16));
  for (std::size_t p = 0; p + 1 < pages.size(); ++p) {
    ASSERT_EQ(pages[p].size(), 59u) << p;
    EXPECT_EQ(pages[p][58], PageNumberLine(static_cast<int>(p) + 1));
  }
}

TEST_F(ArrangementReportTest, DetailPrintsOnePageEachWithOverprintedQuantitiesAndNoPageNumber) {
  data::ArrangementRecord a = fixture::Arrangement(1, "Dozen roses", {{1, 12}, {2, 1}}, "WEDDING", 1, 100);
  a.Note2 = "Keep cool";
  data::ArrangementRecord b = fixture::Arrangement(2, "Fern wreath", {{3, 40}}, "wedding", 0, 100);
  WriteArrangements({a, b});
  const std::string printed = Print(2, true);  // "Dept=WEDDING" takes "wedding" too
  testing::ExpectGolden(KALMIRA_TEST_DATA, "arrangement_detail.prn", printed);

  const auto pages = Pages(printed.substr(2));
  ASSERT_EQ(pages.size(), 2u);
  const std::vector<std::string>& roses = pages[1];  // sorted by department, each run by description
  EXPECT_EQ(roses[3], "     Description: Dozen roses              ");
  EXPECT_EQ(roses[8], " Rose red                   ROSES        12.00  stem        $1.1111    $13.3332");
  EXPECT_EQ(roses[11], "                                                Total defined cost:    $15.8332");
  // The label ends in a lone carriage return, so the quantity prints on the same line.
  EXPECT_EQ(roses[14], std::string(48, ' ') + "each(s) (gross)\r" + std::string(66, ' ') + ":      1.0");
  EXPECT_EQ(roses[16], std::string(50, ' ') + "each(s) (net)\r" + std::string(66, ' ') + ":      1.0");
  EXPECT_EQ(roses[17], "                                       Cost per net usable each   :    $15.8332");
  EXPECT_EQ(roses[20], "   " + testing::Pad("Keep cool", 74));
  EXPECT_EQ(roses.back(), "");  // a form feed and no page number line
  // A total quantity of 0 gives a cost per net usable unit of $0.
  EXPECT_EQ(pages[0][16], "                                       Cost per net usable each   :     $0.0000");
}

TEST_F(ArrangementReportTest, OneArrangementHasNoPageNumberAndTheSelectionFollowsAMultiItemReport) {
  WriteTwenty();
  listing.selected = 5;
  const std::string one = Print(1, false);
  const auto pages = Pages(one.substr(2));
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_EQ(pages[0].size(), 10u);  // 6 heading lines, a block of 3, nothing after its empty line
  EXPECT_EQ(pages[0][6], Block(05));

  // A device that notes the listing's selected entry whenever a block's first line comes.
  struct Watching : ScriptedPrinter {
    ArrangementListing* listing = nullptr;
    std::vector<std::int32_t> seen;
    std::size_t Accept(std::string_view bytes, bool quick) override {
      if (bytes.substr(0, 9) == "  Bouquet") seen.push_back(listing->selected);
      return ScriptedPrinter::Accept(bytes, quick);
    }
  } watching;
  watching.listing = &listing;
  SetPrinterDevice(1, &watching);
  ArrangementReportOptions o;
  o.choice = 3;
  ASSERT_TRUE(PrintArrangementReport(listing, o, report));
  ASSERT_EQ(watching.seen.size(), 20u);
  for (std::int32_t i = 0; i < 20; ++i) EXPECT_EQ(watching.seen[static_cast<std::size_t>(i)], i + 1);
  EXPECT_EQ(listing.selected, 5);
}

TEST_F(ArrangementReportTest, NotesMoveABlockToTheNextPageWhenItNoLongerFits) {
  std::vector<data::ArrangementRecord> records;
  for (int i = 1; i <= 17; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "Bouquet %02d", i);
    records.push_back(fixture::Arrangement(i, name, {{1, 1}}));
  }
  records[16].Note1 = "one";
  records[16].Note3 = "three";
  WriteArrangements(records);
  // 16 blocks end at line 54; the 17th needs 5 lines: 55 + 5 >= 60 moves it.
  auto pages = Pages(Print(3, false).substr(2));
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_EQ(pages[1][4], Block(17));
  EXPECT_EQ(pages[1][6], "   " + testing::Pad("one", 74));
  printer.printed.clear();
  // Without notes it stays on page 1.
  pages = Pages(Print(3, false, false).substr(2));
  EXPECT_EQ(pages[0][54], Block(17));
}

TEST_F(ArrangementReportTest, TheFormSavesItsSettingsOnF10AndPrintsAgainUntilEsc) {
  WriteTwenty();
  listing.selected = 2;
  // Summary of "Bouquet 02" alone, then D for detail, printed again, then Esc.
  screen.platform.Key(kF10).Key(kTab).Key(kTab).Key(kTab).Key(kTab).Key(' ').Key(kF10).Key(kEsc);
  PrintArrangements(listing, colours);
  const auto jobs = printer.jobsEnded;
  EXPECT_EQ(jobs, 2);
  const auto pages = Pages(printer.printed.substr(2));
  EXPECT_EQ(pages[0][6], Block(02));
  EXPECT_NE(printer.printed.find("     Description: Bouquet 02"), std::string::npos);
  const std::string setup = testing::ReadBytes("SETUP.DAT");
  ASSERT_EQ(setup.size(), 54u);
  EXPECT_EQ(setup[16], 60);   // lines per page default stored
  EXPECT_EQ(setup[18], 'D');  // the detail choice saved with the second F10
  EXPECT_EQ(setup[23], 'Y');
  EXPECT_EQ(setup[24], 'A');
  EXPECT_EQ(setup[52], 1);
}

TEST_F(ArrangementReportTest, EscLeavesWithoutSavingAndWithoutPrinting) {
  WriteTwenty();
  screen.platform.Key(kEsc);
  PrintArrangements(listing, colours);
  EXPECT_EQ(printer.printed, "");
  EXPECT_EQ(testing::ReadBytes("SETUP.DAT"), "");  // created empty, never written
  EXPECT_TRUE(std::filesystem::exists("SETUP.DAT"));
}

}  // namespace
}  // namespace kalmira::arrangements
