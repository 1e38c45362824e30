// The product picker of the product mix screen: every live product with its department
// and defined cost, sorted like the product listing, in a window at row 15, column 15.
#pragma once

#include <cstdint>
#include <string>

#include "console/video.h"
#include "data/product_entries.h"

namespace kalmira::mix {

// The product listing entries with the defined cost of each product at offset 33
// (a double); built at the first F3 on an open file.
struct ProductSelection {
  bool built = false;
  data::ProductEntries entries;
};

// Fills the selection from PROD.DAT (read once) in record order, with the defined
// costs, and sorts it by the product sort choice.
void BuildProductSelection(ProductSelection& selection);

// The heading (53 characters) and an entry's row text for a sort choice.
std::string PickerHeading(int sortChoice);
std::string PickerRowText(const std::uint8_t* entry, int sortChoice);

// The highlighted row of the picker, kept for the whole run of the program.
std::int32_t& PickerHighlight();

// Runs the picker over what the caller has drawn; the number of the chosen product, or
// 0 for Esc. The window's area is restored.
std::int32_t PickProduct(const ProductSelection& selection, const console::ColourSet& colours);

}  // namespace kalmira::mix
