// INGRLIST's listing: the live stock items as 64-byte entries sorted by the stock sort
// choice, shown in a scrolling list box with delete, used-in lists and sort selection.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "console/video.h"
#include "data/live_slots.h"
#include "data/sort_records.h"

namespace kalmira::stock {

inline constexpr int kEntrySize = 64;

// Offsets in a stock listing entry.
namespace entry_offsets {
inline constexpr int ITMDESCR = 0, VENDOR = 25, DEPT = 35, PURCUNIT = 43, PURCCOST = 50,
                     COSTDATE = 58, INGRNUM = 60;
}

// The order of a stock list being made (the listing's or the picker's entries, whose
// sort keys lie at the same offsets): the sort that orders the live entries, which stay
// in record order where they are until the order is complete. When entries with the
// very same keys in the same record order have been sorted by the same choice before
// (STOCK.DAT has not changed since), the order is taken from there.
struct StockOrdering {
  std::unique_ptr<data::StagedSort> sort;
  const std::uint8_t* entries = nullptr;
  std::int32_t live = 0;
  int choice = 1;

  // Entry i (from 1) of the order, put in order first when it is not yet.
  const std::uint8_t* Entry(std::int32_t i) const;
};

// Orders the first live entries of a stock list (64 bytes each, in record order) by
// the sort choice: at once from the order known for the same keys, else those up to
// position first (from 1) now and the rest by CompleteStockOrder; meanwhile the list's
// entries are to be read through the ordering. Returns whether the order is complete.
bool BeginStockOrder(std::vector<std::uint8_t>& entries, std::int32_t live, int choice, std::int32_t first,
                     StockOrdering& o);
// Puts the rest in order, moves the entries to their places and keeps the order for
// the next list with the same keys. True when entries already asked for changed (see
// StagedSort).
bool CompleteStockOrder(std::vector<std::uint8_t>& entries, StockOrdering& o);
// Drops the order kept for reuse (the next list is sorted afresh).
void ForgetKnownStockOrder();

// The live records of STOCK.DAT (open in file) in the 64-byte slots of a stock list,
// as data::FillLiveSlots makes them.
data::LiveSlots FillStockSlots(data::RecordFile& file, std::vector<std::uint8_t>& entries, const data::SlotFill& fill);

struct StockListing {
  std::vector<std::uint8_t> entries;  // one 64-byte slot per record of STOCK.DAT
  std::int32_t slots = 0;             // record count
  std::int32_t live = 0;              // k: live records, in slots 1 .. k
  std::int32_t shown = 0;             // n: the last slot whose description is not blank
  int sortChoice = 2;
  std::int32_t selected = 1;
  // Why STOCK.DAT cannot be listed (unreadable, too large); empty when it can.
  std::string problem;
  bool readOnly = false;  // listed as usual; saves are refused
  // While the first screen is up and the rest of the order is still to be made.
  std::unique_ptr<StockOrdering> ordering;

  const std::uint8_t* Entry(std::int32_t i) const {  // 1-based
    if (ordering) return ordering->Entry(i);
    return entries.data() + static_cast<std::size_t>(i - 1) * kEntrySize;
  }
};

// Builds the entries from STOCK.DAT and sorts them by the stock sort choice of SETUP.DAT
// (kept in the listing). Returns k, 0 when there is no live item. An entry's INGRNUM is
// the position of its record. A file that cannot be listed leaves the reason in problem.
std::int32_t LoadStockListing(StockListing& listing);
// The same with only the entries of the first screen in order (up to the selected one
// and a screenful after it); RunStockListing completes the order once that screen is
// shown, before it reads a key.
std::int32_t LoadStockListingFirstScreen(StockListing& listing);
// Completes a listing loaded with its first screen only; true when entries already in
// place changed.
bool FinishStockListing(StockListing& listing);

// The stock sort choice as stored in SETUP.DAT: 0, a value outside 1..16 or a missing
// file give 2. Reads the shared settings record from the file.
int StoredStockSortChoice();

// The sixteen sort orders: names for the sort list and their keys.
std::string_view StockSortName(int choice);
std::span<const data::SortKey> StockSortKeys(int choice);
// Column header (78 characters) and row text (74 characters) of a choice's layout.
std::string_view StockColumnHeader(int choice);
std::string StockListingRow(const std::uint8_t* entry, int choice);
// The layout of a choice (0 DEPT DESCRIPTION VENDOR, 1 DEPT VENDOR DESCRIPTION, 2 VENDOR
// DEPT DESCRIPTION, 3 VENDOR DESCRIPTION DEPT, 4 DESCRIPTION VENDOR DEPT, 5 DESCRIPTION
// DEPT VENDOR) and the three text columns of an entry in it, each at its full width and
// followed by two spaces (49 characters). Entries with the description at 0, the vendor
// at 25 and the department at 35 (the stock listing and the stock item picker) share it.
int StockLayout(int choice);
std::string StockTextColumns(const std::uint8_t* entry, int choice);
std::int32_t EntryNumber(const std::uint8_t* entry);


enum class ListingOutcome { Sort, New, Edit, Leave };

// Runs the listing (the frame image is on the screen; the text cursor at row 4, col 2).
ListingOutcome RunStockListing(StockListing& listing, const console::ColourSet& colours);

// The listing's dialogs, for the option loop and for tests.
bool ChooseStockSort(StockListing& listing, const console::ColourSet& colours);  // true: changed
bool DeleteStockEntry(StockListing& listing, const console::ColourSet& colours);  // true: deleted
void ShowStockUses(const StockListing& listing, const console::ColourSet& colours);
void ShowStockListingHelp();

// One used-in page set in the used-in window already on the screen: for each record of
// the file that lineOf accepts, the line it gives at the next window row, 15 to a page,
// each page waiting for a key; noneDefined when the file has no records, notUsed when no
// record was accepted. The file is read once.
using UsedInLine = std::function<bool(std::string_view record, std::string& line)>;
void ShowUsedInPages(const char* fileName, int length, std::string_view noneDefined, int noneWidth,
                     std::string_view notUsed, int notUsedWidth, const UsedInLine& lineOf,
                     const console::ColourSet& colours);

}  // namespace kalmira::stock
