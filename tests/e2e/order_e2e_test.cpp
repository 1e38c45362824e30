// The order sheet in the built program: F8 on the product mix screen, scrolling,
// printing to the spool file and back with Esc; "kalmira --order" as CSV.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "e2e/command_line.h"
#include "e2e/file_bytes.h"
#include "e2e/pty_terminal.h"

namespace kalmira::e2e {
namespace {

// A stock item record (257 bytes): bought by the box of 4 bunches of 25 stems at 90 %
// for purchaseCost, its UNITCOST as the form computes it.
std::string StockItem(std::int32_t number, std::string_view descr, std::string_view vendor, double purchaseCost) {
  std::string b(257, '\0');
  PutText(b, 0, 25, descr);
  PutText(b, 25, 10, vendor);
  PutText(b, 35, 8, "FLOWERS");
  PutText(b, 43, 7, "box");
  PutText(b, 50, 7, "bunch");
  PutText(b, 61, 7, "stem");
  PutText(b, 86, 159, "");
  const float packCnt = 4, cntPerPk = 25, yield = 90;
  // A box holds 4 x 25 = 100 stems, 90 of them usable, so at 70.00 a box one stem costs 70 / 90 =
  // 0.7778.
  const double unitCost = purchaseCost / 4 / 25 / 0.9;
  Put(b, 57, &packCnt, 4);
  Put(b, 68, &cntPerPk, 4);
  Put(b, 72, &yield, 4);
  Put(b, 76, &purchaseCost, 8);
  Put(b, 245, &number, 4);
  Put(b, 249, &unitCost, 8);
  return b;
}

// A product record (581 bytes) of stock lines 1 .. items, quantity 3 each.
std::string Product(std::int32_t number, std::string_view descr, int items) {
  std::string b(581, '\0');
  PutText(b, 0, 25, descr);
  PutText(b, 25, 8, "MIXED");
  PutText(b, 55, 222, "");
  const double price = 99;
  Put(b, 45, &price, 8);
  Put(b, 277, &number, 4);
  // Lines count from 0 but stock numbers from 1, hence i + 1.
  for (int i = 0; i < items; ++i) PutProductLine(b, i, 1, i + 1, 3);
  return b;
}

// Sets up a mix of 2 "Everything", which takes 3 stems of each of the 20 flowers, and 1 of a
// second product that takes 3 stems of the first flower alone. The mix file's bytes stay in the
// member mix, so tests can prove the file unchanged.
class OrderE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = MakeTempDir();
    ASSERT_FALSE(dir.empty());
    // 20 stock items from 4 vendors: more lines than the window shows at once.
    std::string stock;
    // i % 4 deals the items out to VENDOR0 to VENDOR3, five each, and 10 + i keeps every name at
    // two digits, "Flower 11" to "Flower 30".
    for (int i = 1; i <= 20; ++i)
      stock += StockItem(i, "Flower " + std::to_string(10 + i), "VENDOR" + std::to_string(i % 4), 70.0);
    WriteFile(dir + "/STOCK.DAT", stock);
    // The second name holds a code page letter, a comma and quotes, all of which the CSV has to
    // carry through.
    WriteFile(dir + "/PROD.DAT", Product(1, "Everything", 20) + Product(2, "Caf\x82, \"corner\"", 1));
    mix = MixRecord("Everything", 2, 1) + MixRecord("Caf\x82, \"corner\"", 1, 2);
    WriteFile(dir + "/SPRING.MMX", mix);
  }
  void TearDown() override { RemoveTree(dir); }

  std::string dir, mix;
};

TEST_F(OrderE2E, F8OpensTheSheetScrollsPrintsToTheSpoolFileAndEscLeavesTheMixFileAsItWas) {
  PtyTerminal term;
  ASSERT_TRUE(term.Start(KALMIRA_BINARY, {}, dir, {"TERM=xterm-256color", "KALMIRA_LPT1="}));
  ASSERT_TRUE(term.WaitForText("MAIN MENU"));
  term.Send("4");
  ASSERT_TRUE(term.WaitForText("SPRING.MMX")) << term.Screen();
  term.Send(keys::kEnter);
  ASSERT_TRUE(term.WaitUntil([&] { return term.Text(5, 2, 10) == "Everything"; })) << term.Screen();
  // Taken once the mix is on the screen; after Esc from the sheet the whole screen must equal it.
  const std::string mixScreen = term.Screen();

  term.Send(keys::kF8);
  ASSERT_TRUE(term.WaitForText("Order sheet (F8): SPRING.MMX")) << term.Screen();
  // 14 characters stop just before the vendor's digit; the flower on the next row tells which
  // vendor it is.
  EXPECT_EQ(term.Text(5, 3, 14), "VENDOR  VENDOR") << term.Screen();
  EXPECT_EQ(term.Text(6, 3, 9), "Flower 14") << term.Screen();  // VENDOR0: items 4, 8, ...
  EXPECT_NE(term.Row(22).find("GRAND TOTAL  20 items from 4 vendors"), std::string::npos) << term.Screen();
  term.Send(keys::kPgDn);
  ASSERT_TRUE(term.WaitUntil([&] { return term.Text(6, 3, 9) != "Flower 14"; })) << term.Screen();
  term.Send(keys::kHome);
  ASSERT_TRUE(term.WaitUntil([&] { return term.Text(6, 3, 9) == "Flower 14"; })) << term.Screen();

  term.Send(keys::kF10);
  // The form feed closes the page, so once it is in the file the lines before it are there as
  // well.
  ASSERT_TRUE(term.WaitUntil([&] { return ReadFile(dir + "/LPT1.PRN").find('\f') != std::string::npos; }))
      << term.Screen();
  ASSERT_TRUE(term.WaitForGone("Please wait while printing")) << term.Screen();
  const std::string printed = ReadFile(dir + "/LPT1.PRN");
  EXPECT_NE(printed.find("ORDER SHEET  SPRING.MMX"), std::string::npos);
  // Flower 14: 6 stems = 1 bunch of 22.5, 1 box of 90.
  EXPECT_NE(printed.find("Flower 14                       6.00 stem         1 bunch       1 box\n\r"),
            std::string::npos)
      << printed;
  // 36 blanks centre the 7 characters of "Page  1" on a line of 80.
  EXPECT_NE(printed.find(std::string(36, ' ') + "Page  1\r\f"), std::string::npos);

  term.Send(keys::kEsc);
  ASSERT_TRUE(term.WaitForGone("Order sheet (F8)")) << term.Screen();
  EXPECT_EQ(term.Screen(), mixScreen);
  term.Send(keys::kEsc);
  ASSERT_TRUE(term.WaitForText("Select a file")) << term.Screen();
  term.Send(keys::kEsc);
  ASSERT_TRUE(term.WaitForText("MAIN MENU")) << term.Screen();
  term.Send("5");
  ASSERT_TRUE(term.WaitExit());
  EXPECT_EQ(term.ExitStatus(), 0);
  EXPECT_EQ(ReadFile(dir + "/SPRING.MMX"), mix);
}

// A read-only mix file is read; the CSV carries the code page's letters as UTF-8 and
// Python's csv module reads every field back.
TEST_F(OrderE2E, OrderOnTheCommandLinePrintsCsvThatPythonReadsBack) {
  std::string stock = ReadFile(dir + "/STOCK.DAT");
  // Changes the first stock item before the run: the ESC at the end must come out as an arrow
  // glyph (U+2190), not as a raw control byte.
  PutText(stock, 0, 25, "Caf\x82 rose, \"red\"\x1b");
  WriteFile(dir + "/STOCK.DAT", stock);
  ASSERT_EQ(chmod((dir + "/SPRING.MMX").c_str(), 0444), 0);
  std::string out, err;
  ASSERT_EQ(RunIn(dir, "--order spring.mmx", out, err), 0) << err;
  EXPECT_EQ(err, "");
  EXPECT_EQ(out.find('\x1b'), std::string::npos);
  WriteFile(dir + "/check.py",
            "import csv,sys\n"
            "rows=list(csv.reader(open(sys.argv[1],newline='',encoding='utf-8')))\n"
            "assert rows[0][:3]==['Record','Vendor','Description'], rows[0]\n"
            "items=[r for r in rows if r[0]=='item']\n"
            "assert len(items)==20, len(items)\n"
            // Stock item 1 (VENDOR1) is used by both products: 2 x 3 + 3 = 9 stems.
            "r=[r for r in items if r[2].startswith('Caf')][0]\n"
            "assert r==['item','VENDOR1','Caf\\u00e9 rose, \"red\"\\u2190','stem','9.00','bunch','1','box','1','70.00','7.00','',''], r\n"
            "totals=[r for r in rows if r[0]=='vendor total']\n"
            "assert [t[1] for t in totals]==['VENDOR0','VENDOR1','VENDOR2','VENDOR3'], totals\n"
            "g=[r for r in rows if r[0]=='grand total'][0]\n"
            "assert g[9:12]==['1400.00','95.67','95.67'], g\n"
            "print('ok')\n");
  std::string py;
  // 2>&1 brings Python's traceback into py, so a failed assert shows the offending row in the
  // test's message.
  EXPECT_EQ(testing::RunCommand("cd '" + dir + "' && python3 check.py command.out 2>&1", py), 0) << py << out;
  EXPECT_EQ(py, "ok\n");
  EXPECT_EQ(ReadFile(dir + "/SPRING.MMX"), mix);
}

TEST_F(OrderE2E, OrderRefusesWhatAnalyseRefusesWithTheSameLine) {
  WriteFile(dir + "/BROKEN.MMX", MixRecord("Everything", 3, 1) + "xyz");
  WriteFile(dir + "/NAN.MMX", MixRecord("Everything", std::numeric_limits<float>::quiet_NaN(), 1));
  // The last name needs its single quotes because the shell would otherwise end the command at the
  // semicolon. Its ESC and BEL, which a terminal could take for a window title sequence, must
  // appear in the message as an arrow and a bullet in UTF-8.
  const struct {
    const char* arg;
    const char* says;
  } cases[] = {
      {"NONE.MMX", "kalmira: NONE.MMX: no such mix file in the data folder\n"},
      {"BROKEN.MMX", "kalmira: BROKEN.MMX: damaged: 36 bytes is no whole number of 33-byte records\n"},
      {"NAN.MMX", "kalmira: NAN.MMX: damaged: entry 1 holds a quantity that is no number\n"},
      {"../SPRING.MMX", "kalmira: ../SPRING.MMX: not a file name of the data folder\n"},
      {"'A\x1b]0;x\x07.MMX'", "kalmira: A\xe2\x86\x90]0;x\xe2\x80\xa2.MMX: not a file name of the data folder\n"},
  };
  for (const auto& c : cases) {
    std::string out, err, analyseOut, analyseErr;
    EXPECT_EQ(RunIn(dir, std::string("--order ") + c.arg, out, err), 1) << c.arg;
    EXPECT_EQ(err, c.says) << c.arg;
    EXPECT_EQ(out, "") << c.arg;
    // Runs the same name through --analyse and compares the two messages directly, so a change of
    // wording in one command alone fails here.
    EXPECT_EQ(RunIn(dir, std::string("--analyse ") + c.arg, analyseOut, analyseErr), 1) << c.arg;
    EXPECT_EQ(analyseErr, err) << c.arg;
  }
  std::string out, err;
  // Without a name the usage line is the command's own, so this case stands outside the shared
  // table.
  EXPECT_EQ(RunIn(dir, "--order", out, err), 1);
  EXPECT_EQ(err, "kalmira: --order takes one mix file name (kalmira --order NAME.MMX)\n");
}

}  // namespace
}  // namespace kalmira::e2e
