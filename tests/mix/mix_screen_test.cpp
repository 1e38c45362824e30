#include "mix/mix_screen.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

#include "console/files.h"
#include "console/input.h"
#include "console/printer.h"
#include "console/scripted_platform.h"
#include "console/scripted_printer.h"
#include "console/video.h"
#include "data/mix_analysis.h"
#include "data/mix_file.h"
#include "data/product_file.h"
#include "data/settings.h"
#include "data/stock_file.h"
#include "mix/mix_analysis_screen.h"
#include "mix/mix_files.h"
#include "mix/mix_window.h"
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

std::string StockItem(std::int32_t number, double unitCost) {
  StockRecord r;
  r.INGRNUM = number;
  r.ITMDESCR = Pad("Stock " + std::to_string(number), 25);
  r.UNITCOST = unitCost;
  return EncodeStockRecord(r);
}

// A product of one stock line of quantity 1, so that its defined cost is that item's
// unit cost.
std::string Product(std::int32_t number, std::string_view descr, std::string_view dept, double price,
                    std::int32_t stockItem) {
  ProductRecord r;
  r.MNum = number;
  r.MDescrip = Pad(descr, 25);
  r.MDept = Pad(dept, 8);
  r.CurrPrc = price;
  r.MSrc[0] = 1;
  r.MItem[0] = stockItem;
  r.MQty[0] = 1;
  return EncodeProductRecord(r);
}


constexpr std::string_view kRowA = "Vase of tulips               3.0   10.00    30.00    4.000    12.00     18.00";
constexpr std::string_view kRowB = "Bowl of roses                2.0    5.00    10.00    1.500     3.00      7.00";

class MixScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetPlatform(&platform);
    CurrentSettings() = Settings{};
    PickerHighlight() = 1;
    MouseReset();
    ClearScreen(31);
    WriteBytes("STOCK.DAT", StockItem(1, 4.0) + StockItem(2, 1.5) + StockItem(3, 2.5));
    // Sorted by department then description: ROSES before TULIPS.
    WriteBytes("PROD.DAT", Product(1, "Vase of tulips", "TULIPS", 10.0, 1) +
                               Product(2, "Bowl of roses", "ROSES", 5.0, 2));
  }
  void TearDown() override { SetPlatform(nullptr); }

  std::string Row(int row) const { return platform.Text(row, 2, 77); }
  std::string Totals() const { return platform.Text(22, 42, 37); }
  void Expect(const std::function<void()>& check) { platform.Check(check); }

  testing::ScratchDir dir;
  testing::RecordingPlatform platform;
  ColourSet colours;
};

TEST_F(MixScreenTest, NoFilesLineIgnoresEnterAndDeleteAndANewFileWithoutProductsIsRemoved) {
  std::filesystem::remove("PROD.DAT");
  platform.Check([&] { EXPECT_EQ(platform.Text(5, 23, 36), kNoFilesLine); })
      .Key(kEnter)
      .Key(kF4)
      .Check([&] {
        EXPECT_EQ(platform.Text(5, 23, 36), kNoFilesLine);
        EXPECT_EQ(platform.Text(10, 28, 24).find("Delete"), std::string::npos);
      })
      .Key(kF3)
      .Keys("MIX1")
      .Key(kF6)
      .Check([&] { EXPECT_FALSE(std::filesystem::exists("MIX1.MMX")); })
      .Key(kEsc);
  ProductMixFiles(colours);
  EXPECT_TRUE(platform.Showed("The PROD.DAT file is missing or empty.  Go define Products."));
  EXPECT_EQ(platform.Bells(), 1);
  EXPECT_TRUE(platform.Exhausted());
}

TEST_F(MixScreenTest, NewFileTwoInsertionsRowsTotalsAndBytes) {
  platform.Key(kF3)
      .Keys("mix1")
      .Key(kF6)
      .Check([&] {
        EXPECT_EQ(platform.Text(1, 42, 8), "mix1.MMX");
        EXPECT_EQ(platform.Text(5, 1, 1), "\xC8");  // no entries: the bottom frame under the top one
      })
      .Key(kF3)  // the picker, sorted by department: roses first
      .Check([&] {
        EXPECT_EQ(platform.Text(16, 16, 53), "    DEPT           DESCRIPTION            UNIT COST  ");
        EXPECT_EQ(platform.Text(17, 15, 1), "\xCC");
        EXPECT_EQ(platform.Text(18, 17, 49), "ROSES     Bowl of roses                   $1.5000");
        EXPECT_EQ(platform.Text(19, 17, 49), "TULIPS    Vase of tulips                  $4.0000");
      })
      .Key(kDown)
      .Key(kEnter)
      .Check([&] { EXPECT_EQ(platform.Text(18, 22, 25), Pad("Vase of tulips", 25)); })
      .Keys("3")
      .Key(kF6)
      .Check([&] {
        EXPECT_EQ(Row(5), kRowA);
        EXPECT_EQ(ReadBytes("mix1.MMX"), MixRecord("Vase of tulips", 3, 1));
      })
      .Key(kF3)  // the highlight is remembered: Up goes back to roses
      .Key(kUp)
      .Key(kEnter)
      .Keys("2")
      .Key(kF6)
      .Check([&] {
        EXPECT_EQ(Row(5), kRowB);  // inserted at the highlighted entry
        EXPECT_EQ(Row(6), kRowA);
        EXPECT_EQ(Totals(), "    40.00             15.00     25.00");
        EXPECT_EQ(ReadBytes("mix1.MMX"), MixRecord("Bowl of roses", 2, 2) + MixRecord("Vase of tulips", 3, 1));
      })
      .Key(kDown)
      .Key(kEnter)  // quantity of the second entry
      .Key(kBackspace)
      .Keys("5")
      .Key(kF6)
      .Check([&] {
        EXPECT_EQ(ReadBytes("mix1.MMX"), MixRecord("Bowl of roses", 2, 2) + MixRecord("Vase of tulips", 5, 1));
      })
      .Key(kEsc)
      .Key(kEsc);
  ProductMixFiles(colours);
  EXPECT_TRUE(std::filesystem::exists("mix1.MMX"));
  EXPECT_TRUE(platform.Exhausted());
}

TEST_F(MixScreenTest, EscInTheFirstQuantityFormLeavesTheFileEmptyAndTheNewFileDisappears) {
  platform.Key(kF3)
      .Keys("MIX2")
      .Key(kF6)
      .Key(kF3)
      .Key(kEnter)
      .Key(kEsc)  // the quantity form
      .Check([&] {
        EXPECT_EQ(ReadBytes("MIX2.MMX"), "");
        EXPECT_EQ(platform.Text(5, 1, 1), "\xC8");  // the inserted entry is gone
      })
      .Key(kEnter)  // no entries
      .Key(kEsc)
      .Check([&] {
        EXPECT_FALSE(std::filesystem::exists("MIX2.MMX"));
        EXPECT_EQ(platform.Text(5, 23, 36), kNoFilesLine);
      })
      .Key(kEsc);
  ProductMixFiles(colours);
  EXPECT_TRUE(platform.Showed("There are no products in this file."));
  EXPECT_TRUE(platform.Exhausted());
}

TEST_F(MixScreenTest, ChangedProductShowsTheConfirmTextUntilSavedWithF6) {
  WriteBytes("PROD.DAT", Product(1, "Bud vase", "VASES", 10.0, 1) + Product(2, "Bowl of roses", "ROSES", 5.0, 2));
  WriteBytes("OLD.MMX", MixRecord("Rose bud vase", 1, 1) + MixRecord("BOWL OF ROSES", 2, 2));
  platform.Check([&] { EXPECT_EQ(platform.Text(5, 23, 8), "OLD.MMX "); })
      .Key(kEnter)
      .Check([&] {
        EXPECT_EQ(platform.Text(5, 2, 25), kConfirmText);
        EXPECT_EQ(platform.Text(6, 2, 25), Pad("BOWL OF ROSES", 25));  // letter case alone
      })
      .Key(kEnter)
      .Check([&] { EXPECT_EQ(platform.Text(18, 64, 8), "     1.0"); })
      .Key(kF6)
      .Check([&] {
        EXPECT_EQ(platform.Text(5, 2, 25), Pad("Bud vase", 25));
        EXPECT_EQ(ReadBytes("OLD.MMX"), MixRecord("Bud vase", 1, 1) + MixRecord("BOWL OF ROSES", 2, 2));
      })
      .Key(kEsc)
      .Key(kEsc);
  ProductMixFiles(colours);
  EXPECT_TRUE(platform.Exhausted());
}

TEST_F(MixScreenTest, DeleteAsksAndWritesTheLastRecordEmpty) {
  WriteBytes("OLD.MMX", MixRecord("Vase of tulips", 3, 1) + MixRecord("Bowl of roses", 2, 2));
  platform.Key(kEnter)
      .Key(kF4)
      .Check([&] { EXPECT_EQ(platform.Text(14, 20, 41), "Delete the highlighted product?   (Y / N)"); })
      .Key('n')
      .Check([&] { EXPECT_EQ(Row(5), kRowA); })
      .Key(kF4)
      .Click(14, 55)  // the Y
      .Check([&] {
        EXPECT_EQ(Row(5), kRowB);
        EXPECT_EQ(Totals(), "    10.00              3.00      7.00");
        EXPECT_EQ(ReadBytes("OLD.MMX"), MixRecord("Bowl of roses", 2, 2) + MixRecord("", 0, 0));
      })
      .Key(kEsc)
      .Key(kEsc);
  ProductMixFiles(colours);
  EXPECT_TRUE(platform.Exhausted());
}

TEST_F(MixScreenTest, PriceZeroGivesANegativeGrossProfit) {
  WriteBytes("PROD.DAT", Product(1, "Free sample", "GIFTS", 0.0, 3));
  WriteBytes("OLD.MMX", MixRecord("Free sample", 2, 1));
  platform.Key(kEnter)
      .Check([&] {
        EXPECT_EQ(Row(5), "Free sample                  2.0    0.00     0.00    2.500     5.00     -5.00");
        EXPECT_EQ(Totals(), "     0.00              5.00     -5.00");
      })
      .Key(kEsc)
      .Key(kEsc);
  ProductMixFiles(colours);
  EXPECT_TRUE(platform.Exhausted());
}

TEST_F(MixScreenTest, NewFileNameErrorsKeepTheDialogOpen) {
  WriteBytes("MIX1.MMX", "");
  platform.Key(kF3)
      .Keys("A.B")
      .Key(kF6)
      .Key(kHome)
      .Keys("mix1    ")
      .Key(kF6)
      .Check([&] { EXPECT_EQ(platform.Text(9, 31, 20), "New Product Mix File"); })
      .Key(kEsc)
      .Key(kEsc);
  ProductMixFiles(colours);
  EXPECT_TRUE(platform.Showed("Please use a valid DOS file name.  KALMIRA will add the .MMX extension."));
  EXPECT_TRUE(platform.Showed("MIX1.MMX already exists."));
  EXPECT_EQ(ReadBytes("MIX1.MMX"), "");
  EXPECT_FALSE(std::filesystem::exists("A.B.MMX"));
  EXPECT_TRUE(platform.Exhausted());
}

TEST_F(MixScreenTest, AReadOnlyFileIsShownAndItsChangesAreRefusedWithTheReason) {
  WriteBytes("LOCKED.MMX", MixRecord("Vase of tulips", 3, 1));
  ::chmod("LOCKED.MMX", 0444);
  platform.Key(kEnter)
      .Check([&] { EXPECT_EQ(Row(5), kRowA); })
      .Key(kEnter)
      .Keys("4")
      .Key(kF6)
      .Check([&] { EXPECT_EQ(Row(5), kRowA); })  // read again: the file as stored
      .Key(kEsc)
      .Key(kEsc);
  ProductMixFiles(colours);
  EXPECT_TRUE(platform.Showed("LOCKED.MMX is read-only: changes cannot be saved"));
  EXPECT_EQ(ReadBytes("LOCKED.MMX"), MixRecord("Vase of tulips", 3, 1));
  EXPECT_TRUE(platform.Exhausted());
}

TEST_F(MixScreenTest, QuantitiesThatAreNoNumberCountAsZeroNegativeOnesAsStored) {
  WriteBytes("OLD.MMX", MixRecord("Vase of tulips", std::numeric_limits<float>::quiet_NaN(), 1) +
                            MixRecord("Vase of tulips", std::numeric_limits<float>::infinity(), 1) +
                            MixRecord("Bowl of roses", -2, 2));
  const std::string original = ReadBytes("OLD.MMX");
  platform.Key(kEnter)
      .Check([&] {
        EXPECT_EQ(Row(5).substr(25, 7), "    0.0");
        EXPECT_EQ(Row(6).substr(25, 7), "    0.0");
        EXPECT_EQ(Row(7), "Bowl of roses               -2.0    5.00   -10.00    1.500    -3.00     -7.00");
        EXPECT_EQ(Totals(), "   -10.00             -3.00     -7.00");
      })
      .Key(kEnter)  // the form starts at 0 for a quantity that is no number
      .Check([&] { EXPECT_EQ(platform.Text(18, 64, 8), "     0.0"); })
      .Key(kEsc)
      .Check([&] { EXPECT_EQ(ReadBytes("OLD.MMX"), original); })  // nothing written
      .Key(kEsc)
      .Key(kEsc);
  ProductMixFiles(colours);
  EXPECT_TRUE(platform.Exhausted());
}

TEST_F(MixScreenTest, ScrolledWindowScrollsBackWhenTheLastEntryIsDeleted) {
  std::string file;
  for (int i = 1; i <= 16; ++i) file += MixRecord("Vase of tulips", static_cast<float>(i), 1);
  WriteBytes("OLD.MMX", file);
  auto qtyAt = [&](int row) { return Row(row).substr(25, 7); };
  platform.Key(kEnter)
      .Check([&] {
        EXPECT_EQ(platform.Text(5, 80, 1), "");  // a scroll bar from 15 entries
        EXPECT_EQ(platform.Text(19, 1, 22), "\xC8" + std::string(21, static_cast<char>(0xCD)));
        EXPECT_EQ(platform.Text(19, 23, 36), " Press <Enter> or click to edit QTY ");
      })
      .Key(kEnd)
      .Check([&] { EXPECT_EQ(qtyAt(5), "    3.0"); })
      .Key(kF4)
      .Key('y')
      .Check([&] {
        EXPECT_EQ(qtyAt(5), "    2.0");
        EXPECT_EQ(qtyAt(18), "   15.0");
        EXPECT_EQ(platform.AttrOf(18, 2), colours.Attr5);  // the new last entry
        EXPECT_EQ(ReadBytes("OLD.MMX").size(), 16u * 33);
      })
      .Key(kEsc)
      .Key(kEsc);
  ProductMixFiles(colours);
  EXPECT_TRUE(platform.Exhausted());
}

TEST_F(MixScreenTest, FileListDeletesAskingAndButtonsWorkByMouse) {
  WriteBytes("A.MMX", "");
  WriteBytes("b.mmx", "");
  platform.Check([&] {
        EXPECT_EQ(platform.Text(3, 21, 41), " Select a file to display, edit or print.");
        EXPECT_EQ(platform.Text(5, 23, 13), "A.MMX        ");
        EXPECT_EQ(platform.Text(6, 23, 13), "b.mmx        ");
      })
      .Key(kDown)
      .Key(kF4)
      .Key('n')
      .Check([&] { EXPECT_TRUE(std::filesystem::exists("b.mmx")); })
      .Click(25, 45)  // F4=Delete File
      .Click(11, 46)  // the Y
      .Check([&] {
        EXPECT_FALSE(std::filesystem::exists("b.mmx"));
        EXPECT_EQ(platform.Text(5, 23, 13), "A.MMX        ");
        EXPECT_EQ(platform.AttrOf(5, 23), colours.Attr5);
      })
      .Click(25, 30)  // F3=New File
      .Check([&] { EXPECT_EQ(platform.Text(9, 31, 20), "New Product Mix File"); })
      .Key(kEsc)
      .Click(25, 62);  // Escape
  ProductMixFiles(colours);
  EXPECT_TRUE(std::filesystem::exists("A.MMX"));
  EXPECT_TRUE(platform.Exhausted());
}

// The right button goes back one step as Esc does: from the mix screen to the file list,
// even while it is still held down there, and from the list to the caller.
TEST_F(MixScreenTest, TheRightButtonLeavesTheMixScreenForTheFileList) {
  WriteBytes("OLD.MMX", MixRecord("Vase of tulips", 3, 1));
  platform.Key(kEnter)
      .Check([&] { EXPECT_EQ(Row(5), kRowA); })
      .Press(12, 40, 2)
      .Wait(2)
      .Release(12, 40, 2)
      .Check([&] {
        EXPECT_EQ(platform.Text(3, 21, 41), " Select a file to display, edit or print.");
        EXPECT_EQ(platform.Text(5, 23, 13), "OLD.MMX      ");
      })
      .Click(12, 40, 2);
  ProductMixFiles(colours);
  EXPECT_TRUE(platform.Exhausted());
}

// A right click answers the delete question no and leaves the file list open.
TEST_F(MixScreenTest, TheRightButtonAnswersTheFileDeletionNoAndTheListStays) {
  WriteBytes("OLD.MMX", MixRecord("Vase of tulips", 3, 1));
  platform.Key(kF4)
      .Press(11, 46, 2)
      .Wait(2)
      .Release(11, 46, 2)
      .Check([&] {
        EXPECT_TRUE(std::filesystem::exists("OLD.MMX"));
        EXPECT_EQ(platform.Text(5, 23, 13), "OLD.MMX      ");
      })
      .Key(kEsc);
  ProductMixFiles(colours);
  EXPECT_TRUE(platform.Exhausted());
}

// F7: shares .6 and .4 against .35 (both popular), margins 6.00 and 3.50 against the
// weighted 25 / 5 = 5.00; Esc puts the mix screen back and the file is untouched.
TEST(MixAnalysisWindow, LinesOfAWorkedMix) {
  const std::vector<MixFigures> mix = {{"Vase of tulips", 3, 10, 4}, {"Bowl of roses", 2, 5, 1.5f}};
  const MixAnalysis a = AnalyseMix(mix);
  EXPECT_EQ(AnalysisEntryLine(a.entries[0], true),
            "Vase of tulips                3.0  60.00%     6.000       18.00  STAR     ");
  EXPECT_EQ(AnalysisEntryLine(a.entries[1], true),
            "Bowl of roses                 2.0  40.00%     3.500        7.00  PLOWHORSE");
  EXPECT_EQ(AnalysisThresholdLine(a).substr(0, 62),
            "Popular from 35.00% share   High margin from 5.000   Entries 2");
  EXPECT_EQ(AnalysisSummaryLine(a, MixClass::Star).substr(0, 49),
            "STAR             1          30.00           18.00");
}

TEST_F(MixScreenTest, F7ShowsTheAnalysisAndEscReturnsToTheUnchangedMix) {
  const std::string bytes = MixRecord("Vase of tulips", 3, 1) + MixRecord("Bowl of roses", 2, 2);
  WriteBytes("OLD.MMX", bytes);
  platform.Key(kEnter)
      .Key(kF7)
      .Check([&] {
        EXPECT_NE(platform.Text(1, 1, 80).find("Menu engineering analysis (F7): OLD.MMX"), std::string::npos);
        EXPECT_EQ(platform.Text(6, 4, 74), AnalysisEntryLine(AnalyseMix(std::vector<MixFigures>{
                                                {"Vase of tulips", 3, 10, 4}, {"Bowl of roses", 2, 5, 1.5f}})
                                                .entries[0],
                                            true));
        EXPECT_NE(platform.Text(7, 4, 74).find("PLOWHORSE"), std::string::npos);
        EXPECT_EQ(platform.Text(20, 4, 18), "STAR             1");
        EXPECT_EQ(platform.Text(21, 4, 18), "PLOWHORSE        1");
      })
      .Key(kPgDn)
      .Key(kEsc)
      .Check([&] {
        EXPECT_EQ(Row(5), kRowA);
        EXPECT_EQ(Row(6), kRowB);
      })
      .Key(kEsc)
      .Key(kEsc);
  ProductMixFiles(colours);
  EXPECT_EQ(ReadBytes("OLD.MMX"), bytes);
  EXPECT_TRUE(platform.Exhausted());
}

// F10 in the window prints on the port of SETUP.DAT with the mix report's 66-line pages:
// 70 entries fill page 1, the column header starts page 2 again, and the summary block
// stays in one piece; every page ends with its page number line and a form feed.
TEST_F(MixScreenTest, F10InTheAnalysisPrintsPagesWithTheHeaderOnEach) {
  std::string bytes;
  for (int i = 0; i < 70; ++i) bytes += MixRecord("Vase of tulips", 1, 1);
  WriteBytes("BIG.MMX", bytes);
  ScriptedPrinter printer;
  SetPrinterDevice(1, &printer);
  platform.Key(kEnter).Key(kF7).Key(kF10).Key(kEsc).Key(kEsc).Key(kEsc);
  ProductMixFiles(colours);
  SetPrinterDevice(1, nullptr);
  EXPECT_TRUE(platform.Exhausted());
  EXPECT_EQ(printer.jobsEnded, 1);

  const std::string& out = printer.printed;
  std::vector<std::string> pages;
  for (std::size_t start = 0, ff; (ff = out.find('\f', start)) != std::string::npos; start = ff + 1)
    pages.push_back(out.substr(start, ff - start));
  ASSERT_EQ(pages.size(), 2u);
  auto trimmed = [](std::string line) { return line.erase(line.find_last_not_of(' ') + 1); };
  const std::string header = trimmed(AnalysisColumnHeader()) + "\n\r";
  const std::string entry = AnalysisEntryLine(AnalyseMix(std::vector<MixFigures>(70, {"Vase of tulips", 1, 10, 4})).entries[0], true);
  auto count = [](const std::string& page, const std::string& what) {
    int n = 0;
    for (std::size_t at = 0; (at = page.find(what, at)) != std::string::npos; at += what.size()) ++n;
    return n;
  };
  for (const auto& page : pages) {
    EXPECT_EQ(count(page, header), 1);
    EXPECT_EQ(count(page, "\n\r"), 64);  // 64 lines, then the page number line as line 65
    EXPECT_EQ(page.substr(page.rfind("\n\r") + 2).find("Page"), 36u);
    EXPECT_EQ(page.back(), '\r');
  }
  EXPECT_NE(pages[0].find("MENU ENGINEERING ANALYSIS  BIG.MMX  "), std::string::npos);
  EXPECT_EQ(pages[1].find("MENU ENGINEERING ANALYSIS"), std::string::npos);
  EXPECT_EQ(count(out, trimmed(entry) + "\n\r"), 70);
  EXPECT_EQ(count(pages[0], "STAR      "), 0);  // the class summary is on page 2 only
  EXPECT_EQ(count(pages[1], trimmed(AnalysisSummaryHeader()) + "\n\r"), 1);
}

// Every action of the file list acts on the exact name of its line: names longer than
// the column show shortened and open, a control byte shows escaped and the file opens.
TEST_F(MixScreenTest, FileListActsOnTheExactNameOfTheChosenLine) {
  WriteBytes("ABCDEFGH.MMX", MixRecord("Vase of tulips", 3, 1));
  WriteBytes("ABCDEFGH.MMX.MMX", MixRecord("Bowl of roses", 2, 2));
  WriteBytes("EASTERSALE.MMX", MixRecord("Vase of tulips", 3, 1));
  WriteBytes("A\x1b.MMX", MixRecord("Bowl of roses", 2, 2));
  platform.Check([&] {
        EXPECT_EQ(platform.Text(5, 23, 13), "ABCDEFGH.M...");
        EXPECT_EQ(platform.Text(6, 23, 13), "ABCDEFGH.MMX ");
        EXPECT_EQ(platform.Text(7, 23, 13), "A^[.MMX      ");
        EXPECT_EQ(platform.Text(8, 23, 13), "EASTERSALE...");
      })
      .Key(kEnter)
      .Check([&] {
        EXPECT_EQ(platform.Text(1, 42, 16), "ABCDEFGH.MMX.MMX");
        EXPECT_EQ(Row(5), kRowB);
      })
      .Key(kEsc)
      .Key(kF4)
      .Key('y')
      .Check([&] {
        EXPECT_FALSE(std::filesystem::exists("ABCDEFGH.MMX.MMX"));
        EXPECT_EQ(ReadBytes("ABCDEFGH.MMX"), MixRecord("Vase of tulips", 3, 1));
        EXPECT_EQ(platform.Text(5, 23, 13), "ABCDEFGH.MMX ");
      })
      .Key(kDown)
      .Key(kEnter)  // the name with the control byte
      .Check([&] {
        EXPECT_EQ(platform.Text(1, 42, 8), "A^[.MMX ");
        EXPECT_EQ(Row(5), kRowB);
      })
      .Key(kEnter)
      .Key(kBackspace)
      .Keys("4")
      .Key(kF6)
      .Check([&] { EXPECT_EQ(ReadBytes("A\x1b.MMX"), MixRecord("Bowl of roses", 4, 2)); })
      .Key(kEsc)
      .Key(kDown)
      .Key(kEnter)
      .Check([&] {
        EXPECT_EQ(platform.Text(1, 42, 14), "EASTERSALE.MMX");
        EXPECT_EQ(Row(5), kRowA);
      })
      .Key(kEsc)
      .Key(kEsc);
  ProductMixFiles(colours);
  EXPECT_TRUE(platform.Exhausted());
}

// A mix file linked from outside the data folder is not offered; one linked within it is
// listed, opened and saved through the link.
TEST_F(MixScreenTest, LinksOutOfTheFolderAreNotListedLinksWithinWork) {
  testing::OutsideFolder outside;
  const std::string target = outside.File("passwd", "root:x:0:0:root:/root:/bin/sh\n");
  std::filesystem::create_symlink(target, "PASSWD.MMX");
  std::filesystem::create_directory("sub");
  WriteBytes("sub/REAL.MMX", MixRecord("Vase of tulips", 3, 1));
  std::filesystem::create_symlink("sub/REAL.MMX", "INSIDE.MMX");
  platform.Check([&] {
        EXPECT_EQ(platform.Text(5, 23, 13), "INSIDE.MMX   ");
        for (int row = 1; row <= 25; ++row) EXPECT_EQ(platform.Text(row, 1, 80).find("PASSWD"), std::string::npos);
      })
      .Key(kEnter)
      .Key(kEnter)
      .Key(kBackspace)
      .Keys("5")
      .Key(kF6)
      .Key(kEsc)
      .Key(kEsc);
  ProductMixFiles(colours);
  EXPECT_TRUE(platform.Exhausted());
  EXPECT_EQ(ReadBytes("sub/REAL.MMX"), MixRecord("Vase of tulips", 5, 1));
  EXPECT_TRUE(std::filesystem::is_symlink("INSIDE.MMX"));
  EXPECT_EQ(outside.Read("passwd"), "root:x:0:0:root:/root:/bin/sh\n");
}

// A FIFO under a mix file's name is not listed, and the new-file dialog takes its name
// as taken instead of creating over it.
TEST_F(MixScreenTest, AFIFOUnderAMixFileNameIsNeitherListedNorCreatedOver) {
  ASSERT_EQ(::mkfifo("PIPE.MMX", 0644), 0);
  platform.Check([&] { EXPECT_EQ(platform.Text(5, 23, 36), kNoFilesLine); })
      .Key(kF3)
      .Keys("pipe")
      .Key(kF6)
      .Key(kEsc)
      .Key(kEsc);
  ProductMixFiles(colours);
  EXPECT_TRUE(platform.Showed("PIPE.MMX already exists."));
  EXPECT_TRUE(platform.Exhausted());
}

// A save that cannot be written leaves the file exactly as it was and says why: here the
// disk is full when the inserted product is saved.
TEST_F(MixScreenTest, AnInsertOnAFullDiskLeavesTheFileAsItWasAndSaysWhy) {
  const std::string before = MixRecord("Vase of tulips", 3, 1);
  WriteBytes("OLD.MMX", before);
  platform.Key(kEnter)
      .Key(kF3)
      .Key(kEnter)  // Bowl of roses, first in the picker
      .Keys("2")
      .Check([] { InjectFileFault(FaultPlan{FileCall::Write, 1, FileFault::NoSpace, true}); })
      .Key(kF6)
      .Check([&] {
        ClearFileFaults();
        EXPECT_EQ(ReadBytes("OLD.MMX"), before);
        EXPECT_EQ(Row(5), kRowA);  // read again: the file as stored
      })
      .Key(kEsc)
      .Key(kEsc);
  ProductMixFiles(colours);
  ClearFileFaults();
  EXPECT_TRUE(platform.Showed("OLD.MMX could not be saved: No space left on device"));
  EXPECT_TRUE(platform.Exhausted());
}

// F4 "delete the file" in a folder that takes no deletions says why; the file stays.
TEST_F(MixScreenTest, AFileThatCannotBeDeletedSaysWhy) {
  WriteBytes("OLD.MMX", MixRecord("Vase of tulips", 3, 1));
  ::chmod(".", 0555);
  platform.Key(kF4).Key('y').Key(kEsc);
  ProductMixFiles(colours);
  ::chmod(".", 0755);
  EXPECT_TRUE(platform.Showed("OLD.MMX could not be deleted: Permission denied."));
  EXPECT_TRUE(std::filesystem::exists("OLD.MMX"));
  EXPECT_TRUE(platform.Exhausted());
}

// A PROD.DAT that cannot be used is not an empty one: opening a mix file says why.
TEST_F(MixScreenTest, AnUnusablePRODDATIsNamedWithItsReason) {
  WriteBytes("OLD.MMX", MixRecord("Vase of tulips", 3, 1));
  const struct {
    std::function<void()> make;
    const char* says;
  } cases[] = {
      {[] { std::filesystem::create_directory("PROD.DAT"); }, "PROD.DAT is not a regular file (a directory)."},
      {[] { WriteBytes("PROD.DAT", "x"); ::chmod("PROD.DAT", 0); }, "PROD.DAT cannot be read: Permission denied."},
      {[] { WriteBytes("PROD.DAT", ""); std::filesystem::resize_file("PROD.DAT", 3000000000u); },
       "PROD.DAT is too large to use (3000000000 bytes)."},
  };
  for (const auto& c : cases) {
    std::filesystem::remove_all("PROD.DAT");
    c.make();
    platform.Key(kEnter).Key(kEsc);
    ProductMixFiles(colours);
    EXPECT_TRUE(platform.Showed(c.says)) << c.says;
    EXPECT_TRUE(platform.Exhausted());
  }
  EXPECT_FALSE(platform.Showed("The PROD.DAT file is missing or empty."));
}

// F1 shows the help image, then the keys this program adds in the help's layout; the mix
// screen is as it was afterwards.
TEST_F(MixScreenTest, HelpNamesF7AndF8AfterItsOwnText) {
  WriteBytes("OLD.MMX", MixRecord("Vase of tulips", 3, 1));
  std::string bar;
  platform.Key(kEnter)
      .Check([&] { bar = platform.Text(25, 1, 80); })
      .Key(kF1)
      .Check([&] {
        EXPECT_EQ(platform.Text(1, 33, 16), "PRODUCT MIX HELP");
        EXPECT_EQ(platform.Text(24, 2, 68), "also appears if ANY change has been made to the product description.");
      })
      .Key(kEnter)
      .Check([&] {
        EXPECT_EQ(platform.Text(1, 33, 16), "PRODUCT MIX HELP");
        EXPECT_EQ(platform.Text(3, 2, 12), "F7=Analysis:");
        EXPECT_EQ(platform.AttrOf(3, 2), 30);
        EXPECT_EQ(platform.AttrOf(3, 15), 31);
        EXPECT_EQ(platform.Text(4, 2, 2), " p");  // further lines indented by one
        EXPECT_EQ(platform.Text(9, 2, 15), "F8=Order Sheet:");  // after an empty line
        EXPECT_EQ(platform.AttrOf(9, 2), 30);
        EXPECT_EQ(platform.Text(25, 28, 25), "press any key to continue");
      })
      .Key(kEnter)
      .Check([&] {
        EXPECT_EQ(Row(5), kRowA);
        EXPECT_EQ(platform.Text(25, 1, 80), bar);
      })
      .Key(kF1)
      .Key(kEsc)  // Esc on the first page leaves the help at once
      .Check([&] { EXPECT_EQ(Row(5), kRowA); })
      .Key(kEsc)
      .Key(kEsc);
  ProductMixFiles(colours);
  EXPECT_TRUE(platform.Exhausted());
}

// Every text of the analysis window lies between its frames: the key line whole, the
// thresholds with the entry count, a long file name shortened in the title.
TEST_F(MixScreenTest, F7WindowTextsFitInsideTheWindow) {
  const std::string name = "SPRING-AND-EASTER-2027-WEDDINGS-AND-PARTIES.MMX";
  WriteBytes(name, MixRecord("Vase of tulips", 3, 1) + MixRecord("Bowl of roses", 2, 2));
  platform.Key(kEnter)
      .Key(kF7)
      .Check([&] {
        EXPECT_EQ(platform.Text(1, 1, 1), "\xC9");
        EXPECT_EQ(platform.Text(1, 80, 1), "\xBB");
        EXPECT_NE(platform.Text(1, 1, 80).find("SPRING-AND-EASTER-2027-WEDDINGS-AND-P... "), std::string::npos);
        EXPECT_EQ(platform.Text(24, 4, 74).substr(0, kMixWindowKeyLine.size()), kMixWindowKeyLine);
        EXPECT_NE(platform.Text(24, 4, 74).find("Esc returns to the mix"), std::string::npos);
        EXPECT_NE(platform.Text(3, 4, 74).find("Entries 2"), std::string::npos);
        for (int row = 2; row <= 24; ++row) {
          if (row == 5 || row == 18) continue;  // the rule lines run from frame to frame
          EXPECT_EQ(platform.Text(row, 78, 2), "  ") << "row " << row;
        }
      })
      .Key(kEsc)
      .Key(kEsc)
      .Key(kEsc);
  ProductMixFiles(colours);
  EXPECT_TRUE(platform.Exhausted());
}

}  // namespace
}  // namespace kalmira::mix
