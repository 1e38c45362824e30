/*
 * Shows one arrangement and carries out one user action on it per call. RunArrangementScreen loads
 * the image, draws the panel and waits in the list box; an action that may change the record ends
 * the call, so the next one draws from fresh data. State between calls lives in ArrangementEditor,
 * where keepImage decides whether LoadArrangementImage reads the file again or keeps the copy in
 * memory. Saving and inserting clear the flag, and leaving a form with Esc sets it, except for an
 * inserted line. The stock items must be loaded from the image before rows or costs are worked
 * out.
 */
#include "arrangements/arrangement_screen.h"

#include <vector>

#include "arrangements/arrangement_forms.h"
#include "arrangements/screen_waits.h"
#include "console/display.h"
#include "console/image.h"
#include "console/input.h"
#include "console/masks.h"
#include "console/numtext.h"
#include "console/textlib.h"
#include "data/record_lines.h"
#include "forms/formedit.h"
#include "forms/list_box.h"
#include "forms/msgbox.h"
#include "forms/recordio.h"

namespace kalmira::arrangements {

namespace {

using namespace console;
using data::kArrangementLines;

void NoLinesNotice(const ColourSet& colours) {
  ErrorNotice("There are no stock items in this arrangement.", 45, 54, colours);
}

// Writes the image as the editor's record, its number the record's own. The image is
// read again before the next drawing, so the screen always shows what the file holds.
bool SaveImage(ArrangementEditor& editor, const ColourSet& colours) {
  editor.image.Number = editor.record;
  std::string why;
  const bool written = data::SaveArrangementRecord(editor.record, editor.image, &why);
  // Cleared after a failed write too, so a quantity or deletion that did not reach the file is not
  // shown as if it had.
  editor.keepImage = false;
  if (!written) ErrorNotice("The arrangement could not be saved.  " + why + ".", 36, 72, colours);
  return written;
}

// Cuts or pads to the fixed width of a record field: with width 7, "cup" gets four blanks and
// "tablespoon" becomes "tablesp". The report columns count on these widths.
std::string Fit(std::string_view text, std::size_t width) {
  std::string s(text.substr(0, std::min(text.size(), width)));
  s.resize(width, ' ');
  return s;
}

bool AskDeleteLine(const ColourSet& colours) {
  Locate(13, 1);
  const bool yes = forms::AskYesNo("Delete the highlighted stock item? (Y / N)", 42, 14, 55, colours);
  forms::MessageBox("", 42, colours);
  return yes;
}

}  // namespace

// The steps build on each other: the lines are packed before they are counted, and the stock items
// are loaded last, from the packed lines.
void LoadArrangementImage(ArrangementEditor& editor) {
  if (!editor.keepImage) data::ReadArrangementRecord(editor.record, editor.image);
  // A damaged record with gaps between its lines shows every line it names.
  data::PackLines(editor.image.LineItem, editor.image.LineQty);
  editor.lines = data::ArrangementLineCount(editor.image);
  editor.stock.Load(editor.image);
}

// Reads no file: the image and stock items must already be loaded. The costs are worked out anew
// on each drawing and are not kept in the editor.
void DrawArrangementPanel(const ArrangementEditor& editor, const ColourSet& colours) {
  const data::ArrangementRecord& r = editor.image;
  const data::ArrangementCosts c = data::CostArrangement(r, editor.stock);
  const int a = colours.Attr3;
  PrintAt(r.RDescrip, 14, 17, a);
  PrintAt(r.RDept, 15, 17, a);
  PrintAt(FormatMask(r.RQty, "####,.#"), 15, 68, a);
  PrintAt(r.RUsedBy, 16, 17, a);
  PrintAt(FormatMask(r.RYield, "###.#") + "%", 16, 70, a);
  PrintAt(r.Note1, 20, 4, a);
  PrintAt(r.Note2, 21, 4, a);
  PrintAt(r.Note3, 22, 4, a);

  const std::string unit = Trim(r.RUsedBy);
  PrintAt(FormatMask(c.definedCost, "$$####,.####"), 14, 66, a);
  PrintAt(unit + "(s) (gross)", 15, 47, a);
  PrintAt(unit + "(s) (net)", 17, 49, a);
  PrintAt(FormatMask(c.netQuantity, "####,.#"), 17, 68, a);
  PrintAt("Cost per net usable " + unit, 18, 38, a);
  // Without a gross quantity or a yield there are no net units to divide the cost by, so zero is
  // shown; the header form follows the same rule.
  if (r.RQty == 0 || r.RYield == 0)
    PrintAt(FormatMask(0.0f, "$$###,.####"), 18, 66, a);
  else
    PrintAt(FormatMask(c.costPerNetUnit, "$$####,.####"), 18, 66, a);
}

// Lines count from 1 while the arrays start at 0. The item's name, unit and cost come from the
// loaded stock items; the record itself gives just the item number and quantity.
std::string ArrangementLineRow(const ArrangementEditor& editor, int line) {
  const float q = editor.image.LineQty[line - 1];
  const data::LineStock& s = editor.stock.Of(editor.image.LineItem[line - 1]);
  std::string row = s.ITMDESCR + " " + s.DEPT + " " + FormatMask(q, "####,.##") + " " + s.USEDBY +
                    FormatMask(s.UNITCOST, "$$###.####") + " " +
                    FormatMask(static_cast<double>(q) * s.UNITCOST, "$$####,.####");
  return row;
}

// Works on the form's own texts and copies them into the image on F6, so typing alone leaves the
// record as it was. The whole screen is saved first and put back at the end.
int EditArrangementHeader(ArrangementEditor& editor, bool isNew, const ColourSet& colours) {
  std::vector<Cell> screen;
  SaveRect(1, 1, kRows, kCols, screen);
  ShowImage(ImageId::ArrangementForm, ImageMode());

  Form form = BuildHeaderForm();
  auto text = [&form](int i) -> std::string& { return form.texts(i, forms::kTextColumn); };
  // Rebuilds the three texts that contain the usage unit; "cup" gives "cup(s) (gross)", "cup(s)
  // (net)" and "Cost per net usable cup". Must run again whenever the unit changes.
  auto labels = [&] {
    const std::string unit = TrimRight(text(kHRUsedBy));
    text(kHUString) = unit + "(s) (gross)";
    text(kHUStringNet) = unit + "(s) (net)";
    text(kHCString) = "Cost per net usable " + unit;
  };
  // Stays 0 for a new arrangement, which has no lines yet; otherwise it is the total of the lines,
  // which this form cannot change, handed to the formulas.
  float definedCost = 0;
  if (isNew) {
    editor.image = data::ArrangementRecord{};
    editor.lines = 0;
    for (int i : {kHRTotl, kHRQty, kHRYield, kHRQtyNet, kHUCost}) text(i) = NumberText(0.0f);
  } else {
    const data::ArrangementRecord& r = editor.image;
    const data::ArrangementCosts c = data::CostArrangement(r, editor.stock);
    definedCost = c.definedCost;
    text(kHRDescrip) = r.RDescrip;
    text(kHRDept) = r.RDept;
    text(kHRUsedBy) = r.RUsedBy;
    text(kHNote1) = r.Note1;
    text(kHNote2) = r.Note2;
    text(kHNote3) = r.Note3;
    text(kHRTotl) = NumberText(c.definedCost);
    text(kHRQty) = NumberText(r.RQty);
    text(kHRYield) = NumberText(r.RYield);
    text(kHRQtyNet) = NumberText(c.netQuantity);
    text(kHUCost) = NumberText(r.RQty == 0 || r.RYield == 0 ? 0.0f : c.costPerNetUnit);
    labels();
  }
  SetHeaderFormulas(form, definedCost);

  forms::FormState state;
  int action = forms::kFormStart;
  int result = kEsc;
  for (;;) {
    forms::FormEdit(form.texts, form.fields, state, colours, action);
    // Acts once the cursor has left a changed usage unit field, not on each letter typed.
    if (state.FieldChanged != 0 && state.CurField != state.PrevField && state.PrevField == kHRUsedBy) {
      text(kHRUsedBy) = Trim(text(kHRUsedBy));
      labels();
      // The old labels are wiped first because a shorter one would leave the end of a longer one
      // on screen: "portion(s) (gross)" has 18 characters, "cup(s) (gross)" only 14.
      for (int row : {14, 16, 17}) PrintAt(std::string(30, ' '), row, 34, colours.Attr5);
      action = forms::kFormStart;
    }
    if (state.KeyCode == kF6) {
      // The listing finds its last shown entry by a description that is not blank, so an
      // arrangement without one could drop out of view.
      if (IsBlank(text(kHRDescrip))) {
        ErrorNotice("The arrangement must have a description before saving.", 54, 54, colours);
        continue;
      }
      // Only header fields are set; the line items and quantities in the image are written back
      // unchanged.
      data::ArrangementRecord& r = editor.image;
      r.RDescrip = Fit(text(kHRDescrip), 25);
      r.RDept = Fit(text(kHRDept), 8);
      r.RUsedBy = Fit(text(kHRUsedBy), 7);
      r.Note1 = Fit(text(kHNote1), 74);
      r.Note2 = Fit(text(kHNote2), 74);
      r.Note3 = Fit(text(kHNote3), 74);
      double qty = 0;
      forms::ParseNumber(text(kHRQty), qty);
      r.RQty = ToSingle(qty);
      r.RYield = ToSingle(TextValue(text(kHRYield)));
      if (!SaveImage(editor, colours)) continue;  // the typed texts stay in the form
      editor.headerSaved = true;
      result = kF6;
      break;
    }
    // For a new arrangement the result is kNewRequest, so the caller can tell that it was given up
    // from an ordinary Esc.
    if (state.KeyCode == kEsc) {
      editor.keepImage = true;
      result = isNew ? kNewRequest : kEsc;
      break;
    }
  }
  Locate(1, 1);
  RestoreRect(1, 1, kRows, kCols, screen);
  return result;
}

bool EditLineQuantity(ArrangementEditor& editor, int line, bool isNew, const ColourSet& colours) {
  std::vector<Cell> screen;
  SaveRect(1, 1, kRows, kCols, screen);
  ShowImage(ImageId::EditStockItemQuantity, ImageMode());

  // Loaded again because an inserted item was put into the image after the last load, so its name
  // and unit are not among the stock items yet.
  editor.stock.Load(editor.image);
  const data::LineStock& s = editor.stock.Of(editor.image.LineItem[line - 1]);
  Form form = BuildQuantityForm();
  form.texts(kQRDescrip, forms::kTextColumn) = s.ITMDESCR;
  form.texts(kQRUsedBy, forms::kTextColumn) = s.USEDBY;
  form.texts(kQRQty, forms::kTextColumn) = NumberText(editor.image.LineQty[line - 1]);

  forms::FormState state;
  int action = forms::kFormStart;
  bool saved = false;
  for (;;) {
    forms::FormEdit(form.texts, form.fields, state, colours, action);
    if (state.KeyCode == kF6) {
      double qty = 0;
      forms::ParseNumber(form.texts(kQRQty, forms::kTextColumn), qty);
      editor.image.LineQty[line - 1] = ToSingle(qty);
      // The form closes even when the write fails; the false result tells the caller that the
      // quantity is not in the file.
      saved = SaveImage(editor, colours);
      break;
    }
    if (state.KeyCode == kEsc) {
      // An inserted line is not in the file: with the flag clear the image is read again
      // and the line disappears.
      if (!isNew) editor.keepImage = true;
      break;
    }
  }
  Locate(1, 1);
  RestoreRect(1, 1, kRows, kCols, screen);
  return saved;
}

int RunArrangementScreen(ArrangementEditor& editor, int request, StockPicker& picker, const ColourSet& colours) {
  // A new arrangement goes straight to the header form without list or panel. The record number is
  // set first because SaveImage writes under it.
  if (request == kNewRequest) {
    editor.record = data::NewArrangementRecordNumber();
    editor.keepImage = false;
    return EditArrangementHeader(editor, true, colours);
  }

  LoadArrangementImage(editor);
  DrawArrangementPanel(editor, colours);

  forms::ListBox box;
  box.frameRow = 3;
  box.leftCol = 2;
  box.innerWidth = 76;
  box.maxRows = 7;
  box.bottomFrame = forms::CaptionedBottomFrame(box.innerWidth, " Press <Enter> or click to edit QTY ");
  box.buttons = {{2, 10, kF1}, {14, 35, kF3}, {40, 60, kF4}, {64, 72, kF7}, {75, 79, kEsc}};
  box.count = editor.lines;
  box.selected = editor.selected;
  box.rowText = [&editor](std::int32_t i) { return ArrangementLineRow(editor, static_cast<int>(i)); };
  forms::OpenListBox(box, colours);

  // Only help, notices and unused keys stay in this loop; the other actions return, so the caller
  // must call again to see their effect.
  for (;;) {
    const int code = forms::RunListBox(box, colours);
    // Copied back before any key is handled, since the actions below work on editor.selected.
    editor.selected = box.selected;
    const int k = editor.lines;
    switch (code) {
      case kEnter:
        if (k == 0) {
          NoLinesNotice(colours);
          break;
        }
        EditLineQuantity(editor, static_cast<int>(editor.selected), false, colours);
        return kEnter;
      case kEsc:
        forms::CloseListBox(box);
        ClearMousePresses();
        return kEsc;
      case kF1:
        ShowHelpImage(ImageId::ArrangementHelpEditor);
        break;
      case kF3: {
        // With all 30 slots in use, opening another would push the last line out.
        if (k >= kArrangementLines) {
          ErrorNotice("This arrangement contains the maximum 30 stock items.", 53, 54, colours);
          break;
        }
        const int s = k == 0 ? 1 : static_cast<int>(editor.selected);
        data::ArrangementRecord& r = editor.image;
        // Items and quantities are parallel arrays of 4-byte elements and must be shifted alike,
        // or quantities end up with the wrong items. With s = 3, 27 elements move, from places
        // 3..29 to 4..30.
        OpenSlot(&r.LineItem[s - 1], 4, kArrangementLines - s);
        OpenSlot(&r.LineQty[s - 1], 4, kArrangementLines - s);
        r.LineItem[s - 1] = 0;
        r.LineQty[s - 1] = 0;
        editor.keepImage = false;  // the image holds an open slot the file does not
        const std::int32_t item = ChooseStockItem(picker, PickerScreen::Arrangement, colours);
        // No item was chosen. As keepImage is clear, the next load reads the file and the open
        // slot is gone.
        if (item == 0) return kInsertAbandoned;
        r.LineItem[s - 1] = item;
        editor.selected = s;
        // The inserted line reaches the file only through F6 in this form.
        EditLineQuantity(editor, s, true, colours);
        return kF3;
      }
      case kF4: {
        if (k == 0 || editor.selected > k) {
          NoLinesNotice(colours);
          break;
        }
        if (AskDeleteLine(colours)) {
          const int s = static_cast<int>(editor.selected);
          data::ArrangementRecord& r = editor.image;
          // Moves the lines after the deleted one up: with k = 5 and s = 2, three elements go from
          // places 3..5 to 2..4.
          CloseSlot(&r.LineItem[s - 1], 4, k - s);
          CloseSlot(&r.LineQty[s - 1], 4, k - s);
          // The last line has been copied up, so its old place is cleared or it would appear
          // twice.
          r.LineItem[k - 1] = 0;
          r.LineQty[k - 1] = 0;
          SaveImage(editor, colours);
        }
        // Drains the mouse first, so that a click given to the question is not taken as one in the
        // list; a "no" ends the call as well.
        WaitButtonsUp();
        ClearMousePresses();
        return kF4;
      }
      case kF7:
        // The result is not passed on: kF7 is returned whether the form was saved or left, and
        // headerSaved records a save.
        EditArrangementHeader(editor, false, colours);
        return kF7;
      default:  // other keys do nothing here
        break;
    }
  }
}

}  // namespace kalmira::arrangements
