#include "stock/stock_form.h"

#include <string>
#include <vector>

#include "console/dates.h"
#include "console/display.h"
#include "console/files.h"
#include "console/image.h"
#include "console/input.h"
#include "console/textlib.h"
#include "data/record_file.h"
#include "data/stock_file.h"
#include "forms/formedit.h"
#include "forms/msgbox.h"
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

// F6: the record buffer goes to STOCK.DAT as record n, its INGRNUM set to n. "saved" is
// said only when the whole record reached the file; otherwise the file is as it was and
// the message says why.
void Save(StockForm& form, std::int32_t n, const ColourSet& colours) {
  Text(form, kIngrNum) = " " + std::to_string(n);
  forms::StoreField(kIngrNum, form.texts, form.fields);
  std::string record = Text(form, 0);
  record.resize(kStockRecordSize, '\0');
  std::string why;
  const bool written = SaveStockRecord(n, record, &why);
  Text(form, kIngrNum) = " ";
  Locate(11, 1);
  if (written) {
    forms::MessageBox("Stock item saved.", 17, colours);
    PauseTicks(18);
    forms::MessageBox("", 17, colours);
  } else {
    const std::string text = "The stock item could not be saved.  " + why + ".";
    ErrorTone();
    forms::MessageBox(text, 36, colours);
    PauseTicks(72);
    forms::MessageBox("", 36, colours);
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

  const bool isNew = n == -1;
  if (isNew) n = NewStockRecordNumber();
  std::int32_t count = 0;
  {
    // A record beyond the end of the file reads as zero bytes.
    RecordFile file(kStockFileName, kStockRecordSize);
    count = file.Count();
    if (n < 1 || n > count + 1) n = count + 1;  // a number that is no record edits a new one
    std::string record;
    Text(form, 0) = file.Read(n, record) ? record : std::string(kStockRecordSize, '\0');
  }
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
      // The field is done with when the cursor left it, or when F6 came back: the editor
      // completes the field before it hands F6 over, so a cost typed and saved at once
      // gets today's date too.
      if (state.CurField != state.PrevField || state.KeyCode == kF6) {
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
      // F6 in the step that completed a field (pressed in the purchase cost, or its
      // button clicked from there): the restart asked for above has not run yet. Pack and
      // show the fields as it will, so that the file gets the date and unit cost shown.
      if (action == forms::kFormStart) {
        forms::PackFields(form.texts, form.fields);
        forms::ShowFields(1, 0, form.texts, form.fields);
      }
      Save(form, n, colours);
      action = forms::kFormStart;
    } else if (state.KeyCode == kEsc) {
      state.FormChanged = changed;
      Locate(1, 1);
      RestoreRect(1, 1, 25, 80, screen);
      return state.FormChanged != 0;
    }
  }
}

}  // namespace kalmira::stock
