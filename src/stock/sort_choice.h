// The sort-order dialog of the catalogue listings (stock items, arrangements, products).
#pragma once

#include <cstdint>
#include <string_view>

#include "console/video.h"
#include "data/settings.h"

namespace kalmira::stock {

// Loads SETUP.DAT (creating it when missing) and offers the `count` names given by
// name(1..count) in a modal pick list of the given width whose frame starts at (row,
// col), on the stored choice of `field`. A different choice confirmed with Enter is
// saved in `field` and returned; otherwise the result is 0 and nothing is written.
int ChooseSortOrder(std::int16_t data::Settings::*field, int count, std::string_view (*name)(int), int row,
                    int col, int width, const console::ColourSet& colours);

}  // namespace kalmira::stock
