// The main menu's catalogue options. Each saves and restores the whole screen around
// itself and returns to the menu when the user leaves it.
#pragma once

#include "console/video.h"

namespace kalmira::shell {

void StockItemsOption(const console::ColourSet& colours);
void ArrangementsOption(const console::ColourSet& colours);
void FinalProductsOption(const console::ColourSet& colours);
void ProductMixOption(const console::ColourSet& colours);

// The empty-catalogue question; true for yes.
enum class CatalogueKind { StockItem, Arrangement, Product };
bool AskDefineFirst(CatalogueKind kind, const console::ColourSet& colours);

}  // namespace kalmira::shell
