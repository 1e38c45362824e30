/*
 * Checks the CSV export by reading its files back through Python's parser and comparing the fields
 * with what the interactive screens show for the same records. The fixture writes small catalogues
 * with awkward values into a scratch folder; the first test exports them, then draws each screen
 * or builds its row text and cuts the figures out by column. The second test covers refused target
 * folders and an unchanged data folder. The last two work without the fixture: one fails writes
 * and syncs in turn, the other exports from an empty folder. Figures are found by fixed positions,
 * so moving a screen column breaks the comparisons.
 */
#include "shell/export.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <tuple>

#include "arrangements/arrangement_screen.h"
#include "arrangements/stock_picker.h"
#include "console/cp437.h"
#include "console/display.h"
#include "console/input.h"
#include "console/textlib.h"
#include "console/video.h"
#include "data/arrangement_file.h"
#include "data/mix_file.h"
#include "data/product_file.h"
#include "data/settings.h"
#include "data/stock_file.h"
#include "forms/recordio.h"
#include "mix/mix_screen.h"
#include "products/product_catalogue.h"
#include "products/product_view.h"
#include "stock/stock_form.h"
#include "support/fixture_bytes.h"
#include "support/generated_catalogue.h"
#include "support/recording_platform.h"

namespace kalmira::shell {
namespace {

using namespace console;
using kalmira::testing::Pad;
using kalmira::testing::ReadBytes;
using kalmira::testing::WriteBytes;

// Reads the files back with Python's csv module in strict mode, checking that every
// line ends in CR LF and every row has as many fields as the header; the fields come
// back as (file, row from 1, column) -> value.
using Table = std::map<std::tuple<std::string, int, std::string>, std::string>;
// Returns false if the pipe cannot be opened or the script exits with an error; the table is then
// untouched, since parsing starts only once the exit status is known. The names go into the shell
// command unquoted, so they must hold no blanks or shell characters.
bool ReadBack(const std::vector<std::string>& files, Table& table) {
  // The script prints one line per field, with tabs between file, row, column and value.
  // Backslashes and line feeds in a value are escaped so that it cannot spill onto a second line;
  // they are not turned back here, so a test would have to expect the escaped form. Comparing the
  // two counts also rejects a bare line feed inside a quoted field.
  WriteBytes("read_back.py",
             "import csv, sys\n"
             "sys.stdout.reconfigure(encoding='utf-8', newline='\\n')\n"
             "for name in sys.argv[1:]:\n"
             "    raw = open(name, 'rb').read()\n"
             "    assert raw.count(b'\\n') == raw.count(b'\\r\\n'), name\n"
             "    assert raw.endswith(b'\\r\\n'), name\n"
             "    with open(name, newline='', encoding='utf-8') as f:\n"
             "        rows = list(csv.reader(f, strict=True))\n"
             "    for i, row in enumerate(rows[1:], 1):\n"
             "        assert len(row) == len(rows[0]), (name, i)\n"
             "        for k, v in zip(rows[0], row):\n"
             "            print(name + '\\t' + str(i) + '\\t' + k + '\\t' + v.replace('\\\\', '\\\\\\\\').replace('\\n', '\\\\n'))\n");
  std::string command = "python3 read_back.py";
  for (const auto& f : files) command += " " + f;
  FILE* p = ::popen(command.c_str(), "r");
  if (p == nullptr) return false;
  std::string out;
  char buf[4096];
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
  // A failed assert or a csv error in the script shows up only here, as a nonzero exit status.
  if (::pclose(p) != 0) return false;
  // Only the first three tabs split a line, so a tab inside a value stays in it. In
  // "f.csv\t2\tprice\t7.50" they stand at 5, 7 and 13, which gives file f.csv, row 2, column price
  // and value 7.50.
  for (std::size_t at = 0; at < out.size();) {
    const std::size_t end = out.find('\n', at);
    const std::string line = out.substr(at, end - at);
    at = end == std::string::npos ? out.size() : end + 1;
    const std::size_t a = line.find('\t'), b = line.find('\t', a + 1), c = line.find('\t', b + 1);
    table[{line.substr(0, a), std::stoi(line.substr(a + 1, b - a - 1)), line.substr(b + 1, c - b - 1)}] =
        line.substr(c + 1);
  }
  return true;
}

// A figure as a screen shows it, in the export's form: no blanks, "$", "," or "%".
std::string Plain(std::string_view screen) {
  std::string out;
  // Minus sign and decimal point stay: "$ 1,250.00" becomes "1250.00". A field of blanks becomes
  // the empty text and so matches an empty CSV field.
  for (char c : screen)
    if (c != ' ' && c != '$' && c != ',' && c != '%') out += c;
  return out;
}

// Reads the characters now on the display, one unconverted byte per cell, for routines that draw
// and return without waiting for a key.
std::string ScreenText(int row, int col, int width) {
  std::string s;
  for (int c = col; c < col + width; ++c) s += static_cast<char>(CellChar(CellAt(row, c)));
  return s;
}

class ExportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Platform, settings and display are shared by the whole process, so they are set afresh here;
    // otherwise figures could depend on the test that ran before.
    SetPlatform(&platform);
    data::CurrentSettings() = data::Settings{};
    MouseReset();
    ClearScreen(31);
    // Stock: a description with a comma, a quote and an e acute; an item whose numbers
    // were left blank in the form and whose date is invalid.
    data::StockRecord rose;
    rose.INGRNUM = 1;
    rose.ITMDESCR = Pad("Rose, \"red\" caf\x82", 25);
    rose.VENDOR = Pad("Flora", 10);
    rose.DEPT = Pad("FLOWERS", 8);
    rose.USEDBY = Pad("stem", 7);
    // The cost figures agree with each other: 3 packs of 12 at 90 percent yield are 32.4 usable
    // units, and 136.50 / 32.4 = 4.21296. With four decimals the export must give 4.2130.
    rose.PACKCNT = 3;
    rose.CNTPERPK = 12;
    rose.YIELD = 90;
    rose.PURCCOST = 136.5;
    rose.UNITCOST = 4.21296;
    // Dates are day numbers: 16000 is expected as 2023-10-21, and the 16100 of the product below,
    // a hundred days later, as 2024-01-29.
    rose.COSTDATE = 16000;
    rose.INOTE2 = Pad("keep cool", 53);
    data::StockRecord vase;
    vase.INGRNUM = 2;
    vase.ITMDESCR = Pad("Vase", 25);
    vase.USEDBY = Pad("each", 7);
    vase.UNITCOST = 2.5;
    vase.INOTE3 = Pad("line\nbreak, here\r", 53);  // line ends inside a text, as a damaged file holds them
    // Starts from the encoded vase and patches bytes in place, so fields not patched keep the
    // vase's values. Each replacement must be as long as the bytes it replaces, or all later
    // fields would shift.
    std::string blankItem = data::EncodeStockRecord(vase);
    blankItem.replace(0, 25, Pad("Blank", 25));
    // The explicit length is needed because the literal holds zero bytes: a string built from the
    // literal alone would end at the first one.
    blankItem.replace(245, 4, std::string("\x03\0\0\0", 4));
    for (int off : {57, 68, 72}) blankItem.replace(off, 4, std::string("\xFD\xFF\x7F\xFF", 4));
    blankItem.replace(84, 2, std::string("\x00\x80", 2));
    WriteBytes("STOCK.DAT", data::EncodeStockRecord(rose) + data::EncodeStockRecord(vase) + blankItem);

    data::ArrangementRecord bouquet;
    bouquet.Number = 1;
    bouquet.RDescrip = Pad("Bridal, \"big\"", 25);
    bouquet.RDept = Pad("WEDDING", 8);
    bouquet.RUsedBy = Pad("each", 7);
    bouquet.RQty = 3;
    bouquet.RYield = 90;
    bouquet.LineItem[0] = 1;
    bouquet.LineQty[0] = 12;
    bouquet.LineItem[2] = 2;  // a gap the screen packs
    bouquet.LineQty[2] = 1.5f;
    data::ArrangementRecord empty;
    empty.Number = 2;
    empty.RDescrip = Pad("Nothing yet", 25);
    WriteBytes("ARRNG.DAT", data::EncodeArrangementRecord(bouquet) + data::EncodeArrangementRecord(empty));

    data::ProductRecord basket;
    basket.MNum = 1;
    basket.MDescrip = Pad("Basket caf\x82", 25);
    basket.MDept = Pad("GIFT", 8);
    basket.CurrPrc = 1250;
    basket.PriceDate = 16100;
    basket.DGPDllar = 5;
    basket.DGPPrcnt = 60;
    // Both lines refer to number 1, once in the stock and once among the arrangements, so only the
    // source tells them apart. An export that mixed them up would show the wrong kind and
    // description.
    basket.MSrc[0] = 1;
    basket.MItem[0] = 1;
    basket.MQty[0] = 3;
    basket.MSrc[1] = 2;
    basket.MItem[1] = 1;
    basket.MQty[1] = 0.5f;
    data::ProductRecord bare;
    bare.MNum = 2;
    bare.MDescrip = Pad("Bare", 25);
    bare.CurrPrc = 7.5;
    WriteBytes("PROD.DAT", data::EncodeProductRecord(basket) + data::EncodeProductRecord(bare));
    WriteBytes("EASTER.MMX", data::EncodeMixRecord({Pad("Basket caf\x82", 25), 3, 1}) +
                                 data::EncodeMixRecord({Pad("Bare", 25), 2.5f, 2}));
  }
  // The platform object is a member and dies with the fixture, so the shared pointer to it is
  // cleared first.
  void TearDown() override { SetPlatform(nullptr); }

  std::string Messages() const {
    std::string all;
    for (const auto& m : messages) all += m + "\n";
    return all;
  }

  kalmira::testing::ScratchDir dir;
  kalmira::testing::RecordingPlatform platform;
  ColourSet colours;
  std::vector<std::string> messages;
};

TEST_F(ExportTest, EveryFileReadsBackWithTheFiguresOfTheScreens) {
  ASSERT_EQ(ExportCommand("out/csv", messages), 0) << Messages();
  Table t;
  ASSERT_TRUE(ReadBack({"out/csv/stock.csv", "out/csv/arrangements.csv", "out/csv/products.csv",
                        "out/csv/mix-EASTER.csv"},
                       t));
  auto at = [&t](const std::string& file, int row, const std::string& column) {
    const auto it = t.find({"out/csv/" + file, row, column});
    return it == t.end() ? std::string("<none>") : it->second;
  };

  // Stock: every field, the texts as UTF-8 without their padding.
  EXPECT_EQ(at("stock.csv", 1, "description"), "Rose, \"red\" café");
  EXPECT_EQ(at("stock.csv", 1, "vendor"), "Flora");
  EXPECT_EQ(at("stock.csv", 1, "packs_per_purchase_unit"), "3.00");
  EXPECT_EQ(at("stock.csv", 1, "yield_percent"), "90.0");
  EXPECT_EQ(at("stock.csv", 1, "purchase_cost"), "136.50");
  EXPECT_EQ(at("stock.csv", 1, "unit_cost"), "4.2130");
  EXPECT_EQ(at("stock.csv", 1, "cost_date"), "2023-10-21");
  EXPECT_EQ(at("stock.csv", 1, "note_1"), "");
  EXPECT_EQ(at("stock.csv", 1, "note_2"), "keep cool");
  EXPECT_EQ(at("stock.csv", 2, "note_3"), "line\u25D9break, here\u266A");  // the screen's glyphs
  EXPECT_EQ(at("stock.csv", 3, "description"), "Blank");
  EXPECT_EQ(at("stock.csv", 3, "packs_per_purchase_unit"), "");  // left blank in the form
  EXPECT_EQ(at("stock.csv", 3, "cost_date"), "");                // the invalid date
  EXPECT_EQ(at("stock.csv", 4, "number"), "<none>");

  // The stock item form's fields show the same figures.
  std::map<std::string, std::string> form;
  // The form runs until a key ends it, so the check is queued ahead of the Esc and reads the
  // screen while the form is still up. The test on Exhausted below makes sure that the whole
  // script was played and the map filled.
  platform
      .Check([&] {
        form["packs_per_purchase_unit"] = platform.Text(10, 41, 8);
        form["usage_units_per_pack"] = platform.Text(12, 41, 8);
        form["yield_percent"] = platform.Text(13, 41, 5);
        form["purchase_cost"] = platform.Text(14, 41, 7);
        form["unit_cost"] = platform.Text(15, 41, 9);
        form["cost_date"] = platform.Text(16, 41, 10);
      })
      .Key(kEsc);
  stock::StockForm stockForm;
  ASSERT_TRUE(stock::LoadStockItemForm(stockForm));
  stock::EditStockItem(stockForm, 1, colours);
  ASSERT_TRUE(platform.Exhausted());
  for (const char* field : {"packs_per_purchase_unit", "usage_units_per_pack", "yield_percent", "purchase_cost", "unit_cost"})
    EXPECT_EQ(at("stock.csv", 1, field), Plain(form[field])) << field;
  const std::string& mdy = form["cost_date"];
  // The form puts the month first: from "10/21/2023" the offsets 6, 0 and 3 give 2023, 10 and 21,
  // joined as 2023-10-21. The separators at 2 and 5 are skipped.
  EXPECT_EQ(at("stock.csv", 1, "cost_date"), mdy.substr(6, 4) + "-" + mdy.substr(0, 2) + "-" + mdy.substr(3, 2));

  // Arrangements: the panel and the line rows of the arrangement screen.
  arrangements::ArrangementEditor editor;
  // The record number comes first, then the image is loaded and the panel drawn from it;
  // ScreenText depends on all three having happened.
  editor.record = 1;
  arrangements::LoadArrangementImage(editor);
  arrangements::DrawArrangementPanel(editor, colours);
  EXPECT_EQ(at("arrangements.csv", 1, "description"), "Bridal, \"big\"");
  EXPECT_EQ(at("arrangements.csv", 1, "defined_cost"), Plain(ScreenText(14, 66, 12)));
  EXPECT_EQ(at("arrangements.csv", 1, "net_quantity"), Plain(ScreenText(17, 68, 7)));
  EXPECT_EQ(at("arrangements.csv", 1, "cost_per_net_unit"), Plain(ScreenText(18, 66, 12)));
  // The second line sits in the third slot of the record but must be numbered 2, since rows follow
  // the packed lines and not the slots. Columns are cut before the conversion to UTF-8, while each
  // character is one byte; an accented letter takes two bytes afterwards and would shift the
  // offsets.
  for (int line = 1; line <= 2; ++line) {
    const std::string row = arrangements::ArrangementLineRow(editor, line);
    EXPECT_EQ(at("arrangements.csv", line, "line"), std::to_string(line));
    EXPECT_EQ(at("arrangements.csv", line, "stock_description"), Trim(cp437::TextToUtf8(row.substr(0, 25))));
    EXPECT_EQ(at("arrangements.csv", line, "line_quantity"), Plain(row.substr(35, 9)));
    EXPECT_EQ(at("arrangements.csv", line, "stock_unit_cost"), Plain(row.substr(52, 10)));
    EXPECT_EQ(at("arrangements.csv", line, "line_cost"), Plain(row.substr(62)));
  }
  EXPECT_EQ(at("arrangements.csv", 1, "line_cost"), "50.5555");  // 12 x 4.21296
  // Rows count through the whole file: the bouquet's two lines take rows 1 and 2, so the next
  // arrangement is row 3.
  EXPECT_EQ(at("arrangements.csv", 3, "description"), "Nothing yet");  // no lines: one row
  EXPECT_EQ(at("arrangements.csv", 3, "line"), "");

  // Products: the summary and the lines of the product view.
  std::map<std::string, std::string> shown;
  platform
      .Check([&] {
        shown["defined_cost"] = platform.Text(14, 66, 12);
        shown["cost_percent"] = platform.Text(15, 68, 8);
        shown["price"] = platform.Text(16, 66, 10);
        shown["desired_gross_profit"] = platform.Text(17, 13, 12);
        shown["required_price_at_desired_gross_profit"] = platform.Text(17, 36, 11);
        shown["gross_profit"] = platform.Text(17, 66, 12);
        shown["desired_gross_profit_percent"] = platform.Text(18, 17, 6);
        shown["required_price_at_desired_gross_profit_percent"] = platform.Text(18, 36, 11);
        shown["gross_profit_percent"] = platform.Text(18, 68, 8);
        // The line texts are captured whole from column 2, so the offsets used on them later count
        // from there: offset 3 is screen column 5.
        shown["line 1"] = platform.Text(4, 2, 78);
        shown["line 2"] = platform.Text(5, 2, 78);
      })
      .Key(kEsc);
  products::ProductCatalogue catalogue;
  std::string command;
  int line = 1;
  std::int32_t number = 1;
  products::ShowProduct(colours, command, 10, line, number, catalogue);
  ASSERT_TRUE(platform.Exhausted());
  // The export repeats a product's own figures on each of its line rows, so rows 1 and 2 must both
  // match the one summary on the screen.
  for (const char* figure : {"defined_cost", "cost_percent", "price", "desired_gross_profit",
                             "required_price_at_desired_gross_profit", "gross_profit", "desired_gross_profit_percent",
                             "required_price_at_desired_gross_profit_percent", "gross_profit_percent"})
    for (int row : {1, 2}) EXPECT_EQ(at("products.csv", row, figure), Plain(shown[figure])) << figure;
  EXPECT_EQ(at("products.csv", 1, "description"), "Basket café");
  EXPECT_EQ(at("products.csv", 1, "price"), "1250.00");
  EXPECT_EQ(at("products.csv", 1, "price_date"), "2024-01-29");
  for (int row : {1, 2}) {
    const std::string& text = shown["line " + std::to_string(row)];
    EXPECT_EQ(at("products.csv", row, "item_kind"), row == 1 ? "stock item" : "arrangement");
    EXPECT_EQ(at("products.csv", row, "item_description"), Trim(cp437::TextToUtf8(text.substr(3, 25))));
    EXPECT_EQ(at("products.csv", row, "quantity"), Plain(text.substr(38, 8)));
    EXPECT_EQ(at("products.csv", row, "unit_cost"), Plain(text.substr(55, 10)));
    EXPECT_EQ(at("products.csv", row, "line_cost"), Plain(text.substr(65)));
  }
  EXPECT_EQ(at("products.csv", 3, "description"), "Bare");  // no lines: one row
  EXPECT_EQ(at("products.csv", 3, "item_kind"), "");
  // Without lines there is no cost, and 0 of 7.50 is written as the figure 0.0, not left empty.
  EXPECT_EQ(at("products.csv", 3, "cost_percent"), "0.0");

  // The mix: the rows and totals of the mix screen.
  mix::MixSession session;
  session.fileName = "EASTER.MMX";
  mix::LoadMixSession(session);
  // Has to stop the test on failure, because the loop below indexes both entries.
  ASSERT_EQ(session.file.entries.size(), 2u);
  const char* columns[] = {"quantity", "unit_revenue", "total_revenue", "unit_cost", "total_cost", "gross_profit"};
  // Each column starts where the one before ends: 25 + 7 = 32, 32 + 8 = 40, and so on up to 67.
  // The three arrays run in parallel, so another figure needs an entry in each and a higher loop
  // bound.
  const int from[] = {25, 32, 40, 49, 58, 67}, width[] = {7, 8, 9, 9, 9, 10};
  for (int row : {1, 2}) {
    const std::string text = mix::MixRowText(session.file.entries[row - 1], session.products[row - 1]);
    EXPECT_EQ(at("mix-EASTER.csv", row, "description"), Trim(cp437::TextToUtf8(text.substr(0, 25))));
    for (int k = 0; k < 6; ++k)
      EXPECT_EQ(at("mix-EASTER.csv", row, columns[k]), Plain(text.substr(from[k], width[k]))) << columns[k];
  }
  // The totals text starts at what is column 40 of a row: total cost is at 58 - 40 = 18 and gross
  // profit at 67 - 40 = 27.
  const std::string totals = mix::MixTotalsText(session.totals);
  EXPECT_EQ(at("mix-EASTER.csv", 3, "row"), "total");
  EXPECT_EQ(at("mix-EASTER.csv", 3, "total_revenue"), Plain(totals.substr(0, 9)));
  EXPECT_EQ(at("mix-EASTER.csv", 3, "total_cost"), Plain(totals.substr(18, 9)));
  EXPECT_EQ(at("mix-EASTER.csv", 3, "gross_profit"), Plain(totals.substr(27)));
}

TEST_F(ExportTest, TheDataFolderItselfIsRefusedAndOnlyRead) {
  // Taken before the refused exports, so that the comparison further down also catches anything
  // they leave behind.
  std::map<std::string, std::string> before;
  for (const auto& e : std::filesystem::directory_iterator(".")) before[e.path().filename()] = ReadBytes(e.path());
  // One folder under three names: the current folder, a path through its parent, and a symbolic
  // link made in the last round. Comparing path texts would not recognise them all as the same
  // folder.
  for (const std::string& folder : std::vector<std::string>{".", "../" + dir.Path().filename().string(), "link"}) {
    SCOPED_TRACE(folder);
    if (folder == "link") std::filesystem::create_directory_symlink(dir.Path(), "link");
    messages.clear();
    EXPECT_EQ(ExportCommand(folder, messages), 1);
    EXPECT_NE(Messages().find("is the data folder itself"), std::string::npos) << Messages();
  }
  // The link would count as an added entry in the second snapshot, and the plain file named out
  // would block the export that follows, so both are removed. Removing a symbolic link leaves the
  // folder it points to alone.
  std::filesystem::remove("link");
  WriteBytes("out", "a file");
  messages.clear();
  EXPECT_EQ(ExportCommand("out", messages), 1);
  EXPECT_NE(Messages().find("out is not a folder"), std::string::npos) << Messages();
  std::filesystem::remove("out");

  ASSERT_EQ(ExportCommand("out", messages), 0) << Messages();
  std::map<std::string, std::string> after;
  for (const auto& e : std::filesystem::directory_iterator("."))
    if (e.path().filename() != "out") after[e.path().filename()] = ReadBytes(e.path());
  EXPECT_TRUE(after == before);
  // Written to new names and renamed: nothing else is left in the folder.
  std::vector<std::string> written;
  for (const auto& e : std::filesystem::directory_iterator("out")) written.push_back(e.path().filename());
  // A directory iterator promises no order, so the names are sorted before they are compared.
  std::sort(written.begin(), written.end());
  EXPECT_EQ(written, (std::vector<std::string>{"arrangements.csv", "mix-EASTER.csv", "products.csv", "stock.csv"}));

  // A folder without write permission takes nothing, whoever runs the export.
  WriteBytes("out/stock.csv", "old");
  // Mode 0555 takes the write bit from everyone. Root can write in spite of the mode, so refusing
  // every user takes a look at the mode itself. It is put back right after the export, since
  // entries cannot normally be deleted from a folder without that bit.
  ASSERT_EQ(::chmod("out", 0555), 0);
  messages.clear();
  EXPECT_EQ(ExportCommand("out", messages), 1);
  ::chmod("out", 0755);
  EXPECT_EQ(Messages(), "out/stock.csv could not be written (the folder out has no write permission)\n") << Messages();
  EXPECT_EQ(ReadBytes("out/stock.csv"), "old");
  // Still the four files of the earlier export: the refused one added nothing and removed nothing.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator("out"), std::filesystem::directory_iterator{}), 4);
}

// The files are written while they are made: a fault at any write or sync leaves each
// file old or new, never a mix, the ones after a failed one old, no new file beside
// them, and says so; only an export that says it was written wrote them all.
TEST(ExportFaultsTest, EveryFaultLeavesWholeFilesAndNoNewOnes) {
  kalmira::testing::ScratchDir dir;
  kalmira::testing::WriteGeneratedStock(600, 3);
  kalmira::testing::WriteGeneratedArrangements(100, 600, 4);
  kalmira::testing::WriteGeneratedProducts(100, 600, 100, 5);
  // Listed in the order in which the export replaces them; the oldSeen check below relies on it.
  const char* const names[] = {"out/stock.csv", "out/arrangements.csv", "out/products.csv"};
  std::vector<std::string> messages;
  // A run without faults supplies the reference: the finished content of each file, and the
  // numbers of writes and syncs that bound the loop below.
  ClearFileFaults();
  ASSERT_EQ(ExportCommand("out", messages), 0);
  const int writes = FileCallsSeen(FileCall::Write), syncs = FileCallsSeen(FileCall::Sync);
  ASSERT_GE(writes, 30);  // each file in pieces
  std::vector<std::string> made;
  for (const char* name : names) made.push_back(ReadBytes(name));
  // A write or sync error once and from then on, and a disk that fills up part-way.
  const struct {
    FileFault fault;
    bool fromThenOn;
  } kinds[] = {{FileFault::IoError, false}, {FileFault::IoError, true}, {FileFault::ShortCount, true}};
  // Strikes each counted call in turn and then goes one beyond. That last fault is aimed at a call
  // the clean run never made, so an export that should succeed is covered as well.
  for (const FileCall call : {FileCall::Write, FileCall::Sync})
    for (const auto [fault, fromThenOn] : kinds)
      for (int nth = 1; nth <= (call == FileCall::Write ? writes : syncs) + 1; ++nth) {
        const std::string where = std::string(call == FileCall::Write ? "write " : "sync ") + std::to_string(nth) +
                                  " fault " + std::to_string(static_cast<int>(fault)) + (fromThenOn ? " on" : "");
        // The old contents are put in place before the fault is armed, and it is cleared right
        // after the export, so that the test's own file access is not hit.
        for (const char* name : names) WriteBytes(name, "old");
        messages.clear();
        InjectFileFault({call, nth, fault, fromThenOn});
        const int status = ExportCommand("out", messages);
        ClearFileFaults();
        // If the second file fails, new, old, old is a valid result, while new, old, new is not.
        // The status is checked both ways: success with an old file left fails the test, and so
        // does an error reported although all three are new.
        bool allNew = true, oldSeen = false;
        for (std::size_t k = 0; k < 3; ++k) {
          const std::string after = ReadBytes(names[k]);
          EXPECT_TRUE(after == made[k] || after == "old") << where << " " << names[k];
          EXPECT_FALSE(oldSeen && after != "old") << where << ": " << names[k] << " replaced after an old one";
          oldSeen = oldSeen || after == "old";
          allNew = allNew && after == made[k];
        }
        EXPECT_EQ(status == 0, allNew) << where;
        if (status != 0) {
          EXPECT_NE(messages.back().find("could not be written"), std::string::npos) << where;
        }
        // Searching backwards from position 0 can match only at the start of the name, so a result
        // of 0 means that the name begins with the prefix of a temporary file.
        for (const auto& e : std::filesystem::directory_iterator("out"))
          EXPECT_NE(e.path().filename().string().rfind(".kalmira-new", 0), 0u) << where << ": left behind";
      }
}

// A folder without catalogues gives each file its header row alone.
TEST(ExportEmptyFolderTest, MissingCataloguesGiveHeaderRowsOnly) {
  kalmira::testing::ScratchDir dir;
  std::vector<std::string> messages;
  ASSERT_EQ(ExportCommand("out", messages), 0);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0], "stock.csv, arrangements.csv, products.csv and 0 mix files written to out");
  for (const char* name : {"out/stock.csv", "out/arrangements.csv", "out/products.csv"}) {
    const std::string csv = ReadBytes(name);
    // The first CR LF must be the last two bytes, so there is exactly one line. An empty file
    // fails as well: find returns npos, while size() - 2 wraps round to one less than npos.
    EXPECT_EQ(csv.find("\r\n"), csv.size() - 2) << name;
  }
}

}  // namespace
}  // namespace kalmira::shell
