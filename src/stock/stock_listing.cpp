/*
 * Builds and runs the scrolling list of stock items. A load copies the live records of STOCK.DAT
 * into 64-byte entries in record order, and a sort then puts them in the chosen order, either
 * completely or only as far as the first screen needs. RunStockListing draws the rows through
 * StockListing::Entry, completes a partial order before it reads a key, and turns keys into
 * dialogs or into an outcome for its caller. A deletion or a changed sort ends the run instead of
 * updating the entries in place. The last completed order is kept in a static, so that a reload
 * with unchanged keys needs no new sort.
 */
#include "stock/stock_listing.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "console/dates.h"
#include "console/display.h"
#include "console/files.h"
#include "console/image.h"
#include "console/input.h"
#include "console/masks.h"
#include "console/platform.h"
#include "console/textlib.h"
#include "data/arrangement_file.h"
#include "data/product_file.h"
#include "data/record_bytes.h"
#include "data/record_file.h"
#include "data/settings.h"
#include "data/sort_records.h"
#include "data/stock_file.h"
#include "data/usage.h"
#include "forms/list_box.h"
#include "forms/msgbox.h"
#include "stock/sort_choice.h"
#include "stock/stock_export.h"
#include "stock/stock_report.h"

namespace kalmira::stock {

namespace {

using namespace console;
using namespace data;
using namespace forms;
namespace eo = entry_offsets;

// Byte offset and width within an entry. They have to agree with entry_offsets, because the sort
// reads the entries by these numbers.
constexpr SortKey kDept{35, 8, 0}, kVendor{25, 10, 0}, kDescr{0, 25, 0};

// One row of the sort table. Only the first keyCount keys are used, and the others stay zero. The
// layout puts the column of the first key on the left.
struct SortOrder {
  std::string_view name;
  std::array<SortKey, 3> keys;
  int keyCount;
  int layout;  // index into kHeaders / kLayouts
};

// Column layouts: 0 DEPT DESCRIPTION VENDOR, 1 DEPT VENDOR DESCRIPTION, 2 VENDOR DEPT
// DESCRIPTION, 3 VENDOR DESCRIPTION DEPT, 4 DESCRIPTION VENDOR DEPT, 5 DESCRIPTION DEPT
// VENDOR.
constexpr std::array<SortOrder, 16> kOrders{{
    {"NO SORTING", {}, 0, 0},
    {"Dept", {kDept}, 1, 0},
    {"Dept/Vendor", {kDept, kVendor}, 2, 1},
    {"Dept/Description", {kDept, kDescr}, 2, 0},
    {"Dept/Vendor/Description", {kDept, kVendor, kDescr}, 3, 1},
    {"Dept/Description/Vendor", {kDept, kDescr, kVendor}, 3, 0},
    {"Vendor", {kVendor}, 1, 2},
    {"Vendor/Dept", {kVendor, kDept}, 2, 2},
    {"Vendor/Description", {kVendor, kDescr}, 2, 3},
    {"Vendor/Dept/Description", {kVendor, kDept, kDescr}, 3, 2},
    {"Vendor/Description/Dept", {kVendor, kDescr, kDept}, 3, 3},
    {"Description", {kDescr}, 1, 4},
    {"Description/Dept", {kDescr, kDept}, 2, 5},
    {"Description/Vendor", {kDescr, kVendor}, 2, 4},
    {"Description/Dept/Vendor", {kDescr, kDept, kVendor}, 3, 5},
    {"Description/Vendor/Dept", {kDescr, kVendor, kDept}, 3, 4},
}};

// Indexed by layout, in step with kLayouts: a new column order needs its header at the same index
// here.
constexpr std::array<std::string_view, 6> kHeaders{
    "    DEPT           DESCRIPTION           VENDOR     UNIT     COST     DATE    ",
    "    DEPT      VENDOR           DESCRIPTION          UNIT     COST     DATE    ",
    "    VENDOR      DEPT           DESCRIPTION          UNIT     COST     DATE    ",
    "    VENDOR           DESCRIPTION           DEPT     UNIT     COST     DATE    ",
    "         DESCRIPTION           VENDOR      DEPT     UNIT     COST     DATE    ",
    "         DESCRIPTION           DEPT      VENDOR     UNIT     COST     DATE    ",
};

struct Column {
  int offset, width;
};
constexpr Column kColDept{35, 8}, kColVendor{25, 10}, kColDescr{0, 25};
// Each layout gives the three text columns from left to right. Several orders share one: Dept and
// Dept/Description both use layout 0.
constexpr std::array<std::array<Column, 3>, 6> kLayouts{{
    {kColDept, kColDescr, kColVendor},
    {kColDept, kColVendor, kColDescr},
    {kColVendor, kColDept, kColDescr},
    {kColVendor, kColDescr, kColDept},
    {kColDescr, kColVendor, kColDept},
    {kColDescr, kColDept, kColVendor},
}};

// The callers index kOrders with the result less 1, so it has to lie in 1 to 16 whatever choice
// comes in.
int ValidChoice(int choice) { return ValidSortChoice(choice, 16); }

void WaitAnyInput() {
  int row = 0, col = 0;
  WaitKeyOrClick(row, col);
}

// Message box at row 11; waits for a key or click and removes it.
void NoticeAtRow11(std::string_view text, int width, const ColourSet& colours) {
  // An empty text of the same width takes the box down, so both MessageBox calls need the same
  // number.
  Locate(11, 1);
  forms::MessageBox(text, width, colours);
  WaitAnyInput();
  forms::MessageBox("", width, colours);
}

}  // namespace

std::string_view StockSortName(int choice) { return kOrders[ValidChoice(choice) - 1].name; }

// The span points into the constant table and stays valid after the call. Choice 1 has a key count
// of 0 and gives an empty span.
std::span<const SortKey> StockSortKeys(int choice) {
  const SortOrder& o = kOrders[ValidChoice(choice) - 1];
  return std::span<const SortKey>(o.keys.data(), o.keyCount);
}

std::string_view StockColumnHeader(int choice) {
  return kHeaders[kOrders[ValidChoice(choice) - 1].layout];
}

// Reads bytes 60 to 63, the last four of the entry, where ReadStockListing puts the position of
// the record.
std::int32_t EntryNumber(const std::uint8_t* entry) {
  return bytes::GetI32(EntryText(entry, 0, kEntrySize), eo::INGRNUM);
}

int StockLayout(int choice) { return kOrders[ValidChoice(choice) - 1].layout; }

std::string StockTextColumns(const std::uint8_t* entry, int choice) {
  const std::string_view e = EntryText(entry, 0, kEntrySize);
  std::string columns;
  // 25 + 10 + 8 characters in whichever order, and two spaces after each of the three columns,
  // make the 49.
  columns.reserve(49);
  for (const Column& c : kLayouts[StockLayout(choice)]) {
    columns += e.substr(c.offset, c.width);
    columns += "  ";
  }
  return columns;
}

std::string StockListingRow(const std::uint8_t* entry, int choice) {
  const std::string_view e = EntryText(entry, 0, kEntrySize);
  std::string row = StockTextColumns(entry, choice);
  row.reserve(74);
  row += e.substr(eo::PURCUNIT, 7);
  row += FormatMask(bytes::GetDouble(e, eo::PURCCOST), "$$###.##");
  row += "  ";
  const std::string date = DayToDate(bytes::GetI16(e, eo::COSTDATE));
  // Leaves out characters 6 and 7 of the date text, so that ten characters become eight. With 49
  // for the text columns, 7 for the unit, 8 for the cost and 2 spaces the row comes to 74.
  row += date.substr(0, 6) + date.substr(8, 2);
  return row;
}

int StoredStockSortChoice() { return data::StoredSortChoice(&data::Settings::StockSort, 16); }

namespace {

// The order last made, as the slots (from 0) of the live entries in listing order, with
// the choice and the keys it was made for.
struct KnownOrder {
  // The starting state matches no request: BeginStockOrder looks here only for lists of two or
  // more entries, and slots is empty.
  int choice = 0;
  std::uint64_t keys = 0;
  std::vector<std::int32_t> slots;
};

// One order for the whole program, made on first use. CompleteStockOrder overwrites it, so a list
// sorted by another choice displaces the order kept before.
KnownOrder& Known() {
  static KnownOrder known;
  return known;
}

// The sort keys (description, vendor, department: bytes 0 to 42) of the live entries
// in their order, hashed eight bytes at a time.
std::uint64_t KeysHash(const std::vector<std::uint8_t>& entries, std::int32_t live) {
  // The count goes into the starting value, and each step builds on the one before, so the hash
  // depends on the order of the entries as well as on their keys.
  std::uint64_t h = 0x9E3779B97F4A7C15ULL ^ static_cast<std::uint64_t>(live);
  auto mix = [&h](std::uint64_t w) {
    h ^= w;
    h *= 0xFF51AFD7ED558CCDULL;
    h ^= h >> 32;
  };
  for (std::int32_t i = 0; i < live; ++i) {
    const std::uint8_t* e = entries.data() + static_cast<std::size_t>(i) * kEntrySize;
    // 43 bytes go into 48, and the zero fill makes the last five the same for each entry. Unit,
    // cost, date and number lie after byte 42, so a change of price alone leaves the kept order
    // usable.
    std::uint64_t w[6] = {};
    std::memcpy(w, e, 43);
    for (std::uint64_t x : w) mix(x);
  }
  return h;
}

}  // namespace

// Needs a sort to be present, which is so only between a BeginStockOrder that returned false and
// CompleteStockOrder.
const std::uint8_t* StockOrdering::Entry(std::int32_t i) const {
  return StagedEntry(*sort, entries, kEntrySize, live, i);
}

bool BeginStockOrder(std::vector<std::uint8_t>& entries, std::int32_t live, int choice, std::int32_t first,
                     StockOrdering& o) {
  // The ordering is empty on each path that returns true. The entries are then in their final
  // places and are read directly.
  o = StockOrdering{};
  // One entry or none has nothing to order, and choice 1 means record order.
  if (live < 2 || choice == 1) return true;
  const KnownOrder& known = Known();
  // The hash is worked out only when choice and count already agree. The entries are still in
  // record order here, the same state that CompleteStockOrder hashed.
  if (known.choice == choice && static_cast<std::int32_t>(known.slots.size()) == live &&
      known.keys == KeysHash(entries, live)) {
    const std::size_t bytes = static_cast<std::size_t>(live) * kEntrySize;
    // The moves overwrite entries that are still to be read, so they read from a copy. With slots
    // 2, 0, 1 the third entry in record order goes first, then the first and the second.
    const std::vector<std::uint8_t> unsorted(entries.begin(), entries.begin() + static_cast<std::ptrdiff_t>(bytes));
    for (std::size_t p = 0; p < known.slots.size(); ++p)
      std::memcpy(entries.data() + p * kEntrySize,
                  unsorted.data() + static_cast<std::size_t>(known.slots[p]) * kEntrySize, kEntrySize);
    return true;
  }
  o.sort = std::make_unique<StagedSort>(entries.data(), kEntrySize, live, StockSortKeys(choice));
  // This is a bare pointer into the vector: until CompleteStockOrder has run, the entries must not
  // be resized or loaded again.
  o.entries = entries.data();
  o.live = live;
  o.choice = choice;
  // With 500 live entries and first at 23, positions 1 to 23 are settled here and the rest wait.
  // When first is live or more, the order is completed at once.
  if (first < live) {
    o.sort->SettleFirst(first);
    return false;
  }
  CompleteStockOrder(entries, o);
  return true;
}

bool CompleteStockOrder(std::vector<std::uint8_t>& entries, StockOrdering& o) {
  // There is no sort after a BeginStockOrder that returned true, and then nothing is left to do.
  if (!o.sort) return false;
  o.sort->SettleFirst(o.live);
  const bool changed = o.sort->Reordered();
  KnownOrder& k = Known();
  k.choice = o.choice;
  // This has to come before Apply. The next load compares its entries while they are in record
  // order, so a hash of the sorted ones would not match.
  k.keys = KeysHash(entries, o.live);  // of the entries in record order, as read
  k.slots.resize(static_cast<std::size_t>(o.live));
  for (std::int32_t p = 0; p < o.live; ++p) k.slots[static_cast<std::size_t>(p)] = o.sort->EntryAt(p);
  o.sort->Apply(entries.data());
  // Drops the sort and the pointer into the entries, so a second call returns false.
  o = StockOrdering{};
  return changed;
}

void ForgetKnownStockOrder() { Known() = KnownOrder{}; }

LiveSlots FillStockSlots(RecordFile& file, std::vector<std::uint8_t>& entries, const SlotFill& fill) {
  namespace so = stock_offsets;
  // The braces tell where a record holds its number and its description, and how wide the
  // description is.
  return FillLiveSlots(file, {so::INGRNUM, so::ITMDESCR, 25}, kEntrySize, entries, fill);
}

namespace {

// Reads the live records into the entries in record order; whether any description is
// blank (the shown count then depends on the order).
bool ReadStockListing(StockListing& listing, bool& blankDescription) {
  // The listing is emptied before the file is opened, so a failed open leaves nothing of an
  // earlier load. sortChoice and selected are not touched, and the reload uses them.
  listing.entries.clear();
  // An ordering still held from an earlier load points into the old entries, which the assign
  // below may move.
  listing.ordering.reset();
  listing.slots = listing.live = listing.shown = 0;
  blankDescription = false;
  RecordFile file(kStockFileName, kStockRecordSize);
  // A read-only file can be listed, so it sets only the flag and leaves problem empty.
  listing.problem = file.State() == FileState::ReadOnly ? "" : file.Problem();
  listing.readOnly = file.State() == FileState::ReadOnly;
  if (!file.IsOpen()) return false;
  listing.slots = file.Count();
  // One slot per record, although the live ones fill only the front. A slot that is not filled
  // keeps item number 0, which the report passes over.
  listing.entries.assign(static_cast<std::size_t>(listing.slots) * kEntrySize, 0);

  // Each entry carries the position its record was read from as the item number: the
  // position is what Enter, F4 and the usage checks act on, even when a damaged record
  // holds another number.
  namespace so = stock_offsets;
  const LiveSlots read = FillStockSlots(file, listing.entries, [](std::uint8_t* slot, std::int32_t position,
                                                                   std::string_view rec) {
    std::memcpy(slot + eo::ITMDESCR, rec.data() + so::ITMDESCR, 25);
    std::memcpy(slot + eo::VENDOR, rec.data() + so::VENDOR, 10);
    std::memcpy(slot + eo::DEPT, rec.data() + so::DEPT, 8);
    std::memcpy(slot + eo::PURCUNIT, rec.data() + so::PURCUNIT, 7);
    std::memcpy(slot + eo::PURCCOST, rec.data() + so::PURCCOST, 8);
    std::memcpy(slot + eo::COSTDATE, rec.data() + so::COSTDATE, 2);
    // The low byte goes first: position 300 is stored as 44, 1, 0, 0.
    for (int i = 0; i < 4; ++i) slot[eo::INGRNUM + i] = static_cast<std::uint8_t>(position >> (8 * i));
  });
  listing.live = read.live;
  blankDescription = read.blankDescription;
  // A read that stops short leaves its reason in problem, but the function still returns true, so
  // the live entries counted so far are sorted and shown.
  if (!read.whole)
    listing.problem = std::string(kStockFileName) + " cannot be read: " + std::strerror(LastFileError());
  return true;
}

// Gives a position, not a count, and so needs the final order. Of three entries, a blank
// description in last place gives 2, while one sorted to the front still gives 3.
std::int32_t ShownEntries(const StockListing& listing) {
  return LastDescribedEntry(listing.entries.data(), kEntrySize, listing.slots, eo::ITMDESCR, 25);
}

std::int32_t LoadListing(StockListing& listing, bool firstScreen) {
  bool blankDescription = false;
  if (!ReadStockListing(listing, blankDescription)) return 0;
  // The choice is read from the settings on each load. Without a live item the listing keeps the
  // one it had.
  if (listing.live > 0) listing.sortChoice = StoredStockSortChoice();
  // The first screen: entries up to the selected one and a screenful after it. With a
  // blank description the number shown depends on the whole order.
  const std::int32_t first =
      firstScreen && !blankDescription ? std::max<std::int32_t>(listing.selected, 1) + 18 : listing.live;
  // With entry 5 selected, 23 positions are asked for. A listing of 20 entries is then complete at
  // once, and this ordering is dropped when the function returns.
  auto ordering = std::make_unique<StockOrdering>();
  if (!BeginStockOrder(listing.entries, listing.live, listing.sortChoice, first, *ordering)) {
    // From here on Entry reads through the ordering, until FinishStockListing removes it.
    listing.ordering = std::move(ordering);
    listing.shown = listing.live;  // no live description is blank
    return listing.live;
  }
  listing.shown = ShownEntries(listing);
  return listing.live;
}

}  // namespace

std::int32_t LoadStockListing(StockListing& listing) { return LoadListing(listing, false); }

std::int32_t LoadStockListingFirstScreen(StockListing& listing) { return LoadListing(listing, true); }

// False means either that no order was open or that the entries already asked for kept their
// places. Neither case needs the rows drawn again.
bool FinishStockListing(StockListing& listing) {
  if (!listing.ordering) return false;
  const bool changed = CompleteStockOrder(listing.entries, *listing.ordering);
  listing.ordering.reset();
  return changed;
}

void ShowStockListingHelp() {
  std::vector<Cell> screen;
  SaveRect(1, 1, 25, 80, screen);
  ShowImage(ImageId::StockItemHelp, console::ImageMode());
  WaitAnyInput();
  int status = 0, count = 0, x = 0, y = 0;
  // The press data of both buttons is read and dropped, and the buttons have to be up before the
  // screen comes back, so that the click that closed the help does not act on the list as well.
  MousePresses(1, status, count, x, y);
  MousePresses(2, status, count, x, y);
  WaitButtonsUp();
  RestoreRect(1, 1, 25, 80, screen);
}

bool ChooseStockSort(StockListing& listing, const ColourSet& colours) {
  const int choice = ChooseSortOrder(&data::Settings::StockSort, 16, StockSortName, 3, 27, 24, colours);
  // A 0 means that no order was chosen, and the listing stays as it is. Otherwise only the choice
  // is noted here; the entries get their new order from the next load.
  if (choice == 0) return false;
  listing.sortChoice = choice;
  return true;
}

// Asks first, then looks for uses, and frees the record only when none is found. Apart from
// selected the listing is not updated, so a result of true calls for a reload.
bool DeleteStockEntry(StockListing& listing, const ColourSet& colours) {
  if (listing.selected < 1 || listing.selected > listing.shown) return false;
  const std::int32_t number = EntryNumber(listing.Entry(listing.selected));
  Locate(11, 1);
  forms::MessageBox("Delete this stock item? (Y / N)", 31, colours);
  int row = 0, col = 0;
  const int code = WaitKeyOrClick(row, col);
  // The Y is the 26th character of the prompt, which is column 50 when the text starts in column
  // 25. Another prompt text or width moves it. A click elsewhere counts as no.
  const bool clicked = code == kLeftButton && row == 12 && col == 50;
  const bool yes = code == 'Y' || code == 'y' || clicked;
  bool deleted = false;
  // The record is as it was; say why it stays.
  const auto notDeleted = [&](const std::string& why) {
    forms::MessageBox("", 31, colours);
    // The full stop is added here, so a reason has to come without one.
    const std::string text = "The stock item could not be deleted.  " + why + ".";
    ErrorTone();
    Locate(11, 1);
    forms::MessageBox(text, 36, colours);
    PauseTicks(72);
    forms::MessageBox("", 36, colours);
  };
  if (yes) {
    std::string why;
    // A true with a reason means that the check itself failed; a true without one means that a use
    // was found.
    const bool used = IsStockItemUsed(number, &why);
    if (used && !why.empty()) {
      notDeleted(why);  // ARRNG.DAT or PROD.DAT cannot be read: no use can be ruled out
    } else if (used) {
      forms::MessageBox("", 31, colours);
      const std::string text =
          std::string("This stock item is needed in arrangement(s) and or ") +
          (clicked ? "products(s)" : "product(s)") +
          ".  The \"F5=Used\" function will list all uses of this stock item.";
      ErrorTone();
      Locate(11, 1);
      forms::MessageBox(text, 43, colours);
      PauseTicks(90);
    } else if (FreeStockRecord(number, &why)) {
      // The selection moves to the entry before. Deleting the first leaves 0, which LoadListing
      // treats as 1 and the dialogs here turn away.
      --listing.selected;
      deleted = true;
    } else {
      notDeleted(why);
    }
  }
  forms::MessageBox("", 31, colours);
  WaitButtonsUp();
  int status = 0, count = 0, x = 0, y = 0;
  MousePresses(1, status, count, x, y);
  MousePresses(2, status, count, x, y);
  return deleted;
}

void ShowUsedInPages(const char* fileName, int length, std::string_view noneDefined, int noneWidth,
                     std::string_view notUsed, int notUsedWidth, const UsedInLine& lineOf,
                     const ColourSet& colours) {
  RecordFile file(fileName, length);
  std::string all;
  // A file that does not open, an empty one and a failed read all end in the same notice.
  if (!file.IsOpen() || file.Count() == 0 || !file.ReadMany(1, file.Count(), all)) {
    NoticeAtRow11(noneDefined, noneWidth, colours);
    return;
  }
  // Rows 7 to 21 are the 15 rows of a page. Lines start at window column 2, which leaves 36 of the
  // 37 columns; the lines made by ShowStockUses take 25 + 2 + 8 = 35.
  SetTextWindow(7, 22, 21, 58);
  int onPage = 0;
  std::int32_t total = 0;
  std::string line;
  for (std::int32_t n = 0; n < file.Count(); ++n) {
    const std::string_view b(all.data() + static_cast<std::size_t>(n) * length, static_cast<std::size_t>(length));
    if (!lineOf(b, line)) continue;
    LocateInWindow(onPage + 1, 2);
    WriteInWindow(line, colours.Attr3);
    ++onPage;
    ++total;
    // A full page waits at once and resets the count, so 30 lines take two waits and no third for
    // an empty page, while 31 lines take three.
    if (onPage == 15) {
      WaitAnyInput();
      ClearTextWindow(colours.Attr3);
      onPage = 0;
    }
  }
  if (total == 0) {
    Locate(11, 1);
    forms::MessageBox(notUsed, notUsedWidth, colours);
    WaitAnyInput();
    forms::MessageBox("", notUsedWidth, colours);
    ClearTextWindow(colours.Attr3);
  } else if (onPage > 0) {
    WaitAnyInput();
    ClearTextWindow(colours.Attr3);
  }
}

void ShowStockUses(const StockListing& listing, const ColourSet& colours) {
  if (listing.selected < 1 || listing.selected > listing.shown) return;
  const std::uint8_t* entry = listing.Entry(listing.selected);
  const std::int32_t number = EntryNumber(entry);
  std::vector<Cell> screen;
  SaveRect(1, 1, 25, 80, screen);
  ShowImage(ImageId::ArrangementsUsingWindow, console::ImageMode());
  SetTextWindow(2, 21, 2, 59);
  LocateInWindow(1, 2);
  WriteInWindow(TrimRight(EntryText(entry, eo::ITMDESCR, 25)) + " used in:", colours.Attr5);

  namespace ao = data::arrangement_offsets;
  namespace po = data::product_offsets;
  ShowUsedInPages(
      data::kArrangementFileName, data::kArrangementRecordLength,
      "No arrangements are defined.", 28, "Stock item is not used in arrangements.", 39,
      [number](std::string_view b, std::string& line) {
        // Records with number 0 are passed over. The search ends at the first line that matches,
        // so an arrangement using the item on three lines is listed once.
        if (bytes::GetI32(b, ao::Number) == 0) return false;
        for (int i = 0; i < data::kArrangementLines; ++i)
          if (bytes::GetI32(b, ao::LineItem + 4 * i) == number) {
            line = std::string(b.substr(ao::RDescrip, 25)) + "  " + std::string(b.substr(ao::RDept, 8));
            return true;
          }
        return false;
      },
      colours);

  // The second pass uses the same window, so only the heading above it is changed.
  PrintAt("     Product Description", 5, 21, colours.Attr3);
  ShowUsedInPages(
      data::kProductFileName, data::kProductRecordLength, "No products are defined.", 24,
      "Stock item is not used in products.", 35,
      [number](std::string_view b, std::string& line) {
        if (bytes::GetI32(b, po::MNum) == 0) return false;
        // A line's item number counts only when its source is 1. The same number with another
        // source is not this stock item.
        for (int i = 0; i < data::kProductLines; ++i)
          if (bytes::GetI16(b, po::MSrc + 2 * i) == 1 && bytes::GetI32(b, po::MItem + 4 * i) == number) {
            line = std::string(b.substr(po::MDescrip, 25)) + "  " + std::string(b.substr(po::MDept, 8));
            return true;
          }
        return false;
      },
      colours);

  Locate(1, 1);
  RestoreRect(1, 1, 25, 80, screen);
}

ListingOutcome RunStockListing(StockListing& listing, const ColourSet& colours) {
  const int choice = listing.sortChoice;
  ListBox box;
  box.frameRow = CursorRow();
  box.leftCol = CursorCol();
  box.innerWidth = 76;
  box.maxRows = 18;
  // Entries after shown have blank descriptions and are left out of the box.
  box.count = listing.shown;
  box.selected = listing.selected;
  // Both callbacks go through Entry, so the box works the same before and after the order is
  // completed.
  box.rowText = [&listing, choice](std::int32_t i) { return StockListingRow(listing.Entry(i), choice); };
  box.searchChar = [&listing](std::int32_t i) { return listing.Entry(i)[eo::ITMDESCR]; };
  box.buttons = {{2, 10, kF1},   {12, 20, kF2}, {22, 29, kF3}, {31, 41, kF4},
                 {43, 51, kF5},  {53, 61, kF8}, {63, 73, kF10}, {75, 79, kEsc}};

  PrintAt(StockColumnHeader(choice), 3, 2, colours.Attr3);
  OpenListBox(box, colours);
  if (listing.ordering) {
    // The first screen is up: the rest of the order is made before any key is read.
    CurrentPlatform().Present(Video());
    if (FinishStockListing(listing)) DrawListRows(box, colours);
  }
  for (;;) {
    const int code = RunListBox(box, colours);
    // The dialogs below act on listing.selected, so it has to follow the box before the switch.
    listing.selected = box.selected;
    switch (code) {
      case kEnter:
        CloseListBox(box);
        return ListingOutcome::Edit;
      case kEsc:
        CloseListBox(box);
        return ListingOutcome::Leave;
      case kF3:
        // The form covers the whole screen; the box comes off first all the same, so
        // that the next listing, of another size, saves the frame and not this box.
        CloseListBox(box);
        return ListingOutcome::New;
      case kF1:
        ShowStockListingHelp();
        break;
      case kF2:
        if (ChooseStockSort(listing, colours)) {
          CloseListBox(box);
          return ListingOutcome::Sort;
        }
        break;
      case kF4:
        // Leaving with Sort makes the caller load the shorter list, and a new box is then opened
        // for it.
        if (DeleteStockEntry(listing, colours)) {
          CloseListBox(box);
          return ListingOutcome::Sort;
        }
        break;
      case kF5:
        ShowStockUses(listing, colours);
        break;
      case kF8:
        ExportStockItems(listing, colours);
        break;
      case kF10:
        PrintStockItems(listing, colours);
        break;
      default:
        break;
    }
  }
}

}  // namespace kalmira::stock
