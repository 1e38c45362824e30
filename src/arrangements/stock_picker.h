// The "Select Stock Item to Insert" list shared by the arrangement and product screens:
// every live stock item as a 64-byte entry in the stock sort order, built once per visit
// of the part and kept with its selected index until the user leaves the part, and the
// list from which one of them is chosen.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "console/video.h"
#include "stock/stock_listing.h"

namespace kalmira::arrangements {

inline constexpr int kPickerEntrySize = 64;

// Offsets in a picker entry; offsets 58 and 59 hold two spaces.
namespace picker_offsets {
inline constexpr int ITMDESCR = 0, VENDOR = 25, DEPT = 35, USEDBY = 43, UNITCOST = 50,
                     INGRNUM = 60;
}

struct StockPicker {
  std::vector<std::uint8_t> entries;  // one slot per STOCK.DAT record
  std::int32_t slots = 0;             // record count
  std::int32_t live = 0;              // k: live records, in slots 1 .. k
  std::int32_t shown = 0;             // n: the last slot whose description is not blank
  int sortChoice = 2;                 // the stock sort choice the entries were sorted by
  std::int32_t selected = 1;          // kept between insertions
  bool built = false;
  // While the first screen is up and the rest of the order is still to be made.
  std::unique_ptr<stock::StockOrdering> ordering;

  const std::uint8_t* Entry(std::int32_t i) const {  // 1-based
    if (ordering) return ordering->Entry(i);
    return entries.data() + static_cast<std::size_t>(i - 1) * kPickerEntrySize;
  }
};

// Fills the entries from STOCK.DAT (read once) and sorts them by the stock sort choice
// of SETUP.DAT. A missing file gives no entries. The selected index is kept. With
// firstScreen only the entries up to the selected one and a screenful after it are
// put in order; PickStockItem completes the order once that screen is shown.
void BuildStockPicker(StockPicker& picker, bool firstScreen = false);
// Builds the entries when they do not exist yet, with "Sorting....." shown meanwhile.
void EnsureStockPicker(StockPicker& picker, const console::ColourSet& colours);
// Frees the entries and forgets the selection: the user left the part.
void FreeStockPicker(StockPicker& picker);

// Column header (71 characters) and row text (68 characters) of the stock sort choice.
std::string PickerColumnHeader(int choice);
std::string PickerRow(const std::uint8_t* entry, int choice);

// The list, its top frame at the text cursor's row r from column 5 (the caller has shown
// its picker image), rows up to maxRow - 1 at most. Returns Enter or Esc; the selected
// index is left in the picker. The area of the box is restored.
int PickStockItem(StockPicker& picker, int maxRow, const console::ColourSet& colours);

// INGRNUM of the selected entry; 0 when the selection is no shown entry.
std::int32_t PickedStockNumber(const StockPicker& picker);

// The whole insertion dialog: saves the screen, builds the entries if needed, shows the
// screen's picker image (arrangement: list at row 16; product: at row 14), picks, and
// restores the screen. Returns the chosen INGRNUM, or 0 when the user cancelled.
enum class PickerScreen { Arrangement, Product };
int PickerListRow(PickerScreen screen);
std::int32_t ChooseStockItem(StockPicker& picker, PickerScreen screen, const console::ColourSet& colours);

}  // namespace kalmira::arrangements
