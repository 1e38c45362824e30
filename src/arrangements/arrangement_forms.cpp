/*
 * Builds the field tables and text tables of two data-entry forms. Each builder lists its fields
 * in the order of their field numbers, WithTexts adds a text table of matching size, and the help
 * is then written into it by field number. The header form comes back without formulas, so
 * SetHeaderFormulas has to run on it before its net quantity and unit cost can be computed.
 */
#include "arrangements/arrangement_forms.h"

#include <string>

#include "console/numtext.h"

namespace kalmira::arrangements {

namespace {

using forms::MakeField;

// The largest finite double. Used with both signs as the bounds of the two money fields, it lets
// any finite amount through.
constexpr double kHuge = 1.79769313486231E+308;

forms::FieldDef Protected(forms::FieldDef f) {
  f.Protected = -1;
  return f;
}

forms::FieldDef Button(int position, int row, int left, int right, std::string_view name, int key) {
  forms::FieldDef f = MakeField(position, row, left, right, 0, forms::kButton, name);
  f.Aux = static_cast<std::int16_t>(key);
  return f;
}

Form WithTexts(forms::FieldTable fields) {
  Form form;
  form.fields = std::move(fields);
  // Entry 0 is the page header and gets no text row, so the 17 entries of the header form give 16.
  // The size comes from form.fields because the parameter has already been moved from.
  form.texts = forms::FormText(static_cast<int>(form.fields.size()) - 1, 3);
  return form;
}

}  // namespace

Form BuildHeaderForm() {
  using namespace forms;
  // Entry i must be field number i, and each position is the previous one plus that field's
  // length: RDept at 26 with length 8 puts RUsedBy at 34, and Note3 at 217 with length 74 ends at
  // 291, the figure given to the page header. Fields of length 0 take no room, so UString and RQty
  // both stand at 49.
  Form form = WithTexts({
      MakePageHeader(kHeaderFieldCount, 291),
      MakeField(1, 13, 17, 41, 25, kText, "RDescrip"),
      MakeField(26, 14, 17, 24, 8, kText, "RDept"),
      MakeField(34, 15, 17, 23, 7, kText, "RUsedBy"),
      Protected(MakeField(41, 13, 65, 77, 8, kMoney, "RTotl", 4, -kHuge, kHuge)),
      Protected(MakeField(49, 14, 46, 63, 0, kText, "UString")),
      MakeField(49, 14, 68, 74, 4, kSingle, "RQty", 1, 0, 9999.9),
      MakeField(53, 15, 70, 74, 4, kSingle, "RYield", 1, 0, 100),
      Protected(MakeField(57, 16, 48, 63, 0, kText, "UStringNet")),
      Protected(MakeField(57, 16, 68, 74, 4, kSingle, "RQtyNet", 1, 0, 9999.9)),
      Protected(MakeField(61, 17, 37, 63, 0, kText, "CString")),
      Protected(MakeField(61, 17, 65, 77, 8, kMoney, "UCost", 4, -kHuge, kHuge)),
      MakeField(69, 18, 4, 77, 74, kText, "Note1"),
      MakeField(143, 19, 4, 77, 74, kText, "Note2"),
      MakeField(217, 20, 4, 77, 74, kText, "Note3"),
      Button(291, 22, 28, 38, "SaveEdit", -64),
      Button(291, 22, 44, 53, "ESCEdit", 27),
  });
  auto help = [&form](int i, std::string_view text) { form.texts(i, kHelpColumn) = text; };
  help(kHRDescrip,
       "Enter a description for this item.  Any change to a description will also change it in all "
       "products currently using this arrangement.");
  help(kHRDept, "Enter a department or catagory for this arrangement.");
  help(kHRUsedBy, "Enter the usage unit for this arrangement (Each, Individ, etc.).");
  help(kHRQty,
       "Enter the total quantity produced assuming no waste (normally 1 for a single arrangement "
       "definition).");
  help(kHRYield,
       "Enter the percent usable for this arrangement (normally 100 if this is a single arrangement "
       "definition). ");
  for (int i : {kHNote1, kHNote2, kHNote3}) help(i, "You may enter a note of up to 74 characters on each line.");
  help(kHSave, "Save the arrangement with any changes.");
  help(kHEsc, "Return to the previous screen.");
  return form;
}

void SetHeaderFormulas(Form& form, float definedCost) {
  form.texts(kHRQtyNet, forms::kFormulaColumn) = "RQty * (RYield / 100.00)";
  // With RQty 2, RYield 50 and a defined cost of 12, RQtyNet is 2 * 0.5 = 1 and UCost is 12 / 2 /
  // 0.5 = 12. The cost is fixed in the text, so a changed cost needs another call.
  form.texts(kHUCost, forms::kFormulaColumn) = console::NumberText(definedCost) + "/ RQty / (RYield / 100.00)";
  forms::PrepareFormulas(form.fields, form.texts);
}

Form BuildQuantityForm() {
  using namespace forms;
  FieldDef header = MakePageHeader(kQuantityFieldCount, 48);
  header.LeftCol = 16;
  Form form = WithTexts({
      header,
      Protected(MakeField(1, 18, 28, 53, 25, kText, "RDescrip")),
      Protected(MakeField(26, 19, 28, 35, 7, kText, "RUsedBy")),
      MakeField(44, 18, 70, 77, 4, kSingle, "RQty", 2, 0, 9999.99),
      Button(48, 21, 28, 38, "SaveEdit", -64),
      Button(48, 21, 44, 53, "ESCEdit", 27),
  });
  form.texts(kQRQty, kHelpColumn) = "Input the usage quantity of this stock item.";
  form.texts(kQSave, kHelpColumn) = "Save the recipe with any changes.";
  form.texts(kQEsc, kHelpColumn) = "Return to the previous screen.";
  return form;
}

}  // namespace kalmira::arrangements
