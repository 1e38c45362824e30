/*
 * Tests the stock picker at two levels: the list it builds from STOCK.DAT, and the window in which
 * an item is chosen by key or mouse. The sort choice in the first byte of SETUP.DAT decides the
 * order of the entries and the column layout, so a test writes both files before it builds or
 * opens the picker. A choice comes back as a stock number, which is the record position and not
 * the place in the sorted list; 0 means cancelled. The picker object keeps its list and selection
 * between openings until it is freed.
 */
#include "arrangements/stock_picker.h"

#include <gtest/gtest.h>

#include "console/input.h"
#include "console/video.h"
#include "data/settings.h"
#include "data/record_bytes.h"
#include "data/sort_records.h"
#include "data/stock_file.h"
#include "stock/stock_listing.h"
#include "support/fixture_bytes.h"
#include "support/recording_platform.h"

namespace kalmira::arrangements {
namespace {

using namespace console;
using namespace data;
using testing::WriteBytes;

// Short form of a stock item for this file; the vendor comes before the department here.
struct Item {
  std::string descr, vendor, dept, usedBy = "each";
  double unitCost = 1.25;
};

// Numbers the items from 1 in list order, so the expected stock numbers can be read off the
// position in a test's list.
std::string StockFile(const std::vector<Item>& items) {
  std::string out;
  std::int32_t n = 0;
  for (const Item& it : items) {
    StockRecord r;
    r.INGRNUM = ++n;
    r.ITMDESCR = it.descr;
    r.VENDOR = it.vendor;
    r.DEPT = it.dept;
    r.USEDBY = it.usedBy;
    r.UNITCOST = it.unitCost;
    out += EncodeStockRecord(r);
  }
  return out;
}

// Makes a SETUP.DAT of 54 bytes in which the sort choice is set and the other bytes are zero.
std::string SortChoiceFile(int choice) {
  std::string s(54, '\0');
  s[0] = static_cast<char>(choice);
  return s;
}

// Starts with neither STOCK.DAT nor SETUP.DAT, so a test can also try the picker without them.
class StockPickerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetPlatform(&platform);
    CurrentSettings() = Settings{};
    MouseReset();
    ClearScreen(31);
  }
  void TearDown() override { SetPlatform(nullptr); }

  // Looks for the highlight colour at both ends of the list, columns 6 and 74, in the given rows;
  // 0 means no bar there. The rows are parameters because the list's position depends on the
  // calling screen.
  int BarRow(int first, int last) const {
    for (int row = first; row <= last; ++row)
      if (platform.AttrOf(row, 6) == colours.Attr5 && platform.AttrOf(row, 74) == colours.Attr5) return row;
    return 0;
  }
  unsigned char At(int row, int col) const { return static_cast<unsigned char>(platform.Text(row, col, 1)[0]); }

  testing::ScratchDir dir;
  testing::RecordingPlatform platform;
  ColourSet colours;
  StockPicker picker;
};

// The free record counts in slots but not in live or shown, hence 4 against 3. By description the
// order is Aster, Rose, Tulip, so entry 2 is Rose, and its stock number is 4, its record position.
TEST_F(StockPickerTest, BuildsLiveItemsOnlySortedByTheStockChoiceWithItsLayout) {
  std::string file = StockFile({{"Tulip", "Holland", "BULBS", "stem", 0.5},
                                {"gone", "X", "X"},
                                {"Aster", "Local", "FILLER", "bunch", 2.125},
                                {"Rose", "Dutch", "ROSES", "each", 1.1111}});
  // Record 2 starts at byte 257, and clearing the four bytes at offset 245 within it makes it
  // free.
  file.replace(257 + 245, 4, std::string(4, '\0'));  // record 2 is free
  WriteBytes("STOCK.DAT", file);
  WriteBytes("SETUP.DAT", SortChoiceFile(12));  // Description
  BuildStockPicker(picker);
  ASSERT_EQ(picker.slots, 4);
  EXPECT_EQ(picker.live, 3);
  EXPECT_EQ(picker.shown, 3);
  EXPECT_EQ(PickerRow(picker.Entry(1), 12),
            "Aster                      Local       FILLER    bunch     $2.1250  ");
  EXPECT_EQ(PickerRow(picker.Entry(2), 12).substr(0, 4), "Rose");
  EXPECT_EQ(PickerRow(picker.Entry(3), 12).substr(0, 5), "Tulip");
  EXPECT_EQ(PickerColumnHeader(12), "         DESCRIPTION           VENDOR      DEPT     UNIT    UNIT COST  ");
  EXPECT_EQ(PickerRow(picker.Entry(1), 12).size(), 68u);
  picker.selected = 2;
  EXPECT_EQ(PickedStockNumber(picker), 4);

  // Choice 1 keeps record order; choice 3 (Dept/Vendor) puts the vendor second.
  WriteBytes("SETUP.DAT", SortChoiceFile(1));
  BuildStockPicker(picker);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(picker.Entry(1)), 5), "Tulip");
  EXPECT_EQ(PickerColumnHeader(3), "    DEPT      VENDOR           DESCRIPTION          UNIT    UNIT COST  ");
  EXPECT_EQ(PickerRow(picker.Entry(1), 3).substr(0, 20), "BULBS     Holland   ");
}

// Collects the stock numbers in display order, so that two lists can be compared entry by entry,
// equal keys included.
std::vector<std::int32_t> PickerNumbers(const StockPicker& picker) {
  std::vector<std::int32_t> numbers;
  for (std::int32_t i = 1; i <= picker.shown; ++i)
    numbers.push_back(data::bytes::GetI32(data::EntryText(picker.Entry(i), 0, kPickerEntrySize), picker_offsets::INGRNUM));
  return numbers;
}

// The picker must agree with the stock listing even where keys tie, so the expected order is taken
// from the listing itself and not written down.
TEST_F(StockPickerTest, OrdersLikeTheListingAndShowsItsFirstScreenFirst) {
  // Equal keys in mixed case: the order of equal entries is the sort's own.
  std::vector<Item> items;
  const char* names[] = {"Rose", "ROSE", "rose", "Tulip", "tulip"};
  // The five spellings make two names that differ in case alone, and vendors and departments vary
  // in case too. With 200 items this gives many equal keys.
  for (int i = 0; i < 200; ++i) items.push_back({names[(i * 7) % 5], i % 3 ? "Dutch" : "DUTCH", i % 2 ? "ROSES" : "Roses"});
  WriteBytes("STOCK.DAT", StockFile(items));
  WriteBytes("SETUP.DAT", SortChoiceFile(16));  // Description/Vendor/Dept
  stock::StockListing listing;
  stock::LoadStockListing(listing);
  std::vector<std::int32_t> listed;
  for (std::int32_t i = 1; i <= listing.shown; ++i) listed.push_back(stock::EntryNumber(listing.Entry(i)));

  BuildStockPicker(picker);  // the listing's order, taken over
  EXPECT_EQ(PickerNumbers(picker), listed);

  // Sorted afresh in steps: the first screen is in place, the rest follows once the
  // list is up, before a key is read.
  WriteBytes("SETUP.DAT", SortChoiceFile(14));
  stock::LoadStockListing(listing);
  listed.clear();
  for (std::int32_t i = 1; i <= listing.shown; ++i) listed.push_back(stock::EntryNumber(listing.Entry(i)));
  // Loading with choice 16 replaces the order of choice 14, so the picker cannot take that one
  // over and has to sort for itself.
  WriteBytes("SETUP.DAT", SortChoiceFile(16));  // another order in between: 14 is sorted again
  stock::LoadStockListing(listing);
  WriteBytes("SETUP.DAT", SortChoiceFile(14));
  picker.selected = 1;
  BuildStockPicker(picker, true);
  // A pending ordering shows that the stepwise build returned before the sort was finished; the
  // queued check then proves that it is done before the first key is read.
  ASSERT_TRUE(picker.ordering != nullptr);
  platform.Check([&] { EXPECT_TRUE(picker.ordering == nullptr); }).Key(kEsc);
  // Row 16, column 5 and the bottom row 23 are the corners of the frame that the arrangement
  // picker uses.
  Locate(16, 5);
  EXPECT_EQ(PickStockItem(picker, 23, colours), kEsc);
  EXPECT_EQ(PickerNumbers(picker), listed);
}

// A missing file still gives a built picker, just an empty one, and picking from it yields 0. The
// 100 extra bytes are less than a record of 257, so they add no slot.
TEST_F(StockPickerTest, MissingOrDamagedStockFileGivesNoEntries) {
  BuildStockPicker(picker);
  EXPECT_TRUE(picker.built);
  EXPECT_EQ(picker.shown, 0);
  EXPECT_EQ(PickedStockNumber(picker), 0);
  // A trailing partial record is ignored.
  WriteBytes("STOCK.DAT", StockFile({{"Rose", "V", "D"}}) + std::string(100, 'x'));
  BuildStockPicker(picker);
  EXPECT_EQ(picker.slots, 1);
  EXPECT_EQ(picker.shown, 1);
}

TEST_F(StockPickerTest, ArrangementPickerDrawsAtRow16WithScrollBarAndShadowAndKeepsTheSelection) {
  std::vector<Item> items;
  for (int i = 1; i <= 7; ++i) items.push_back({"Item " + std::to_string(10 + i), "V", "D"});
  WriteBytes("STOCK.DAT", StockFile(items));
  WriteBytes("SETUP.DAT", SortChoiceFile(12));
  // Text under the window, to show later that closing the picker restores the screen.
  PrintAt("BEHIND", 1, 1, 31);
  platform
      .Check([&] {
        EXPECT_EQ(platform.Text(14, 27, 27), "Select Stock Item to Insert");
        EXPECT_EQ(platform.Text(15, 5, 71), PickerColumnHeader(12));
        EXPECT_EQ(At(16, 5), 0xC9);
        EXPECT_EQ(At(16, 75), 0xBB);
        EXPECT_EQ(platform.Text(17, 7, 7), "Item 11");
        EXPECT_EQ(At(17, 75), 0x18);  // 7 items do not fit rows 17..22: a scroll bar
        EXPECT_EQ(At(22, 75), 0x19);
        EXPECT_EQ(platform.Text(23, 24, 34), " Press <Enter> or click to select ");
        EXPECT_EQ(At(23, 5), 0xC8);
        EXPECT_EQ(At(23, 75), 0xBC);
        // The shadow lies two columns to the right and one row below the frame: columns 76 and 77,
        // and row 24 from column 7. Column 6 of that row keeps the background.
        EXPECT_EQ(platform.AttrOf(16, 76), 8);
        EXPECT_EQ(platform.AttrOf(23, 77), 8);
        EXPECT_EQ(platform.AttrOf(24, 7), 8);
        EXPECT_EQ(platform.AttrOf(24, 6), 31);
        EXPECT_EQ(BarRow(17, 22), 17);
      })
      .Keys("i")  // first-letter search moves to the next item beginning with i
      .Check([&] { EXPECT_EQ(BarRow(17, 22), 18); })
      .Key(kDown)
      .Key(kF4)  // no function keys
      .Key(kEnter);
  // The bar starts in row 17, the letter moves it to 18 and Down to 19, F4 does nothing, and Enter
  // takes the third item.
  EXPECT_EQ(ChooseStockItem(picker, PickerScreen::Arrangement, colours), 3);
  EXPECT_TRUE(platform.Showed("Sorting....."));
  EXPECT_EQ(platform.Text(1, 1, 6), "BEHIND");  // the caller's screen is back

  // The second insertion shows the list at once with the highlight on the last choice.
  platform.screens.clear();
  platform.Check([&] { EXPECT_EQ(BarRow(17, 22), 19); }).Key(kEsc);
  EXPECT_EQ(ChooseStockItem(picker, PickerScreen::Arrangement, colours), 0);
  EXPECT_FALSE(platform.Showed("Sorting....."));
  // Cancelling returns 0 but leaves the selection on the earlier choice.
  EXPECT_EQ(picker.selected, 3);
  EXPECT_TRUE(platform.Exhausted());

  // Freeing discards the list and sets the selection back to the first entry, so the next opening
  // builds again.
  FreeStockPicker(picker);
  EXPECT_FALSE(picker.built);
  EXPECT_EQ(picker.selected, 1);
}

// With the frame at row 14 the two items stand in rows 15 and 16. Sorted by department, Rose (A)
// comes before Fern (B), so the second row gives stock number 2.
TEST_F(StockPickerTest, ProductPickerAtRow14CancelsByEscapeButtonOrRightButton) {
  WriteBytes("STOCK.DAT", StockFile({{"Rose", "V", "A"}, {"Fern", "V", "B"}}));
  platform
      .Check([&] {
        EXPECT_EQ(platform.Text(12, 27, 27), "Select Stock Item to Insert");
        EXPECT_EQ(platform.Text(13, 5, 8), "    DEPT");  // choice 2 without SETUP.DAT
        EXPECT_EQ(At(14, 5), 0xC9);
        EXPECT_EQ(At(15, 75), 0xBA);  // two items fit: no scroll bar
        EXPECT_EQ(At(17, 5), 0xC8);
      })
      .Click(25, 40);
  EXPECT_EQ(ChooseStockItem(picker, PickerScreen::Product, colours), 0);
  platform.Click(16, 20).Check([&] { EXPECT_EQ(platform.Text(16, 17, 4), "Fern"); }).Click(16, 20);  // a double click on the second row chooses it
  EXPECT_EQ(ChooseStockItem(picker, PickerScreen::Product, colours), 2);
  platform.Press(15, 20, 2);  // the right button cancels as it goes down
  EXPECT_EQ(ChooseStockItem(picker, PickerScreen::Product, colours), 0);
  EXPECT_TRUE(platform.Exhausted());
}

}  // namespace
}  // namespace kalmira::arrangements
