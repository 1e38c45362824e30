/*
 * Shows the products in a list box, carries out its keys and tells the caller through the command
 * text what to do next. Building and showing are separate steps: the build reads the entries and
 * may leave their order partly made, and the showing completes it once the first screen is up.
 * Until then rows must be read through ProductListingEntry, as the entries still lie in record
 * order. The sort, delete and view functions return true when the listing has to close and go back
 * to the caller.
 */
#include "products/product_listing.h"

#include <algorithm>
#include <vector>

#include "console/display.h"
#include "console/files.h"
#include "console/image.h"
#include "console/input.h"
#include "console/platform.h"
#include "console/textlib.h"
#include "data/product_file.h"
#include "data/settings.h"
#include "forms/list_box.h"
#include "forms/msgbox.h"
#include "products/price_change.h"
#include "products/product_messages.h"
#include "products/product_report.h"
#include "products/product_view.h"
#include "stock/sort_choice.h"

namespace kalmira::products {

namespace {

using namespace console;
namespace eo = data::product_entry_offsets;

constexpr std::string_view kEscText = "\x1b";

}  // namespace

// Sorts the entries either whole or in stages. The staged way settles only what the first screen
// needs, so that it can be shown sooner.
void BuildProductListing(ProductListingState& state) {
  data::ProductEntries& e = state.entries;
  // The previous staged sort was made over the memory of the entries, which are about to be read
  // again, so it has to go first.
  state.ordering.reset();
  if (data::ReadProductEntries(e) == 0) return;
  const int choice = data::ValidProductSortChoice(data::StoredProductSortChoice());
  // With a blank description the number shown depends on the whole order.
  bool blankDescription = false;
  for (std::int32_t i = 1; i <= e.live && !blankDescription; ++i)
    blankDescription = console::IsBlank(data::ProductEntryDescription(e.Entry(i))) != 0;
  // The list box shows up to 18 rows, so 18 more than the highlighted entry covers the first
  // screen wherever it falls: entry 40 needs the first 58 in order. A selection of 0, as a delete
  // can leave, counts as 1.
  const std::int32_t first = std::max<std::int32_t>(state.selected, 1) + 18;
  // When the first screen already reaches the last entry, nothing would be left for a second
  // stage.
  if (choice == 1 || blankDescription || first >= e.live) {
    data::SortProductEntries(e, choice);
    return;
  }
  // Heading and rows are laid out by this choice, so the staged way has to record it here.
  e.sortChoice = choice;
  state.ordering = std::make_unique<data::StagedSort>(e.entries.data(), data::kProductEntrySize, e.live,
                                                      data::ProductSortKeys(choice));
  state.ordering->SettleFirst(first);
  // No description is blank on this path, so all live entries are shown.
  e.shown = e.live;
}

bool FinishProductListing(ProductListingState& state) {
  return data::CompleteStagedSort(state.ordering, state.entries.entries.data());
}

const std::uint8_t* ProductListingEntry(const ProductListingState& state, std::int32_t i) {
  const data::ProductEntries& e = state.entries;
  if (state.ordering) return data::StagedEntry(*state.ordering, e.entries.data(), data::kProductEntrySize, e.live, i);
  return e.Entry(i);
}

// Tests the choice in the same way as ProductListingRow; the two must change together or the
// headings stand over the wrong columns.
std::string ProductListingHeader(int choice) {
  return choice == 3 ? "         DESCRIPTION           DEPT    " : "    DEPT           DESCRIPTION         ";
}

std::string ProductListingRow(const std::uint8_t* entry, int choice) {
  const std::string_view dept = data::ProductEntryDepartment(entry), descr = data::ProductEntryDescription(entry);
  std::string row(choice == 3 ? descr : dept);
  row += "  ";
  row += choice == 3 ? dept : descr;
  return row;
}

// Only notes the new choice and leaves the entries in their old order; the caller sorts them by
// building the listing again. A choice of 0 means that nothing was picked.
bool ChooseProductSort(ProductListingState& state, const ColourSet& colours) {
  const int choice =
      stock::ChooseSortOrder(&data::Settings::ProductSort, 3, data::ProductSortName, 10, 31, 16, colours);
  Locate(1, 1);
  SetCursorVisible(false);
  if (choice == 0) return false;
  state.entries.sortChoice = choice;
  return true;
}

bool DeleteProduct(ProductListingState& state, const ColourSet& colours) {
  // Also turns away an empty list, where shown is 0 and there is no entry to read a number from.
  if (state.selected < 1 || state.selected > state.entries.shown) return false;
  const std::int32_t number = data::ProductEntryNumber(state.entries.Entry(state.selected));
  // The runs of blanks fill up the first line of the 60-column box, so that the second sentence
  // starts on its own line.
  constexpr std::string_view kText =
      "               Delete this product? (Y / N)                 (This WILL also delete this item from "
      "all Product Mix files)";
  Locate(10, 1);
  const bool yes = forms::AskYesNo(kText, 60, 11, 47, colours);
  bool deleted = false;
  // An empty text of the same width takes the question away, whatever the answer was.
  forms::MessageBox("", 60, colours);
  if (std::string why; yes && data::FreeProductRecord(number, &why)) {
    // Moves the highlight to the entry above. Deleting the first one gives 0, which the next build
    // treats as 1.
    --state.selected;
    deleted = true;
  } else if (yes) {
    ShowProductError("The product could not be deleted.  " + why + ".", colours);
  }
  WaitButtonsUp();
  return deleted;
}

bool OpenProductView(ProductListingState& state, const ColourSet& colours) {
  // A new product has no entry, so the number is left as it is.
  if (state.command != "New" && state.selected >= 1 && state.selected <= state.entries.shown)
    state.number = data::ProductEntryNumber(state.entries.Entry(state.selected));
  if (state.viewLine == 0) state.viewLine = 1;
  Locate(3, 2);
  std::vector<Cell> screen;
  SaveRect(1, 1, kRows, kCols, screen);
  ShowImage(ImageId::ProductScreen, ImageMode());
  // Cleared so that the flag, when the view ends, speaks of this visit alone.
  state.catalogue.changed = false;
  state.catalogue.reload = 0;
  for (;;) {
    ShowProduct(colours, state.command, 10, state.viewLine, state.number, state.catalogue);
    if (state.command == kEscText) {
      RestoreRect(1, 1, kRows, kCols, screen);
      // Without a save the list behind is still right and goes on. After a save the description or
      // department may sort elsewhere, so the entries must be built again.
      if (!state.catalogue.changed) return false;
      state.command = "Sort";
      return true;
    }
    if (state.command == "New") {
      RestoreRect(1, 1, kRows, kCols, screen);
      state.command = kEscText;
      return true;
    }
    ShowImage(ImageId::ProductScreen, ImageMode());
  }
}

// With the command "New" the product view opens before any list is drawn, and the list follows
// only if the view does not ask to return.
void ShowProductListing(ProductListingState& state, const ColourSet& colours) {
  if (state.command == "New" && OpenProductView(state, colours)) return;
  state.command.clear();
  const int choice = state.entries.sortChoice;
  forms::ListBox box;
  box.frameRow = 4;
  box.leftCol = 22;
  box.innerWidth = 37;
  box.maxRows = 18;
  box.count = state.entries.shown;
  box.selected = state.selected;
  // Looks the entry up at each call, because rows are drawn both before and after the order is
  // completed.
  box.rowText = [&state, choice](std::int32_t i) { return ProductListingRow(ProductListingEntry(state, i), choice); };
  box.searchChar = [&state](std::int32_t i) { return ProductListingEntry(state, i)[eo::MDescrip]; };
  box.buttons = {{2, 10, kF1},  {12, 20, kF2},  {22, 29, kF3}, {31, 41, kF4},
                 {43, 60, kF9}, {62, 72, kF10}, {74, 78, kEsc}};
  PrintAt(ProductListingHeader(choice), 3, 22, colours.Attr3);
  forms::OpenListBox(box, colours);
  if (state.ordering) {
    // The first screen is up: the rest of the order is made before any key is read.
    CurrentPlatform().Present(Video());
    // The rows are drawn a second time only if completing the order changed entries already on the
    // screen.
    if (FinishProductListing(state)) forms::DrawListRows(box, colours);
  }
  for (;;) {
    const int code = forms::RunListBox(box, colours);
    state.selected = box.selected;
    switch (code) {
      case kEnter:
      case kF3:
        if (code == kF3) state.command = "New";
        if (OpenProductView(state, colours)) {
          forms::CloseListBox(box);
          return;
        }
        // Otherwise a later Enter would still find "New" from F3 and start a new product in place
        // of opening the highlighted one.
        state.command.clear();
        break;
      case kF4:
        if (DeleteProduct(state, colours)) {
          state.command = "Sort";
          forms::CloseListBox(box);
          return;
        }
        break;
      case kF2:
        if (ChooseProductSort(state, colours)) {
          state.command = "Sort";
          forms::CloseListBox(box);
          return;
        }
        break;
      case kF1:
        ShowHelpImage(ImageId::ProductHelpListing);
        break;
      case kEsc:
        forms::CloseListBox(box);
        SetCursorVisible(true);
        state.command = kEscText;
        return;
      case kF9:
        PriceChanges(state.entries, colours);
        break;
      case kF10:
        PrintProducts(state.entries, state.selected, colours);
        break;
      default:
        break;
    }
  }
}

}  // namespace kalmira::products
