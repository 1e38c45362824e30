// Catalogue options whose screens are not built yet return to the menu at once.
#include "shell/options.h"

namespace kalmira::shell {

void StockItemsOption(const console::ColourSet&) {}
void ArrangementsOption(const console::ColourSet&) {}
void FinalProductsOption(const console::ColourSet&) {}
void ProductMixOption(const console::ColourSet&) {}

}  // namespace kalmira::shell
