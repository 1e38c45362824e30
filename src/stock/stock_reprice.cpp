#include "stock/stock_reprice.h"

#include "console/dates.h"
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

}  // namespace kalmira::stock
