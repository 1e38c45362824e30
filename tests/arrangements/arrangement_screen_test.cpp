/*
 * Drives the arrangement screen with scripted keys and clicks and checks both what the emulated
 * display shows and what ends up in ARRNG.DAT. A test writes stock and arrangement files into a
 * scratch directory, queues input with checks in between, and then calls Run, which returns the
 * code of the request that ended the call. Keys must therefore be queued before Run, and a check
 * sees the screen as it is at its place in the queue. The editor object lives on between calls, so
 * the selected line, the record number and keepImage carry over from one Run to the next. File
 * contents are compared byte for byte where an action must write nothing.
 */
#include "arrangements/arrangement_screen.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <cstring>
#include <limits>

#include "arrangement_test_support.h"
#include "arrangements/arrangement_forms.h"
#include "console/display.h"
#include "console/image.h"
#include "console/input.h"
#include "console/video.h"
#include "data/settings.h"
#include "support/fixture_bytes.h"
#include "support/recording_platform.h"

namespace kalmira::arrangements {
namespace {

using namespace console;
using namespace data;
using namespace fixture;
using testing::ReadBytes;
using testing::WriteBytes;

// The position in this list is the stock number that arrangement lines refer to, counted from 1.
// The usual pair {1, 12}, {2, 1} is twelve roses and one vase: 12 x 1.1111 + 2.5 = 15.8332, the
// total that many checks expect.
const std::vector<Item> kStock = {
    {"Rose", "FLOWERS", "stem", 1.1111}, {"Vase", "GLASS", "each", 2.5}, {"Fern", "GREENS", "stem", 0.25},
    {"Ribbon", "SUPPLY", "yard", 0.1},   {"Moss", "GREENS", "bag", 3.0},  {"Lily", "FLOWERS", "stem", 2.0},
};

// Fixture with six stock items, stock in record order and an editor without an arrangement; a test
// supplies ARRNG.DAT itself, mostly through Use.
class ArrangementScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetPlatform(&platform);
    CurrentSettings() = Settings{};
    MouseReset();
    ClearScreen(31);
    WriteBytes("STOCK.DAT", StockFile(kStock));
    // The first byte is the stock sort choice. Record order makes the last picker entry stock
    // number 6, which the insertion test relies on when it presses End.
    WriteBytes("SETUP.DAT", std::string(1, '\x01') + std::string(53, '\0'));  // stock in record order
  }
  void TearDown() override { SetPlatform(nullptr); }

  // Stores r at position number and points the editor at it. Earlier positions are filled with
  // one-line arrangements, because a record is found by its place in the file. The rest of the
  // editor is left alone, so a test that swaps the arrangement under a used editor sets keepImage
  // itself.
  void Use(const ArrangementRecord& r, std::int32_t number = 1) {
    std::string file;
    for (std::int32_t n = 1; n < number; ++n) file += EncodeArrangementRecord(Arrangement(n, "Other", {{1, 1}}));
    WriteBytes("ARRNG.DAT", file + EncodeArrangementRecord(r));
    editor.record = number;
  }
  // The background image goes up first, since the checks look at the display as a whole. The
  // result tells how the call ended: kEsc for leaving, or the key of an action such as kF3 that
  // was carried out or given up in its form.
  int Run(int request = 0) {
    ShowImage(ImageId::ArrangementScreen, ImageMode());
    return RunArrangementScreen(editor, request, picker, colours);
  }
  // Reads the record back from the file, so the checks prove what was saved and not what the
  // editor holds in memory.
  ArrangementRecord Stored(std::int32_t n = 1) {
    ArrangementRecord r;
    EXPECT_TRUE(ReadArrangementRecord(n, r));
    return r;
  }
  // Empty slots are dropped, so this shows the order of the lines but not a gap between them.
  std::vector<std::int32_t> StoredItems(std::int32_t n = 1) {
    const ArrangementRecord r = Stored(n);
    std::vector<std::int32_t> items;
    for (std::int32_t i : r.LineItem)
      if (i != 0) items.push_back(i);
    return items;
  }
  // Finds the highlighted row by its colour at both ends of the list, columns 3 and 78. Line n of
  // an unscrolled list stands in row n + 3; 0 means that rows 4 to 10 hold no bar.
  int BarRow() const {
    for (int row = 4; row <= 10; ++row)
      if (platform.AttrOf(row, 3) == colours.Attr5 && platform.AttrOf(row, 78) == colours.Attr5) return row;
    return 0;
  }
  // The cast keeps frame characters such as 0xC9 comparable with plain integers; as a signed char
  // they would come out negative.
  unsigned char At(int row, int col) const { return static_cast<unsigned char>(platform.Text(row, col, 1)[0]); }

  testing::ScratchDir dir;
  testing::RecordingPlatform platform;
  ColourSet colours;
  ArrangementEditor editor;
  StockPicker picker;
};

// With two lines the list takes rows 4 and 5 and the bottom frame follows directly in row 6.
// Quantity 1 at a yield of 100 % leaves the cost per net unit equal to the total, 15.8332.
TEST_F(ArrangementScreenTest, DrawsTheLinesTheCostsAndThePanel) {
  ArrangementRecord r = Arrangement(1, "Bridal bouquet", {{1, 12}, {2, 1}}, "WEDDING", 1, 100);
  r.Note2 = "Keep cool";
  Use(r);
  platform
      .Check([&] {
        EXPECT_EQ(platform.Text(4, 4, 74),
                  "Rose                      FLOWERS     12.00 stem      $1.1111     $13.3332");
        EXPECT_EQ(platform.Text(5, 4, 74),
                  "Vase                      GLASS        1.00 each      $2.5000      $2.5000");
        EXPECT_EQ(At(3, 2), 0xC9);
        EXPECT_EQ(At(3, 79), 0xBB);
        EXPECT_EQ(At(4, 79), 0xBA);  // two lines: no scroll bar
        EXPECT_EQ(platform.Text(6, 2, 78),
                  "\xC8" + std::string(20, '\xCD') + " Press <Enter> or click to edit QTY " +
                      std::string(20, '\xCD') + "\xBC");
        EXPECT_EQ(BarRow(), 4);
        EXPECT_EQ(platform.Text(14, 17, 14), "Bridal bouquet");
        EXPECT_EQ(platform.Text(15, 17, 7), "WEDDING");
        EXPECT_EQ(platform.Text(14, 66, 12), "    $15.8332");
        EXPECT_EQ(platform.Text(15, 47, 15), "each(s) (gross)");
        EXPECT_EQ(platform.Text(15, 68, 7), "    1.0");
        EXPECT_EQ(platform.Text(16, 70, 6), "100.0%");
        EXPECT_EQ(platform.Text(17, 49, 13), "each(s) (net)");
        EXPECT_EQ(platform.Text(17, 68, 7), "    1.0");
        EXPECT_EQ(platform.Text(18, 38, 24), "Cost per net usable each");
        EXPECT_EQ(platform.Text(18, 66, 12), "    $15.8332");
        EXPECT_EQ(platform.Text(21, 4, 9), "Keep cool");
        EXPECT_EQ(platform.AttrOf(14, 17), colours.Attr3);
      })
      .Key(kDown)
      .Check([&] { EXPECT_EQ(BarRow(), 5); })
      .Key('r')  // typed characters do nothing here
      .Check([&] { EXPECT_EQ(BarRow(), 5); })
      .Key(kEsc);
  EXPECT_EQ(Run(), kEsc);
  // The highlight's last position is left in the editor for the next call.
  EXPECT_EQ(editor.selected, 2);
  EXPECT_TRUE(platform.Exhausted());
}

// The net quantity is quantity x yield / 100, and the cost per net unit is the total divided by
// it: at 50 % the net is 0.5 and 15.8332 / 0.5 = 31.6664. A quantity or yield of 0 makes the net
// 0, and the cost then shows as zero in a narrower mask.
TEST_F(ArrangementScreenTest, YieldAndQuantityGiveTheCostPerNetUnitWithTheZeroRule) {
  struct Case {
    float qty, yield;
    const char* perUnit;  // row 18 from column 66
    const char* net;
  };
  const Case cases[] = {
      {1, 100, "    $15.8332", "    1.0"},
      {1, 50, "    $31.6664", "    0.5"},
      {2, 100, "     $7.9166", "    2.0"},
      {0, 100, "    $0.0000", "    0.0"},  // the zero mask "$$###,.####"
      {1, 0, "    $0.0000", "    0.0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.perUnit);
    Use(Arrangement(1, "Bouquet", {{1, 12}, {2, 1}}, "WEDDING", c.qty, c.yield));
    // The same editor serves all five cases, so the image of the case before must not be kept.
    editor.keepImage = false;
    platform.Check([&] {
      EXPECT_EQ(platform.Text(18, 66, static_cast<int>(std::strlen(c.perUnit))), c.perUnit);
      EXPECT_EQ(platform.Text(17, 68, 7), c.net);
    }).Key(kEsc);
    Run();
  }
  EXPECT_TRUE(platform.Exhausted());
}

// An arrangement stores item numbers and quantities, while the prices come from the stock file at
// drawing time. With the vase at 4.00 the total becomes 13.3332 + 4 = 17.3332.
TEST_F(ArrangementScreenTest, AStockCostChangeShowsTheNextTimeTheScreenIsDrawn) {
  Use(Arrangement(1, "Bouquet", {{1, 12}, {2, 1}}));
  platform.Check([&] { EXPECT_EQ(platform.Text(14, 66, 12), "    $15.8332"); }).Key(kEsc);
  Run();
  std::vector<Item> changed = kStock;
  changed[1].unitCost = 4.0;  // the vase now costs 4
  WriteBytes("STOCK.DAT", StockFile(changed));
  editor.keepImage = true;  // even a kept image takes the costs from STOCK.DAT again
  platform.Check([&] {
    EXPECT_EQ(platform.Text(14, 66, 12), "    $17.3332");
    EXPECT_EQ(platform.Text(5, 55, 10), "   $4.0000");
  }).Key(kEsc);
  Run();
}

// The list has seven rows, 4 to 10, so eight lines need the scroll bar, with its arrows in the
// first and last of them and the frame closing in row 11.
TEST_F(ArrangementScreenTest, EightLinesGetAScrollBarAndEmptyArrangementsRefuseEnterAndDelete) {
  std::vector<Line> lines;
  // Runs through the six stock items and starts over: 1 to 6, then 1 and 2.
  for (int i = 0; i < 8; ++i) lines.push_back({1 + i % 6, 1});
  Use(Arrangement(1, "Big", lines));
  platform.Check([&] {
    EXPECT_EQ(At(4, 79), 0x18);
    EXPECT_EQ(At(10, 79), 0x19);
    EXPECT_EQ(At(11, 2), 0xC8);
  }).Key(kEsc);
  Run();

  Use(Arrangement(1, "Empty", {}));
  editor.keepImage = false;
  const std::string before = ReadBytes("ARRNG.DAT");
  platform.Check([&] { EXPECT_EQ(At(4, 2), 0xC8); })  // the bottom frame right under the top
      .Key(kEnter)
      .Key(kF4)
      .Key(kEsc);
  // Enter and F4 are refused inside the same call, which goes on until Esc. Each refusal rings
  // once, hence the two bells below.
  EXPECT_EQ(Run(), kEsc);
  EXPECT_TRUE(platform.Showed("There are no stock items in this arrangement."));
  EXPECT_EQ(ReadBytes("ARRNG.DAT"), before);
  EXPECT_EQ(platform.Bells(), 2);
}

TEST_F(ArrangementScreenTest, InsertAtLineThreeOfFiveMovesTheLinesBelowDown) {
  Use(Arrangement(1, "Five", {{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}}));
  editor.selected = 3;
  platform.Check([&] { EXPECT_EQ(BarRow(), 6); })
      .Key(kF3)
      .Key(kEnd)  // Lily, the sixth stock item
      .Key(kEnter)
      .Check([&] {
        EXPECT_EQ(platform.Text(18, 28, 4), "Lily");
        EXPECT_EQ(platform.Text(19, 28, 4), "stem");
        EXPECT_EQ(platform.Text(18, 70, 8), "    0.00");
      })
      .Keys("7.5")
      .Key(kF6);
  EXPECT_EQ(Run(), kF3);
  EXPECT_EQ(StoredItems(), (std::vector<std::int32_t>{1, 2, 6, 3, 4, 5}));
  const ArrangementRecord r = Stored();
  EXPECT_EQ(r.LineQty[2], 7.5f);
  EXPECT_EQ(r.LineQty[3], 3.0f);
  // Slot 7 was empty and must stay so; five lines plus one fill indexes 0 to 5.
  EXPECT_EQ(r.LineQty[6], 0.0f);
  EXPECT_EQ(editor.selected, 3);
  EXPECT_FALSE(editor.keepImage);
  platform.Check([&] { EXPECT_EQ(platform.Text(6, 4, 4), "Lily"); }).Key(kEsc);
  Run();
}

// Nothing reaches the file until the quantity form is saved. The two ways out differ in the
// result: Esc in the picker gives kInsertAbandoned, Esc in the form gives kF3 as after a finished
// insertion, so kF3 alone does not prove that a line was added.
TEST_F(ArrangementScreenTest, AnAbandonedInsertionLeavesTheArrangementAsItWas) {
  Use(Arrangement(1, "Two", {{1, 1}, {2, 2}}));
  const std::string before = ReadBytes("ARRNG.DAT");
  // Esc in the picker: the at sign.
  platform.Key(kF3).Key(kEsc);
  EXPECT_EQ(Run(), kInsertAbandoned);
  EXPECT_FALSE(editor.keepImage);
  // A stock item chosen, then Esc in the quantity form.
  platform.Key(kF3).Key(kEnter).Keys("3").Key(kEsc);
  EXPECT_EQ(Run(), kF3);
  EXPECT_FALSE(editor.keepImage);
  EXPECT_EQ(ReadBytes("ARRNG.DAT"), before);
  platform.Check([&] {
    EXPECT_EQ(platform.Text(4, 4, 4), "Rose");
    EXPECT_EQ(platform.Text(5, 4, 4), "Vase");
    EXPECT_EQ(At(6, 2), 0xC8);
  }).Key(kEsc);
  Run();
  EXPECT_EQ(editor.lines, 2);
}

// A record has 30 line slots. The quantities run from 1 to 30, so a quantity tells which original
// line now stands in a slot.
TEST_F(ArrangementScreenTest, TheThirtyFirstInsertionIsRefusedUntilALineIsDeleted) {
  std::vector<Line> lines;
  for (int i = 0; i < 30; ++i) lines.push_back({1 + i % 6, static_cast<float>(i + 1)});
  Use(Arrangement(1, "Full", lines));
  const std::string before = ReadBytes("ARRNG.DAT");
  platform.Key(kF3).Key(kEsc);
  // The refusal happens before the picker opens and the call carries on, so the result is that of
  // the Esc key and not kInsertAbandoned.
  EXPECT_EQ(Run(), kEsc);
  EXPECT_TRUE(platform.Showed("This arrangement contains the maximum 30 stock items."));
  EXPECT_FALSE(platform.Showed("Select Stock Item to Insert"));
  EXPECT_EQ(ReadBytes("ARRNG.DAT"), before);

  // Delete line 2 (no first, then yes by a click on the Y), and insert again.
  platform.Key(kDown).Key(kF4).Key('n');
  EXPECT_EQ(Run(), kF4);
  EXPECT_EQ(ReadBytes("ARRNG.DAT"), before);
  platform.Key(kF4).Check([&] { EXPECT_EQ(platform.Text(14, 55, 1), "Y"); }).Click(14, 55);
  EXPECT_EQ(Run(), kF4);
  ArrangementRecord r = Stored();
  EXPECT_EQ(ArrangementLineCount(r), 29);
  EXPECT_EQ(r.LineQty[1], 3.0f);  // the lines below moved up
  EXPECT_EQ(r.LineItem[29], 0);
  EXPECT_EQ(r.LineQty[29], 0.0f);
  platform.Key(kF3).Key(kEnter).Keys("1").Key(kF6);
  EXPECT_EQ(Run(), kF3);
  EXPECT_EQ(ArrangementLineCount(Stored()), 30);
}

// A quantity that is out of range is refused on leaving the field, and the form stays open. Esc
// then drops the edit and keeps the image, while a save clears keepImage so that the new quantity
// and costs are drawn.
TEST_F(ArrangementScreenTest, EnterEditsTheSelectedQuantityAndEscKeepsTheImage) {
  Use(Arrangement(1, "Two", {{1, 1}, {2, 2}}));
  platform.Key(kDown).Key(kEnter).Keys("99999").Key(kTab)  // out of range: refused
      .Check([&] { EXPECT_TRUE(platform.Showed("Value out of range!")); })
      .Key(kEsc).Key(kEsc);
  // Both Esc keys are used up inside the form. One left over would end the next call with kEsc.
  EXPECT_EQ(Run(), kEnter);
  EXPECT_TRUE(editor.keepImage);
  EXPECT_EQ(Stored().LineQty[1], 2.0f);
  platform.Key(kEnter).Keys("1234.5").Key(kF6);
  EXPECT_EQ(Run(), kEnter);
  EXPECT_EQ(Stored().LineQty[1], 1234.5f);
  EXPECT_FALSE(editor.keepImage);
  platform.Check([&] { EXPECT_EQ(platform.Text(5, 39, 8), "1,234.50"); }).Key(kEsc);
  Run();
}

TEST_F(ArrangementScreenTest, DamagedLinesShowBlankAndCostNothingAndNothingIsWritten) {
  // Stock record 3 is free; 7 is beyond the end; -5 and a huge number are no records.
  std::string stock = StockFile(kStock);
  // Stock records are 257 bytes long and four zero bytes at offset 245 mark one as free. Record 3
  // starts at 2 x 257 = 514, so bytes 759 to 762 are cleared.
  stock.replace(2 * 257 + 245, 4, std::string(4, '\0'));
  WriteBytes("STOCK.DAT", stock);
  ArrangementRecord r = Arrangement(1, "Damaged", {{1, 1}, {3, 2}, {7, 3}, {-5, 4}, {2147483647, 5}});
  // The five lines above fill indexes 0 to 4, and 5 and 6 stay empty. The display closes the gap:
  // this line is the sixth one shown, in row 9.
  r.LineItem[7] = 2;  // a line after a gap
  r.LineQty[7] = 1;
  r.RQty = std::numeric_limits<float>::quiet_NaN();
  Use(r);
  const std::string before = ReadBytes("ARRNG.DAT");
  platform.Check([&] {
    EXPECT_EQ(platform.Text(5, 4, 25), std::string(25, ' '));
    EXPECT_EQ(platform.Text(5, 55, 23), "   $0.0000      $0.0000");
    EXPECT_EQ(platform.Text(9, 4, 4), "Vase");  // the line after the gap is shown
    // Just the rose and the vase count: 1.1111 + 2.5 = 3.6111. Lines without a usable stock record
    // add nothing.
    EXPECT_EQ(platform.Text(14, 66, 12), "     $3.6111");
  }).Key(kEnd).Key(kEsc);
  EXPECT_EQ(Run(), kEsc);
  EXPECT_EQ(ReadBytes("ARRNG.DAT"), before);
}

// The derived labels and costs follow the fields as they are left, before anything is saved. A
// yield of 50 gives a net of 0.5 and doubles the cost per net unit from 15.8332 to 31.6664.
TEST_F(ArrangementScreenTest, HeaderFormSavesTheHeaderAndRebuildsTheUnitLabels) {
  Use(Arrangement(1, "Bouquet", {{1, 12}, {2, 1}}, "WEDDING", 1, 100));
  platform
      .Key(kF7)
      .Check([&] {
        EXPECT_EQ(platform.Text(11, 29, 23), "Define/Edit Arrangement");
        EXPECT_EQ(platform.Text(13, 65, 13), "     $15.8332");
        EXPECT_EQ(platform.Text(14, 46, 15), "each(s) (gross)");
        EXPECT_EQ(platform.Text(17, 37, 24), "Cost per net usable each");
        EXPECT_EQ(platform.Text(17, 65, 13), "     $15.8332");
      })
      .Key(kTab).Key(kTab)
      .Keys("bunch").Key(kTab)  // the usage unit changed and left
      .Check([&] {
        EXPECT_EQ(platform.Text(14, 46, 18), "bunch(s) (gross)  ");
        EXPECT_EQ(platform.Text(16, 48, 16), "bunch(s) (net)  ");
        EXPECT_EQ(platform.Text(17, 37, 27), "Cost per net usable bunch  ");
      })
      .Key(kTab)  // quantity
      .Keys("50").Key(kTab)  // yield 50 %: the cost per net unit doubles
      .Check([&] {
        EXPECT_EQ(platform.Text(16, 68, 7), "    0.5");
        EXPECT_EQ(platform.Text(17, 65, 13), "     $31.6664");
      })
      .Keys("Note one")
      .Key(kF6);
  EXPECT_EQ(Run(), kF7);
  EXPECT_TRUE(editor.headerSaved);
  EXPECT_FALSE(editor.keepImage);
  const ArrangementRecord r = Stored();
  // The text comes back padded with blanks to its field width of seven.
  EXPECT_EQ(r.RUsedBy, "bunch  ");
  EXPECT_EQ(r.RQty, 1.0f);
  EXPECT_EQ(r.RYield, 50.0f);
  EXPECT_EQ(r.Note1.substr(0, 9), "Note one ");
  EXPECT_EQ(r.Number, 1);
  EXPECT_EQ(r.LineItem[0], 1);  // the lines stay
  EXPECT_EQ(r.LineQty[0], 12.0f);

  // Esc writes nothing and keeps the image.
  const std::string before = ReadBytes("ARRNG.DAT");
  // The flag is still true from the save above, so it is cleared here for the check after Esc to
  // mean something.
  editor.headerSaved = false;
  platform.Key(kF7).Keys("Changed").Key(kEsc);
  EXPECT_EQ(Run(), kF7);
  EXPECT_EQ(ReadBytes("ARRNG.DAT"), before);
  EXPECT_FALSE(editor.headerSaved);
  EXPECT_TRUE(editor.keepImage);
}

// A default record counts as free, so position 2 is taken before the file would grow. The save
// also sets editor.record, which lets the last call show the new arrangement without further
// setup.
TEST_F(ArrangementScreenTest, ANewArrangementNeedsADescriptionAndTakesTheLowestFreeRecord) {
  // Records 1 and 3 live, 2 free.
  WriteBytes("ARRNG.DAT", ArrangementFile({Arrangement(1, "One", {{1, 1}}), ArrangementRecord{},
                                           Arrangement(3, "Three", {{2, 1}})}));
  const std::string before = ReadBytes("ARRNG.DAT");
  platform.Key(kF6).Key(kEsc);
  // A refused save leaves the form open; the Esc after it ends the call, which then returns the
  // request itself instead of kF6.
  EXPECT_EQ(Run(kNewRequest), kNewRequest);
  EXPECT_TRUE(platform.Showed("The arrangement must have a description before saving."));
  EXPECT_EQ(ReadBytes("ARRNG.DAT"), before);

  platform.Keys("  ").Key(kF6)  // blanks are no description either
      .Key(kShiftTab).Keys("Centerpiece").Key(kF6);
  EXPECT_EQ(Run(kNewRequest), kF6);
  EXPECT_EQ(editor.record, 2);
  const ArrangementRecord r = Stored(2);
  EXPECT_EQ(r.Number, 2);
  EXPECT_EQ(r.RDescrip.substr(0, 12), "Centerpiece ");
  EXPECT_EQ(r.RQty, 0.0f);
  EXPECT_EQ(ArrangementLineCount(r), 0);
  // Records are 514 bytes long, so offset 1028 is the start of record 3, which must not change by
  // a single byte.
  EXPECT_EQ(ReadBytes("ARRNG.DAT").substr(1028), before.substr(1028));
  // The screen then shows the arrangement with no lines.
  platform.Check([&] {
    EXPECT_EQ(platform.Text(14, 17, 11), "Centerpiece");
    EXPECT_EQ(At(4, 2), 0xC8);
  }).Key(kEsc);
  EXPECT_EQ(Run(), kEsc);
}

// The record is replaced in place: 514 bytes plus a 14-byte tail are 528 before and after the
// save.
TEST_F(ArrangementScreenTest, ASaveKeepsAPartialRecordAtTheEndOfTheFile) {
  const std::string tail = "partial record";
  WriteBytes("ARRNG.DAT", EncodeArrangementRecord(Arrangement(1, "One", {{1, 1}})) + tail);
  editor.record = 1;
  platform.Key(kEnter).Keys("4").Key(kF6);
  EXPECT_EQ(Run(), kEnter);
  const std::string after = ReadBytes("ARRNG.DAT");
  EXPECT_EQ(after.size(), 514 + tail.size());
  EXPECT_EQ(after.substr(514), tail);
  EXPECT_EQ(Stored().LineQty[0], 4.0f);
}

// Every enterable field and button lies on its image's input area: the cells of an
// entry field are black on grey with no such cell right before or after it, and a
// button spans its frame characters.
TEST_F(ArrangementScreenTest, TheFormsFieldsSitOnTheirImagesInputAreas) {
  struct Case {
    ImageId image;
    Form form;
  };
  const Case cases[] = {{ImageId::ArrangementForm, BuildHeaderForm()},
                        {ImageId::EditStockItemQuantity, BuildQuantityForm()}};
  for (const Case& c : cases) {
    // Attribute 7 differs from the 112 of the input areas, so a cell with 112 must come from the
    // image.
    ClearScreen(7);
    ShowImage(c.image, kImageModeColour);
    int checked = 0;
    // Element 0 is left out; the checks start with element 1.
    for (std::size_t i = 1; i < c.form.fields.size(); ++i) {
      const forms::FieldDef& f = c.form.fields[i];
      SCOPED_TRACE(f.FieldName.Trimmed());
      if (f.FieldType == forms::kButton) {
        EXPECT_EQ(CellChar(CellAt(f.Row, f.LeftCol)), 0xDD);
        EXPECT_EQ(CellChar(CellAt(f.Row, f.RightCol)), 0xDE);
      } else if (f.Protected == 0) {
        for (int col = f.LeftCol; col <= f.RightCol; ++col) EXPECT_EQ(CellAttr(CellAt(f.Row, col)), 112) << col;
        EXPECT_NE(CellAttr(CellAt(f.Row, f.LeftCol - 1)), 112);
        EXPECT_NE(CellAttr(CellAt(f.Row, f.RightCol + 1)), 112);
      } else {
        // Protected fields are for display and need no input area, so they are neither checked nor
        // counted.
        continue;
      }
      ++checked;
    }
    // The count guards against a form whose fields were all skipped, which would pass without a
    // check.
    EXPECT_EQ(checked, c.image == ImageId::ArrangementForm ? 10 : 3);
  }
}

}  // namespace
}  // namespace kalmira::arrangements

namespace kalmira::arrangements {
namespace {

// The position in the file decides the number that is written, so a save repairs a wrong one. When
// the file cannot be written, the call still returns kEnter, and the message is what tells the
// user.
TEST_F(ArrangementScreenTest, ASaveWritesTheNumberOfTheRecordsPositionAndARefusedSaveSaysWhy) {
  // Record 2 holds the damaged number 7: a save writes 2.
  WriteBytes("ARRNG.DAT", ArrangementFile({Arrangement(1, "One", {{1, 1}}), Arrangement(7, "Two", {{2, 1}})}));
  editor.record = 2;
  platform.Key(kEnter).Keys("3").Key(kF6);
  EXPECT_EQ(Run(), kEnter);
  EXPECT_EQ(Stored(2).Number, 2);
  EXPECT_EQ(Stored(2).LineQty[0], 3.0f);

  // A read-only file: the save is refused with the reason and the file stays as it was.
  const std::string before = ReadBytes("ARRNG.DAT");
  // Without write permission the save has to fail, while the screen can still read the
  // arrangement.
  std::filesystem::permissions("ARRNG.DAT", std::filesystem::perms::owner_read | std::filesystem::perms::group_read);
  platform.Key(kEnter).Keys("5").Key(kF6);
  EXPECT_EQ(Run(), kEnter);
  EXPECT_TRUE(platform.Showed("The arrangement could not be saved."));
  EXPECT_TRUE(platform.Showed("read-only"));
  // Write permission comes back before the test ends, so the file is not left read-only.
  std::filesystem::permissions("ARRNG.DAT", std::filesystem::perms::owner_all);
  EXPECT_EQ(ReadBytes("ARRNG.DAT"), before);
}

}  // namespace
}  // namespace kalmira::arrangements
