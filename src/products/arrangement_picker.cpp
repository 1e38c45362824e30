/*
 * Packs the live arrangements into fixed-size entries with their unit costs, orders them and lets
 * the user pick one. ChooseArrangement is the whole path: it builds the list unless that is done,
 * draws the dialog, runs PickArrangement and turns the highlighted row into an arrangement number.
 * The order can be made in two stages, with BuildArrangementList settling only the first screen
 * and PickArrangement completing the rest. Between the two, rows have to be read through
 * ArrangementList::Entry, because the bytes in entries are not yet in sorted order.
 */
#include "products/arrangement_picker.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "arrangements/arrangement_listing.h"
#include "console/display.h"
#include "console/files.h"
#include "console/image.h"
#include "console/input.h"
#include "console/masks.h"
#include "console/platform.h"
#include "console/textlib.h"
#include "data/arrangement_file.h"
#include "data/product_cost.h"
#include "data/record_bytes.h"
#include "data/record_file.h"
#include "data/sort_records.h"
#include "forms/list_box.h"
#include "forms/msgbox.h"
#include "products/product_messages.h"

namespace kalmira::products {

namespace {

using namespace console;
namespace eo = arrangement_entry_offsets;
namespace ao = data::arrangement_offsets;

constexpr int kLeftCol = 10;
constexpr int kInnerWidth = 59;
constexpr data::SortKey kDept{eo::RDept, 8, 0}, kDescr{eo::RDescrip, 25, 0};
// For sort choice 2: entries of the same department are ordered by description. The next pair, for
// choice 3, does the reverse.
constexpr data::SortKey kDeptDescr[] = {kDept, kDescr};
constexpr data::SortKey kDescrDept[] = {kDescr, kDept};

using data::EntryText;

}  // namespace

bool BuildArrangementList(ArrangementList& list, bool firstScreen) {
  // The highlighted row number outlives the reset, so a rebuilt list opens at the same position,
  // whatever entry is there now.
  const std::int32_t keep = list.selected;
  list = ArrangementList{};
  list.selected = keep;
  data::RecordFile file(data::kArrangementFileName, data::kArrangementRecordLength);
  list.slots = file.Count();
  if (list.slots == 0) return false;
  const std::vector<double> unitCosts = data::LoadUnitCosts();
  // Room for every record, live or not. The live ones are packed at the front and the slots after
  // them stay zero.
  list.entries.assign(static_cast<std::size_t>(list.slots) * kArrangementEntrySize, 0);
  // Each entry carries the position of its record as the arrangement number.
  bool blankDescription = false;
  data::ForEachLive(file, ao::Number, [&](std::int32_t n, std::string_view rec) {
    // live is still the count before this record, which makes it the index of the next free slot.
    std::uint8_t* slot = list.entries.data() + static_cast<std::size_t>(list.live) * kArrangementEntrySize;
    std::memcpy(slot + eo::RDescrip, rec.data() + ao::RDescrip, 25);
    std::memcpy(slot + eo::RDept, rec.data() + ao::RDept, 8);
    std::memcpy(slot + eo::RUsedBy, rec.data() + ao::RUsedBy, 7);
    const double unitCost = data::TermsOfArrangement(rec, unitCosts).unitCost;
    std::string cost(8, '\0');
    data::bytes::PutDouble(cost, 0, unitCost);
    std::memcpy(slot + eo::UnitCost, cost.data(), 8);
    std::memset(slot + 48, ' ', 12);
    // Stored low byte first, as PickedArrangementNumber reads it back: number 300 becomes 44, 1,
    // 0, 0.
    for (int i = 0; i < 4; ++i) slot[eo::Number + i] = static_cast<std::uint8_t>(n >> (8 * i));
    // Checking the first character spares IsBlank for descriptions that plainly start with text.
    if (rec[ao::RDescrip] == ' ' || rec[ao::RDescrip] == '\0')
      blankDescription = blankDescription || IsBlank(rec.substr(ao::RDescrip, 25)) != 0;
    ++list.live;
  });
  if (list.live == 0) return false;
  list.sortChoice = arrangements::StoredArrangementSortChoice();
  // A choice other than 2 or 3 gives no keys, and the entries stay in record order.
  const std::span<const data::SortKey> keys =
      list.sortChoice == 2 ? std::span<const data::SortKey>(kDeptDescr)
                           : list.sortChoice == 3 ? std::span<const data::SortKey>(kDescrDept)
                                                  : std::span<const data::SortKey>();
  // The first screen: entries up to the selected one and a screenful after it. With a
  // blank description the number shown depends on the whole order.
  const std::int32_t first = std::max<std::int32_t>(list.selected, 1) + 18;
  if (firstScreen && !blankDescription && !keys.empty() && first < list.live) {
    list.ordering = std::make_unique<data::StagedSort>(list.entries.data(), kArrangementEntrySize, list.live, keys);
    list.ordering->SettleFirst(first);
    // Right without looking at the order, because this branch is taken only when no description is
    // blank.
    list.shown = list.live;
    return true;
  }
  if (!keys.empty()) data::SortRecords(list.entries.data(), kArrangementEntrySize, list.live, keys);
  // Blank descriptions at the end of the order, unused slots included, fall outside shown; a blank
  // one that sorts before a described entry stays in the list.
  list.shown = data::LastDescribedEntry(list.entries.data(), kArrangementEntrySize, list.slots, eo::RDescrip, 25);
  return true;
}

std::string ArrangementPickerHeader(int choice) {
  return choice == 3 ? "         DESCRIPTION           DEPT     UNIT      UNIT COST  "
                     : "    DEPT           DESCRIPTION          UNIT      UNIT COST  ";
}

std::string ArrangementPickerRow(const std::uint8_t* entry, int choice) {
  const std::string_view dept = EntryText(entry, eo::RDept, 8), descr = EntryText(entry, eo::RDescrip, 25);
  std::string row;
  // 8 + 25 + 7 characters of text, three gaps of 2 and a 10-character cost make 56.
  row.reserve(56);
  row += choice == 3 ? descr : dept;
  row += "  ";
  row += choice == 3 ? dept : descr;
  row += "  ";
  row += EntryText(entry, eo::RUsedBy, 7);
  row += "  ";
  row += FormatMask(data::bytes::GetDouble(EntryText(entry, 0, kArrangementEntrySize), eo::UnitCost),
                    "$$###.####");
  return row;
}

int PickArrangement(ArrangementList& list, int maxRow, const ColourSet& colours) {
  const int choice = list.sortChoice;
  forms::ListBox box = forms::PickerBelowCursor(kLeftCol, kInnerWidth, maxRow);
  box.count = list.shown;
  box.selected = list.selected;
  box.rowText = [&list, choice](std::int32_t i) { return ArrangementPickerRow(list.Entry(i), choice); };
  box.searchChar = [&list](std::int32_t i) { return list.Entry(i)[eo::RDescrip]; };
  // The heading sits one row above the list's frame, so that row is saved and restored here, apart
  // from the list box.
  const int top = box.frameRow - 1;
  std::vector<Cell> heading;
  SaveRect(top, kLeftCol, top, kLeftCol + kInnerWidth + 1, heading);
  PrintAt(ArrangementPickerHeader(choice), top, kLeftCol, colours.Attr3);
  forms::OpenListBox(box, colours);
  if (list.ordering) {
    // The first screen is up: the rest of the order is made before any key is read.
    CurrentPlatform().Present(Video());
    if (data::CompleteStagedSort(list.ordering, list.entries.data())) forms::DrawListRows(box, colours);
  }
  const int code = forms::RunPicker(box, colours);
  list.selected = box.selected;
  forms::CloseListBox(box);
  RestoreRect(top, kLeftCol, top, kLeftCol + kInnerWidth + 1, heading);
  return code;
}

std::int32_t PickedArrangementNumber(const ArrangementList& list) {
  // Enter on a list that shows nothing ends here, and ChooseArrangement then returns 0 as for a
  // cancel.
  if (list.selected < 1 || list.selected > list.shown) return 0;
  return data::bytes::GetI32(EntryText(list.Entry(list.selected), 0, kArrangementEntrySize), eo::Number);
}

std::int32_t ChooseArrangement(ArrangementList& list, const ColourSet& colours) {
  if (!list.built) {
    Locate(11, 1);
    forms::MessageBox("Calculating and Sorting .....", 29, colours);
    CurrentPlatform().Present(Video());  // a large catalogue takes a moment: show it first
    const bool any = BuildArrangementList(list, true);
    forms::MessageBox("", 29, colours);
    if (!any) {
      // built stays false, so the next call reads the files again and can find arrangements added
      // since.
      list.entries.clear();
      ShowProductError("No arrangements exist.", colours);
      return -1;
    }
    list.built = true;
  }
  std::vector<Cell> whole;
  SaveRect(1, 1, kRows, kCols, whole);
  ShowImage(ImageId::SelectArrangementToInsert, ImageMode());
  // PickArrangement places its list by the cursor, so this must come just before it.
  Locate(14, kLeftCol);
  const int code = PickArrangement(list, 23, colours);
  RestoreRect(1, 1, kRows, kCols, whole);
  return code == kEnter ? PickedArrangementNumber(list) : 0;
}

}  // namespace kalmira::products
