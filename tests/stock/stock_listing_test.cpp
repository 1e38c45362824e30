#include "stock/stock_listing.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <limits>

#include "console/input.h"
#include "console/scripted_platform.h"
#include "console/video.h"
#include "data/arrangement_file.h"
#include "data/product_file.h"
#include "data/settings.h"
#include "data/stock_file.h"
#include "data/usage.h"
#include "support/fixture_bytes.h"
#include "support/recording_platform.h"

namespace kalmira::stock {
namespace {

using namespace console;
using namespace data;
using testing::Pad;
using testing::ReadBytes;
using testing::WriteBytes;

struct Item {
  std::string descr, vendor = "VEND", dept = "DEPT";
  double cost = 1.5;
  std::int16_t date = 16793;  // 12-22-2025
};

std::string StockFile(const std::vector<Item>& items) {
  std::string out;
  std::int32_t n = 0;
  for (const Item& it : items) {
    StockRecord r;
    r.INGRNUM = ++n;
    r.ITMDESCR = it.descr;
    r.VENDOR = it.vendor;
    r.DEPT = it.dept;
    r.PURCUNIT = "case";
    r.PURCCOST = it.cost;
    r.COSTDATE = it.date;
    out += EncodeStockRecord(r);
  }
  return out;
}

std::vector<Item> Numbered(int count) {
  std::vector<Item> items;
  for (int i = 1; i <= count; ++i) items.push_back({"Item " + std::to_string(100 + i)});
  return items;
}

std::string SortChoiceFile(int choice) {
  std::string s(54, '\0');
  s[0] = static_cast<char>(choice);
  return s;
}

using testing::RecordingPlatform;

class StockListingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetPlatform(&platform);
    data::CurrentSettings() = data::Settings{};
    MouseReset();
    ClearScreen(31);
  }
  void TearDown() override { SetPlatform(nullptr); }

  ListingOutcome Run() {
    LoadStockListing(listing);
    Locate(4, 2);
    return RunStockListing(listing, colours);
  }
  // Row (5-based) of the selection bar, 0 when none.
  int BarRow() const {
    for (int row = 5; row <= 22; ++row)
      if (platform.AttrOf(row, 3) == colours.Attr5 && platform.AttrOf(row, 78) == colours.Attr5) return row;
    return 0;
  }
  unsigned char At(int row, int col) const { return static_cast<unsigned char>(platform.Text(row, col, 1)[0]); }

  testing::ScratchDir dir;
  RecordingPlatform platform;
  ColourSet colours;
  StockListing listing;
};

// Item numbers in listing order, as the sort gives them straight from the entries.
std::vector<std::int32_t> SortedNumbers(const std::vector<Item>& items, int choice) {
  std::vector<std::uint8_t> e(items.size() * kEntrySize, 0);
  for (std::size_t i = 0; i < items.size(); ++i) {
    std::uint8_t* slot = &e[i * kEntrySize];
    const std::string d = Pad(items[i].descr, 25), v = Pad(items[i].vendor, 10), t = Pad(items[i].dept, 8);
    std::memcpy(slot + entry_offsets::ITMDESCR, d.data(), 25);
    std::memcpy(slot + entry_offsets::VENDOR, v.data(), 10);
    std::memcpy(slot + entry_offsets::DEPT, t.data(), 8);
    const auto n = static_cast<std::int32_t>(i + 1);
    std::memcpy(slot + entry_offsets::INGRNUM, &n, 4);
  }
  SortRecords(e.data(), kEntrySize, static_cast<std::int32_t>(items.size()), StockSortKeys(choice));
  std::vector<std::int32_t> numbers;
  for (std::size_t i = 0; i < items.size(); ++i) numbers.push_back(EntryNumber(&e[i * kEntrySize]));
  return numbers;
}

std::vector<std::int32_t> ListedNumbers(const StockListing& listing) {
  std::vector<std::int32_t> numbers;
  for (std::int32_t i = 1; i <= listing.shown; ++i) numbers.push_back(EntryNumber(listing.Entry(i)));
  return numbers;
}

// Many equal keys in mixed case, so that the quicksort's own steps order them.
std::vector<Item> EqualKeyItems(int count) {
  const char* names[] = {"Rose", "ROSE", "rose", "Tulip", "tulip", "Aster"};
  const char* vendors[] = {"Dutch", "DUTCH", "Local"};
  const char* depts[] = {"ROSES", "Roses", "BULBS"};
  std::vector<Item> items;
  for (int i = 0; i < count; ++i)
    items.push_back({names[(i * 7) % 6], vendors[(i * 5) % 3], depts[(i * 11) % 3]});
  return items;
}

TEST_F(StockListingTest, FirstScreenComesFirstAndTheWholeOrderIsTheSorts) {
  const std::vector<Item> items = EqualKeyItems(300);
  WriteBytes("STOCK.DAT", StockFile(items));
  WriteBytes("SETUP.DAT", SortChoiceFile(5));  // Dept/Vendor/Description
  const std::vector<std::int32_t> sorted = SortedNumbers(items, 5);

  listing.selected = 150;
  LoadStockListingFirstScreen(listing);
  ASSERT_TRUE(listing.ordering != nullptr);
  EXPECT_EQ(listing.shown, 300);
  // Up to the selected entry and a screenful after it, the entries are those of the
  // whole order already.
  for (std::int32_t i = 1; i <= 168; ++i) ASSERT_EQ(EntryNumber(listing.Entry(i)), sorted[i - 1]) << i;
  // The listing completes the order before it reads a key: the rows of the second
  // screen and the entries after them are in place.
  platform
      .Check([&] {
        EXPECT_TRUE(listing.ordering == nullptr);
        EXPECT_EQ(platform.Text(5, 4, 74), StockListingRow(listing.Entry(150), 5));
        EXPECT_EQ(ListedNumbers(listing), sorted);
      })
      .Key(kEsc);
  Locate(4, 2);
  EXPECT_EQ(RunStockListing(listing, colours), ListingOutcome::Leave);
}

TEST_F(StockListingTest, AnOrderMadeBeforeServesOnlyEntriesWithTheSameKeys) {
  std::vector<Item> items = EqualKeyItems(120);
  WriteBytes("STOCK.DAT", StockFile(items));
  WriteBytes("SETUP.DAT", SortChoiceFile(12));  // Description
  LoadStockListing(listing);
  EXPECT_EQ(ListedNumbers(listing), SortedNumbers(items, 12));
  LoadStockListing(listing);  // the order made a moment ago
  EXPECT_EQ(ListedNumbers(listing), SortedNumbers(items, 12));

  // Another description of the same length, the sort choice changed, the order of
  // the records changed: each gives the order a sort of the new entries gives.
  items[40].descr = "aster";
  WriteBytes("STOCK.DAT", StockFile(items));
  LoadStockListing(listing);
  EXPECT_EQ(ListedNumbers(listing), SortedNumbers(items, 12));
  WriteBytes("SETUP.DAT", SortChoiceFile(14));
  LoadStockListing(listing);
  EXPECT_EQ(ListedNumbers(listing), SortedNumbers(items, 14));
  std::swap(items[3], items[4]);
  WriteBytes("STOCK.DAT", StockFile(items));
  LoadStockListing(listing);
  EXPECT_EQ(ListedNumbers(listing), SortedNumbers(items, 14));
}

TEST_F(StockListingTest, RowLayoutHeaderAndFrameWithoutScrollBarFor18Items) {
  std::vector<Item> items = Numbered(18);
  items[0] = {"Red roses", "Dutch", "ROSES", 36.0, 16793};
  WriteBytes("STOCK.DAT", StockFile(items));
  WriteBytes("SETUP.DAT", SortChoiceFile(1));
  platform
      .Check([&] {
        EXPECT_EQ(platform.Text(3, 2, 78), StockColumnHeader(1));
        EXPECT_EQ(platform.Text(5, 4, 74),
                  "ROSES     Red roses                  Dutch       case     $36.00  12-22-25");
        EXPECT_EQ(At(4, 2), 0xC9);
        EXPECT_EQ(At(4, 79), 0xBB);
        for (int row = 5; row <= 22; ++row) EXPECT_EQ(At(row, 79), 0xBA) << row;
        EXPECT_EQ(At(23, 2), 0xC8);
        EXPECT_EQ(BarRow(), 5);
        EXPECT_EQ(platform.AttrOf(5, 2), colours.Attr2);
      })
      .Key(kUp)  // wraps to the last entry without a scroll bar
      .Check([&] { EXPECT_EQ(BarRow(), 22); })
      .Key(kDown)
      .Check([&] { EXPECT_EQ(BarRow(), 5); })
      .Key(kEsc);
  EXPECT_EQ(Run(), ListingOutcome::Leave);
  EXPECT_TRUE(platform.Exhausted());
}

TEST_F(StockListingTest, NineteenItemsGetAScrollBarAndNoWrap) {
  WriteBytes("STOCK.DAT", StockFile(Numbered(19)));
  WriteBytes("SETUP.DAT", SortChoiceFile(1));
  const int scroll = 23;  // Attr2 113 with its colours exchanged: grey on blue
  platform
      .Check([&] {
        EXPECT_EQ(At(5, 79), 0x18);
        EXPECT_EQ(At(22, 79), 0x19);
        EXPECT_EQ(At(6, 79), 0x04);  // the thumb for entry 1
        EXPECT_EQ(At(7, 79), 0xB2);
        EXPECT_EQ(platform.AttrOf(7, 79), scroll);
        EXPECT_EQ(At(23, 2), 0xC8);
      })
      .Key(kUp)  // no wrap with a scroll bar
      .Check([&] { EXPECT_EQ(BarRow(), 5); })
      .Key(kEnd)
      .Check([&] {
        EXPECT_EQ(BarRow(), 22);
        EXPECT_EQ(platform.Text(22, 14, 8), "Item 119");
        EXPECT_EQ(platform.Text(5, 14, 8), "Item 102");
        EXPECT_EQ(At(21, 79), 0x04);
        EXPECT_EQ(At(6, 79), 0xB2);
      })
      .Key(kDown)  // stays on the last entry
      .Check([&] { EXPECT_EQ(platform.Text(22, 14, 8), "Item 119"); })
      .Key(kHome)
      .Check([&] { EXPECT_EQ(platform.Text(5, 14, 8), "Item 101"); })
      .Key(kEsc);
  EXPECT_EQ(Run(), ListingOutcome::Leave);
}

TEST_F(StockListingTest, PagingKeepsTheScreenRow) {
  WriteBytes("STOCK.DAT", StockFile(Numbered(40)));
  WriteBytes("SETUP.DAT", SortChoiceFile(1));
  platform.Key(kDown).Key(kDown)  // entry 3, row 7
      .Key(kPgDn)                 // top 18: entry 21 on row 7
      .Check([&] {
        EXPECT_EQ(BarRow(), 7);
        EXPECT_EQ(platform.Text(7, 14, 8), "Item 121");
      })
      .Key(kPgDn)  // 18 + 36 >= 40: top = 22, entry 25
      .Check([&] { EXPECT_EQ(platform.Text(7, 14, 8), "Item 125"); })
      .Key(kPgUp)  // top 4
      .Check([&] { EXPECT_EQ(platform.Text(7, 14, 8), "Item 107"); })
      .Key(kEnter);
  EXPECT_EQ(Run(), ListingOutcome::Edit);
  EXPECT_EQ(listing.selected, 7);
}

TEST_F(StockListingTest, FirstLetterSearchOnDescriptionWrapsOnce) {
  // The departments (the first column of this layout) would match differently.
  WriteBytes("STOCK.DAT", StockFile({{"Rose", "V", "TULIP"}, {"apple", "V", "RIBBON"},
                                     {"rye", "V", "X"}, {"tulip", "V", "R"}}));
  WriteBytes("SETUP.DAT", SortChoiceFile(1));
  platform.Key('r')
      .Check([&] { EXPECT_EQ(BarRow(), 7); })  // rye
      .Key('r')
      .Check([&] { EXPECT_EQ(BarRow(), 5); })  // wrapped to Rose
      .Key('R')
      .Check([&] { EXPECT_EQ(BarRow(), 7); })
      .Key('t')
      .Check([&] { EXPECT_EQ(BarRow(), 8); })
      .Key('z')  // no match: nothing moves
      .Key(' ')  // not a search character
      .Check([&] { EXPECT_EQ(BarRow(), 8); })
      .Key(kEsc);
  EXPECT_EQ(Run(), ListingOutcome::Leave);
}

// An arrangement (or product) record that uses the given stock numbers.
std::string ArrangementUsing(std::int32_t number, std::string_view descr, std::vector<std::int32_t> items) {
  data::ArrangementRecord a;
  a.Number = number;
  a.RDescrip = descr;
  a.RDept = "ARR";
  for (std::size_t i = 0; i < items.size(); ++i) a.LineItem[i] = items[i];
  return data::EncodeArrangementRecord(a);
}
std::string ProductUsing(std::int32_t number, std::string_view descr, std::int16_t kind, std::int32_t item) {
  data::ProductRecord p;
  p.MNum = number;
  p.MDescrip = descr;
  p.MDept = "PRD";
  p.MSrc[0] = kind;
  p.MItem[0] = item;
  return data::EncodeProductRecord(p);
}

TEST_F(StockListingTest, DeleteFreesAnUnusedItemAndRefusesUsedOnes) {
  WriteBytes("STOCK.DAT", StockFile({{"alpha"}, {"beta"}, {"gamma"}}));
  WriteBytes("SETUP.DAT", SortChoiceFile(1));
  // beta (2) is in an arrangement; gamma (3) only in a product; a product's arrangement
  // line numbered 1 does not make alpha used.
  WriteBytes("ARRNG.DAT", ArrangementUsing(1, "Mixed", {2}) + ArrangementUsing(0, "old", {1}));
  WriteBytes("PROD.DAT", ProductUsing(1, "Gift", 1, 3) + ProductUsing(2, "Set", 2, 1));
  const std::string before = ReadBytes("STOCK.DAT");
  // Typed yes on beta: refused with the typed text, shown for 90 ticks.
  platform.Key(kDown).Key(kF4)
      .Check([&] { EXPECT_NE(platform.ScreenDump().find("Delete this stock item? (Y / N)"), std::string::npos); })
      .Key('y')
      .Check([&] {
        EXPECT_TRUE(platform.Showed("and or product(s).  The \"F5=Used\" function"));
        EXPECT_FALSE(platform.Showed("products(s)"));
        EXPECT_EQ(platform.ScreenDump().find("needed"), std::string::npos);  // removed again
        platform.screens.clear();
      })
      .Key(kEsc);
  const std::int64_t start = platform.NowMicros();
  EXPECT_EQ(Run(), ListingOutcome::Leave);
  EXPECT_GE(platform.NowMicros() - start, 90LL * 1000000 / 182 * 10);
  EXPECT_EQ(ReadBytes("STOCK.DAT"), before);
  EXPECT_EQ(platform.Bells(), 1);

  // Clicked yes on gamma: refused, and this text says "products(s)".
  platform.Key(kDown).Key(kDown).Key(kF4).Click(12, 50).Key(kEsc);
  listing.selected = 1;
  EXPECT_EQ(Run(), ListingOutcome::Leave);
  EXPECT_TRUE(platform.Showed("and or products(s).  The \"F5=Used\" function"));
  EXPECT_EQ(ReadBytes("STOCK.DAT"), before);

  // No on alpha deletes nothing; yes deletes it and reports a change.
  platform.Key(kF4).Key('n').Key(kF4).Key('Y');
  listing.selected = 1;
  EXPECT_EQ(Run(), ListingOutcome::Sort);
  EXPECT_EQ(listing.selected, 0);
  StockRecord r;
  ASSERT_TRUE(ReadStockRecord(1, r));
  EXPECT_EQ(r.INGRNUM, 0);
  EXPECT_EQ(NewStockRecordNumber(), 1);
  EXPECT_EQ(std::filesystem::file_size("STOCK.DAT"), 3u * 257);
}

// An arrangement or product file that exists but cannot be read may hold a use: the
// delete is refused, naming the file, and the record stays.
TEST_F(StockListingTest, AnUnreadableArrangementOrProductFileRefusesTheDelete) {
  WriteBytes("STOCK.DAT", StockFile({{"alpha"}}));
  WriteBytes("SETUP.DAT", SortChoiceFile(1));
  const std::string before = ReadBytes("STOCK.DAT");
  for (const char* name : {"ARRNG.DAT", "PROD.DAT"}) {
    SCOPED_TRACE(name);
    std::filesystem::remove("ARRNG.DAT");
    std::filesystem::remove("PROD.DAT");
    WriteBytes(name, "x");
    ASSERT_EQ(::chmod(name, 0200), 0);
    std::string why;
    EXPECT_TRUE(IsStockItemUsed(1, &why));
    EXPECT_EQ(why, std::string(name) + " cannot be read: Permission denied");
    platform.screens.clear();
    platform.Key(kF4).Key('y').Key(kEsc);
    listing.selected = 1;
    EXPECT_EQ(Run(), ListingOutcome::Leave);
    EXPECT_TRUE(platform.Showed("The stock item could not be"));
    EXPECT_TRUE(platform.Showed(std::string(name) + " cannot be"));
    EXPECT_EQ(ReadBytes("STOCK.DAT"), before);
    ::chmod(name, 0644);
  }
  std::filesystem::remove("PROD.DAT");
  std::string why;
  EXPECT_FALSE(IsStockItemUsed(1, &why));  // readable again and unused
  EXPECT_EQ(why, "");
}

// "F4 y" in one burst: the y was typed before the question showed and is dropped; only a
// key typed to the question answers it.
TEST_F(StockListingTest, AYesTypedAheadOfTheDeleteQuestionDoesNotAnswerIt) {
  WriteBytes("STOCK.DAT", StockFile({{"alpha"}}));
  const std::string before = ReadBytes("STOCK.DAT");
  platform.Key(kF4).TypedAhead('y')
      .Check([&] { EXPECT_NE(platform.ScreenDump().find("Delete this stock item? (Y / N)"), std::string::npos); })
      .Key('n')
      .Key(kEsc);
  EXPECT_EQ(Run(), ListingOutcome::Leave);
  EXPECT_TRUE(platform.Exhausted());
  EXPECT_EQ(ReadBytes("STOCK.DAT"), before);
}

TEST_F(StockListingTest, UsedInListsPageFifteenLines) {
  WriteBytes("STOCK.DAT", StockFile({{"Red roses"}, {"fern"}}));
  WriteBytes("SETUP.DAT", SortChoiceFile(1));
  std::string arr;
  for (int i = 1; i <= 20; ++i) arr += ArrangementUsing(i, "Arr " + std::to_string(i), {2, 1});
  arr += ArrangementUsing(21, "fern only", {2});
  WriteBytes("ARRNG.DAT", arr);
  platform.Key(kF5)
      .Check([&] {
        EXPECT_EQ(platform.Text(2, 22, 18), "Red roses used in:");
        EXPECT_EQ(platform.Text(5, 22, 37), "Arrangement Description    Department");
        EXPECT_EQ(platform.Text(7, 23, 35), Pad("Arr 1", 25) + "  " + Pad("ARR", 8));
        EXPECT_EQ(platform.Text(21, 23, 6), "Arr 15");
      })
      .Key(' ')
      .Check([&] {
        EXPECT_EQ(platform.Text(7, 23, 6), "Arr 16");
        EXPECT_EQ(platform.Text(11, 23, 6), "Arr 20");
        EXPECT_EQ(platform.Text(12, 23, 25), std::string(25, ' '));
      })
      .Key(' ')
      .Check([&] {  // no PROD.DAT
        EXPECT_EQ(platform.Text(5, 21, 24), "     Product Description");
        EXPECT_NE(platform.ScreenDump().find("No products are defined."), std::string::npos);
      })
      .Key(' ')
      .Check([&] {  // back on the listing
        EXPECT_EQ(platform.Text(5, 14, 9), "Red roses");
      })
      .Key(kDown)
      .Key(kF5)
      .Check([&] { EXPECT_EQ(platform.Text(7, 23, 7), "Arr 1  "); })
      .Key(' ')
      .Key(' ')  // the second page: Arr 16 .. 20 and "fern only"
      .Check([&] { EXPECT_NE(platform.ScreenDump().find("No products are defined."), std::string::npos); })
      .Key(' ')
      .Key(kEsc);
  EXPECT_EQ(Run(), ListingOutcome::Leave);
  EXPECT_TRUE(platform.Exhausted());
}

TEST_F(StockListingTest, UsedInListsSayWhenNothingUsesTheItem) {
  WriteBytes("STOCK.DAT", StockFile({{"Lonely"}}));
  WriteBytes("ARRNG.DAT", ArrangementUsing(1, "Other", {5}));
  WriteBytes("PROD.DAT", ProductUsing(1, "Gift", 2, 1) + ProductUsing(2, "Twice", 1, 1));
  data::ProductRecord twice;
  platform.Key(kF5)
      .Check([&] { EXPECT_NE(platform.ScreenDump().find("Stock item is not used in arrangements."), std::string::npos); })
      .Key(' ')
      .Check([&] {
        EXPECT_EQ(platform.Text(7, 23, 5), "Twice");
        EXPECT_EQ(platform.Text(8, 23, 5), "     ");
      })
      .Key(' ')
      .Key(kEsc);
  EXPECT_EQ(Run(), ListingOutcome::Leave);
  EXPECT_TRUE(platform.Exhausted());
}

TEST_F(StockListingTest, SortChoiceEscKeepsTheOrderAndANewChoiceIsSaved) {
  WriteBytes("STOCK.DAT", StockFile({{"b", "V2", "D1"}, {"a", "V1", "D2"}}));
  // No SETUP.DAT: choice 2, and F2 creates the file.
  platform.Key(kF2)
      .Check([&] { EXPECT_NE(platform.ScreenDump().find("Description/Vendor/Dept"), std::string::npos); })
      .Key(kEsc)
      .Check([&] { EXPECT_EQ(platform.Text(3, 2, 78), StockColumnHeader(2)); })
      .Key(kEsc);
  EXPECT_EQ(Run(), ListingOutcome::Leave);
  EXPECT_TRUE(std::filesystem::exists("SETUP.DAT"));
  EXPECT_EQ(std::filesystem::file_size("SETUP.DAT"), 0u);

  platform.Key(kF2).Key(kEnter).Key(kEsc);  // choosing the current order changes nothing
  EXPECT_EQ(Run(), ListingOutcome::Leave);
  EXPECT_EQ(std::filesystem::file_size("SETUP.DAT"), 0u);

  platform.Key(kF2).Key(kHome).Key(kEnter);  // NO SORTING
  EXPECT_EQ(Run(), ListingOutcome::Sort);
  const std::string setup = ReadBytes("SETUP.DAT");
  ASSERT_EQ(setup.size(), 54u);
  EXPECT_EQ(setup[0], 1);
  EXPECT_EQ(setup[1], 0);
  LoadStockListing(listing);
  EXPECT_EQ(listing.sortChoice, 1);
  EXPECT_EQ(EntryNumber(listing.Entry(1)), 1);
}

TEST_F(StockListingTest, LoadingSortsByTheStoredChoiceAndCountsShownEntries) {
  // Record 2 is free; record 4 is live with a blank description: not shown.
  std::string file = StockFile({{"b", "V", "MM"}, {"x"}, {"a", "V", "AA"}, {"", "V", "ZZ"}});
  file.replace(257 + 245, 4, std::string(4, '\0'));
  WriteBytes("STOCK.DAT", file + "tail");
  WriteBytes("SETUP.DAT", SortChoiceFile(2));
  EXPECT_EQ(LoadStockListing(listing), 3);
  EXPECT_EQ(listing.slots, 4);
  EXPECT_EQ(listing.shown, 2);  // the blank description sorts last and is not shown
  EXPECT_EQ(EntryNumber(listing.Entry(1)), 3);
  EXPECT_EQ(EntryNumber(listing.Entry(2)), 1);
  EXPECT_EQ(EntryNumber(listing.Entry(3)), 4);
  EXPECT_EQ(EntryNumber(listing.Entry(4)), 0);

  // A damaged sort choice counts as 2; a missing file gives an empty listing.
  WriteBytes("SETUP.DAT", SortChoiceFile(99));
  LoadStockListing(listing);
  EXPECT_EQ(listing.sortChoice, 2);
  std::filesystem::remove("STOCK.DAT");
  EXPECT_EQ(LoadStockListing(listing), 0);
  EXPECT_EQ(listing.shown, 0);
}

TEST_F(StockListingTest, MouseSelectsDoubleClicksAndPressesButtons) {
  WriteBytes("STOCK.DAT", StockFile(Numbered(5)));
  WriteBytes("SETUP.DAT", SortChoiceFile(1));
  platform.Click(7, 30)
      .Check([&] { EXPECT_EQ(BarRow(), 7); })
      .Wait(18)
      .Click(8, 30)  // a second after the first: only selects
      .Check([&] { EXPECT_EQ(BarRow(), 8); })
      .Click(12, 30)  // below the last entry: nothing
      .Check([&] { PrintAt("Stock Item Listing", 1, 32, 30); })
      .Click(25, 5)   // F1 button: the help screen
      .Check([&] { EXPECT_EQ(platform.Text(1, 33, 15), "STOCK ITEM HELP"); })
      .Key(' ')
      .Check([&] { EXPECT_EQ(platform.Text(1, 32, 18), "Stock Item Listing"); })  // restored
      .Click(6, 30)
      .Wait(5)
      .Click(6, 30);  // within half a second: Enter
  EXPECT_EQ(Run(), ListingOutcome::Edit);
  EXPECT_EQ(listing.selected, 2);

  platform.Click(25, 76);  // the Esc button
  EXPECT_EQ(Run(), ListingOutcome::Leave);
  platform.Click(10, 10, 2);  // the right button is Esc
  EXPECT_EQ(Run(), ListingOutcome::Leave);
  platform.Click(25, 25);  // F3
  EXPECT_EQ(Run(), ListingOutcome::New);
}

TEST_F(StockListingTest, ScrollArrowRepeatsWhileHeldAndTheThumbDrags) {
  WriteBytes("STOCK.DAT", StockFile(Numbered(40)));
  WriteBytes("SETUP.DAT", SortChoiceFile(1));
  // The highlight first goes to the row next to the arrow's edge, so the step lands on
  // the edge row and further steps scroll.
  platform.Press(22, 79).Wait(2).Release(22, 79)  // under 0.2 s: one step
      .Check([&] {
        EXPECT_EQ(BarRow(), 22);
        EXPECT_EQ(platform.Text(22, 14, 8), "Item 118");
        EXPECT_EQ(platform.Text(5, 14, 8), "Item 101");
      })
      .Press(22, 79).Wait(10).Release(22, 79)  // then one step every tick
      .Check([&] {
        EXPECT_EQ(BarRow(), 22);
        const int last = std::stoi(platform.Text(22, 19, 3));
        EXPECT_GE(last, 124);
        EXPECT_LE(last, 127);
      })
      .Key(kEnd).Key(kUp).Key(kUp).Key(kUp)  // entries 23 .. 40 shown, the bar on 37
      .Check([&] { EXPECT_EQ(BarRow(), 19); })
      .Press(5, 79).Wait(1).Release(5, 79)  // the up arrow: to entry 24, then up to 23
      .Check([&] {
        EXPECT_EQ(BarRow(), 5);
        EXPECT_EQ(platform.Text(5, 14, 8), "Item 123");
      })
      .Press(5, 79).Wait(1).Release(5, 79)  // now each step scrolls
      .Check([&] {
        EXPECT_EQ(BarRow(), 5);
        EXPECT_EQ(platform.Text(5, 14, 8), "Item 122");
      })
      .Key(kHome)
      .Press(6, 79)  // the thumb of entry 1
      .Move(14, 79)
      .Release(14, 79)
      .Check([&] {
        // (40 - 1) * (14 - 6) / 15 + 1 = 21, shown as the top row.
        EXPECT_EQ(BarRow(), 5);
        EXPECT_EQ(platform.Text(5, 14, 8), "Item 121");
      })
      .Click(20, 79)  // the track below the thumb: PgDn
      .Check([&] { EXPECT_EQ(platform.Text(5, 14, 8), "Item 123"); })
      .Key(kEsc);
  EXPECT_EQ(Run(), ListingOutcome::Leave);
}

// With a scroll bar, the frame rows above and below the entries step one line, and go on
// stepping while held; without one they are only frame.
TEST_F(StockListingTest, FrameRowsOfAScrollingListStepOneLine) {
  WriteBytes("STOCK.DAT", StockFile(Numbered(40)));
  WriteBytes("SETUP.DAT", SortChoiceFile(1));
  platform.Click(23, 40)  // the bottom frame: down one
      .Check([&] { EXPECT_EQ(BarRow(), 6); })
      .Click(4, 40)  // the top frame: up one
      .Check([&] { EXPECT_EQ(BarRow(), 5); })
      .Key(kEnd)
      .Click(23, 79)  // the corner below the scroll bar: the last entry stays
      .Check([&] { EXPECT_EQ(platform.Text(22, 14, 8), "Item 140"); })
      .Key(kHome)
      .Press(23, 40).Wait(30).Release(23, 40)  // held: repeats, and scrolls past row 22
      .Check([&] {
        EXPECT_EQ(BarRow(), 22);
        EXPECT_GE(std::stoi(platform.Text(22, 19, 3)), 125);
      })
      .Key(kEsc);
  EXPECT_EQ(Run(), ListingOutcome::Leave);

  WriteBytes("STOCK.DAT", StockFile(Numbered(5)));
  platform.Click(10, 40)  // the bottom frame of five entries
      .Check([&] { EXPECT_EQ(BarRow(), 5); })
      .Key(kEsc);
  listing.selected = 1;
  EXPECT_EQ(Run(), ListingOutcome::Leave);
}

TEST_F(StockListingTest, DamagedRecordsAreListedWithoutHarm) {
  StockRecord a;
  a.INGRNUM = 1;
  a.ITMDESCR = std::string("nul\0name", 8);
  a.PURCCOST = std::numeric_limits<double>::quiet_NaN();
  a.COSTDATE = -32768;
  StockRecord b;
  b.INGRNUM = -5;  // a negative number in a live record
  b.ITMDESCR = "infinite";
  b.PURCCOST = std::numeric_limits<double>::infinity();
  b.COSTDATE = 32767;
  WriteBytes("STOCK.DAT", EncodeStockRecord(a) + EncodeStockRecord(b) + std::string(200, '\xff'));
  WriteBytes("ARRNG.DAT", std::string(1000, '\xff'));  // live records full of -1 lines
  WriteBytes("PROD.DAT", std::string(580, '\x01'));     // only a partial record
  WriteBytes("SETUP.DAT", SortChoiceFile(1));
  const std::string before = ReadBytes("STOCK.DAT");
  platform
      .Check([&] {
        EXPECT_EQ(platform.Text(5, 70, 8), "%%%%%%%%");  // no valid date
        EXPECT_EQ(platform.Text(6, 70, 8), "%%%%%%%%");
      })
      .Key(kDown)
      .Key(kF5)   // used-in lists over the damaged files
      .Key(' ')
      .Key(' ')
      .Key(kF4)
      .Key('y');  // the entry is record 2 whatever its number says: record 2 is freed
  EXPECT_EQ(Run(), ListingOutcome::Sort);
  std::string expected = before;
  expected.replace(257, 257, EncodeStockRecord(StockRecord{}));
  EXPECT_EQ(ReadBytes("STOCK.DAT"), expected);
  EXPECT_TRUE(IsStockItemUsed(-1));  // the damaged arrangement lines name -1
}


// Records [Apple #2, Banana #2, Cherry #3]: every entry is the record it was read from,
// so F4 on Apple frees Apple's record and leaves Banana alone.
TEST_F(StockListingTest, EntriesCarryTheirRecordPositionNotTheStoredNumber) {
  std::string file = StockFile({{"Apple"}, {"Banana"}, {"Cherry"}});
  file[245] = 2;  // Apple's number field says 2
  WriteBytes("STOCK.DAT", file);
  WriteBytes("SETUP.DAT", SortChoiceFile(1));
  EXPECT_EQ(LoadStockListing(listing), 3);
  EXPECT_TRUE(listing.problem.empty());
  for (std::int32_t i = 1; i <= 3; ++i) EXPECT_EQ(EntryNumber(listing.Entry(i)), i);
  platform.Key(kF4).Key('y');
  listing.selected = 1;
  EXPECT_EQ(Run(), ListingOutcome::Sort);
  std::string expected = file;
  expected.replace(0, 257, EncodeStockRecord(StockRecord{}));
  EXPECT_EQ(ReadBytes("STOCK.DAT"), expected);
}

TEST_F(StockListingTest, AFileThatCannotBeListedSaysWhyAndAReadOnlyOneIsListed) {
  const std::string file = StockFile({{"Apple"}, {"Banana"}});
  WriteBytes("STOCK.DAT", file);
  ::chmod("STOCK.DAT", 0444);
  EXPECT_EQ(LoadStockListing(listing), 2);
  EXPECT_TRUE(listing.problem.empty());
  EXPECT_TRUE(listing.readOnly);
  // A delete on a read-only file is refused with the reason; nothing changes.
  platform.Key(kF4).Key('y').Key(kEsc);
  listing.selected = 1;
  EXPECT_EQ(Run(), ListingOutcome::Leave);
  EXPECT_TRUE(platform.Showed("The stock item could not be deleted."));  // the box wraps here
  EXPECT_TRUE(platform.Showed("STOCK.DAT is read-only: changes"));
  EXPECT_EQ(ReadBytes("STOCK.DAT"), file);

  ::chmod("STOCK.DAT", 0200);
  EXPECT_EQ(LoadStockListing(listing), 0);
  EXPECT_EQ(listing.problem, "STOCK.DAT cannot be read: Permission denied");
  ::chmod("STOCK.DAT", 0644);
  EXPECT_EQ(ReadBytes("STOCK.DAT"), file);
}

}  // namespace
}  // namespace kalmira::stock
