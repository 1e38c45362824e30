#include "shell/import_costs.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "console/dates.h"
#include "console/files.h"
#include "console/input.h"
#include "console/scripted_platform.h"
#include "console/video.h"
#include "data/arrangement_file.h"
#include "data/product_file.h"
#include "data/stock_file.h"
#include "stock/stock_form.h"
#include "stock/stock_reprice.h"
#include "support/fixture_bytes.h"

namespace kalmira::shell {
namespace {

using namespace console;
using data::StockRecord;
using kalmira::testing::Pad;
using kalmira::testing::ReadBytes;
using kalmira::testing::WriteBytes;

StockRecord Item(std::int32_t n, const std::string& descr, const std::string& vendor, double cost) {
  StockRecord r;
  r.INGRNUM = n;
  r.ITMDESCR = Pad(descr, 25);
  r.VENDOR = Pad(vendor, 10);
  r.PURCUNIT = Pad("case", 7);
  r.PACKUNIT = Pad("dozen", 7);
  r.USEDBY = Pad("each", 7);
  r.PACKCNT = 3;
  r.CNTPERPK = 12;
  r.YIELD = 90;
  r.PURCCOST = cost;
  r.UNITCOST = cost / 3 / 12 / 0.9;
  r.COSTDATE = 16000;
  return r;
}

std::string StockFile(const std::vector<StockRecord>& items) {
  std::string file;
  for (const auto& r : items) file += data::EncodeStockRecord(r);
  return file;
}

// Every file of the current directory with its bytes.
std::map<std::string, std::string> Folder() {
  std::map<std::string, std::string> files;
  for (const auto& e : std::filesystem::directory_iterator("."))
    files[e.path().filename().string()] = ReadBytes(e.path().string());
  return files;
}

// The names of the files that differ between two folder states (empty when none do).
std::string Differences(const std::map<std::string, std::string>& a, const std::map<std::string, std::string>& b) {
  std::string names;
  for (const auto& [name, bytes] : a)
    if (!b.count(name) || b.at(name) != bytes) names += name + " ";
  for (const auto& [name, bytes] : b)
    if (!a.count(name)) names += name + " ";
  return names;
}

class ImportCostsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetPlatform(&platform);
    ClearFileFaults();
    // 1 and 2 share description and vendor; 3 has a quote, a comma and an e acute.
    WriteBytes("STOCK.DAT", StockFile({Item(1, "Tulip", "ACME", 30), Item(2, "Tulip", "ACME", 31),
                                       Item(3, "Rose, \"red\" caf\x82", "Flora", 36), Item(4, "Fern", "ACME", 5)}));
  }
  void TearDown() override {
    ClearFileFaults();
    SetPlatform(nullptr);
  }

  int Run(const std::string& csv, std::vector<std::string> options = {}) {
    WriteBytes("prices.csv", csv);
    options.insert(options.begin(), "prices.csv");
    out.clear();
    messages.clear();
    return ImportCostsCommand(options, static_cast<std::int16_t>(DateToDay("12-22-2026")), out, messages);
  }
  std::string Messages() const {
    std::string all;
    for (const auto& m : messages) all += m + "\n";
    return all;
  }
  StockRecord Record(std::int32_t n) {
    StockRecord r;
    EXPECT_TRUE(data::ReadStockRecord(n, r));
    return r;
  }

  kalmira::testing::ScratchDir dir;
  ScriptedPlatform platform;
  std::string out;
  std::vector<std::string> messages;
};

TEST_F(ImportCostsTest, PriceListsOfEveryShape) {
  struct Case {
    const char* name;
    std::string csv;
    int status;
    std::vector<std::string> expected;  // texts the table or the messages hold
  };
  const std::vector<Case> cases = {
      {"description and vendor, case and trailing blanks aside", "description,vendor,cost\nFERN  ,acme,6.5\n", 0,
       {"     4  Fern", "$5.00 ->    $6.50", "12-22-2026", "Rows not used: 0"}},
      {"by number", "number,cost\r\n1,\"$12.00\"\r\n", 0, {"     1  Tulip", "$30.00 ->   $12.00"}},
      {"header in another order and case, a date",
       "Cost,DATE,Vendor,Description\n7,01-15-2026,Flora,\"ROSE, \"\"RED\"\" CAFÉ\"\n", 0,
       {"     3  Rose, \"red\" café", "$36.00 ->    $7.00", "01-15-2026"}},
      {"dollar sign and thousands commas", "number,cost\n4,\"$1,234.50\"\n", 1,
       {"line 2: the cost 1234.50 is outside what the stock item form accepts"}},
      {"a row matching nothing", "description,vendor,cost\nFern,ACME,6\nLily,ACME,2\n", 1,
       {"line 3: no stock item has description \"Lily\", vendor \"ACME\""}},
      {"two items with the same description and vendor", "description,vendor,cost\nTulip,ACME,2\n", 1,
       {"line 2: 2 stock items have description \"Tulip\", vendor \"ACME\" (numbers 1, 2)"}},
      {"a cost that is no number", "number,cost\n4,cheap\n4,\"1,23\"\n", 1,
       {"line 2: the cost \"cheap\" is no amount of dollars", "line 3: the cost \"1,23\" is no amount"}},
      {"a character outside the code page", "description,vendor,cost\nFern €,ACME,2\n", 1,
       {"line 2: the description holds U+20AC"}},
      {"a quoted field over two lines moves the line numbers on", "number,cost,note\n4,\"2\",\"a\nb\"\n9,1,\n", 1,
       {"line 4: there is no stock item number 9"}},
      {"a date that is no date", "number,cost,date\n4,2,02-30-2026\n", 1,
       {"line 2: the date \"02-30-2026\" is no date written as MM-DD-YYYY"}},
      {"an empty file", "", 1, {"prices.csv: the price list is empty"}},
      {"no header", "4,2\n", 1, {"prices.csv: line 1 is no header row"}},
  };
  const std::string before = ReadBytes("STOCK.DAT");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Run(c.csv), c.status);
    const std::string all = out + Messages();
    for (const std::string& e : c.expected) EXPECT_NE(all.find(e), std::string::npos) << e << "\nin:\n" << all;
    EXPECT_EQ(ReadBytes("STOCK.DAT"), before);  // a dry run writes nothing
  }
}

TEST_F(ImportCostsTest, AListThatCannotBeReadIsNamed) {
  std::filesystem::create_directory("folder.csv");
  for (const char* name : {"folder.csv", "missing.csv"}) {
    messages.clear();
    EXPECT_EQ(ImportCostsCommand({name}, 16000, out, messages), 1);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].rfind(std::string(name) + ": cannot be read", 0), 0u) << messages[0];
  }
}

TEST_F(ImportCostsTest, DryRunChangesNoByteOfTheFolder) {
  WriteBytes("prices.csv", "number,cost\n4,6\n");
  const auto before = Folder();
  EXPECT_EQ(Run("number,cost\n4,6\n"), 0);
  EXPECT_NE(out.find("$5.00 ->    $6.00"), std::string::npos) << out;
  EXPECT_EQ(Differences(Folder(), before), "");
}

// Products of the changed items are listed with their old and new defined cost, and
// marked when the gross profit falls below the one desired.
TEST_F(ImportCostsTest, TheRippleReachesProductsThroughArrangements) {
  data::ArrangementRecord a;
  a.Number = 1;
  a.RDescrip = Pad("Posy", 25);
  a.RQty = 1;
  a.RYield = 100;
  a.LineItem[0] = 4;  // 2 x Fern
  a.LineQty[0] = 2;
  WriteBytes("ARRNG.DAT", data::EncodeArrangementRecord(a));
  data::ProductRecord via, direct, untouched;
  via.MNum = 1;
  via.MDescrip = Pad("Posy gift", 25);
  via.CurrPrc = 10;
  via.DGPPrcnt = 60;
  via.MSrc[0] = 2;
  via.MItem[0] = 1;
  via.MQty[0] = 1;
  direct = via;
  direct.MNum = 2;
  direct.MDescrip = Pad("Fern spray", 25);
  direct.MSrc[0] = 1;
  direct.MItem[0] = 4;
  direct.MQty[0] = 1;
  direct.DGPPrcnt = 50;
  untouched = direct;
  untouched.MNum = 3;
  untouched.MItem[0] = 1;
  WriteBytes("PROD.DAT", data::EncodeProductRecord(via) + data::EncodeProductRecord(direct) +
                             data::EncodeProductRecord(untouched));
  // Fern 5 -> 108: unit cost 0.1543 -> 3.3333 (stored with the form's four places); the
  // posy costs 2 x that.
  EXPECT_EQ(Run("number,cost\n4,108\n"), 0);
  EXPECT_NE(out.find("Products whose defined cost changes: 2"), std::string::npos) << out;
  const auto row = [&](const std::string& name) {
    const std::size_t at = out.find(name);
    return at == std::string::npos ? std::string() : out.substr(at, out.find('\n', at) - at);
  };
  EXPECT_NE(row("Posy gift").find("$0.3086 ->      $6.6666"), std::string::npos) << row("Posy gift");
  EXPECT_NE(row("Posy gift").find("BELOW DESIRED"), std::string::npos);   // 33.3 % < 60 %
  EXPECT_NE(row("Fern spray").find("$3.3333"), std::string::npos) << row("Fern spray");
  EXPECT_EQ(row("Fern spray").find("BELOW DESIRED"), std::string::npos);  // 66.7 % >= 50 %
  EXPECT_EQ(out.find("Tulip"), std::string::npos);
}

// The bytes the stock form writes for the same cost typed, the same date typed after it
// and F6: every field is stored back as the form stores it, the unit cost included.
TEST_F(ImportCostsTest, ApplyWritesWhatTheStockFormWrites) {
  StockRecord odd = Item(1, "Odd", "V", 10);
  odd.PACKCNT = 2.333333f;  // stored back by the form with its two places
  odd.UNITCOST = 123.456789;
  StockRecord noYield = Item(1, "NoYield", "V", 10);
  noYield.YIELD = 0;  // the formula divides by zero: 0
  struct Case {
    StockRecord record;
    std::string cost;  // as in the price list
    std::string typed; // as typed into the form; empty: the cost is left as it is
    std::string date;  // empty: today
  } cases[] = {
      {Item(1, "Rose", "V", 36), "40", "40", "01-15-2026"},
      {Item(1, "Rose", "V", 36), "$36.125", "36.125", ""},
      {odd, "17.5", "17.5", "03-01-2024"},
      {noYield, "12", "12", ""},
      {odd, "10.00", "", "07-04-2025"},  // the same cost: only the date is typed
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cost);
    const std::string file = data::EncodeStockRecord(c.record);
    // The form, driven by keys: nine Tabs to the purchase cost, the cost, the date.
    WriteBytes("STOCK.DAT", file);
    stock::StockForm form;
    ASSERT_TRUE(stock::LoadStockItemForm(form));
    for (int i = 0; i < 9; ++i) platform.Key(kTab);
    if (!c.typed.empty()) platform.Keys(c.typed);
    platform.Key(kTab);
    if (!c.date.empty()) platform.Keys(c.date.substr(0, 2) + c.date.substr(3, 2) + c.date.substr(6)).Key(kTab);
    platform.Key(kF6).Key(kEsc);
    ColourSet colours;
    stock::EditStockItem(form, 1, colours);
    ASSERT_TRUE(platform.Exhausted());
    const std::string byForm = ReadBytes("STOCK.DAT");
    ASSERT_NE(byForm, file);

    WriteBytes("STOCK.DAT", file);
    const std::string list = "number,cost,date\n1,\"" + c.cost + "\"," + c.date + "\n";
    ASSERT_EQ(Run(list, {"--apply"}), 0) << Messages();
    EXPECT_EQ(ReadBytes("STOCK.DAT"), byForm);
  }
}

// A long list is priced on several threads: every record as one form alone makes it,
// each in its place.
TEST_F(ImportCostsTest, ALongListGivesEveryRecordItsOwnNewBytes) {
  std::vector<StockRecord> many;
  std::string list = "Description,Vendor,Cost\n";
  for (int n = 1; n <= 3000; ++n) {
    many.push_back(Item(n, "Item " + std::to_string(n), "V" + std::to_string(n % 7), 10 + n % 13));
    many.back().PACKCNT = 1 + static_cast<float>(n % 5) / 3;
    if (n % 3 != 0) list += "item " + std::to_string(n) + ",v" + std::to_string(n % 7) + "," + std::to_string(n % 997) + "." + std::to_string(n % 100) + "\n";
  }
  const std::string before = StockFile(many);
  WriteBytes("STOCK.DAT", before);
  ASSERT_EQ(Run(list, {"--apply"}), 0) << Messages();
  const std::string after = ReadBytes("STOCK.DAT");
  ASSERT_EQ(after.size(), before.size());
  stock::StockRepricer form;
  for (int n = 1; n <= 3000; ++n) {
    std::string expected = before.substr(static_cast<std::size_t>(n - 1) * 257, 257), why;
    if (n % 3 != 0) {
      ASSERT_TRUE(stock::RepriceStockRecord(form, n, expected, std::to_string(n % 997) + "." + std::to_string(n % 100),
                                            true, static_cast<std::int16_t>(DateToDay("12-22-2026")), why));
    }
    ASSERT_EQ(after.substr(static_cast<std::size_t>(n - 1) * 257, 257), expected) << n;
  }
}

// Only letters pair with their capitals: the neighbours of a-z (` { @ [) stay as they
// are, and NULs in a description read as the blanks the listing shows.
TEST_F(ImportCostsTest, KeysFoldLettersOnlyAndNulsAsBlanks) {
  StockRecord moss = Item(3, "", "v", 12);
  moss.ITMDESCR = std::string("Moss") + std::string(21, '\0');
  WriteBytes("STOCK.DAT", StockFile({Item(1, "a`z{a`z{ moss", "v", 10), Item(2, "A@Z[A@Z[ moss", "v", 11), moss}));
  EXPECT_EQ(Run("description,vendor,cost\nA`Z{a`z{ MOSS,V,2\na@z[A@Z[ moss,v,3\nmoss,V,4\n"), 0) << out << Messages();
  for (const char* line : {"   2        1  a`z{a`z{ moss", "   3        2  A@Z[A@Z[ moss", "   4        3  Moss"})
    EXPECT_NE(out.find(line), std::string::npos) << line << "\nin:\n" << out;
}

// A large STOCK.DAT is searched in ranges: items far apart still meet under one key.
TEST_F(ImportCostsTest, TwinsFarApartInALargeFileAreAmbiguous) {
  std::vector<StockRecord> many;
  for (int n = 1; n <= 30000; ++n) many.push_back(Item(n, "Item " + std::to_string(n), "V", 10));
  many[29000 - 1].ITMDESCR = Pad("Item 7", 25);
  WriteBytes("STOCK.DAT", StockFile(many));
  EXPECT_EQ(Run("description,vendor,cost\nItem 7,V,2\nItem 29999,V,3\n"), 1);
  EXPECT_NE(out.find("line 2: 2 stock items have description \"Item 7\", vendor \"V\" (numbers 7, 29000)"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("  29999  Item 29999"), std::string::npos) << out;
}

TEST_F(ImportCostsTest, ApplyIsRefusedWholeForABadRowUnlessSkipped) {
  const std::string before = ReadBytes("STOCK.DAT");
  const std::string list = "number,cost\n4,6\n9,1\n";
  EXPECT_EQ(Run(list, {"--apply"}), 1);
  EXPECT_NE(Messages().find("1 row of prices.csv cannot be used; nothing was changed"), std::string::npos)
      << Messages();
  EXPECT_EQ(ReadBytes("STOCK.DAT"), before);

  EXPECT_EQ(Run(list, {"--skip-bad-rows", "--apply"}), 0);
  EXPECT_NE(Messages().find("1 stock item written to STOCK.DAT; 1 row of prices.csv skipped"), std::string::npos)
      << Messages();
  EXPECT_EQ(Record(4).PURCCOST, 6.0);
  EXPECT_EQ(Record(3).PURCCOST, 36.0);
  EXPECT_EQ(ReadBytes("STOCK.DAT").substr(0, 3 * 257), before.substr(0, 3 * 257));
}

// A write or sync that fails at any point of the new file leaves the old one as it was,
// its permissions kept, and no new file behind.
TEST_F(ImportCostsTest, AFailedWriteLeavesTheOldFile) {
  // Over a megabyte, so that the new file goes out in more than one write.
  std::vector<StockRecord> many;
  for (int n = 1; n <= 5000; ++n) many.push_back(Item(n, "Item " + std::to_string(n), "V", 10));
  WriteBytes("STOCK.DAT", StockFile(many));
  ::chmod("STOCK.DAT", 0640);
  const std::string list = "number,cost\n1,11\n4999,12\n";
  WriteBytes("prices.csv", list);
  const auto before = Folder();
  struct Fault {
    FileCall call;
    int nth;
    FileFault fault;
  } faults[] = {{FileCall::Write, 1, FileFault::IoError},  {FileCall::Write, 2, FileFault::ShortCount},
                {FileCall::Write, 2, FileFault::NoSpace},  {FileCall::Sync, 1, FileFault::IoError}};
  for (const Fault& f : faults) {
    SCOPED_TRACE(f.nth);
    InjectFileFault({f.call, f.nth, f.fault, true});
    EXPECT_EQ(Run(list, {"--apply"}), 1);
    ClearFileFaults();
    EXPECT_NE(Messages().find("STOCK.DAT could not be written"), std::string::npos) << Messages();
    EXPECT_NE(Messages().find("it is as it was"), std::string::npos);
    auto now = Folder();
    now.erase("KALMIRA.LCK");
    auto expected = before;
    expected.erase("KALMIRA.LCK");
    EXPECT_EQ(Differences(now, expected), "");
  }
  EXPECT_EQ(Run(list, {"--apply"}), 0) << Messages();
  EXPECT_EQ(Record(4999).PURCCOST, 12.0);
  struct stat st;
  ASSERT_EQ(::stat("STOCK.DAT", &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
}

// The new file holds every byte of the old one but the changed records: a damaged tail
// (less than one record) stays as it was.
TEST_F(ImportCostsTest, ApplyKeepsAPartialRecordAtTheEnd) {
  const std::string before = ReadBytes("STOCK.DAT") + "tail";
  WriteBytes("STOCK.DAT", before);
  EXPECT_EQ(Run("number,cost\n4,6\n", {"--apply"}), 0) << Messages();
  const std::string after = ReadBytes("STOCK.DAT");
  ASSERT_EQ(after.size(), before.size());
  EXPECT_EQ(after.substr(0, 3 * 257), before.substr(0, 3 * 257));
  EXPECT_EQ(after.substr(4 * 257), "tail");
  EXPECT_EQ(Record(4).PURCCOST, 6.0);
}

TEST_F(ImportCostsTest, AReadOnlyStockFileIsNotReplaced) {
  ::chmod("STOCK.DAT", 0444);
  const std::string before = ReadBytes("STOCK.DAT");
  EXPECT_EQ(Run("number,cost\n4,6\n", {"--apply"}), 1);
  EXPECT_NE(Messages().find("STOCK.DAT is read-only"), std::string::npos) << Messages();
  EXPECT_EQ(ReadBytes("STOCK.DAT"), before);
}

}  // namespace
}  // namespace kalmira::shell
