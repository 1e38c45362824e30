// The "Product Listing" screen: every live product by department and description in the
// product sort order, from which products are opened, started, deleted and re-sorted.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "console/video.h"
#include "data/product_entries.h"
#include "data/sort_records.h"
#include "products/product_catalogue.h"

namespace kalmira::products {

// What the shell keeps while the product catalogue is open.
struct ProductListingState {
  data::ProductEntries entries;
  std::int32_t selected = 1;  // the highlighted entry (1-based)
  std::string command;        // "New" on entry starts a new product; on return Esc, "Sort" or other
  int viewLine = 1;           // the product view's highlighted line
  std::int32_t number = 0;    // the product the view shows
  ProductCatalogue catalogue;
  // While the first screen is up and the rest of the order is still to be made: the
  // entries stay in record order and are read through it.
  std::unique_ptr<data::StagedSort> ordering;
};

// Builds the entries from PROD.DAT sorted by the stored product sort choice, as
// data::BuildProductEntries does, but with only the entries up to the highlighted one
// and a screenful after it in order; ShowProductListing completes the order once that
// screen is shown, before it reads a key.
void BuildProductListing(ProductListingState& state);
// Completes the order; true when entries already shown changed.
bool FinishProductListing(ProductListingState& state);
// Entry i (from 1) as the listing shows it.
const std::uint8_t* ProductListingEntry(const ProductListingState& state, std::int32_t i);

// Heading (39 characters) and row text (35 characters) for the sort choice.
std::string ProductListingHeader(int choice);
std::string ProductListingRow(const std::uint8_t* entry, int choice);

// Runs the listing until an action needs the caller (the frame image is on the screen).
// On return command is Esc (back to the main menu), "Sort" (rebuild the entries and call
// again) or anything else (call again).
void ShowProductListing(ProductListingState& state, const console::ColourSet& colours);

// The listing's dialogs, for the listing and for tests.
bool ChooseProductSort(ProductListingState& state, const console::ColourSet& colours);  // true: changed
bool DeleteProduct(ProductListingState& state, const console::ColourSet& colours);      // true: deleted
// The product view for the highlighted entry, or a new product when command is "New".
// True when the listing must return to the caller (command set), false to go on.
bool OpenProductView(ProductListingState& state, const console::ColourSet& colours);

}  // namespace kalmira::products
