/*
 * Runs the full-screen form that defines a new product or edits an open one, and writes its
 * record. A constant table describes the fields; the texts start from blanks or from the
 * catalogue's record image, formulas are installed over them, and a loop passes them to the form
 * editor and acts on the key that comes back. Typed values stay in the form's own texts until F6,
 * when they are laid over a copy of the image and written. The image takes that copy once the
 * write has succeeded, though a new product clears its item lines at the start. The reload and
 * changed flags tell the caller what happened.
 */
#include "products/product_form.h"

#include <vector>

#include "console/dates.h"
#include "console/display.h"
#include "console/image.h"
#include "console/input.h"
#include "console/numtext.h"
#include "console/textlib.h"
#include "data/product_cost.h"
#include "forms/formedit.h"
#include "forms/qscalc.h"
#include "forms/recordio.h"
#include "products/product_messages.h"

namespace kalmira::products {

namespace {

using namespace console;
using forms::kButton;
using forms::kDate;
using forms::kMoney;
using forms::kSingle;
using forms::kText;

// Close to the largest finite double. As lower and upper limit it leaves the calculated fields
// practically without a range.
constexpr double kHuge = 1.79769313486231e308;
// Note3 starts at position 244 and takes 74 bytes, so the data ends at 317 and the buttons are
// placed at 318.
constexpr int kRecordLength = 318;

// One row of the field table. Most of it goes to MakeField; protect and aux are set on the
// finished field.
struct FieldLayout {
  int position, row, left, right, type, decimals, protect, aux;
  double min, max;
  const char* name;
};

// The rows must stand in the order of the field numbers, because BuildProductForm appends them one
// by one. Positions advance by the stored size: a money field takes 8 (34 to 42), a date 2 (42 to
// 44) and a single 4 (52 to 56). The fields with protect -1 are those the form fills itself, the
// price date and the calculated values. The formulas refer to fields by the names given here.
constexpr FieldLayout kFields[kProductFormFields] = {
    {1, 8, 17, 41, kText, 0, 0, 0, 0, 0, "MDescrip"},
    {26, 9, 17, 24, kText, 0, 0, 0, 0, 0, "MDept"},
    {34, 11, 66, 75, kMoney, 2, 0, 0, 0, 9999.99, "CurrPrc"},
    {42, 9, 37, 46, kDate, 0, -1, 0, 0, 0, "PriceDate"},
    {44, 9, 66, 77, kMoney, 4, -1, 0, -kHuge, kHuge, "TotlCost"},
    {52, 10, 66, 74, kSingle, 1, -1, 0, -kHuge, kHuge, "CostPercnt"},
    {56, 12, 66, 77, kMoney, 4, -1, 0, -kHuge, kHuge, "ProfDollar"},
    {64, 13, 66, 74, kSingle, 1, -1, 0, -kHuge, kHuge, "ProfPercnt"},
    {68, 12, 13, 24, kMoney, 4, 0, 0, 0, 9999.99, "DGPDllar"},
    {76, 12, 37, 46, kMoney, 3, -1, 0, -kHuge, kHuge, "ReqPrc1"},
    {84, 13, 15, 23, kSingle, -1, 0, 0, 0, 99, "DGPPrcnt"},
    {88, 13, 37, 46, kMoney, 3, -1, 0, -kHuge, kHuge, "ReqPrc2"},
    {96, 15, 4, 77, kText, 0, 0, 0, 0, 0, "Note1"},
    {170, 16, 4, 77, kText, 0, 0, 0, 0, 0, "Note2"},
    {244, 17, 4, 77, kText, 0, 0, 0, 0, 0, "Note3"},
    {318, 19, 4, 14, kButton, 0, 0, kF6, 0, 0, "SaveEdit"},
    {318, 19, 17, 40, kButton, 0, 0, kF8, 0, 0, "DesGPDol"},
    {318, 19, 43, 66, kButton, 0, 0, kF9, 0, 0, "DesGPPnt"},
    {318, 19, 68, 77, kButton, 0, 0, kEsc, 0, 0, "ESCEdit"},
};

// Ends in the middle of a sentence, which the two desired gross profit help texts complete.
constexpr const char* kGrossProfit =
    "Gross profit is item selling price minus item total defined cost.  For this product, ";

std::string& Text(forms::FormText& texts, int field) { return texts(field, forms::kTextColumn); }

// The result of the parse is not looked at: v starts at 0, so a text that yields no number counts
// as 0.
double ValueOf(const forms::FormText& texts, int field) {
  double v = 0;
  forms::ParseNumber(texts(field, forms::kTextColumn), v);
  return v;
}

struct Form {
  forms::FieldTable fields;
  forms::FormText texts;
};

// Formats by the field's own definition, where FillEdit puts in plain number texts. F8 and F9 use
// it to set values while the form is running.
void SetNumber(Form& form, int field, double value) {
  Text(form.texts, field) = forms::FormatFieldValue(value, form.fields[field]);
}

// Blanks the texts and sets fields 3 to 12, from the selling price to the second required price,
// to 0.
void FillNew(Form& form, ProductCatalogue& catalogue) {
  for (int i : {kMDescrip, kMDept, kNote1, kNote2, kNote3}) Text(form.texts, i).clear();
  for (int i = kCurrPrc; i <= kReqPrc2; ++i) Text(form.texts, i) = NumberText(0.0);
  // StoreRecord leaves the item lines of the image alone, so without this a new product would be
  // saved with the lines of the product viewed before.
  catalogue.record.MSrc.fill(0);
  catalogue.record.MItem.fill(0);
  catalogue.record.MQty.fill(0);
}

// The cost comes from the caller because the record holds item lines and no total. The percentages
// are narrowed to single precision, as their fields are of that type.
void FillEdit(Form& form, const data::ProductRecord& r, double cost) {
  const data::ProductPricing p = data::PriceProduct(cost, r);
  Text(form.texts, kMDescrip) = r.MDescrip;
  Text(form.texts, kMDept) = r.MDept;
  Text(form.texts, kCurrPrc) = NumberText(r.CurrPrc);
  Text(form.texts, kPriceDate) = DayToDate(r.PriceDate);
  Text(form.texts, kTotlCost) = NumberText(cost);
  Text(form.texts, kCostPercnt) = NumberText(ToSingle(p.costPercent));
  Text(form.texts, kProfDollar) = NumberText(p.grossProfit);
  Text(form.texts, kProfPercnt) = NumberText(ToSingle(p.grossProfitPercent));
  Text(form.texts, kDGPDllar) = NumberText(r.DGPDllar);
  Text(form.texts, kReqPrc1) = NumberText(p.requiredAtDollar);
  Text(form.texts, kDGPPrcnt) = NumberText(r.DGPPrcnt);
  Text(form.texts, kReqPrc2) = NumberText(p.requiredAtPercent);
  Text(form.texts, kNote1) = r.Note1;
  Text(form.texts, kNote2) = r.Note2;
  Text(form.texts, kNote3) = r.Note3;
}

// Gives the calculated fields their expressions, so they follow the price and the desired profits
// as these are typed. With a cost of 3 and a desired 70 percent, the second required price is 3 /
// ((100 - 70) / 100) = 10. The field's maximum of 99 keeps that divisor from reaching 0.
void InstallFormulas(Form& form, double cost) {
  auto& t = form.texts;
  t(kCostPercnt, forms::kFormulaColumn) = "(TotlCost / CurrPrc) * 100.00";
  t(kProfDollar, forms::kFormulaColumn) = "(CurrPrc - TotlCost)";
  t(kProfPercnt, forms::kFormulaColumn) = "((CurrPrc - TotlCost) / CurrPrc) * 100.00";
  t(kReqPrc1, forms::kFormulaColumn) = "(DGPDllar + TotlCost)";
  // The defined cost enters as a number: it is not typed on this form.
  t(kReqPrc2, forms::kFormulaColumn) = NumberText(cost) + "/ ((100 - DGPPrcnt) / 100)";
  // Has to come after the last formula is set, since it works on the formulas found in the texts.
  forms::PrepareFormulas(form.fields, form.texts);
}

// Pads with blanks or cuts, so that the result has exactly the given width: "Soup" at width 8 gets
// four blanks.
std::string Fit(std::string text, std::size_t width) {
  text.resize(width, ' ');
  return text;
}

// The record image from the form; the lines are those of the image.
void StoreRecord(const Form& form, data::ProductRecord& r, std::int32_t number) {
  // The widths below are those of the form's fields, for instance columns 17 to 41 for the 25
  // characters of the description. Cost, percentages and required prices are not stored; they are
  // worked out again from the lines and the inputs.
  const auto& t = form.texts;
  r.MDescrip = Fit(t(kMDescrip, 0), 25);
  r.MDept = Fit(t(kMDept, 0), 8);
  r.DGPPrcnt = ToSingle(ValueOf(t, kDGPPrcnt));
  r.DGPDllar = ValueOf(t, kDGPDllar);
  r.CurrPrc = ValueOf(t, kCurrPrc);
  r.PriceDate = static_cast<std::int16_t>(DateToDay(t(kPriceDate, 0)));
  r.Note1 = Fit(t(kNote1, 0), 74);
  r.Note2 = Fit(t(kNote2, 0), 74);
  r.Note3 = Fit(t(kNote3, 0), 74);
  r.MNum = number;
}

}  // namespace

// The page header takes element 0, so a field number is also the index of its field. Whatever the
// table held before is dropped.
void BuildProductForm(forms::FieldTable& fields, forms::FormText& texts) {
  fields.assign(1, forms::MakePageHeader(kProductFormFields, kRecordLength));
  for (const FieldLayout& s : kFields) {
    forms::FieldDef f = forms::MakeField(s.position, s.row, s.left, s.right, 0, s.type, s.name,
                                         s.decimals, s.min, s.max);
    f.Protected = static_cast<std::int16_t>(s.protect);
    f.Aux = static_cast<std::int16_t>(s.aux);
    fields.push_back(f);
  }
  // The texts must have their size before the help texts are put in.
  texts.Dim(kProductFormFields, 3);
  auto help = [&texts](int field, std::string text) { texts(field, forms::kHelpColumn) = std::move(text); };
  help(kMDescrip,
       "Enter a description for this product.  Any change to a description will also change it in all "
       "\"Product Mix\" files currently using this product.");
  help(kMDept, "Enter a department or catagory for this product.");
  help(kCurrPrc, "Enter the current selling price for this product.");
  help(kDGPDllar, std::string(kGrossProfit) +
                      "input the desired gross profit $.  The required selling price for this product is "
                      "then: (desired gross profit $ + total defined cost $).");
  help(kDGPPrcnt, std::string(kGrossProfit) +
                      "input the desired gross profit as a percent of the selling price (do not input the % "
                      "sign). You can also think of this as: (1 - the desired cost%).");
  for (int i : {kNote1, kNote2, kNote3}) help(i, "You may enter a note of up to 74 characters on each line");
  help(kSaveEdit, "Save the product with any changes.");
  help(kDesGPDol,
       "Set the desired gross profit $ to equal the current actual gross profit $.  Next press F6 to save "
       "this value.");
  help(kDesGPPnt,
       "Set the desired gross profit % to equal the current actual gross profit %.  Next press F6 to save "
       "this value.");
  help(kESCEdit, "Return to the previous screen.");
}

// Every refused action leaves the loop running with the typed texts kept; the ways out are a
// successful save and Esc, and both go through the screen restore at the end.
bool RunProductForm(ProductFormMode mode, ProductCatalogue& catalogue, std::int32_t number,
                    std::string& command, const ColourSet& colours) {
  std::vector<Cell> screen;
  SaveRect(1, 1, kRows, kCols, screen);
  ShowImage(ImageId::ProductForm, ImageMode());
  Form form;
  BuildProductForm(form.fields, form.texts);

  double cost = 0;
  if (mode == ProductFormMode::New) {
    FillNew(form, catalogue);
  } else {
    // The item lines cannot be changed on this form, so the cost is worked out once and holds for
    // the whole run. For a new product it stays 0, as there are no lines yet.
    cost = data::CostProduct(catalogue.record).definedCost;
    FillEdit(form, catalogue.record, cost);
  }
  // As its number text: starting the form stores it whole, even when it is too wide
  // for its field.
  Text(form.texts, kTotlCost) = NumberText(cost);
  InstallFormulas(form, cost);
  // Numbers that do not pass their field's range stay out of the buffer and read 0.
  Text(form.texts, 0).assign(kRecordLength, '\0');

  forms::FormState state;
  int action = forms::kFormStart;
  bool saved = false;
  for (;;) {
    forms::FormEdit(form.texts, form.fields, state, colours, action);
    // A field is done with when the cursor left it, or when F6, F8 or F9 came back from
    // it: the editor completes the field before it hands the key over, so a price typed
    // and then saved or taken by F8 or F9 at once is dated today too.
    const bool completedByKey = state.KeyCode == kF6 || state.KeyCode == kF8 || state.KeyCode == kF9;
    if (state.FieldChanged != 0 && (state.PrevField != state.CurField || completedByKey)) {
      // Only a changed price moves the date; changes to other fields leave it as it was.
      if (state.PrevField == kCurrPrc) Text(form.texts, kPriceDate) = TodayText();
      action = forms::kFormStart;
    }
    const int key = state.KeyCode;
    // Takes the present profit as the desired one. At a price of 8.50 and a cost of 3.00 the
    // desired profit becomes 5.50, and the required price 3.00 + 5.50 is the current price again.
    if (key == kF8) {
      const double price = ValueOf(form.texts, kCurrPrc);
      const float d = ToSingle(price - cost);
      if (d < 0) {
        ShowProductError("Desired gross profit$ may not be negative.", colours);
      } else {
        SetNumber(form, kDGPDllar, d);
        SetNumber(form, kReqPrc1, static_cast<double>(cost) + d);
      }
      action = forms::kFormStart;
    } else if (key == kF9) {
      const double price = ValueOf(form.texts, kCurrPrc);
      // Without a price there is no percentage to take, and the division below would be by 0.
      if (price != 0) {
        // A fraction, not a percentage: price 10 and cost 3 give 0.7, shown as 70, and the
        // required price 3 / (1 - 0.7) comes back to 10.
        const float r = ToSingle((price - cost) / price);
        if (r < 0) {
          ShowProductError("Desired gross profit% may not be negative.", colours);
        } else if (r <= 0.99f) {
          // The limit of 0.99 matches the field's maximum of 99 and keeps 1 - r above 0. A product
          // that costs nothing gives r = 1 and ends in the message below.
          SetNumber(form, kDGPPrcnt, r * 100.0f);
          SetNumber(form, kReqPrc2, cost / (1.0f - r));
        } else {
          ShowProductError("Desired gross profit% exceeds maximum allowable 99% input.", colours);
        }
        action = forms::kFormStart;
      }
    } else if (key == kF6) {
      if (Trim(Text(form.texts, kMDescrip)).empty()) {
        ShowProductError("The product must have a description before saving.", colours);
        action = forms::kFormStart;
        continue;
      }
      // Starting from the image carries the item lines over, and working on a copy leaves the
      // image untouched when the write fails.
      data::ProductRecord r = catalogue.record;
      StoreRecord(form, r, number);
      if (std::string why; !data::SaveProductRecord(number, r, &why)) {
        // A full disk or an unwritable file must not look like a save: the form stays.
        ShowProductError("The product could not be saved.  " + why + ".", colours);
        action = forms::kFormStart;
        continue;
      }
      r.MNum = number;
      catalogue.record = r;
      catalogue.changed = true;
      // Makes the view read the record again at its next entry, while the changed flag lets the
      // listing know that its entries are out of date.
      catalogue.reload = 0;
      saved = true;
      break;
    } else if (key == kEsc) {
      if (mode == ProductFormMode::New) command = "New";
      // An edit that is given up has not altered the image, so it still counts as current and need
      // not be read again.
      catalogue.reload = 1;
      break;
    }
  }
  Locate(1, 1);
  RestoreRect(1, 1, kRows, kCols, screen);
  return saved;
}

}  // namespace kalmira::products
