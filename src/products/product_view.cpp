/*
 * Shows one product as a list of lines under a pricing summary and carries out one key of the
 * user's choice per call. The working copy is catalogue.record, shared with the quantity and
 * product forms: a change is made there first and then written to the file. Setting
 * catalogue.reload to 0 makes the next call read the stored record again, which is how a cancelled
 * insertion or a failed write is dropped from the screen. The caller therefore has to call again
 * after each return that does not end the view.
 */
#include "products/product_view.h"

#include <algorithm>
#include <vector>

#include "console/dates.h"
#include "console/display.h"
#include "console/image.h"
#include "console/input.h"
#include "console/masks.h"
#include "console/numtext.h"
#include "data/product_cost.h"
#include "data/record_lines.h"
#include "forms/formedit.h"
#include "forms/list_box.h"
#include "forms/msgbox.h"
#include "forms/recordio.h"
#include "products/product_form.h"
#include "products/product_messages.h"

namespace kalmira::products {

namespace {

using namespace console;
using data::kProductLines;
using data::ProductRecord;

// These index both the field table and the texts, so they must follow the order in which
// BuildQuantityForm appends its fields.
constexpr int kQtyDescrip = 1, kQtyUsedBy = 2, kQty = 3, kQtySave = 4, kQtyEsc = 5;

void DrawSummary(const ProductRecord& r, double cost) {
  const data::ProductPricing p = data::PriceProduct(cost, r);
  constexpr int kKeep = 255;  // the image's colours stay
  PrintAt(r.MDescrip, 13, 17, kKeep);
  PrintAt(r.MDept, 14, 17, kKeep);
  PrintAt(DayToDate(r.PriceDate), 14, 38, kKeep);
  PrintAt(FormatMask(cost, "$$####,.####"), 14, 66, kKeep);
  PrintAt(FormatMask(p.costPercent, "####,.#") + "%", 15, 68, kKeep);
  PrintAt(FormatMask(r.CurrPrc, "$$####,.##"), 16, 66, kKeep);
  PrintAt(FormatMask(r.DGPDllar, "$$####,.####"), 17, 13, kKeep);
  PrintAt(FormatMask(p.requiredAtDollar, "$$####,.###"), 17, 36, kKeep);
  PrintAt(FormatMask(p.grossProfit, "$$####,.####"), 17, 66, kKeep);
  PrintAt(FormatMask(r.DGPPrcnt, "###.#") + "%", 18, 17, kKeep);
  PrintAt(FormatMask(p.requiredAtPercent, "$$####,.###"), 18, 36, kKeep);
  PrintAt(FormatMask(p.grossProfitPercent, "####,.#") + "%", 18, 68, kKeep);
  PrintAt(r.Note1, 20, 4, kKeep);
  PrintAt(r.Note2, 21, 4, kKeep);
  PrintAt(r.Note3, 22, 4, kKeep);
}

void ShiftDown(ProductRecord& r, int h) {  // h 1-based; lines h .. 29 move to h + 1 .. 30
  for (int i = kProductLines - 1; i >= h; --i) {
    r.MSrc[i] = r.MSrc[i - 1];
    r.MItem[i] = r.MItem[i - 1];
    r.MQty[i] = r.MQty[i - 1];
  }
}

void ShiftUp(ProductRecord& r, int h, int n) {  // lines h + 1 .. n move to h .. n - 1
  for (int i = h - 1; i < n - 1; ++i) {
    r.MSrc[i] = r.MSrc[i + 1];
    r.MItem[i] = r.MItem[i + 1];
    r.MQty[i] = r.MQty[i + 1];
  }
  r.MSrc[n - 1] = 0;
  r.MItem[n - 1] = 0;
  r.MQty[n - 1] = 0;
}

// Writes the record image at once; a failed write leaves the file as it was and says why
// (the view then shows what is stored).
void SaveOrSay(std::int32_t number, const ProductRecord& r, const ColourSet& colours) {
  if (std::string why; !data::SaveProductRecord(number, r, &why))
    ShowProductError("The product could not be saved.  " + why + ".", colours);
}

// The quantity form of line h: F6 writes the record with the new quantity.
void EditQuantity(ProductCatalogue& catalogue, std::int32_t number, int h, bool afterInsert,
                  const ColourSet& colours) {
  std::vector<Cell> screen;
  SaveRect(1, 1, kRows, kCols, screen);
  ShowImage(ImageId::EditQuantityProductItem, ImageMode());
  forms::FieldTable fields;
  forms::FormText texts;
  BuildQuantityForm(fields, texts);
  ProductRecord& r = catalogue.record;
  // Costed afresh, because after an insertion the caller's costing does not know the new line. The
  // line's source and item must already be in the record.
  const data::LineItem item = data::CostProduct(r).items[h - 1];
  texts(kQtyDescrip, 0) = item.description;
  texts(kQtyUsedBy, 0) = item.usedBy;
  texts(kQty, 0) = NumberText(r.MQty[h - 1]);
  texts(0, 0).clear();

  forms::FormState state;
  int action = forms::kFormStart;
  for (;;) {
    forms::FormEdit(texts, fields, state, colours, action);
    if (state.KeyCode == kF6) {
      // Zero is the quantity stored if ParseNumber sets nothing.
      double v = 0;
      forms::ParseNumber(texts(kQty, 0), v);
      r.MQty[h - 1] = ToSingle(v);
      SaveOrSay(number, r, colours);
      // The next view reads the record back, so a quantity that could not be written does not stay
      // in the image.
      catalogue.reload = 0;
      break;
    }
    if (state.KeyCode == kEsc) {
      // A plain edit has not touched the record, so the image stays valid. After an insertion
      // reload is still 0 from ShowProduct, and the next read discards the shifted lines and the
      // new one.
      if (!afterInsert) catalogue.reload = 1;
      break;
    }
  }
  RestoreRect(1, 1, kRows, kCols, screen);
}

bool ConfirmLineDeletion(const ColourSet& colours) {
  constexpr std::string_view kText = "Delete the highlighted stock item or arrangement? (Y / N)";
  Locate(13, 1);
  const bool yes = forms::AskYesNo(kText, 57, 14, 63, colours);
  forms::MessageBox("", 57, colours);
  return yes;
}

}  // namespace

// The item's texts are added without padding, so the columns line up only if they arrive at fixed
// widths. item must be the costing of the same line i, since the quantity and source come from the
// record.
std::string ProductLineRow(const ProductRecord& r, int i, const data::LineItem& item) {
  std::string row = r.MSrc[i] == 1 ? "S  " : "A  ";
  row += item.description;
  row += ' ';
  row += item.department;
  row += ' ';
  row += FormatMask(r.MQty[i], "####,.##");
  row += ' ';
  row += item.usedBy;
  row += ' ';
  row += FormatMask(item.unitCost, "$$###.####");
  row += ' ';
  row += FormatMask(data::ShownProductLineCost(r.MSrc[i], r.MQty[i], item.unitCost), "$$####,.####");
  return row;
}

void BuildQuantityForm(forms::FieldTable& fields, forms::FormText& texts) {
  // Element 0 is the page header, which makes the first field appended number 1.
  fields.assign(1, forms::MakePageHeader(5, 48));
  fields.push_back(forms::MakeField(1, 18, 22, 46, 25, forms::kText, "Descrip"));
  fields.push_back(forms::MakeField(26, 19, 22, 29, 7, forms::kText, "UsedBy"));
  fields.push_back(forms::MakeField(44, 18, 64, 71, 4, forms::kSingle, "Qty", 2, 0, 9999.99));
  fields.push_back(forms::MakeField(48, 21, 28, 38, 0, forms::kButton, "SaveEdit"));
  fields.push_back(forms::MakeField(48, 21, 44, 53, 0, forms::kButton, "ESCEdit"));
  fields[kQtyDescrip].Protected = fields[kQtyUsedBy].Protected = -1;
  // A button's Aux holds the key that EditQuantity waits for, so the two must change together.
  fields[kQtySave].Aux = static_cast<std::int16_t>(kF6);
  fields[kQtyEsc].Aux = static_cast<std::int16_t>(kEsc);
  // The texts are sized here before any is set; EditQuantity fills column 0 only after this call.
  texts.Dim(5, 3);
  texts(kQty, forms::kHelpColumn) = "Input the usage quantity of this stock item or arrangement.";
  texts(kQtySave, forms::kHelpColumn) = "Save the menu item with any changes.";
  texts(kQtyEsc, forms::kHelpColumn) = "Return to the previous screen.";
}

void ShowProduct(const ColourSet& colours, std::string& command, int windowBottom, int& line,
                 std::int32_t& number, ProductCatalogue& catalogue) {
  // The command is cleared before the form runs, so that what the caller sees afterwards is the
  // form's own answer and not the old "New".
  if (command == "New") {
    command.clear();
    number = data::NewProductRecordNumber();
    catalogue.record = ProductRecord{};
    RunProductForm(ProductFormMode::New, catalogue, number, command, colours);
    return;
  }
  if (catalogue.reload == 0) {
    // Read into a local record, so that a read that fails partway cannot spoil the image.
    ProductRecord r;
    if (data::ReadProductRecord(number, r)) catalogue.record = r;  // a failed read keeps the image
    catalogue.reload = 1;
  }
  ProductRecord& r = catalogue.record;
  // A damaged record with gaps between its lines shows every line it names, and Enter
  // and F4 act on those; the packed lines reach the file only with a save.
  data::PackLines(r.MItem, r.MSrc, r.MQty);
  // Computed once, after packing, and used by every row drawn below. A case that changes the
  // record must therefore return instead of going round the loop.
  const data::ProductCosting costing = data::CostProduct(r);
  const int n = costing.lines;
  DrawSummary(r, costing.definedCost);

  forms::ListBox box;
  box.frameRow = 3;
  box.leftCol = 1;
  box.innerWidth = 78;
  // The 78 characters of a line fill the columns between the frames, in line with the
  // image's headings (the unit under "UNIT", the blanks under "@" and "=").
  box.textIndent = 1;
  // Rows 4 to windowBottom - 1 hold lines: a windowBottom of 12 gives 8 rows, 4 to 11. At least
  // one row is kept.
  box.maxRows = std::max(1, windowBottom - 4);
  box.bottomFrame = forms::CaptionedBottomFrame(box.innerWidth, " Press <Enter> or click to edit QTY ");
  box.buttons = {{2, 10, kF1}, {12, 27, kF3}, {29, 43, kF4}, {45, 53, kF7}, {55, 72, kF9}, {75, 79, kEsc}};
  box.count = n;
  box.selected = line;
  // The list counts lines from 1, the record and costing from 0. Both are captured by reference
  // and outlive the box.
  box.rowText = [&r, &costing](std::int32_t i) { return ProductLineRow(r, i - 1, costing.items[i - 1]); };
  forms::OpenListBox(box, colours);

  for (;;) {
    const int code = forms::RunListBox(box, colours);
    // Handed back at once, so that the next call opens the list on the same line.
    line = box.selected;
    const int h = line;
    switch (code) {
      case kEnter:
        if (n == 0) {
          ShowProductError("There are no stock items or arrangements in this product.", colours);
          break;
        }
        forms::CloseListBox(box);
        EditQuantity(catalogue, number, h, false, colours);
        return;
      case kF3:
      case kF9: {
        if (n >= kProductLines) {
          ShowProductError("This product contains the maximum 30 items.", colours);
          break;
        }
        ShiftDown(r, h);
        const std::int32_t item =
            code == kF3 ? arrangements::ChooseStockItem(catalogue.stockList, arrangements::PickerScreen::Product, colours)
                        : ChooseArrangement(catalogue.arrangementList, colours);
        catalogue.reload = 0;  // the shifted image is read again unless it is saved
        forms::CloseListBox(box);
        // No item was chosen, yet the image is already shifted; the reload set above undoes that.
        if (item <= 0) {
          command = "@";
          return;
        }
        r.MSrc[h - 1] = static_cast<std::int16_t>(code == kF3 ? 1 : 2);
        r.MItem[h - 1] = item;
        // ShiftDown left the old line's quantity here, which the new line must not inherit.
        r.MQty[h - 1] = 0;
        EditQuantity(catalogue, number, h, true, colours);
        return;
      }
      case kF4:
        // Also covers an empty product, where h is above an n of 0 and ShiftUp must not run.
        if (h > n) {
          ShowProductError("There are no stock items in this product.", colours);
          break;
        }
        if (!ConfirmLineDeletion(colours)) break;
        // n is the count before the deletion. If the save fails, the reload brings the deleted
        // line back.
        ShiftUp(r, h, n);
        catalogue.reload = 0;
        SaveOrSay(number, r, colours);
        forms::CloseListBox(box);
        return;
      case kF7:
        forms::CloseListBox(box);
        RunProductForm(ProductFormMode::Edit, catalogue, number, command, colours);
        return;
      case kF1:
        ShowHelpImage(ImageId::ProductHelpEditor);
        break;
      case kEsc:
        forms::CloseListBox(box);
        command = "\x1b";
        return;
      default:
        break;
    }
    // Reached only by keys that left the record alone: help, a refusal, a declined deletion or an
    // unhandled code.
    forms::DrawListRows(box, colours);
  }
}

}  // namespace kalmira::products
