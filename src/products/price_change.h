// The price-change report (F9 of the product listing): the "Price Change Display/Print
// Criteria" form with its two minimum changes, the display of the products whose
// current price is that far from a required price, and its printout "MENU ITEM PRICE
// CHANGES".
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "console/video.h"
#include "data/product_cost.h"
#include "data/product_entries.h"
#include "data/product_file.h"
#include "forms/formdef.h"
#include "forms/report.h"

namespace kalmira::products {

// Field numbers of the criteria form.
inline constexpr int kCompare1 = 1, kCompare2 = 2, kDisply = 3, kPrnt = 4, kPcEsc = 5;
inline constexpr int kPriceChangeFieldCount = 5;

// The two minimum changes, as currency (amount x 10000): for the price at the desired
// gross profit % and at the desired gross profit $.
struct PriceChangeThresholds {
  std::int64_t percent = 100;
  std::int64_t dollar = 100;
};

// A product that is listed: the current price and the required prices (unrounded, as
// they print) and where it qualifies.
struct PriceChange {
  std::int32_t entry = 0;  // listing entry, 1-based
  std::string description, department;
  double price = 0, atPercent = 0, atDollar = 0;
  bool byPercent = false, byDollar = false;
};

// Compares one product; byPercent and byDollar tell whether it is listed.
PriceChange ComparePrices(const data::ProductRecord& record, double definedCost,
                          const PriceChangeThresholds& thresholds);
// The listed products of entries 1 .. last in listing order, PROD.DAT, STOCK.DAT and
// ARRNG.DAT each read once. The display goes to the last entry with a description, the
// printout to the end of the entries.
std::vector<PriceChange> SelectPriceChanges(const data::ProductEntries& entries,
                                            const PriceChangeThresholds& thresholds, std::int32_t last);

// A threshold text read as currency; false when it is no number.
bool ThresholdValue(std::string_view text, std::int64_t& currency);

std::string PriceChangeDisplayLine(const PriceChange& change);
std::string PriceChangePrintLine(const PriceChange& change);

void BuildPriceChangeForm(forms::FieldTable& fields, forms::FormText& texts);

// The display (F6) in the text window, pausing every 13 lines.
void ShowPriceChanges(const data::ProductEntries& entries, const PriceChangeThresholds& thresholds,
                      std::string_view compare1, std::string_view compare2, const console::ColourSet& colours);
// The printout (F10) with the product report's page settings; false when cancelled.
bool PrintPriceChanges(const data::ProductEntries& entries, const PriceChangeThresholds& thresholds,
                       std::string_view compare1, std::string_view compare2, forms::Report& report);

// F9 of the listing: the criteria form until Esc, or until a display has been paged
// through.
void PriceChanges(const data::ProductEntries& entries, const console::ColourSet& colours);

}  // namespace kalmira::products
