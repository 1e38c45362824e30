#include "mix/product_picker.h"

#include <algorithm>
#include <vector>

#include "console/input.h"
#include "console/masks.h"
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

std::string Repeat(char c, int n) { return std::string(static_cast<std::size_t>(n), c); }

using data::EntryText;

}  // namespace

void BuildProductSelection(ProductSelection& selection) {
  std::string all;
  data::ReadAllRecords(data::kProductFileName, data::kProductRecordLength, all);
  data::ProductEntries& e = selection.entries;
  data::FillProductEntries(all, e);
  const data::CostTables tables = data::LoadCostTables();
  for (std::int32_t i = 1; i <= e.live; ++i) {
    std::uint8_t* entry = e.Entry(i);
    const std::string_view rec =
        data::RecordAt(all, data::kProductRecordLength, data::ProductEntryNumber(entry));
    const double cost = rec.empty() ? 0.0 : data::ProductDefinedCost(rec, tables);
    std::string bytes(8, '\0');
    data::bytes::PutDouble(bytes, 0, cost);
    std::copy(bytes.begin(), bytes.end(), entry + eo::Cost);
  }
  data::SortProductEntries(e, e.live > 0 ? data::StoredProductSortChoice() : 2);
  selection.built = true;
}

std::string PickerHeading(int sortChoice) {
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

std::int32_t PickProduct(const ProductSelection& selection, const ColourSet& colours) {
  const data::ProductEntries& e = selection.entries;
  const int choice = e.sortChoice;
  forms::ListBox box;
  box.frameRow = kListFrameRow;
  box.leftCol = kLeftCol;
  box.innerWidth = kInnerWidth;
  box.maxRows = kBottomLimit - kListFrameRow - 1;
  box.buttons = {{36, 45, kEsc}};
  box.count = e.shown;
  box.selected = std::max<std::int32_t>(PickerHighlight(), 1);
  box.rowText = [&e, choice](std::int32_t i) { return PickerRowText(e.Entry(i), choice); };
  box.searchChar = [&e](std::int32_t i) { return e.Entry(i)[eo::MDescrip]; };

  const int right = kLeftCol + kInnerWidth + 1;
  std::vector<Cell> saved;
  SaveRect(kTopRow, kLeftCol, kListFrameRow, right, saved);
  PrintAt("\xC9" + Repeat('\xCD', kInnerWidth) + "\xBB", kTopRow, kLeftCol, colours.Attr2);
  PrintAt("\xBA", kTopRow + 1, kLeftCol, colours.Attr2);
  PrintAt(PickerHeading(choice), kTopRow + 1, kLeftCol + 1, colours.Attr3);
  PrintAt("\xBA", kTopRow + 1, right, colours.Attr2);
  forms::OpenListBox(box, colours);
  PrintAt("\xCC" + Repeat('\xCD', kInnerWidth) + "\xB9", kListFrameRow, kLeftCol, colours.Attr2);

  const int code = forms::RunPicker(box, colours);
  PickerHighlight() = box.selected;
  forms::CloseListBox(box);
  RestoreRect(kTopRow, kLeftCol, kListFrameRow, right, saved);
  if (code != kEnter || box.selected < 1 || box.selected > e.shown) return 0;
  return data::ProductEntryNumber(e.Entry(box.selected));
}

}  // namespace kalmira::mix
