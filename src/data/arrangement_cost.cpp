#include "data/arrangement_cost.h"

#include <bit>
#include <cmath>
#include <cstdint>

#include "console/numtext.h"

#include "data/record_bytes.h"
#include "data/record_file.h"
#include "data/stock_file.h"

namespace kalmira::data {

void LineStockItems::Load(const ArrangementRecord& record) {
  items.clear();
  RecordFile file(kStockFileName, kStockRecordSize);
  std::string b;
  namespace so = stock_offsets;
  for (std::int32_t n : record.LineItem) {
    if (n == 0 || items.count(n) != 0) continue;
    LineStock& s = items[n];
    if (!file.Read(n, b) || bytes::GetI32(b, so::INGRNUM) == 0) continue;
    s.ITMDESCR = bytes::GetText(b, so::ITMDESCR, 25);
    s.DEPT = bytes::GetText(b, so::DEPT, 8);
    s.USEDBY = bytes::GetText(b, so::USEDBY, 7);
    s.UNITCOST = bytes::GetDouble(b, so::UNITCOST);
  }
}

const LineStock& LineStockItems::Of(std::int32_t ingrnum) const {
  static const LineStock kBlank;
  const auto it = items.find(ingrnum);
  return it == items.end() ? kBlank : it->second;
}

float ArrangementDefinedCost(const ArrangementRecord& record) {
  LineStockItems stock;
  stock.Load(record);
  return CostArrangement(record, stock).definedCost;
}

namespace {

constexpr double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                   1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// The 7 significant digits of the number text of a magnitude in [1e-7, 1e7), as the
// whole number R and the power p with value ~ R / 10^p, R in [10^6, 10^7]: the exact
// binary value times 10^p, rounded half up, in integer arithmetic. Far quicker than
// writing the digits, and the same digits wherever the single's spacing is finer than
// the last digit's (so no shorter text reads back as the single); false elsewhere.
bool SevenDigits(float magnitude, std::uint64_t& r, int& p) {
  if (!(magnitude >= 1e-7f && magnitude < 1e7f)) return false;
  static constexpr std::uint64_t kTens[] = {1ull,           10ull,           100ull,           1000ull,
                                            10000ull,       100000ull,       1000000ull,       10000000ull,
                                            100000000ull,   1000000000ull,   10000000000ull,   100000000000ull,
                                            1000000000000ull, 10000000000000ull, 100000000000000ull,
                                            1000000000000000ull, 10000000000000000ull, 100000000000000000ull,
                                            1000000000000000000ull, 10000000000000000000ull};
  // A normal single: magnitude = mantissa / 2^shift, mantissa of 24 bits, shift 0 .. 47.
  const auto bits = std::bit_cast<std::uint32_t>(magnitude);
  const std::uint64_t mantissa = (bits & 0x7FFFFFu) | 0x800000u;
  const int shift = 150 - static_cast<int>(bits >> 23);
  p = 6 - static_cast<int>(std::floor((23 - shift) * 0.30102999566398120));
  for (;;) {
    const unsigned __int128 x = static_cast<unsigned __int128>(mantissa) * kTens[p];
    const unsigned __int128 whole = x >> shift;
    if (whole >= 10'000'000 && p > 0) {
      --p;
    } else if (whole < 1'000'000) {
      ++p;
    } else {
      // Where the single's own spacing (2^-shift) is wider than that of 7 digits
      // (10^-p), its number text may have fewer digits than this rounding: leave those
      // to the text.
      if (kTens[p] > (std::uint64_t{1} << shift)) return false;
      r = static_cast<std::uint64_t>(shift == 0 ? x : (x + (static_cast<unsigned __int128>(1) << (shift - 1))) >> shift);
      return true;
    }
  }
}

}  // namespace

double CostAsShown(float cost) {
  if (!std::isfinite(cost) || cost == 0) return cost == 0 ? 0.0 : static_cast<double>(cost);
  const double sign = cost < 0 ? -1.0 : 1.0;
  std::uint64_t r = 0;
  int p = 0;
  // R / 10^p with R below 2^53 and 10^p exact: one division gives the double nearest the
  // digits.
  if (SevenDigits(std::fabs(cost), r, p)) return sign * (static_cast<double>(r) / kPowersOfTen[p]);
  const console::NumberDigits d = console::DigitsOf(cost);
  double whole = 0;
  for (int i = 0; i < d.count; ++i) whole = whole * 10 + (d.digits[i] - '0');
  const int scale = d.exponent - d.count + 1;
  if (scale >= 0 && scale <= 22) return sign * (whole * kPowersOfTen[scale]);
  if (scale < 0 && scale >= -22) return sign * (whole / kPowersOfTen[-scale]);
  return console::TextValue(console::NumberText(cost));
}

float NetQuantity(float qty, float yield) { return qty * yield / 100.0f; }

float CostPerNetUnit(float definedCost, float qty, float yield) {
  if (qty == 0 || yield == 0) return 0;
  return definedCost / (qty * yield) * 100.0f;
}

ArrangementCosts CostArrangement(const ArrangementRecord& record, const LineStockItems& stock) {
  ArrangementCosts c;
  for (int i = 0; i < kArrangementLines; ++i) {
    if (record.LineItem[i] == 0) continue;
    c.definedCost = AddLineCost(c.definedCost, record.LineQty[i], stock.Of(record.LineItem[i]).UNITCOST);
  }
  c.netQuantity = NetQuantity(record.RQty, record.RYield);
  c.costPerNetUnit = CostPerNetUnit(c.definedCost, record.RQty, record.RYield);
  c.lines = ArrangementLineCount(record);
  return c;
}

ArrangementCosts CostArrangement(const ArrangementRecord& record) {
  LineStockItems stock;
  stock.Load(record);
  return CostArrangement(record, stock);
}

}  // namespace kalmira::data
