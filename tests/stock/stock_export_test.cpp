/*
 * Checks the export of the stock listing to STOCK.TXT as quoted, comma-separated lines: the exact
 * bytes, the number formats, the dialogue around the export, and what is left on disk when it
 * fails. The fixture writes STOCK.DAT and SETUP.DAT into a scratch folder and loads the listing
 * from them, so a test that changes either file must load a listing again. The rule behind the
 * failure tests is all or nothing: STOCK.TXT holds either the complete new text or its old
 * contents, and no extra file remains.
 */
#include "stock/stock_export.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <limits>

#include "console/files.h"
#include "console/input.h"
#include "data/settings.h"
#include "data/stock_file.h"
#include "forms/recordio.h"
#include "support/fixture_bytes.h"
#include "support/generated_catalogue.h"
#include "support/recording_platform.h"

namespace kalmira::stock {
namespace {

using namespace console;
using namespace data;
using testing::ReadBytes;
using testing::WriteBytes;

// A filled record whose unit cost follows from its other figures: 27.5 / 10 packs / 25 per pack /
// 0.95 yield = 0.11578947, which the export writes as .1157895. Day 16793 comes out as 12-22-2025.
StockRecord Item(std::int32_t n, const std::string& descr) {
  StockRecord r;
  r.INGRNUM = n;
  r.ITMDESCR = descr;
  r.VENDOR = "Dutch";
  r.DEPT = "ROSES";
  r.PURCUNIT = "case";
  r.PACKUNIT = "bunch";
  r.PACKCNT = 10;
  r.USEDBY = "stem";
  r.CNTPERPK = 25;
  r.YIELD = 95;
  r.PURCCOST = 27.5;
  r.UNITCOST = 27.5 / 10 / 25 / 0.95;
  r.COSTDATE = 16793;
  r.INOTE1 = "Keep cool";
  return r;
}

class StockExportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetPlatform(&platform);
    CurrentSettings() = Settings{};
    MouseReset();
    ClearScreen(31);
    // Holds what is awkward in a comma-separated file: quotes in the description, a comma in the
    // vendor, a cost below 1 and a unit cost of zero.
    StockRecord quoted = Item(2, "12\" vase \"tall\"");
    quoted.VENDOR = "Glass,Co";
    quoted.PURCCOST = 0.5;
    quoted.UNITCOST = 0;
    // Both files must be in place before LoadStockListing. The vase is record 2 but comes first in
    // the listing, so the export cannot pass by simply following record order.
    WriteBytes("STOCK.DAT", EncodeStockRecord(Item(1, "ROSE RED")) + EncodeStockRecord(quoted));
    std::string setup(54, '\0');
    setup[0] = 12;  // by description: the vase first
    WriteBytes("SETUP.DAT", setup);
    LoadStockListing(listing);
  }
  void TearDown() override { SetPlatform(nullptr); }

  testing::ScratchDir dir;
  testing::RecordingPlatform platform;
  ColourSet colours;
  StockListing listing;
};

// Notes are padded to 53 characters: 9 of text and 44 spaces. Both note constants must stay above
// kTwoItems, which is built from them when the program starts.
const std::string kNote1 = "\"Keep cool" + std::string(44, ' ') + "\"";
const std::string kBlankNote = "\"" + std::string(53, ' ') + "\"";

// Text fields keep their full width, and padding comes before the doubling of quotes: the vase's
// 15 characters are padded to 25, then its three quotes are doubled, which leaves 28 between the
// outer quotes. Numbers are unpadded and have no zero before the point.
const std::string kTwoItems =
      "\"12\"\" vase \"\"tall\"\"          \",\"Glass,Co  \",\"ROSES   \",\"case   \",\"bunch  \",10,"
      "\"stem   \",25,95,.5,0,\"12-22-2025\"," + kNote1 + "," + kBlankNote + "," + kBlankNote + "\r\n"
      "\"ROSE RED                 \",\"Dutch     \",\"ROSES   \",\"case   \",\"bunch  \",10,"
      "\"stem   \",25,95,27.5,.1157895,\"12-22-2025\"," + kNote1 + "," + kBlankNote + "," + kBlankNote + "\r\n";

// The description with double quotes has them doubled inside its quoted field.
TEST_F(StockExportTest, TwoItemsInListingOrderByteForByte) {
  ASSERT_TRUE(WriteStockExport(listing));
  EXPECT_EQ(ReadBytes("STOCK.TXT"), kTwoItems);
}

// A spreadsheet's reader gives back every field as written, quotes included.
TEST_F(StockExportTest, PythonsCsvReaderGivesBackEveryField) {
  // Python is optional on the test machine, so the test is skipped where the csv module cannot be
  // imported.
  if (std::system("python3 -c 'import csv' 2>/dev/null") != 0) GTEST_SKIP() << "no python3";
  ASSERT_TRUE(WriteStockExport(listing));
  // newline='' hands the line ends to the csv module unchanged, and latin-1 can decode any byte. A
  // failed assert makes python3 exit with a nonzero status, which the test sees as the result of
  // system().
  const std::string script =
      "import csv\n"
      "rows = list(csv.reader(open('STOCK.TXT', newline='', encoding='latin-1')))\n"
      "assert len(rows) == 2, rows\n"
      "assert all(len(r) == 15 for r in rows), rows\n"
      "assert rows[0][0] == '12\" vase \"tall\"' + ' ' * 10, rows[0][0]\n"
      "assert rows[0][1] == 'Glass,Co  ', rows[0][1]\n"
      "assert rows[0][9] == '.5' and rows[1][10] == '.1157895', rows\n"
      "assert rows[1][0] == 'ROSE RED'.ljust(25) and rows[1][11] == '12-22-2025', rows[1]\n"
      "assert rows[1][12] == 'Keep cool'.ljust(53) and rows[1][14] == ' ' * 53\n";
  WriteBytes("check.py", script);
  EXPECT_EQ(std::system("python3 check.py"), 0);
}

TEST_F(StockExportTest, NumbersInTheirShortestForm) {
  struct Case {
    const char* name;
    std::function<void(StockRecord&)> set;
    int field;  // 0-based field of the line
    std::string text;
  };
  // Singles show at most seven digits, so 1e7 needs an exponent. A purchase cost is rounded to 4
  // decimals, which turns 0.00004 into 0. A unit cost is rounded to 7 decimals and then cut to a
  // single's seven digits, so 123.4567891 becomes 123.4568. Blank figures are written as the huge
  // negative numbers that stand for them, with a D exponent for doubles.
  const std::vector<Case> cases{
      {"single fraction", [](StockRecord& r) { r.PACKCNT = 0.5f; }, 5, ".5"},
      {"negative single", [](StockRecord& r) { r.CNTPERPK = -0.25f; }, 7, "-.25"},
      {"large single", [](StockRecord& r) { r.YIELD = 1e7f; }, 8, "1E+07"},
      {"seven digits", [](StockRecord& r) { r.PACKCNT = 1234.567f; }, 5, "1234.567"},
      {"blank single", [](StockRecord& r) { r.PACKCNT = forms::BlankSingle(); }, 5, "-3.402823E+38"},
      {"cost to ten-thousandths", [](StockRecord& r) { r.PURCCOST = 12.34567; }, 9, "12.3457"},
      {"tiny cost", [](StockRecord& r) { r.PURCCOST = 0.00004; }, 9, "0"},
      {"whole cost", [](StockRecord& r) { r.PURCCOST = 36; }, 9, "36"},
      {"negative cost", [](StockRecord& r) { r.PURCCOST = -2.5; }, 9, "-2.5"},
      {"blank cost", [](StockRecord& r) { r.PURCCOST = forms::BlankDouble(); }, 9, "-1.79769313486231D+308"},
      {"NaN cost", [](StockRecord& r) { r.PURCCOST = std::numeric_limits<double>::quiet_NaN(); }, 9, "0"},
      {"unit cost to 7 places", [](StockRecord& r) { r.UNITCOST = 0.123456789; }, 10, ".1234568"},
      {"unit cost then single", [](StockRecord& r) { r.UNITCOST = 123.4567891; }, 10, "123.4568"},
      {"blank unit cost", [](StockRecord& r) { r.UNITCOST = forms::BlankDouble(); }, 10, "-1.79769313486231D+308"},
      {"no date", [](StockRecord& r) { r.COSTDATE = 31369; }, 11, "\"%%%%%%%%%%\""},
  };
  for (const Case& c : cases) {
    StockRecord r = Item(1, "X");
    c.set(r);
    std::string line = StockExportLine(EncodeStockRecord(r));
    // Guards the subtraction below, which would wrap round on a shorter line.
    ASSERT_GE(line.size(), 2u);
    ASSERT_EQ(line.substr(line.size() - 2), "\r\n");
    line.resize(line.size() - 2);
    // Splitting at every comma is enough because no text in this record contains one; the
    // fixture's "Glass,Co" would break it. The last field has no comma after it and is added after
    // the loop.
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (std::size_t end; (end = line.find(',', start)) != std::string::npos; start = end + 1)
      fields.push_back(line.substr(start, end - start));
    fields.push_back(line.substr(start));
    ASSERT_EQ(fields.size(), 15u) << c.name;
    EXPECT_EQ(fields[static_cast<std::size_t>(c.field)], c.text) << c.name;
  }
}

TEST_F(StockExportTest, YesWritesTheFileNoLeavesItAlone) {
  // Answers are queued before the call, which takes them when it asks. Showed looks through the
  // screens recorded on the way, so it also finds messages that have gone by the time the call
  // returns.
  platform.Keys("n");
  ExportStockItems(listing, colours);
  EXPECT_TRUE(platform.Showed("You chose to NOT export the stock items."));
  EXPECT_EQ(FileExists("STOCK.TXT"), 0);

  platform.Click(16, 44);  // the Y of the question
  ExportStockItems(listing, colours);
  EXPECT_TRUE(platform.Showed("Writing stock items to file.  Please wait ...."));
  EXPECT_TRUE(platform.Showed("Stock items were written to STOCK.TXT in the current"));
  EXPECT_EQ(ReadBytes("STOCK.TXT"), kTwoItems);
  EXPECT_EQ(platform.Text(10, 1, 80), std::string(80, ' '));  // the boxes are gone
}

TEST_F(StockExportTest, AFailedExportSaysSoAndLeavesTheOldFile) {
  // Replacing a name in a folder needs write access to the folder only, yet a read-only STOCK.TXT
  // must still stop the export with the system's reason on screen.
  WriteBytes("STOCK.TXT", "old contents\r\n");
  ::chmod("STOCK.TXT", 0444);
  const int bells = platform.Bells();
  platform.Keys("Y");
  ExportStockItems(listing, colours);
  EXPECT_TRUE(platform.Showed("could not be written to STOCK.TXT"));
  EXPECT_TRUE(platform.Showed("(Permission denied).  The file is as it was."));
  EXPECT_FALSE(platform.Showed("Stock items were written"));
  EXPECT_EQ(platform.Bells(), bells + 1);
  EXPECT_EQ(ReadBytes("STOCK.TXT"), "old contents\r\n");
  // Only STOCK.TXT and the fixtures are in the folder: no half-written file stays.
  EXPECT_EQ(CountFiles("*"), 3);
  ::chmod("STOCK.TXT", 0644);

  // A disk that fills up half way through the new file, a write error, a failed sync.
  for (const FaultPlan& plan : {FaultPlan{FileCall::Write, 1, FileFault::ShortCount, true},
                                FaultPlan{FileCall::Write, 1, FileFault::IoError, false},
                                FaultPlan{FileCall::Sync, 1, FileFault::IoError, false}}) {
    InjectFileFault(plan);
    const bool written = WriteStockExport(listing);
    // Cleared before the checks, because a plan that holds from its first call onwards would
    // otherwise reach later file calls too.
    ClearFileFaults();
    EXPECT_FALSE(written);
    EXPECT_EQ(ReadBytes("STOCK.TXT"), "old contents\r\n");
    EXPECT_EQ(CountFiles("*"), 3);
  }

  // A file size limit: the write fails like a full disk, the program goes on.
  rlimit old{};
  ::getrlimit(RLIMIT_FSIZE, &old);
  // The full text is 568 bytes, so a limit of 300 falls inside the second line. Only the soft
  // limit is lowered, so it can be raised again without privileges. Passing the limit raises
  // SIGXFSZ, which ends a process by default; reaching the checks shows that it does not do so
  // here.
  rlimit small = old;
  small.rlim_cur = 300;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  const bool written = WriteStockExport(listing);
  ::setrlimit(RLIMIT_FSIZE, &old);
  EXPECT_FALSE(written);
  EXPECT_EQ(ReadBytes("STOCK.TXT"), "old contents\r\n");

  // After all the failures an ordinary export must still succeed and replace the old contents.
  platform.Keys("y");
  ExportStockItems(listing, colours);
  EXPECT_EQ(ReadBytes("STOCK.TXT"), kTwoItems);
  EXPECT_EQ(CountFiles("*"), 3);

  // A STOCK.TXT that links out of the data folder: its target is not written.
  testing::OutsideFolder outside;
  const std::string target = outside.File("notes.txt", "mine\r\n");
  // The old file has to go first, since a link cannot be created under a name that exists.
  std::filesystem::remove("STOCK.TXT");
  std::filesystem::create_symlink(target, "STOCK.TXT");
  std::string why;
  EXPECT_FALSE(WriteStockExport(listing, &why));
  EXPECT_EQ(why, "STOCK.TXT is a link to " + target + ", outside the data folder");
  EXPECT_EQ(outside.Read("notes.txt"), "mine\r\n");
}

// 7,000 items with free records, blank and negative figures and quotes, in two sort
// orders: the file is the lines of the entries' records in listing order, with the
// bytes (here digest and size) that the line-by-line writer gave.
TEST_F(StockExportTest, ALargeCatalogueKeepsItsBytes) {
  testing::WriteGeneratedStock(7000, 5);
  const std::string stock = ReadBytes("STOCK.DAT");
  struct Case {
    int sortChoice;
    std::size_t size;
    std::uint64_t digest;
  };
  // Both orders contain the same lines, so the sizes agree and only the digests differ.
  for (const Case& c : {Case{5, 1922831, 0xba0b2ffb2a8242d7ULL}, Case{12, 1922831, 0x30c35fb215a21a97ULL}}) {
    std::string setup(54, '\0');
    setup[0] = static_cast<char>(c.sortChoice);
    WriteBytes("SETUP.DAT", setup);
    StockListing large;
    LoadStockListing(large);
    const std::string text = StockExportText(large);
    // Builds the expected text straight from the file's bytes. Entries and record numbers both
    // count from 1, so record 3 starts two record sizes into STOCK.DAT.
    std::string lines;
    for (std::int32_t i = 1; i <= large.shown; ++i)
      lines += StockExportLine(std::string_view(stock).substr(
          static_cast<std::size_t>(EntryNumber(large.Entry(i)) - 1) * kStockRecordSize, kStockRecordSize));
    EXPECT_EQ(text, lines) << c.sortChoice;
    // The comparison above would still hold if StockExportLine itself changed, as both sides would
    // change with it; the fixed size and digest catch that.
    EXPECT_EQ(text.size(), c.size) << c.sortChoice;
    EXPECT_EQ(testing::Digest(text), c.digest) << c.sortChoice;
  }
}

// A large listing is written while it is made, a piece at a time: the file has the bytes
// of the text made whole, and a fault at any write or sync of it leaves the old file
// and no new one, and says so.
TEST_F(StockExportTest, ALargeExportWrittenWhileMadeIsWholeOrNotWritten) {
  testing::WriteGeneratedStock(7000, 5);
  StockListing large;
  LoadStockListing(large);
  // Made in memory as the reference for every comparison below.
  const std::string text = StockExportText(large);
  ClearFileFaults();
  ASSERT_TRUE(WriteStockExport(large));
  EXPECT_EQ(ReadBytes("STOCK.TXT"), text);
  // The calls seen after this faultless export set how far the loops below go.
  const int writes = FileCallsSeen(FileCall::Write), syncs = FileCallsSeen(FileCall::Sync);
  ASSERT_GE(writes, 3);  // in pieces, not at once
  const std::string old = "old contents\r\n";
  // Tries each kind of fault at each call, once alone and once from that call onwards. The + 1
  // adds a position just past the last call counted above; with 3 writes, nth runs from 1 to 4,
  // giving 24 write cases.
  for (const FileCall call : {FileCall::Write, FileCall::Sync})
    for (const FileFault fault : {FileFault::IoError, FileFault::NoSpace, FileFault::ShortCount})
      for (const bool fromThenOn : {false, true})
        for (int nth = 1; nth <= (call == FileCall::Write ? writes : syncs) + 1; ++nth) {
          const std::string where = std::string(call == FileCall::Write ? "write " : "sync ") + std::to_string(nth) +
                                    " fault " + std::to_string(static_cast<int>(fault)) + (fromThenOn ? " on" : "");
          // Written anew each time, because a pass whose export succeeds leaves the new text
          // behind.
          WriteBytes("STOCK.TXT", old);
          InjectFileFault({call, nth, fault, fromThenOn});
          std::string why;
          const bool written = WriteStockExport(large, &why);
          ClearFileFaults();
          const std::string after = ReadBytes("STOCK.TXT");
          // Which plans must fail is not laid down, since a writer may recover from a single short
          // write. What must hold is that the result tells the truth: true exactly when the new
          // text is in the file.
          EXPECT_EQ(written, after == text) << where;
          // Rules out a mixture or a cut-off text. Comparing to a bool keeps a failure message
          // down to the case's label instead of nearly 2 MB of text.
          EXPECT_TRUE(after == text || after == old) << where;
          if (!written) {
            EXPECT_FALSE(why.empty()) << where;
          }
          EXPECT_EQ(CountFiles("*"), 3) << where;  // STOCK.DAT, SETUP.DAT, STOCK.TXT
        }
}

}  // namespace
}  // namespace kalmira::stock
