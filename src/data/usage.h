// Usage checks: whether another catalogue's records refer to an item.
#pragma once

#include <cstdint>
#include <string>

namespace kalmira::data {

// True when a live arrangement line or a live product line of kind 1 names the item, and
// when ARRNG.DAT or PROD.DAT exists but cannot be read, since no use can then be ruled
// out; problem (when given) then names the file and says why. Each file is read once,
// in large blocks.
bool IsStockItemUsed(std::int32_t ingrnum, std::string* problem = nullptr);

// True when a live product has a line of kind 2 naming the arrangement, and when
// PROD.DAT exists but cannot be read, since no product can then be told not to use it;
// problem (when given) then names the file and says why. PROD.DAT is read once.
bool IsArrangementUsed(std::int32_t number, std::string* problem = nullptr);

}  // namespace kalmira::data
