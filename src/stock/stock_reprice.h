// A new purchase cost and cost date put into a stock item record the way the stock item
// form puts them there: the form's own field table, formulas and record buffer routines,
// run without the screen. The record comes out byte for byte as the form saves it when
// the purchase cost is typed, the cost date typed after it and F6 pressed.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "stock/stock_form.h"

namespace kalmira::stock {

// The form's tables for repricing, set up once. Repricers used on different threads at
// the same time must be different ones.
struct StockRepricer {
  StockForm form;
  bool loaded;
  StockRepricer() : loaded(LoadStockItemForm(form)) {}
};

// Puts the cost (a number text as typed, e.g. "36.5") and the cost date (a day number)
// into record n of STOCK.DAT, given as its 257 bytes. changeCost false leaves the cost
// as it is and sets only the date, as typing just the date does. False, with why set and
// the record unchanged, when the form would refuse the cost or the date.
bool RepriceStockRecord(StockRepricer& repricer, std::int32_t n, std::string& record, std::string_view costText,
                        bool changeCost, std::int16_t day, std::string& why);

}  // namespace kalmira::stock
