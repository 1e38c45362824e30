#include "stock/stock_reprice.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <type_traits>

#include "console/dates.h"
#include "console/numtext.h"
#include "data/csv.h"
#include "data/record_bytes.h"
#include "forms/formedit.h"
#include "forms/qscalc.h"
#include "forms/recordio.h"
#include "stock/stock_form_def.h"

namespace kalmira::stock {

bool RepriceStockRecord(StockRepricer& r, std::int32_t n, std::string& record, std::string_view costText,
                        bool changeCost, std::int16_t day, std::string& why) {
  if (!r.loaded) {
    why = "the stock item form cannot be set up";
    return false;
  }
  forms::FormText& texts = r.form.texts;
  const forms::FieldTable& fields = r.form.fields;
  auto text = [&texts](int field) -> std::string& { return texts(field, forms::kTextColumn); };

  // Opening the form: the record into the buffer, the stored fields into their texts,
  // and the start of the editor, which stores every text back.
  text(0) = record;
  text(0).resize(kStockRecordLength, '\0');
  for (int i = 1; i < texts.rows; ++i) text(i).clear();
  forms::UnpackFields(1, kINote3, texts, fields);
  forms::UnpackFields(kUnitCost, kUnitCost, texts, fields);
  forms::PackFields(texts, fields);

  if (changeCost) {
    // The cost typed and its field left: stored, and the unit cost recalculated from it.
    text(kPurcCost) = std::string(costText);
    if (forms::StoreField(kPurcCost, texts, fields) != forms::kStored) {
      why = "the cost " + std::string(costText) + " is outside what the stock item form accepts (0 to 999.90)";
      return false;
    }
    // No page of the form is on the screen: the recalculated fields are not drawn.
    forms::FormState state;
    state.PageStart = static_cast<std::int16_t>(fields.size());
    forms::RecalcDependants(state, kPurcCost, texts, fields);
  }
  // The date typed into its field; the restart after the cost stores every text again.
  text(kCostDate) = console::DayToDate(day);
  if (forms::StoreField(kCostDate, texts, fields) != forms::kStored) {
    why = "the date " + console::DayToDate(day) + " is outside what the stock item form accepts";
    return false;
  }
  if (changeCost) forms::PackFields(texts, fields);

  // F6: the item number, then the record buffer as it stands.
  text(kIngrNum) = " " + std::to_string(n);
  forms::StoreField(kIngrNum, texts, fields);
  record = text(0);
  record.resize(kStockRecordLength, '\0');
  return true;
}

namespace {

constexpr double kPowersOfTen[] = {1, 10, 100, 1000, 10000, 100000, 1000000};

// The numbers of the record at the field's place, little-endian as the files hold them.
float LoadSingle(const std::string& record, const forms::FieldDef& f) { return data::bytes::GetSingle(record, f.Position - 1); }
double LoadDouble(const std::string& record, const forms::FieldDef& f) { return data::bytes::GetDouble(record, f.Position - 1); }

// A number read back from its number text, as a formula reads a field or a result it
// put back into the expression: the value of the text's significant digits.
template <class T>
double ThroughText(T value) {
  const console::NumberDigits d = console::DigitsOf(value);
  if (d.count == 0) return 0;
  char text[40];
  std::memcpy(text, d.digits, static_cast<std::size_t>(d.count));
  char* end = text + d.count;
  *end++ = 'e';
  end = std::to_chars(end, text + sizeof text, d.exponent - d.count + 1).ptr;
  double v = 0;
  std::from_chars(text, end, v);
  return d.negative ? -v : v;
}

// What a numeric field holds once its text is shown and stored again: the value rounded
// to the field's places as its mask rounds the number text. False when the field's
// text would not show the value in full (blank, negative, 1000 or more, wider than the
// field) or the form would refuse to store it: the record then takes the form's way.
template <class T>
bool ShownAndStored(const forms::FieldDef& f, bool money, T value, T& stored) {
  if constexpr (std::is_same_v<T, float>) {
    if (std::bit_cast<std::uint32_t>(value) == forms::kBlankSingleBits) return false;
  } else {
    if (std::bit_cast<std::uint64_t>(value) == forms::kBlankDoubleBits) return false;
  }
  const int places = f.Decimals;
  if (!(value >= 0 && value < 1000) || places < 0 || places > 6) return false;
  if (value == 0) {  // shown as 0, stored as 0 whatever its sign
    if (0 > f.MaxValue || 0 < f.MinValue) return false;
    stored = 0;
    return true;
  }
  bool negative = false;
  std::uint64_t q = 0;
  if (!data::csv::RoundedDigits(value, places, negative, q)) return false;
  const double scale = kPowersOfTen[places];
  const double shown = static_cast<double>(q) / scale;
  if (!(shown < 1000)) return false;
  const int integerDigits = shown >= 100 ? 3 : shown >= 10 ? 2 : 1;
  if (integerDigits + (places > 0 ? 1 + places : 0) + (money ? 1 : 0) > f.Width()) return false;
  if (shown > f.MaxValue || shown < f.MinValue) return false;
  stored = static_cast<T>(shown);
  return true;
}

}  // namespace

bool RepriceDirectly(const StockRepricer& r, std::int32_t n, std::string& record, std::string_view costText,
                     bool changeCost, std::int16_t day) {
  if (!r.loaded || record.size() != static_cast<std::size_t>(kStockRecordLength)) return false;
  const forms::FieldTable& fields = r.form.fields;
  const forms::FieldDef &cost = fields[kPurcCost], &unitCost = fields[kUnitCost], &date = fields[kCostDate];
  const forms::FieldDef* countFields[3] = {&fields[kPackCnt], &fields[kCntPerPk], &fields[kYield]};
  if (day < date.MinValue || day > date.MaxValue) return false;
  // Opening the form shows and stores every field once; a typed cost has them shown and
  // stored a second time.
  float opened[3], counts[3];
  for (int i = 0; i < 3; ++i) {
    if (!ShownAndStored(*countFields[i], false, LoadSingle(record, *countFields[i]), opened[i])) return false;
    counts[i] = opened[i];
    if (changeCost && !ShownAndStored(*countFields[i], false, opened[i], counts[i])) return false;
  }
  double purchase = 0, unit = 0;
  if (!changeCost) {
    if (!ShownAndStored(cost, true, LoadDouble(record, cost), purchase) ||
        !ShownAndStored(unitCost, true, LoadDouble(record, unitCost), unit))
      return false;
  } else {
    // The cost stored as typed, and the unit cost worked out from it by the form's
    // formula, PURCCOST / PACKCNT / CNTPERPK / (YIELD / 100.00): each field read as its
    // number text, each step but the last put back into the expression as one.
    double typed = 0;
    if (costText.find_first_not_of(std::string_view(" \0", 2)) == std::string_view::npos || !forms::ParseNumber(costText, typed) ||
        typed > cost.MaxValue || typed < cost.MinValue)
      return false;
    auto seen = [&r](float v) -> const StockRepricer::Seen& {
      const auto bits = std::bit_cast<std::uint32_t>(v);
      StockRepricer::Seen& s = r.seen[(bits ^ (bits >> 11) ^ (bits >> 23)) % r.seen.size()];
      if (!s.filled || s.bits != bits) {
        s.bits = bits;
        s.filled = true;
        s.value = ThroughText(v);
        s.share = ThroughText(s.value / 100.0);
      }
      return s;
    };
    const double k = seen(opened[0]).value, c = seen(opened[1]).value, share = seen(opened[2]).share;
    if (k == 0 || c == 0 || share == 0) return false;
    const double worked = ThroughText(ThroughText(ThroughText(typed) / k) / c) / share;
    if (!std::isfinite(worked) || !ShownAndStored(cost, true, typed, purchase) ||
        !ShownAndStored(unitCost, true, worked, unit))
      return false;
  }
  namespace bytes = data::bytes;
  for (int i = 0; i < 3; ++i) bytes::PutSingle(record, countFields[i]->Position - 1, counts[i]);
  bytes::PutDouble(record, cost.Position - 1, purchase);
  bytes::PutDouble(record, unitCost.Position - 1, unit);
  bytes::PutI16(record, date.Position - 1, day);
  bytes::PutI32(record, fields[kIngrNum].Position - 1, n);
  return true;
}

bool RepriceStockRecordQuick(StockRepricer& r, std::int32_t n, std::string& record, std::string_view costText,
                             bool changeCost, std::int16_t day, std::string& why) {
  if (RepriceDirectly(r, n, record, costText, changeCost, day)) return true;
  return RepriceStockRecord(r, n, record, costText, changeCost, day, why);
}

}  // namespace kalmira::stock
