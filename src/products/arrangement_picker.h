// The "Select Arrangement to Insert" list of the product screen: every live arrangement
// with its unit cost, built once per visit of the product catalogue ("Calculating and
// Sorting .....") in the arrangement sort order, and the list one is chosen from.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "console/video.h"
#include "data/sort_records.h"

namespace kalmira::products {

inline constexpr int kArrangementEntrySize = 64;

// Offsets in an arrangement entry; 48..59 hold spaces.
namespace arrangement_entry_offsets {
inline constexpr int RDescrip = 0, RDept = 25, RUsedBy = 33, UnitCost = 40, Number = 60;
}

struct ArrangementList {
  std::vector<std::uint8_t> entries;  // one slot per ARRNG.DAT record
  std::int32_t slots = 0;
  std::int32_t live = 0;   // live arrangements, in slots 1 .. live
  std::int32_t shown = 0;  // the last slot whose description is not blank
  int sortChoice = 2;      // the arrangement sort choice the entries were sorted by
  std::int32_t selected = 1;
  bool built = false;
  // While the first screen is up and the rest of the order is still to be made: the
  // entries stay in record order and are read through it.
  std::unique_ptr<data::StagedSort> ordering;

  const std::uint8_t* Entry(std::int32_t i) const {  // 1-based
    if (ordering) return data::StagedEntry(*ordering, entries.data(), kArrangementEntrySize, live, i);
    return entries.data() + static_cast<std::size_t>(i - 1) * kArrangementEntrySize;
  }
};

// Fills the entries from ARRNG.DAT and their unit costs from STOCK.DAT (each read
// once) and sorts them by the arrangement sort choice of SETUP.DAT. Returns whether a
// live arrangement exists; the built flag is left to the caller. With firstScreen only
// the entries up to the selected one and a screenful after it are put in order;
// PickArrangement completes the order once that screen is shown.
bool BuildArrangementList(ArrangementList& list, bool firstScreen = false);

// Heading (61 characters) and row text (56 characters) for the arrangement sort choice.
std::string ArrangementPickerHeader(int choice);
std::string ArrangementPickerRow(const std::uint8_t* entry, int choice);

// The list with its top frame at the text cursor's row from column 10, rows above
// maxRow. Returns Enter or Esc; the selected index stays in the list.
int PickArrangement(ArrangementList& list, int maxRow, const console::ColourSet& colours);

// The arrangement number of the selected entry; 0 when the selection is no shown entry.
std::int32_t PickedArrangementNumber(const ArrangementList& list);

// The insertion dialog: builds the list if needed with "Calculating and Sorting ....."
// shown, then saves the screen, shows the picker image, picks and restores the screen.
// Returns the chosen number, 0 when cancelled, -1 when no arrangement exists (after the
// error "No arrangements exist.").
std::int32_t ChooseArrangement(ArrangementList& list, const console::ColourSet& colours);

}  // namespace kalmira::products
