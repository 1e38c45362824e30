// RECIPLST's listing: the live arrangements as 64-byte entries sorted by the arrangement
// sort choice, shown in a narrow list box that leads to the ARRANGEMENT screen, new
// arrangements, deletion with a usage check, the products using one, and the sort choice.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "arrangements/arrangement_screen.h"
#include "arrangements/stock_picker.h"
#include "console/video.h"
#include "data/sort_records.h"

namespace kalmira::arrangements {

inline constexpr int kListingEntrySize = 64;

namespace listing_offsets {
inline constexpr int RDescrip = 0, RDept = 25, Number = 60;
}

struct ArrangementListing {
  std::vector<std::uint8_t> entries;  // one 64-byte slot per record of ARRNG.DAT
  std::int32_t slots = 0;
  std::int32_t live = 0;    // k
  std::int32_t shown = 0;   // n: the last slot whose description is not blank
  int sortChoice = 2;
  std::int32_t selected = 1;
  std::string problem;  // why ARRNG.DAT cannot be used (unreadable, too large); empty when fine
  // While the first screen is up and the rest of the order is still to be made: the
  // entries stay in record order and are read through it.
  std::unique_ptr<data::StagedSort> ordering;

  const std::uint8_t* Entry(std::int32_t i) const {  // 1-based
    if (ordering) return data::StagedEntry(*ordering, entries.data(), kListingEntrySize, live, i);
    return entries.data() + static_cast<std::size_t>(i - 1) * kListingEntrySize;
  }
};

// Builds the entries from ARRNG.DAT (read once) sorted by the arrangement sort choice;
// returns k. A missing file gives none. With firstScreen only the entries up to the
// selected one and a screenful after it are put in order; RunArrangementListing
// completes the order once that screen is shown, before it reads a key.
std::int32_t LoadArrangementListing(ArrangementListing& listing, bool firstScreen = false);
// Completes a listing loaded with its first screen only; true when entries already
// shown changed.
bool FinishArrangementListing(ArrangementListing& listing);
// The arrangement sort choice of SETUP.DAT (offset 10): 0, a value outside 1..3 or a
// missing file give 2.
int StoredArrangementSortChoice();

std::string_view ArrangementSortName(int choice);
std::string_view ArrangementColumnHeader(int choice);            // 39 characters
std::string ArrangementListingRow(const std::uint8_t* entry, int choice);  // 35 characters
std::int32_t ArrangementEntryNumber(const std::uint8_t* entry);

enum class ArrangementOutcome { Sort, Leave };

// Runs the listing (the frame image is shown, the text cursor at row 4, column 22). With
// newRequest the editor opens a new arrangement at once.
ArrangementOutcome RunArrangementListing(ArrangementListing& listing, ArrangementEditor& editor,
                                         StockPicker& picker, bool newRequest,
                                         const console::ColourSet& colours);

// The listing's dialogs, for tests.
bool ChooseArrangementSort(ArrangementListing& listing, const console::ColourSet& colours);  // changed
bool DeleteArrangementEntry(ArrangementListing& listing, const console::ColourSet& colours);  // deleted
void ShowArrangementUses(const ArrangementListing& listing, const console::ColourSet& colours);

}  // namespace kalmira::arrangements
