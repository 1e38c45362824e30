// The product picker of the product mix screen: every live product with its department
// and defined cost, sorted like the product listing, in a window at row 15, column 15.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "console/video.h"
#include "data/product_cost.h"
#include "data/product_entries.h"
#include "data/sort_records.h"

namespace kalmira::mix {

// The product listing entries with the defined cost of each product at offset 33
// (a double); built at the first F3 on an open file.
struct ProductSelection {
  bool built = false;
  data::ProductEntries entries;
  // While the first screen is up and the rest is still to be made: the order, through
  // which the entries (left in record order) are read, and what costs the entries not
  // yet costed (PROD.DAT's records and the cost tables, and which slots have their cost).
  std::unique_ptr<data::StagedSort> ordering;
  struct CostsToCome {
    std::string records;
    data::CostTables tables;
    std::vector<char> costed;  // by slot
  };
  std::unique_ptr<CostsToCome> costsToCome;

  // Entry i (from 1) in the order, put in order and costed first when it is not yet.
  const std::uint8_t* Entry(std::int32_t i);
};

// Fills the selection from PROD.DAT (read once) in record order, with the defined
// costs, and sorts it by the product sort choice. With firstScreen only the entries up
// to the highlighted row and a window's height after it are put in order, and only the
// entries drawn are costed: PickProduct completes both once that screen is shown.
void BuildProductSelection(ProductSelection& selection, bool firstScreen = false);
// Completes the costs and the order of a selection built for its first screen; true
// when entries already asked for changed place (StagedSort::Reordered).
bool CompleteProductSelection(ProductSelection& selection);

// The heading (53 characters) and an entry's row text for a sort choice.
std::string PickerHeading(int sortChoice);
std::string PickerRowText(const std::uint8_t* entry, int sortChoice);

// The highlighted row of the picker, kept for the whole run of the program.
std::int32_t& PickerHighlight();

// Runs the picker over what the caller has drawn; the number of the chosen product, or
// 0 for Esc. The window's area is restored.
std::int32_t PickProduct(ProductSelection& selection, const console::ColourSet& colours);

}  // namespace kalmira::mix
