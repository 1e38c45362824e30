// A new purchase cost and cost date put into a stock item record the way the stock item
// form puts them there: the form's own field table, formulas and record buffer routines,
// run without the screen. The record comes out byte for byte as the form saves it when
// the purchase cost is typed, the cost date typed after it and F6 pressed.
#pragma once

#include <array>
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
  // The counts and yields seen last, by their bits, with their values read back from
  // their number texts (and a yield's share, YIELD / 100.00, read back from its own):
  // an item list uses a few of them over and over.
  struct Seen {
    std::uint32_t bits = 0;
    bool filled = false;
    double value = 0, share = 0;
  };
  mutable std::array<Seen, 512> seen{};
  StockRepricer() : loaded(LoadStockItemForm(form)) {}
};

// Puts the cost (a number text as typed, e.g. "36.5") and the cost date (a day number)
// into record n of STOCK.DAT, given as its 257 bytes. changeCost false leaves the cost
// as it is and sets only the date, as typing just the date does. False, with why set and
// the record unchanged, when the form would refuse the cost or the date.
bool RepriceStockRecord(StockRepricer& repricer, std::int32_t n, std::string& record, std::string_view costText,
                        bool changeCost, std::int16_t day, std::string& why);

}  // namespace kalmira::stock

namespace kalmira::stock {

// The same bytes, worked out straight from the record's numbers for the usual record:
// counts, yield and costs that the form's fields show in full (0 to 999.x, no blank
// field) and divisors that are not 0. Any other record, and a cost or date the form
// refuses, goes through RepriceStockRecord.
bool RepriceStockRecordQuick(StockRepricer& repricer, std::int32_t n, std::string& record, std::string_view costText,
                             bool changeCost, std::int16_t day, std::string& why);

// The direct computation alone: false, with the record unchanged, when the record is
// not one it covers.
bool RepriceDirectly(const StockRepricer& repricer, std::int32_t n, std::string& record, std::string_view costText,
                     bool changeCost, std::int16_t day);

}  // namespace kalmira::stock
