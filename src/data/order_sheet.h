// The order sheet of a product mix: every entry exploded down to the stock items it
// uses (directly, or through an arrangement's recipe), the usage of each stock item
// converted to the packs and purchase units to buy, grouped by vendor, with what the
// purchase and the usage cost. Whatever cannot be ordered (a deleted product, a free
// stock item, an arrangement that produces nothing, a quantity of 0) is named in the
// notes, never guessed.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "data/mix_file.h"

namespace kalmira::data {

// A text field of a record as stored (blank-padded), held in the item itself.
template <std::size_t N>
struct FieldText {
  std::array<char, N> bytes{};
  std::string_view View() const { return {bytes.data(), N}; }
  operator std::string_view() const { return View(); }
  FieldText& operator=(std::string_view text) {
    bytes.fill(' ');
    std::copy_n(text.data(), std::min(N, text.size()), bytes.data());
    return *this;
  }
};

// One stock item to order.
struct OrderItem {
  std::int32_t number = 0;  // INGRNUM
  FieldText<25> description;   // ITMDESCR
  FieldText<7> usedBy, packUnit, purchaseUnit;  // USEDBY, PACKUNIT, PURCUNIT
  double usage = 0;            // usage units needed
  double perPack = 0;          // usable usage units of one pack: CNTPERPK x YIELD / 100
  double perPurchaseUnit = 0;  // perPack x PACKCNT
  bool packsKnown = false;     // perPack is a positive number
  bool unitsKnown = false;     // perPurchaseUnit is a positive number too
  bool purchaseKnown = false;  // and PURCCOST is a cost
  double packs = 0;            // whole packs, rounded up
  double purchaseUnits = 0;    // whole purchase units, rounded up
  double purchaseCost = 0;     // purchaseUnits x PURCCOST
  double usageCost = 0;        // usage x UNITCOST
  // Why the usage cannot be converted (empty when it can): the item shows its usage
  // and usage cost only, and its purchase cost counts in no total.
  std::string_view unconverted;
};

struct OrderVendor {
  std::string name;                // VENDOR trimmed (as its first item spells it); empty for none
  std::vector<OrderItem> items;    // by description
  double purchaseCost = 0;         // of the items that convert
  double usageCost = 0;
  int unconverted = 0;             // items without a purchase cost
};

struct OrderSheet {
  std::vector<OrderVendor> vendors;  // by name; items without a vendor last
  int items = 0;
  double purchaseCost = 0;
  double usageCost = 0;
  int unconverted = 0;
  // The mix's total defined cost as the product mix screen totals it, to compare with
  // the usage cost: with nothing left out the two agree within the single precision of
  // the products' defined costs, to the cent on the usual mix.
  double definedCost = 0;
  // What is not on the order and why: a catalogue that cannot be read, entries of
  // deleted products, then the rest in mix order.
  std::vector<std::string> notes;
};

// Reads the mix file, PROD.DAT, STOCK.DAT and ARRNG.DAT once each and builds the sheet.
// mix receives the file as read (opened false and its problem when it cannot be read).
OrderSheet LoadOrderSheet(std::string_view mixName, MixFile& mix);

// The whole units to order for a need: need / per unit rounded up, a need that is a
// whole number of units within the rounding of its sums taking no extra unit.
double WholeUnitsFor(double need, double perUnit);

// The sheet as comma-separated values (RFC 4180), a header row first: one "item" row
// per stock item, a "vendor total" row after each vendor's items, the "grand total"
// row with the mix's total defined cost, then one "note" row per note.
std::string OrderSheetCsv(const OrderSheet& sheet);

}  // namespace kalmira::data
