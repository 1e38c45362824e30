/*
 * Reads the stock file into 64-byte entries, orders them and lets the user choose one from a
 * framed list. ChooseStockItem runs the dialog: it saves the screen, has the entries built if need
 * be, shows the image and hands over to PickStockItem. Entries, selection and a possibly
 * unfinished order live in the caller's StockPicker, so a second insertion skips the file and
 * opens at the last selection. An unfinished order is completed before any key is read.
 */
#include "arrangements/stock_picker.h"

#include <array>
#include <cstring>
#include <string_view>

#include "console/display.h"
#include "console/image.h"
#include "console/input.h"
#include "console/masks.h"
#include "console/platform.h"
#include "console/textlib.h"
#include "data/record_bytes.h"
#include "data/record_file.h"
#include "data/sort_records.h"
#include "data/stock_file.h"
#include "forms/list_box.h"
#include "forms/msgbox.h"
#include "stock/stock_listing.h"

namespace kalmira::arrangements {

namespace {

using namespace console;
namespace po = picker_offsets;
namespace so = data::stock_offsets;

// By stock layout (see stock::StockLayout).
constexpr std::array<std::string_view, 6> kHeaders{
    "    DEPT           DESCRIPTION           VENDOR     UNIT    UNIT COST  ",
    "    DEPT      VENDOR           DESCRIPTION          UNIT    UNIT COST  ",
    "    VENDOR      DEPT           DESCRIPTION          UNIT    UNIT COST  ",
    "    VENDOR           DESCRIPTION           DEPT     UNIT    UNIT COST  ",
    "         DESCRIPTION           VENDOR      DEPT     UNIT    UNIT COST  ",
    "         DESCRIPTION           DEPT      VENDOR     UNIT    UNIT COST  ",
};

constexpr int kLeftCol = 5;
constexpr int kInnerWidth = 69;
constexpr int kShadowAttr = 8;

using data::EntryText;

}  // namespace

// built is set before the file is looked at, so a missing or empty file counts as built with no
// entries and is not tried again until FreeStockPicker. selected keeps its value and can lie
// beyond the new entries.
void BuildStockPicker(StockPicker& picker, bool firstScreen) {
  picker.entries.clear();
  picker.ordering.reset();
  picker.slots = picker.live = picker.shown = 0;
  picker.built = true;
  data::RecordFile file(data::kStockFileName, data::kStockRecordSize);
  if (!file.IsOpen() || file.Count() == 0) return;
  picker.slots = file.Count();
  picker.entries.assign(static_cast<std::size_t>(picker.slots) * kPickerEntrySize, 0);
  // The INGRNUM a line takes is the position the item was read from.
  const data::LiveSlots read = stock::FillStockSlots(file, picker.entries, [](std::uint8_t* slot, std::int32_t position,
                                                                              std::string_view r) {
    const char* rec = r.data();
    std::memcpy(slot + po::ITMDESCR, rec + so::ITMDESCR, 25);
    std::memcpy(slot + po::VENDOR, rec + so::VENDOR, 10);
    std::memcpy(slot + po::DEPT, rec + so::DEPT, 8);
    std::memcpy(slot + po::USEDBY, rec + so::USEDBY, 7);
    std::memcpy(slot + po::UNITCOST, rec + so::UNITCOST, 8);
    slot[58] = slot[59] = ' ';
    // Stored low byte first: position 300 becomes 44, 1, 0, 0. PickedStockNumber reads it back
    // after sorting has moved the entry.
    for (int i = 0; i < 4; ++i) slot[po::INGRNUM + i] = static_cast<std::uint8_t>(position >> (8 * i));
  });
  picker.live = read.live;
  const bool blankDescription = read.blankDescription;
  picker.sortChoice = stock::StoredStockSortChoice();
  // The listing's entries hold the keys at the same places, so an order it made for
  // the same keys serves here as well. With a blank description the number shown
  // depends on the whole order.
  const std::int32_t first =
      firstScreen && !blankDescription ? std::max<std::int32_t>(picker.selected, 1) + 18 : picker.live;
  auto ordering = std::make_unique<stock::StockOrdering>();
  // With selected at 40 the first screen asks for 58 entries in order. A false result means that
  // entries remain to be ordered: the ordering is kept for PickStockItem and every live entry
  // counts as shown. A catalogue with a blank description asks for the full order instead.
  if (!stock::BeginStockOrder(picker.entries, picker.live, picker.sortChoice, first, *ordering)) {
    picker.ordering = std::move(ordering);
    picker.shown = picker.live;
    return;
  }
  picker.shown = data::LastDescribedEntry(picker.entries.data(), kPickerEntrySize, picker.slots, po::ITMDESCR, 25);
}

void EnsureStockPicker(StockPicker& picker, const ColourSet& colours) {
  if (picker.built) return;
  Locate(11, 1);
  forms::MessageBox("Sorting.....", 12, colours);
  CurrentPlatform().Present(Video());  // a large catalogue takes a moment: show it first
  BuildStockPicker(picker, true);
  forms::MessageBox("", 12, colours);
}

// A fresh picker drops any pending ordering with the entries, puts the selection back to 1 and
// makes the next EnsureStockPicker read the file again.
void FreeStockPicker(StockPicker& picker) { picker = StockPicker{}; }

std::string PickerColumnHeader(int choice) { return std::string(kHeaders[stock::StockLayout(choice)]); }

std::string PickerRow(const std::uint8_t* entry, int choice) {
  std::string row = stock::StockTextColumns(entry, choice);
  row += EntryText(entry, po::USEDBY, 7);
  row += FormatMask(data::bytes::GetDouble(EntryText(entry, 0, kPickerEntrySize), po::UNITCOST),
                    "$$###.####");
  row += "  ";
  return row;
}

int PickStockItem(StockPicker& picker, int maxRow, const ColourSet& colours) {
  const int choice = picker.sortChoice;
  forms::ListBox box = forms::PickerBelowCursor(kLeftCol, kInnerWidth, maxRow);
  box.bottomFrame = forms::CaptionedBottomFrame(kInnerWidth, " Press <Enter> or click to select ");
  box.count = picker.shown;
  box.selected = picker.selected;
  box.rowText = [&picker, choice](std::int32_t i) { return PickerRow(picker.Entry(i), choice); };
  box.searchChar = [&picker](std::int32_t i) { return picker.Entry(i)[po::ITMDESCR]; };

  // The header row above the frame and the shadow right of and below it are ours.
  const int top = box.frameRow - 1;
  const int shadowRight = kLeftCol + kInnerWidth + 3;
  const int rows = static_cast<int>(std::min<std::int32_t>(std::max<std::int32_t>(box.count, 0), box.maxRows));
  // With the frame at row 14 and 8 entries, the rows take 15 to 22, the bottom frame 23 and the
  // shadow 24, or kRows if that is less.
  const int bottomFrame = box.frameRow + rows + 1;
  const int shadowRow = std::min(bottomFrame + 1, kRows);
  std::vector<Cell> saved;
  SaveRect(top, kLeftCol, shadowRow, shadowRight, saved);

  PrintAt(PickerColumnHeader(choice), top, kLeftCol, colours.Attr3);
  forms::OpenListBox(box, colours);
  PaintAttributes(box.frameRow, shadowRight - 1, bottomFrame, shadowRight, kShadowAttr);
  // With the bottom frame on the last row, shadowRow equals bottomFrame, and painting it would
  // darken the frame itself.
  if (bottomFrame < kRows) PaintAttributes(shadowRow, kLeftCol + 2, shadowRow, shadowRight, kShadowAttr);
  if (picker.ordering) {
    // The first screen is up: the rest of the order is made before any key is read.
    CurrentPlatform().Present(Video());
    const bool changed = stock::CompleteStockOrder(picker.entries, *picker.ordering);
    // Entry reads through the ordering while it exists, so dropping it here switches the row
    // callbacks to the completed entries.
    picker.ordering.reset();
    if (changed) forms::DrawListRows(box, colours);
  }

  const int code = forms::RunPicker(box, colours);
  picker.selected = box.selected;
  forms::CloseListBox(box);
  RestoreRect(top, kLeftCol, shadowRow, shadowRight, saved);
  return code;
}

// An empty list has shown at 0, so any selection fails the test and Entry is not asked for a slot
// that does not exist.
std::int32_t PickedStockNumber(const StockPicker& picker) {
  if (picker.selected < 1 || picker.selected > picker.shown) return 0;
  return data::bytes::GetI32(EntryText(picker.Entry(picker.selected), 0, kPickerEntrySize), po::INGRNUM);
}

int PickerListRow(PickerScreen screen) { return screen == PickerScreen::Arrangement ? 16 : 14; }

std::int32_t ChooseStockItem(StockPicker& picker, PickerScreen screen, const ColourSet& colours) {
  std::vector<Cell> whole;
  // Saved before the entries are built, because the sorting notice draws on the screen too.
  SaveRect(1, 1, kRows, kCols, whole);
  EnsureStockPicker(picker, colours);
  ShowImage(screen == PickerScreen::Arrangement ? ImageId::SelectStockItemToInsertArrangement
                                                : ImageId::SelectStockItemToInsertProduct,
            ImageMode());
  Locate(PickerListRow(screen), kLeftCol);
  // List rows end at 22, which leaves at most 6 below the frame on the arrangement screen and 8 on
  // the product screen.
  const int code = PickStockItem(picker, 23, colours);
  RestoreRect(1, 1, kRows, kCols, whole);
  // Esc gives 0, yet the moved selection stays in the picker for the next insertion.
  return code == kEnter ? PickedStockNumber(picker) : 0;
}

}  // namespace kalmira::arrangements
