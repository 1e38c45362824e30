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

namespace kalmira::mix {

// The product listing entries with the defined cost of each product at offset 33
// (a double); built at the first F3 on an open file.
struct ProductSelection {
  bool built = false;
  data::ProductEntries entries;
  // While the first screen is up: what costs the entries not yet costed (PROD.DAT's
  // records and the cost tables), and which entries have their cost.
  struct CostsToCome {
    std::string records;
    data::CostTables tables;
    std::vector<char> costed;  // by entry, from 0
  };
  std::unique_ptr<CostsToCome> costsToCome;

  // Entry i (from 1), costed first when it is not yet.
  const std::uint8_t* Entry(std::int32_t i);
};

// Fills the selection from PROD.DAT (read once) in record order, with the defined
// costs, and sorts it by the product sort choice; the sort runs beside the load of the
// cost tables. With firstScreen the entries are costed only as they are drawn:
// PickProduct costs the others once its first screen is shown.
void BuildProductSelection(ProductSelection& selection, bool firstScreen = false);
// Costs the entries of a selection built for its first screen not costed yet.
void CompleteProductSelection(ProductSelection& selection);

// The heading (53 characters) and an entry's row text for a sort choice.
std::string PickerHeading(int sortChoice);
std::string PickerRowText(const std::uint8_t* entry, int sortChoice);

// The highlighted row of the picker, kept for the whole run of the program.
std::int32_t& PickerHighlight();

// Runs the picker over what the caller has drawn; the number of the chosen product, or
// 0 for Esc. The window's area is restored.
std::int32_t PickProduct(ProductSelection& selection, const console::ColourSet& colours);

}  // namespace kalmira::mix
