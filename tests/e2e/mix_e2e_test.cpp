// The product mix in the built program: create a mix file, insert two products, change
// a quantity, then read the .MMX bytes.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <sys/stat.h>
#include <string>

#include "e2e/command_line.h"
#include "e2e/file_bytes.h"
#include "e2e/pty_terminal.h"

namespace kalmira::e2e {
namespace {

// Overwrites as many bytes as s holds, so b keeps its length while off + s.size() stays within it;
// longer text would stretch the record and shift what follows.
void PutText(std::string& b, std::size_t off, std::string_view s) { b.replace(off, s.size(), s); }

// A stock item record (257 bytes) with its number and unit cost.
std::string StockItem(std::int32_t number, double unitCost) {
  std::string b(257, ' ');
  PutText(b, 0, "Stem");
  // Numeric fields must not keep the blanks: four bytes of 0x20 read as a float give a tiny
  // non-zero number. Zeroed are bytes 57 to 60 and 68 to 85.
  std::memset(b.data() + 57, 0, 4);
  std::memset(b.data() + 68, 0, 18);
  // The number fills bytes 245 to 248 and the cost 249 to 256, the last of the 257.
  Put(b, 245, &number, 4);
  Put(b, 249, &unitCost, 8);
  return b;
}

// A product record (581 bytes): one stock line of quantity 1.
std::string Product(std::int32_t number, std::string_view descr, std::string_view dept, double price) {
  std::string b(581, '\0');
  PutText(b, 0, Padded(std::string(descr), 25));
  PutText(b, 25, Padded(std::string(dept), 8));
  // These blanks cover bytes 55 to 276 and stop right before the number at 277.
  PutText(b, 55, std::string(222, ' '));
  Put(b, 45, &price, 8);
  Put(b, 277, &number, 4);
  PutProductLine(b, 0, 1, number, 1);  // stock item n for product n
  return b;
}

// Gives each test a fresh folder with two products, each made of one unit of its own stock item:
// tulips cost 4.00 and sell at 10.00, roses cost 1.50 and sell at 5.00. The totals, shares and
// margins expected below all come from these four figures.
class MixE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = MakeTempDir();
    ASSERT_FALSE(dir.empty());
    WriteFile(dir + "/STOCK.DAT", StockItem(1, 4.0) + StockItem(2, 1.5));
    WriteFile(dir + "/PROD.DAT", Product(1, "Vase of tulips", "TULIPS", 10.0) +
                                     Product(2, "Bowl of roses", "ROSES", 5.0));
  }
  void TearDown() override { RemoveTree(dir); }

  // Fills in the quantity form and accepts it with F6. It waits for the form before typing, pumps
  // briefly so the text is taken before F6, and returns once the form is gone, so the caller's
  // next key goes to the mix screen. A failed ASSERT here leaves this helper alone, not the
  // calling test.
  void Quantity(PtyTerminal& term, std::string_view typed) {
    ASSERT_TRUE(term.WaitForText("Edit Quantity")) << term.Screen();
    term.Send(typed);
    term.Pump(50);
    term.Send(keys::kF6);
    ASSERT_TRUE(term.WaitForGone("Edit Quantity")) << term.Screen();
  }

  std::string dir;
};

TEST_F(MixE2E, CreateInsertTwoProductsChangeAQuantityAndCheckTheBytes) {
  PtyTerminal term;
  ASSERT_TRUE(term.Start(KALMIRA_BINARY, {}, dir));
  ASSERT_TRUE(term.WaitForText("MAIN MENU"));
  term.Send("4");
  ASSERT_TRUE(term.WaitForText("No files exist.  Press F3 to define.")) << term.Screen();
  term.Send(keys::kF3);
  ASSERT_TRUE(term.WaitForText("New Product Mix File")) << term.Screen();
  term.Send("SPRING");
  term.Pump(50);
  term.Send(keys::kF6);
  ASSERT_TRUE(term.WaitForText("SPRING.MMX")) << term.Screen();

  // The picker lists by department: ROSES, then TULIPS. Tulips first, then roses above it.
  term.Send(keys::kF3);
  ASSERT_TRUE(term.WaitForText("UNIT COST")) << term.Screen();
  term.Send(keys::kDown);
  term.Pump(50);
  term.Send(keys::kEnter);
  Quantity(term, "3");
  ASSERT_TRUE(term.WaitUntil([&] { return term.Text(5, 2, 14) == "Vase of tulips"; })) << term.Screen();
  term.Send(keys::kF3);
  ASSERT_TRUE(term.WaitForText("UNIT COST")) << term.Screen();
  term.Send(keys::kUp);
  term.Pump(50);
  term.Send(keys::kEnter);
  Quantity(term, "2");
  // 3 tulips and 2 roses: sales 3 x 10 + 2 x 5 = 40, cost 3 x 4 + 2 x 1.50 = 15, difference 25.
  // The blanks are compared too, which pins the columns.
  ASSERT_TRUE(term.WaitUntil([&] { return term.Text(22, 42, 37) == "    40.00             15.00     25.00"; }))
      << term.Screen();

  // The quantity of the tulips (second row) becomes 5.
  term.Send(keys::kDown);
  term.Pump(50);
  term.Send(keys::kEnter);
  // The backspace rubs out the old 3 before the 5 goes in. Sales become 5 x 10 + 2 x 5 = 60, cost
  // 5 x 4 + 3 = 23.
  Quantity(term, "\b5");
  ASSERT_TRUE(term.WaitUntil([&] { return term.Text(22, 42, 37) == "    60.00             23.00     37.00"; }))
      << term.Screen();

  term.Send(keys::kEsc);
  ASSERT_TRUE(term.WaitForText("SPRING.MMX")) << term.Screen();
  term.Send(keys::kEsc);
  ASSERT_TRUE(term.WaitForText("MAIN MENU")) << term.Screen();
  term.Send("5");
  ASSERT_TRUE(term.WaitExit());
  EXPECT_EQ(term.ExitStatus(), 0);

  // Read after the program has ended, so later writes cannot change what is compared.
  const std::string file = ReadFile(dir + "/SPRING.MMX");
  // A record is 25 bytes of description, a 4-byte float quantity and a 4-byte product number, 33
  // in all. The second record's fields therefore start at 33, 58 and 62.
  ASSERT_EQ(file.size(), 2u * 33);
  // Records follow the order on the screen, not the order of entry: the roses were inserted
  // second, above the tulips.
  EXPECT_EQ(file.substr(0, 25), Padded("Bowl of roses", 25));
  EXPECT_EQ(SingleAt(file, 25), 2.0f);
  EXPECT_EQ(Int32At(file, 29), 2);
  EXPECT_EQ(file.substr(33, 25), Padded("Vase of tulips", 25));
  EXPECT_EQ(SingleAt(file, 58), 5.0f);
  EXPECT_EQ(Int32At(file, 62), 1);
}

TEST_F(MixE2E, F7OpensTheAnalysisAndEscLeavesTheMixFileAsItWas) {
  const std::string bytes = MixRecord("Vase of tulips", 3, 1) + MixRecord("Bowl of roses", 2, 2);
  WriteFile(dir + "/SPRING.MMX", bytes);
  PtyTerminal term;
  ASSERT_TRUE(term.Start(KALMIRA_BINARY, {}, dir));
  ASSERT_TRUE(term.WaitForText("MAIN MENU"));
  term.Send("4");
  ASSERT_TRUE(term.WaitForText("SPRING.MMX")) << term.Screen();
  term.Send(keys::kEnter);
  ASSERT_TRUE(term.WaitUntil([&] { return term.Text(22, 42, 37) == "    40.00             15.00     25.00"; }))
      << term.Screen();
  term.Send(keys::kF7);
  ASSERT_TRUE(term.WaitForText("Menu engineering analysis (F7): SPRING.MMX")) << term.Screen();
  // Tulips earn 10 - 4 = 6 a piece and roses 5 - 1.50 = 3.50, against an average of 25 / 5 = 5
  // over the five sold. Hence the tulips are the star and the roses, popular but below that
  // average, the plowhorse.
  EXPECT_NE(term.Row(6).find("STAR"), std::string::npos) << term.Screen();
  EXPECT_NE(term.Row(7).find("PLOWHORSE"), std::string::npos) << term.Screen();
  term.Send(keys::kEsc);
  ASSERT_TRUE(term.WaitForGone("Menu engineering analysis")) << term.Screen();
  EXPECT_EQ(term.Text(22, 42, 37), "    40.00             15.00     25.00");
  term.Send(keys::kEsc);
  ASSERT_TRUE(term.WaitForText("Select a file")) << term.Screen();
  term.Send(keys::kEsc);
  ASSERT_TRUE(term.WaitForText("MAIN MENU")) << term.Screen();
  term.Send("5");
  ASSERT_TRUE(term.WaitExit());
  // Compares every byte, so a reordered record or a changed quantity would show even if the size
  // stayed the same.
  EXPECT_EQ(ReadFile(dir + "/SPRING.MMX"), bytes);
}

// A locale that writes numbers with a decimal comma leaves the program's figures as
// they are everywhere else on its screens: with a point.
TEST_F(MixE2E, F7SharesKeepTheirDecimalPointInADecimalCommaLocale) {
  // The locale is built inside the test's own folder and found through LOCPATH, so nothing is
  // installed on the system and TearDown removes it.
  const std::string locales = dir + "/locales";
  const std::string make = "localedef -i de_DE -f UTF-8 '" + locales + "/de_DE.UTF-8' >/dev/null 2>&1";
  if (std::system(("mkdir -p '" + locales + "' && " + make).c_str()) != 0)
    GTEST_SKIP() << "localedef cannot build de_DE.UTF-8 here (the locales package is missing)";
  WriteFile(dir + "/SPRING.MMX", MixRecord("Vase of tulips", 3, 1) + MixRecord("Bowl of roses", 2, 2));
  PtyTerminal term;
  ASSERT_TRUE(term.Start(KALMIRA_BINARY, {}, dir,
                         {"TERM=xterm-256color", "LOCPATH=" + locales, "LANG=de_DE.UTF-8", "LC_ALL="}));
  ASSERT_TRUE(term.WaitForText("MAIN MENU"));
  term.Send("4");
  ASSERT_TRUE(term.WaitForText("SPRING.MMX")) << term.Screen();
  term.Send(keys::kEnter);
  ASSERT_TRUE(term.WaitForText("SPRING.MMX")) << term.Screen();
  term.Send(keys::kF7);
  ASSERT_TRUE(term.WaitForText("Menu engineering analysis (F7): SPRING.MMX")) << term.Screen();
  // 3 of 5 sold is 60 %, 2 of 5 is 40 %. Formatting that followed the locale would give "60,00%"
  // and fail here.
  EXPECT_NE(term.Row(6).find("60.00%"), std::string::npos) << term.Screen();
  EXPECT_NE(term.Row(7).find("40.00%"), std::string::npos) << term.Screen();
  term.Send(keys::kEsc);
  ASSERT_TRUE(term.WaitForGone("Menu engineering analysis")) << term.Screen();
}

TEST_F(MixE2E, AnalyseOnTheCommandLinePrintsCsvThatPythonReadsBack) {
  WriteFile(dir + "/SPRING.MMX", MixRecord("Vase of tulips", 3, 1) + MixRecord("Bowl of roses", 2, 2));
  std::string out, err;
  // The name is typed in lower case while the file is SPRING.MMX: the lookup has to bridge the
  // difference.
  ASSERT_EQ(RunIn(dir, "--analyse spring.mmx", out, err), 0) << err;
  EXPECT_EQ(err, "");
  // The script reads command.out, the output of the run above, and a failed assert ends Python
  // with a non-zero status. For the tulips it expects share 60.00, sales 3 x 10 = 30.00 and margin
  // 3 x 6 = 18.00.
  WriteFile(dir + "/check.py",
            "import csv,sys\n"
            "rows=list(csv.reader(open(sys.argv[1],newline='')))\n"
            "assert rows[0][:2]==['Record','Description'], rows[0]\n"
            "assert rows[1][1:]==['Vase of tulips','1','3.0','10.00','4.000','6.000','60.00','STAR','30.00','18.00'], rows[1]\n"
            "assert rows[2][1]=='Bowl of roses' and rows[2][8]=='PLOWHORSE', rows[2]\n"
            "print('ok')\n");
  std::string py;
  EXPECT_EQ(testing::RunCommand("cd '" + dir + "' && python3 check.py command.out", py), 0) << py;
  EXPECT_EQ(py, "ok\n");
  EXPECT_EQ(ReadFile(dir + "/SPRING.MMX").size(), 66u);  // read only
}

TEST_F(MixE2E, AnalyseRefusesAMissingOrDamagedFileWithOneLine) {
  WriteFile(dir + "/BROKEN.MMX", MixRecord("Vase of tulips", 3, 1) + "xyz");
  // This file has a valid length of 33 bytes, so the length check lets it through and the quantity
  // itself has to be examined.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  WriteFile(dir + "/NAN.MMX", MixRecord("Vase of tulips", nan, 1));
  const struct {
    const char* args;
    const char* says;
  } cases[] = {
      {"--analyse NONE.MMX", "kalmira: NONE.MMX: no such mix file in the data folder\n"},
      {"--analyse BROKEN.MMX", "kalmira: BROKEN.MMX: damaged: 36 bytes is no whole number of 33-byte records\n"},
      {"--analyse NAN.MMX", "kalmira: NAN.MMX: damaged: entry 1 holds a quantity that is no number\n"},
      {"--analyse ../SPRING.MMX", "kalmira: ../SPRING.MMX: not a file name of the data folder\n"},
  };
  for (const auto& c : cases) {
    std::string out, err;
    EXPECT_EQ(RunIn(dir, c.args, out, err), 1) << c.args;
    EXPECT_EQ(err, c.says) << c.args;
    EXPECT_EQ(out, "") << c.args;
  }
}


TEST_F(MixE2E, AnalyseWithAChartWritesTheChartWholeBesideTheSameCsv) {
  WriteFile(dir + "/SPRING.MMX", MixRecord("Vase of tulips", 3, 1) + MixRecord("Bowl of roses", 2, 2));
  std::string csv, out, err;
  // The plain run comes first: its CSV is the yardstick that each run with a chart must reproduce
  // exactly.
  ASSERT_EQ(RunIn(dir, "--analyse SPRING.MMX", csv, err), 0) << err;
  ASSERT_EQ(::mkdir((dir + "/charts").c_str(), 0755), 0);
  // An existing file at one target makes that case a replacement; the other two names are new. The
  // mixed names also cover a subfolder and an ending in capitals.
  WriteFile(dir + "/charts/spring.svg", "an older chart");
  for (const char* name : {"charts/spring.svg", "spring.PDF", "spring.png"}) {
    ASSERT_EQ(RunIn(dir, std::string("--analyse SPRING.MMX --chart ") + name, out, err), 0) << name << err;
    EXPECT_EQ(err, "") << name;
    EXPECT_EQ(out, csv) << name;
  }
  EXPECT_EQ(ReadFile(dir + "/charts/spring.svg").substr(0, 5), "<?xml");
  EXPECT_EQ(ReadFile(dir + "/spring.PDF").substr(0, 5), "%PDF-");
  // A PNG file starts with the byte 0x89, so its letters begin at offset 1.
  EXPECT_EQ(ReadFile(dir + "/spring.png").substr(1, 3), "PNG");
  // grep succeeds when it finds a name, so a non-zero status means no kalmira-new file remains; -A
  // lists hidden names as well.
  EXPECT_NE(std::system(("ls -A '" + dir + "' '" + dir + "/charts' | grep -q kalmira-new").c_str()), 0)
      << "no new file left behind";
}

TEST_F(MixE2E, AChartThatCannotBeWrittenIsOneLineAndStatusOneWithNothingOnStandardOutput) {
  WriteFile(dir + "/SPRING.MMX", MixRecord("Vase of tulips", 3, 1));
  WriteFile(dir + "/old.svg", "kept");
  // The folder stays writable, so it is the old file's own mode that must lead to the refusal.
  ASSERT_EQ(::chmod((dir + "/old.svg").c_str(), 0444), 0);
  ASSERT_EQ(::mkdir((dir + "/folder.svg").c_str(), 0755), 0);
  const struct {
    const char* args;
    const char* says;
  } cases[] = {
      {"--analyse SPRING.MMX --chart nowhere/c.svg", "kalmira: nowhere/c.svg: cannot be written: No such file or directory\n"},
      {"--analyse SPRING.MMX --chart old.svg", "kalmira: old.svg: cannot be written: Permission denied\n"},
      {"--analyse SPRING.MMX --chart folder.svg", "kalmira: folder.svg: cannot be written: Is a directory\n"},
      {"--analyse SPRING.MMX --chart chart.jpg", "kalmira: chart.jpg: a chart's name ends in .svg, .pdf or .png\n"},
      {"--analyse SPRING.MMX --chart", "kalmira: --analyse takes one mix file name (kalmira --analyse NAME.MMX [--chart FILE])\n"},
  };
  for (const auto& c : cases) {
    std::string out, err;
    EXPECT_EQ(RunIn(dir, c.args, out, err), 1) << c.args;
    EXPECT_EQ(err, c.says) << c.args;
    EXPECT_EQ(out, "") << c.args;
  }
  EXPECT_EQ(ReadFile(dir + "/old.svg"), "kept");
}

// With a library named like cairo's that holds none of its functions found first, the
// chart is refused with the loader's reason and the program ends normally.
TEST_F(MixE2E, AChartWithoutAUsableCairoLibraryIsOneLineNamingIt) {
  WriteFile(dir + "/SPRING.MMX", MixRecord("Vase of tulips", 3, 1));
  // Changes the environment of the test process, which the programs it starts inherit, and puts it
  // back on leaving the test, even through a failed ASSERT. had must be declared before old:
  // members are initialised in that order and old reads had.
  struct NotCairoFirst {
    const bool had = std::getenv("LD_LIBRARY_PATH") != nullptr;
    const std::string old = had ? std::getenv("LD_LIBRARY_PATH") : "";
    NotCairoFirst() { ::setenv("LD_LIBRARY_PATH", NOT_CAIRO_DIR, 1); }
    ~NotCairoFirst() { had ? ::setenv("LD_LIBRARY_PATH", old.c_str(), 1) : ::unsetenv("LD_LIBRARY_PATH"); }
  } notCairoFirst;
  for (const char* name : {"spring.pdf", "spring.svg", "spring.png"}) {
    std::string out, err;
    EXPECT_EQ(RunIn(dir, std::string("--analyse SPRING.MMX --chart ") + name, out, err), 1) << name;
    EXPECT_EQ(err, std::string("kalmira: ") + name + ": the chart needs the cairo library (libcairo.so.2): " +
                       NOT_CAIRO_DIR + "/libcairo.so.2: undefined symbol: cairo_arc\n")
        << name;
    EXPECT_EQ(out, "") << name;
    EXPECT_FALSE(std::ifstream(dir + "/" + name).good()) << name;
  }
  // The CSV alone needs no cairo.
  std::string out, err;
  // notCairoFirst is still in force here, so success shows that the library is not needed until a
  // chart is asked for.
  EXPECT_EQ(RunIn(dir, "--analyse SPRING.MMX", out, err), 0) << err;
  EXPECT_NE(out.find("Vase of tulips"), std::string::npos);
}

}  // namespace
}  // namespace kalmira::e2e
