/*
 * Turns the product records into a sorted list of costed entries and lets the user pick one from a
 * framed window. BuildProductSelection fills and sorts the entries and can leave the records and
 * cost tables in costsToCome, so that Entry costs a row when it is first read.
 * CompleteProductSelection costs the whole list and drops that data, after which Entry is a plain
 * lookup. PickProduct needs a selection already built; it finishes the costing once the first rows
 * are up and keeps the highlighted row between calls.
 */
#include "mix/product_picker.h"

#include <algorithm>
#include <vector>

#include "console/display.h"
#include "console/input.h"
#include "console/masks.h"
#include "console/platform.h"
#include "data/parallel_ranges.h"
#include "data/product_cost.h"
#include "data/product_file.h"
#include "data/record_bytes.h"
#include "data/record_scan.h"
#include "data/sort_records.h"
#include "forms/list_box.h"

namespace kalmira::mix {

namespace {

using namespace console;
namespace eo = data::product_entry_offsets;

constexpr int kTopRow = 15, kLeftCol = 15, kBottomLimit = 22;
constexpr int kInnerWidth = 53;
// The frame row under the heading is the list's own top frame, drawn as a separator.
constexpr int kListFrameRow = kTopRow + 2;
// 22 - 17 - 1 = 4, the rows 18 to 21.
constexpr int kRows = kBottomLimit - kListFrameRow - 1;  // rows the window shows

std::string Repeat(char c, int n) { return std::string(static_cast<std::size_t>(n), c); }

using data::EntryText;

}  // namespace

const std::uint8_t* ProductSelection::Entry(std::int32_t i) {
  std::uint8_t* const entry = entries.Entry(i);
  const auto slot = static_cast<std::size_t>(i - 1);
  // There is one flag per live entry, so an index beyond them is returned without costing.
  if (costsToCome && i >= 1 && slot < costsToCome->costed.size() && costsToCome->costed[slot] == 0) {
    data::PutProductEntryCost(entry, costsToCome->records, costsToCome->tables);
    costsToCome->costed[slot] = 1;
  }
  return entry;
}

void BuildProductSelection(ProductSelection& selection, bool firstScreen) {
  auto costs = std::make_unique<ProductSelection::CostsToCome>();
  data::ReadAllRecords(data::kProductFileName, data::kProductRecordLength, costs->records);
  data::ProductEntries& e = selection.entries;
  data::FillProductEntries(costs->records, e);
  // With no live entry the stored choice is not consulted and 2 is used.
  const int choice = data::ValidProductSortChoice(e.live > 0 ? data::StoredProductSortChoice() : 2);
  {
    // The order is made beside the load of the cost tables: the sort reads the entries
    // only, the load the files only.
    data::Aside sorted([&e, choice] { data::SortProductEntries(e, choice); });
    costs->tables = data::LoadCostTables();
    sorted.get();
  }
  // The flags go by position in the sorted list, so the entries must not be reordered while
  // costsToCome exists.
  costs->costed.assign(static_cast<std::size_t>(e.live), 0);
  selection.costsToCome = std::move(costs);
  if (!firstScreen) CompleteProductSelection(selection);
  selection.built = true;
}

void CompleteProductSelection(ProductSelection& selection) {
  if (!selection.costsToCome) return;
  const ProductSelection::CostsToCome& c = *selection.costsToCome;
  // The flags are not passed on: entries that Entry has already costed are simply given again,
  // from the same records and tables.
  data::PutProductEntryCosts(selection.entries.entries.data(), selection.entries.live, c.records, c.tables);
  // c refers into this object, so it can go only after its last use.
  selection.costsToCome.reset();
}

std::string PickerHeading(int sortChoice) {
  // The column order here must match PickerRowText: choice 3 puts the description first, the
  // others the department.
  return data::ValidProductSortChoice(sortChoice) == 3
             ? "         DESCRIPTION           DEPT       UNIT COST  "
             : "    DEPT           DESCRIPTION            UNIT COST  ";
}

std::string PickerRowText(const std::uint8_t* entry, int sortChoice) {
  const std::string_view descr = data::ProductEntryDescription(entry), dept = data::ProductEntryDepartment(entry);
  std::string row;
  if (data::ValidProductSortChoice(sortChoice) == 3) {
    row.append(descr).append("  ").append(dept);
  } else {
    row.append(dept).append("  ").append(descr);
  }
  row += "  ";
  row += FormatMask(data::bytes::GetDouble(EntryText(entry, 0, data::kProductEntrySize), eo::Cost), "$$####,.####");
  return row;
}

std::int32_t& PickerHighlight() {
  static std::int32_t highlight = 1;
  return highlight;
}

std::int32_t PickProduct(ProductSelection& selection, const ColourSet& colours) {
  const data::ProductEntries& e = selection.entries;
  const int choice = e.sortChoice;
  forms::ListBox box;
  box.frameRow = kListFrameRow;
  box.leftCol = kLeftCol;
  box.innerWidth = kInnerWidth;
  box.maxRows = kRows;
  box.buttons = {{36, 45, kEsc}};
  box.count = e.shown;
  box.selected = std::max<std::int32_t>(PickerHighlight(), 1);
  // Rows are read through Entry, so drawing a row is what costs it.
  box.rowText = [&selection, choice](std::int32_t i) { return PickerRowText(selection.Entry(i), choice); };
  box.searchChar = [&selection](std::int32_t i) { return selection.Entry(i)[eo::MDescrip]; };

  const int right = kLeftCol + kInnerWidth + 1;
  std::vector<Cell> saved;
  SaveRect(kTopRow, kLeftCol, kListFrameRow, right, saved);
  PrintAt("\xC9" + Repeat('\xCD', kInnerWidth) + "\xBB", kTopRow, kLeftCol, colours.Attr2);
  PrintAt("\xBA", kTopRow + 1, kLeftCol, colours.Attr2);
  PrintAt(PickerHeading(choice), kTopRow + 1, kLeftCol + 1, colours.Attr3);
  PrintAt("\xBA", kTopRow + 1, right, colours.Attr2);
  forms::OpenListBox(box, colours);
  // Has to follow OpenListBox, which draws its own frame on this row.
  PrintAt("\xCC" + Repeat('\xCD', kInnerWidth) + "\xB9", kListFrameRow, kLeftCol, colours.Attr2);
  if (selection.costsToCome) {
    // The first screen is up: the other entries are costed before any key is read.
    CurrentPlatform().Present(Video());
    CompleteProductSelection(selection);
  }

  const int code = forms::RunPicker(box, colours);
  PickerHighlight() = box.selected;
  forms::CloseListBox(box);
  RestoreRect(kTopRow, kLeftCol, kListFrameRow, right, saved);
  // An empty list is covered too: the selection starts at 1, which is above a shown count of 0, so
  // Enter gives 0.
  if (code != kEnter || box.selected < 1 || box.selected > e.shown) return 0;
  return data::ProductEntryNumber(selection.Entry(box.selected));
}

}  // namespace kalmira::mix
