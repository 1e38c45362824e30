// Usage checks: whether another catalogue's records refer to an item.
#pragma once

#include <cstdint>

namespace kalmira::data {

// True when a live arrangement line or a live product line of kind 1 names the item.
// Each file is read once, in large blocks.
bool IsStockItemUsed(std::int32_t ingrnum);

// True when a live product has a line of kind 2 naming the arrangement. PROD.DAT is
// read once.
bool IsArrangementUsed(std::int32_t number);

}  // namespace kalmira::data
