// The catalogue options of the main menu. Stock items run their listing and form; the
// arrangement and product catalogues first need a live stock item.
#include "shell/options.h"

#include <string>
#include <string_view>
#include <vector>

#include "arrangements/arrangement_listing.h"
#include "arrangements/stock_picker.h"
#include "console/display.h"
#include "console/image.h"
#include "console/input.h"
#include "data/record_file.h"
#include "data/stock_file.h"
#include "forms/msgbox.h"
#include "mix/mix_files.h"
#include "products/product_listing.h"
#include "stock/stock_form.h"
#include "stock/stock_listing.h"

namespace kalmira::shell {

namespace {

using namespace console;

// Without a live stock item the arrangement and product catalogues cannot start.
bool RequireStockItem(std::string_view message, int width, const ColourSet& colours) {
  if (data::AnyLiveStockItem()) return true;
  // A STOCK.DAT that cannot be read is not an empty one: say why instead.
  std::string problem = data::FileProblem(data::kStockFileName, data::kStockRecordSize);
  if (problem.find("read-only") != std::string::npos) problem.clear();
  if (!problem.empty()) {
    problem += ".";
    message = problem;
    width = 40;
  }
  ErrorTone();
  Locate(10, 1);
  SetCursorVisible(false);
  forms::MessageBox(message, width, colours);
  PauseTicks(90);
  forms::MessageBox("", width, colours);
  return false;
}

// An unreadable or oversized catalogue file is not an empty catalogue: say why and offer
// nothing that would write into it.
void ReportUnusableFile(const std::string& problem, const ColourSet& colours) {
  ErrorTone();
  Locate(10, 1);
  SetCursorVisible(false);
  forms::MessageBox(problem + ".", 40, colours);
  int row = 0, col = 0;
  WaitKeyOrClick(row, col);
  forms::MessageBox("", 40, colours);
}

}  // namespace

void StockItemsOption(const ColourSet& colours) {
  stock::StockForm form;
  stock::LoadStockItemForm(form);
  std::vector<Cell> screen;
  SaveRect(1, 1, 25, 80, screen);
  ShowImage(ImageId::StockItemListingFrame, ImageMode());

  stock::StockListing listing;
  stock::LoadStockListingFirstScreen(listing);
  bool rebuild = false;
  for (;;) {
    if (rebuild) stock::LoadStockListingFirstScreen(listing);
    rebuild = false;
    if (!listing.problem.empty()) {
      ReportUnusableFile(listing.problem, colours);
      break;
    }
    if (listing.shown == 0) {
      ErrorTone();
      if (!AskDefineFirst(CatalogueKind::StockItem, colours)) break;
      stock::EditStockItem(form, -1, colours);
      stock::LoadStockListing(listing);
      if (listing.shown == 0) break;
    }
    if (listing.selected < 1) listing.selected = 1;
    Locate(4, 2);
    const stock::ListingOutcome outcome = stock::RunStockListing(listing, colours);
    if (outcome == stock::ListingOutcome::Sort) {
      rebuild = true;
    } else if (outcome == stock::ListingOutcome::New) {
      rebuild = stock::EditStockItem(form, -1, colours);
    } else if (outcome == stock::ListingOutcome::Edit) {
      rebuild = stock::EditStockItem(form, stock::EntryNumber(listing.Entry(listing.selected)), colours);
    } else {
      break;
    }
  }
  Locate(1, 1);
  SetCursorVisible(false);
  RestoreRect(1, 1, 25, 80, screen);
}

void ArrangementsOption(const ColourSet& colours) {
  if (!RequireStockItem(
          "The stock item file is empty.  Since arrangements use stock items, at least one stock "
          "item must first be defined.",
          62, colours))
    return;
  std::vector<Cell> screen;
  SaveRect(1, 1, 25, 80, screen);
  ShowImage(ImageId::ArrangementListingFrame, ImageMode());

  // The listing, the editor's selected line and the stock item picker live for this
  // visit of the arrangement part.
  arrangements::ArrangementListing listing;
  arrangements::ArrangementEditor editor;
  arrangements::StockPicker picker;
  arrangements::LoadArrangementListing(listing, true);
  bool rebuild = false;
  for (;;) {
    if (rebuild) arrangements::LoadArrangementListing(listing, true);
    rebuild = false;
    if (!listing.problem.empty()) {
      ReportUnusableFile(listing.problem, colours);
      break;
    }
    bool newRequest = false;
    if (listing.shown == 0) {
      ErrorTone();
      if (!AskDefineFirst(CatalogueKind::Arrangement, colours)) break;
      newRequest = true;
    }
    if (listing.selected < 1) listing.selected = 1;
    Locate(4, 22);
    const arrangements::ArrangementOutcome outcome =
        arrangements::RunArrangementListing(listing, editor, picker, newRequest, colours);
    if (outcome == arrangements::ArrangementOutcome::Leave) break;
    ShowImage(ImageId::ArrangementListingFrame, ImageMode());
    rebuild = true;
  }
  arrangements::FreeStockPicker(picker);
  Locate(1, 1);
  SetCursorVisible(false);
  RestoreRect(1, 1, 25, 80, screen);
}

void FinalProductsOption(const ColourSet& colours) {
  if (!RequireStockItem(
          "The stock item file is empty.  Since products use stock items and or arrangements, at least "
          "one stock item must first be defined.",
          63, colours))
    return;
  std::vector<Cell> screen;
  SaveRect(1, 1, 25, 80, screen);
  ShowImage(ImageId::ProductListingFrame, ImageMode());
  // The entries and both selection lists live as long as this state: leaving the
  // catalogue frees them.
  products::ProductListingState state;
  products::BuildProductListing(state);
  for (;;) {
    if (!state.entries.problem.empty()) {
      ReportUnusableFile(state.entries.problem, colours);
      break;
    }
    if (state.entries.shown == 0) {
      ErrorTone();
      if (!AskDefineFirst(CatalogueKind::Product, colours)) break;
      state.command = "New";
    }
    if (state.selected < 1) state.selected = 1;
    Locate(4, 22);
    products::ShowProductListing(state, colours);
    if (state.command == "\x1b") break;
    if (state.command == "Sort") {
      ShowImage(ImageId::ProductListingFrame, ImageMode());
      products::BuildProductListing(state);
    }
  }
  Locate(1, 1);
  SetCursorVisible(false);
  RestoreRect(1, 1, 25, 80, screen);
}

void ProductMixOption(const ColourSet& colours) { mix::ProductMixFiles(colours); }

}  // namespace kalmira::shell
