#include "stock/stock_form.h"

#include <string>
#include <vector>

#include "console/dates.h"
#include "console/display.h"
#include "console/files.h"
#include "console/image.h"
#include "console/input.h"
#include "console/textlib.h"
#include "data/stock_file.h"
#include "forms/formedit.h"
#include "forms/msgbox.h"
#include "forms/randomio.h"
#include "forms/recordio.h"
#include "stock/stock_form_def.h"

namespace kalmira::stock {

namespace {

using namespace console;
using namespace data;

std::string& Text(StockForm& form, int field) { return form.texts(field, forms::kTextColumn); }

// STRING2, the label before CNTPERPK: "<used by>(S) PER <pack unit>".
void BuildUsedByLabel(StockForm& form) {
  Text(form, kString2) = Trim(Text(form, kUsedBy)) + "(S) PER " + Text(form, kPackUnit);
}

void FillLabels(StockForm& form) {
  Text(form, kString) = Text(form, kPurcUnit);
  BuildUsedByLabel(form);
  Text(form, kString3) = Text(form, kPurcUnit);
  Text(form, kString4) = Text(form, kUsedBy);
  Text(form, kString5) = Text(form, kPurcUnit);
}

std::int32_t RecordCountOfOpenForm() {
  const std::int32_t size = FileSize(kStockFileName);
  return size > 0 ? size / kStockRecordSize : 0;
}

void Save(StockForm& form, std::int32_t n, const ColourSet& colours) {
  Text(form, kIngrNum) = " " + std::to_string(n);
  forms::StoreField(kIngrNum, form.texts, form.fields);
  const bool written = forms::WriteFormRecord(n, form.texts, form.fields);
  forms::CloseFormFile(form.fields);
  forms::OpenFormFile("STOCK", form.texts, form.fields);
  Text(form, kIngrNum) = " ";
  Locate(11, 1);
  if (written) {
    forms::MessageBox("Stock item saved.", 17, colours);
    PauseTicks(18);
    forms::MessageBox("", 17, colours);
  } else {
    // A full disk or an unwritable file must not look like a save.
    ErrorTone();
    forms::MessageBox("The stock item could not be saved.", 34, colours);
    PauseTicks(54);
    forms::MessageBox("", 34, colours);
  }
}

}  // namespace

bool LoadStockItemForm(StockForm& form) { return LoadStockForm(form.fields, form.texts); }

bool EditStockItem(StockForm& form, std::int32_t n, const ColourSet& colours) {
  if (form.fields.size() <= static_cast<std::size_t>(kStockFieldCount) &&
      !LoadStockItemForm(form))
    return false;
  Locate(1, 1);
  std::vector<Cell> screen;
  SaveRect(1, 1, 25, 80, screen);
  ShowImage(ImageId::StockItemForm, console::ImageMode());

  forms::OpenFormFile("STOCK", form.texts, form.fields);
  const std::int32_t count = RecordCountOfOpenForm();
  const bool isNew = n == -1;
  if (isNew) n = NewStockRecordNumber();
  if (n < 1) n = count + 1;  // a number that is no record at all edits a new one

  Text(form, 0).clear();
  forms::ReadFormRecord(n, form.texts, form.fields);
  for (int i = 1; i < form.texts.rows; ++i) Text(form, i).clear();
  forms::UnpackFields(1, kINote3, form.texts, form.fields);
  forms::UnpackFields(kUnitCost, kUnitCost, form.texts, form.fields);
  if (isNew) Text(form, kCostDate) = TodayText();
  if (n > count) {
    for (int i : {kItmDescr, kVendor, kDept, kPurcUnit, kPackUnit, kUsedBy, kINote1, kINote2, kINote3})
      Text(form, i).clear();
  }
  FillLabels(form);

  forms::FormState state;
  int action = forms::kFormStart;
  std::int16_t changed = 0;
  for (;;) {
    forms::FormEdit(form.texts, form.fields, state, colours, action);
    if (state.FieldChanged != 0) {
      changed = state.FormChanged;
      if (state.CurField != state.PrevField) {
        if (state.PrevField == kPurcCost) {
          Text(form, kCostDate) = TodayText();
          action = forms::kFormStart;
        } else if (state.PrevField == kUsedBy || state.PrevField == kPackUnit) {
          BuildUsedByLabel(form);
          PrintAt(std::string(23, ' '), 12, 15, colours.Attr5);
          action = forms::kFormStart;
        }
      }
    }
    if (state.KeyCode == kF6) {
      Save(form, n, colours);
      action = forms::kFormStart;
    } else if (state.KeyCode == kEsc) {
      state.FormChanged = changed;
      forms::CloseFormFile(form.fields);
      Locate(1, 1);
      RestoreRect(1, 1, 25, 80, screen);
      return state.FormChanged != 0;
    }
  }
}

}  // namespace kalmira::stock
