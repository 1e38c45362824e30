/*
 * Shows one mix file as a list and carries out the keys pressed on it. RunMixScreen loads and
 * draws the file through ShowMixFile, then hands keys from the list box to the handlers until one
 * asks for a reread, which starts the next pass. The handlers share one MixSession, whose entries
 * and products are parallel vectors: an insertion or deletion has to touch both at the same index.
 * A change is made in memory and written with Write, and the reread replaces the memory with what
 * the file holds. The highlighted entry is counted from 1, the vectors from 0.
 */
#include "mix/mix_screen.h"

#include <algorithm>

#include "arrangements/screen_waits.h"
#include "console/display.h"
#include "console/files.h"
#include "console/image.h"
#include "console/input.h"
#include "console/masks.h"
#include "console/platform.h"
#include "data/product_cost.h"
#include "data/product_file.h"
#include "data/record_bytes.h"
#include "forms/formdef.h"
#include "forms/formedit.h"
#include "forms/list_box.h"
#include "forms/msgbox.h"
#include "forms/recordio.h"
#include "mix/mix_analysis_screen.h"
#include "mix/mix_report.h"
#include "mix/order_sheet_screen.h"

namespace kalmira::mix {

namespace {

using namespace console;
using data::MixEntry;
using data::MixProduct;

constexpr int kFrameRow = 4;
constexpr int kMaxRows = 14;  // rows 5 to 18
// Column 42 puts the total revenue under the revenue column of the rows: they start in column 2,
// and description, quantity and price take 25 + 7 + 8 = 40 characters.
constexpr int kTotalsRow = 22, kTotalsCol = 42;

// MessageBox gets no position of its own, so the cursor is placed first. The message stays for the
// given ticks.
void ErrorMessage(std::string_view text, int row, int width, int ticks, const ColourSet& colours) {
  ErrorTone();
  Locate(row, 1);
  forms::MessageBox(text, width, colours);
  PauseTicks(ticks);
  forms::MessageBox("", width, colours);
}

void NoEntriesMessage(const ColourSet& colours) {
  ErrorMessage("There are no products in this file.", 11, 35, 54, colours);
}

// A message of the file layer, wrapped at 60 columns at most.
void ProblemMessage(const std::string& text, const ColourSet& colours) {
  ErrorMessage(text, 10, std::min(static_cast<int>(text.size()), 60), 72, colours);
}

// Tells the user about a failure itself, so callers need not show anything more. The general text
// stands in when the file layer gives no reason.
bool Write(MixSession& s, const ColourSet& colours) {
  std::string why;
  if (data::WriteMixFile(s.fileName, s.file.entries, &why)) return true;
  ProblemMessage(why.empty() ? s.fileName + " could not be written." : why, colours);
  return false;
}

// The help's last row, as on its first page.
constexpr std::string_view kHelpContinue = "press any key to continue";

// Waits for a key or click; false when it was Esc or the right button.
bool NextHelpPage() {
  int row = 0, col = 0;
  const int code = WaitKeyOrClick(row, col);
  // Waits for the release so that a button still held down does not count as the answer to the
  // next page as well.
  WaitButtonsUp();
  return code != kEsc && code != kRightButton;
}

// The further help pages in the layout of the first: the title, the lines from row 3
// (a key's name, up to its colon, highlighted), "press any key to continue" at the foot.
void ShowHelpAdditions() {
  // Rows 3 to 23 give 21 lines a page. The 12 lines of the table fit on one page, and a 22nd line
  // would open a second without any change here.
  constexpr int kFirstRow = 3, kLastRow = 23;
  const std::size_t perPage = kLastRow - kFirstRow + 1;
  const int text = MapImageAttr(31, ImageMode()), lit = MapImageAttr(30, ImageMode());
  for (std::size_t first = 0; first < std::size(kMixHelpAdditions); first += perPage) {
    for (int row = 1; row <= 25; ++row) PrintAt(std::string(80, ' '), row, 1, text);
    PrintAt("PRODUCT MIX HELP", 1, 33, text);
    PaintAttributes(1, 32, 1, 49, lit);
    for (std::size_t k = first; k < std::size(kMixHelpAdditions) && k < first + perPage; ++k) {
      const std::string_view line = kMixHelpAdditions[k];
      const int row = kFirstRow + static_cast<int>(k - first);
      // From column 2 there is room for 79 characters up to the right edge.
      PrintAt(std::string(line.substr(0, 79)), row, 2, text);
      // A line that starts with a blank continues the one before and stays plain even if it has a
      // colon, as "its class: STAR" does. In "F7=Analysis:" the colon is at index 11, so columns 2
      // to 13 are lit, colon included.
      const std::size_t colon = line.find(':');
      if (!line.empty() && line[0] != ' ' && colon != std::string_view::npos)
        PaintAttributes(row, 2, row, 2 + static_cast<int>(colon), lit);
    }
    PrintAt(std::string(kHelpContinue), 25, 28, text);
    PaintAttributes(25, 26, 25, 54, lit);
    if (!NextHelpPage()) return;
  }
}

// The help pages overwrite the whole screen, so it is saved here and put back at the end. Leaving
// the first page with Esc skips the additions.
void ShowHelp() {
  std::vector<Cell> screen;
  SaveRect(1, 1, 25, 80, screen);
  ShowImage(ImageId::ProductMixHelpContents, ImageMode());
  if (NextHelpPage()) ShowHelpAdditions();
  RestoreRect(1, 1, 25, 80, screen);
}

// The quantity form's tables: description and department shown, the quantity typed.
enum QtyField { kDescrip = 1, kUsedBy, kQty, kOk, kEscEdit };

// Fields go in by number, after the page header at index 0, so the order of the push_back calls
// must follow QtyField. The first argument of MakeField is the 1-based place in the 48-byte
// record: 1 + 25 = 26 for the department, 26 + 8 = 34 for the quantity, 34 + 4 = 38 for the
// buttons. EditMixQuantity fills the same record at offsets 0, 25 and 33, so both must change
// together.
void BuildQuantityForm(forms::FieldTable& fields, forms::FormText& texts) {
  using forms::MakeField;
  fields.clear();
  forms::FieldDef header = forms::MakePageHeader(5, 48);
  header.LeftCol = 16;
  fields.push_back(header);
  forms::FieldDef f = MakeField(1, 18, 22, 46, 25, forms::kText, "Descrip");
  f.Protected = -1;
  fields.push_back(f);
  f = MakeField(26, 19, 22, 30, 8, forms::kText, "UsedBy");
  f.Protected = -1;
  fields.push_back(f);
  fields.push_back(MakeField(34, 18, 64, 71, 4, forms::kSingle, "Qty", 1, 0, 9999.9));
  f = MakeField(38, 21, 28, 38, 0, forms::kButton, "OK");
  // The two buttons carry in Aux the key codes that EditMixQuantity tests after FormEdit.
  f.Aux = kF6;
  fields.push_back(f);
  f = MakeField(38, 21, 44, 53, 0, forms::kButton, "ESCEdit");
  f.Aux = kEsc;
  fields.push_back(f);

  texts.Dim(5, 3);
  texts(kQty, forms::kHelpColumn) = "Input the usage quantity of this menu item.";
  texts(kOk, forms::kHelpColumn) = "Save the mix file with any changes.";
  texts(kEscEdit, forms::kHelpColumn) = "Return to the previous screen.";
}

void DrawTotals(const MixSession& s, const ColourSet& colours) {
  PrintAt(std::string(37, ' '), kTotalsRow, kTotalsCol, colours.Attr3);
  PrintAt(MixTotalsText(s.totals), kTotalsRow, kTotalsCol, colours.Attr3);
}

// The callbacks keep a reference to the session, so the box must not outlive it. The count is
// fixed here, so after entries are added or removed the box has to be made again, which the reread
// does.
forms::ListBox MakeEntryWindow(MixSession& s) {
  forms::ListBox box;
  box.frameRow = kFrameRow;
  box.leftCol = 1;
  box.innerWidth = 78;
  box.textIndent = 1;
  box.maxRows = kMaxRows;
  // Corner, 21 bars, 36 characters of text, 21 bars and corner make 80 columns, the inner width of
  // 78 plus the two sides.
  box.bottomFrame = "\xC8" + std::string(21, '\xCD') + " Press <Enter> or click to edit QTY " +
                    std::string(21, '\xCD') + "\xBC";
  box.buttons = {{4, 12, kF1}, {17, 32, kF3}, {37, 52, kF4}, {57, 67, kF10}, {72, 76, kEsc}};
  box.count = static_cast<std::int32_t>(s.file.entries.size());
  box.selected = s.selected;
  // The list box numbers its rows from 1.
  box.rowText = [&s](std::int32_t i) {
    const std::size_t k = static_cast<std::size_t>(i - 1);
    return MixRowText(s.file.entries[k], s.products[k]);
  };
  // An empty description gives 0, since a std::string may be indexed at its size. The cast keeps
  // characters above 127 from becoming negative.
  box.searchChar = [&s](std::int32_t i) {
    return static_cast<unsigned char>(s.file.entries[static_cast<std::size_t>(i - 1)].description[0]);
  };
  return box;
}

// Opens the window keeping the rows where they were before the file was read again.
void OpenEntryWindow(forms::ListBox& box, const MixSession& s, const ColourSet& colours) {
  Locate(kFrameRow, 1);
  OpenListBox(box, colours);
  // The saved top is first limited to what the list allows now: 20 entries in 14 rows allow 0 to
  // 6. It is used only if the highlight stays visible: with top 6, entries 7 to 20 are shown, so
  // entry 5 would keep the position OpenListBox chose.
  const std::int32_t top = std::clamp<std::int32_t>(s.top, 0, std::max(box.count - box.rows, 0));
  if (top != box.top && box.selected > top && box.selected <= top + box.rows) {
    box.top = top;
    DrawListRows(box, colours);
  }
}

// F3: a product chosen in the picker goes in at the highlighted entry and its quantity
// form opens. False when the picker was left with Esc (nothing changed).
bool InsertProduct(MixSession& s, forms::ListBox& box, const ColourSet& colours) {
  // The selection stays in the session, so later insertions reuse it.
  if (!s.selection.built) {
    Locate(11, 1);
    forms::MessageBox("Calculating and Sorting .....", 29, colours);
    CurrentPlatform().Present(Video());  // a large catalogue takes a moment: show it first
    BuildProductSelection(s.selection, true);
    forms::MessageBox("", 29, colours);
  }
  std::vector<Cell> screen;
  SaveRect(1, 1, 25, 80, screen);
  // The bar is painted over after the screen was saved, so RestoreRect brings it back with the
  // rest.
  if (box.barRow != 0)
    PaintAttributes(box.barRow, box.leftCol + 1, box.barRow, box.leftCol + box.innerWidth, colours.Attr3);
  ShowImage(ImageId::EscapeButtonLine, ImageMode());
  const std::int32_t number = PickProduct(s.selection, colours);
  RestoreRect(1, 1, 25, 80, screen);
  // The picker answers 0 when nothing was chosen. Up to here neither the entries nor the file have
  // been touched.
  if (number == 0) return false;

  data::ProductRecord p;
  data::ReadProductRecord(number, p);
  MixEntry e;
  e.description = p.MDescrip;
  e.number = number;
  auto& entries = s.file.entries;
  // With 5 entries and the third highlighted, h is 2: the new entry becomes the third and the old
  // one the fourth. An empty list is handled apart because std::clamp needs its lower limit not to
  // exceed the upper, and 1 to 0 would break that.
  const std::size_t h = entries.empty() ? 0 : static_cast<std::size_t>(std::clamp<std::int32_t>(
                                                  s.selected, 1, static_cast<std::int32_t>(entries.size())) - 1);
  entries.insert(entries.begin() + static_cast<std::ptrdiff_t>(h), e);
  // The cost of 0 is provisional: LoadMixSession works out the defined cost on the reread.
  s.products.insert(s.products.begin() + static_cast<std::ptrdiff_t>(h), MixProduct{p, 0, true});
  s.selected = static_cast<std::int32_t>(h) + 1;
  // The form writes the file on F6. After Esc the new entry exists only in memory, and the true
  // returned below makes the caller read the file again, which drops it. That is why the result is
  // not needed here.
  EditMixQuantity(s, h, true, colours);
  return true;
}

// F4: true when the user confirmed (the entry is gone from memory and the file written).
bool DeleteEntry(MixSession& s, const ColourSet& colours) {
  Locate(13, 1);
  const bool yes = forms::AskYesNo("Delete the highlighted product?   (Y / N)", 41, 14, 55, colours);
  forms::MessageBox("", 41, colours);
  if (!yes) return false;
  auto& entries = s.file.entries;
  const std::size_t h = static_cast<std::size_t>(s.selected - 1);
  // A highlight of 0 would turn into a huge unsigned index, which this test also catches.
  if (h >= entries.size()) return false;
  entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(h));
  s.products.erase(s.products.begin() + static_cast<std::ptrdiff_t>(h));
  // After a failed write the message has been shown, and the caller's reread brings back whatever
  // the file contains.
  Write(s, colours);
  ShowImage(ImageId::ProductMixScreen, ImageMode());
  // With 14 rows, 20 entries scrolled to top 6 become 19 with top 5, so the window stays full.
  if (s.top > 0) --s.top;
  // The last entry deleted: the highlight goes to the new last one.
  s.selected = std::clamp<std::int32_t>(s.selected, 1, std::max<std::int32_t>(static_cast<std::int32_t>(entries.size()), 1));
  return true;
}

// F8: the order sheet, from the mix file and the catalogues read afresh.
void OpenOrderSheet(const MixSession& s, const ColourSet& colours) {
  data::MixFile read;
  const data::OrderSheet sheet = data::LoadOrderSheet(s.fileName, read);
  if (!read.opened) {
    ProblemMessage(read.problem.empty() ? s.fileName + " cannot be read." : read.problem, colours);
    return;
  }
  ShowOrderSheet(s.fileName, sheet, colours);
}

}  // namespace

// The steps depend on each other: the product image is needed to read the mix, the entries decide
// whether cost tables are loaded, and the totals need both entries and products. The highlight and
// scroll position are left alone, so they survive a reread.
void LoadMixSession(MixSession& s) {
  const data::ProductFileImage products = data::ReadProductFileImage();
  s.file = data::ReadMixFile(s.fileName, products);
  // The catalogues behind the costs are read whole once, and only when there is an entry.
  const data::CostTables tables = s.file.entries.empty() ? data::CostTables{} : data::LoadCostTables();
  s.products = data::MixProducts(s.file.entries, products,
                                 [&tables](const data::ProductRecord& p) { return data::ProductDefinedCost(p, tables); });
  s.totals = data::ComputeMixTotals(s.file.entries, s.products);
}

// The fields are 25 + 7 + 8 + 9 + 9 + 9 + 10 = 77 characters wide. A quantity of 2 at a price of
// 3.50 and a cost of 1.20 shows revenue 7.00, cost 2.40 and gross profit 4.60.
std::string MixRowText(const MixEntry& e, const MixProduct& p) {
  const double q = data::MixQuantity(e);
  const double price = p.record.CurrPrc, cost = p.definedCost;
  std::string row = e.description.substr(0, 25);
  row.resize(25, ' ');
  row += FormatMask(q, "####,.#");
  row += FormatMask(price, "####,.##");
  row += FormatMask(q * price, "#####,.##");
  row += FormatMask(cost, "####,.###");
  row += FormatMask(q * cost, "#####,.##");
  row += FormatMask(q * (price - cost), "######,.##");
  return row;
}

// The nine blanks stand where the rows have their unit cost, which has no total.
std::string MixTotalsText(const data::MixTotals& t) {
  return FormatMask(t.revenue, "#####,.##") + std::string(9, ' ') + FormatMask(t.cost, "#####,.##") +
         FormatMask(t.gross, "######,.##");
}

bool EditMixQuantity(MixSession& s, std::size_t index, bool insert, const ColourSet& colours) {
  if (index >= s.file.entries.size()) return false;
  MixEntry& entry = s.file.entries[index];
  std::vector<Cell> screen;
  SaveRect(1, 1, 25, 80, screen);
  ShowImage(ImageId::EditQuantityProductMix, ImageMode());
  ShowImage(ImageId::FieldHelpLine, ImageMode());
  PaintAttributes(23, 9, 23, 75, 8);
  PaintAttributes(16, 74, 23, 75, 8);

  // The product is read afresh by its number, and F6 copies its description into the entry, so a
  // product renamed since then gets its new name in the mix.
  data::ProductRecord p;
  data::ReadProductRecord(entry.number, p);
  forms::FieldTable fields;
  forms::FormText texts;
  BuildQuantityForm(fields, texts);
  // A reference into the form's own texts: what the user types is read back from this record after
  // FormEdit, so it must not become a copy.
  std::string& buffer = texts(0, forms::kTextColumn);
  buffer.assign(48, '\0');
  data::bytes::PutText(buffer, 0, 25, p.MDescrip);
  data::bytes::PutText(buffer, 25, 8, p.MDept);
  data::bytes::PutSingle(buffer, 33, insert ? 0.0f : static_cast<float>(data::MixQuantity(entry)));
  forms::UnpackFields(1, 5, texts, fields);

  forms::FormState state;
  int action = forms::kFormStart;
  bool written = false;
  // FormEdit may return for other keys too, and the form then goes on with the same state. F6 ends
  // it even if the write fails, with false as the result.
  for (;;) {
    forms::FormEdit(texts, fields, state, colours, action);
    if (state.KeyCode == kF6) {
      entry.description = p.MDescrip;
      entry.quantity = data::bytes::GetSingle(buffer, 33);
      written = Write(s, colours);
      break;
    }
    if (state.KeyCode == kEsc) break;
  }
  Locate(1, 1);
  SetCursorVisible(false);
  RestoreRect(1, 1, 25, 80, screen);
  return written;
}

bool ShowMixFile(MixSession& s, forms::ListBox& box, const ColourSet& colours) {
  // The name goes up before the file is read, so it is on the screen even when reading fails.
  PrintAt(ShownFileName(s.fileName, 39), 1, 42, colours.Attr5);
  LoadMixSession(s);
  if (!s.file.opened) return false;
  DrawTotals(s, colours);
  // The window takes its count and highlight from the session, so it is made after loading.
  box = MakeEntryWindow(s);
  OpenEntryWindow(box, s, colours);
  return true;
}

void RunMixScreen(const std::string& fileName, const ColourSet& colours) {
  MixSession s;
  s.fileName = fileName;
  for (;;) {
    forms::ListBox box;
    if (!ShowMixFile(s, box, colours)) {
      ProblemMessage(s.file.problem.empty() ? fileName + " cannot be read." : s.file.problem, colours);
      return;
    }
    bool reread = false;
    while (!reread) {
      const int code = RunListBox(box, colours);
      // Position and highlight are copied back before any key is handled, because the handlers
      // work from the session and the next pass builds a new box from it.
      s.selected = box.selected;
      s.top = box.top;
      const bool empty = s.file.entries.empty();
      switch (code) {
        case kEnter:
          if (empty) {
            NoEntriesMessage(colours);
          } else {
            EditMixQuantity(s, static_cast<std::size_t>(s.selected - 1), false, colours);
            // The file is read again after Esc too, which costs a read but needs no case of its
            // own.
            reread = true;
          }
          break;
        case kF3:
          reread = InsertProduct(s, box, colours);
          break;
        case kF4:
          if (empty) NoEntriesMessage(colours);
          else reread = DeleteEntry(s, colours);
          break;
        case kF1:
          ShowHelp();
          break;
        case kF7:
          // The analysis uses the figures already in memory, while the order sheet under F8 reads
          // the file again.
          if (empty) NoEntriesMessage(colours);
          else
            ShowMixAnalysis(s.fileName, data::AnalyseMix(data::MixFiguresOf(s.file.entries, s.products)),
                            colours);
          break;
        case kF8:
          if (empty) NoEntriesMessage(colours);
          else OpenOrderSheet(s, colours);
          break;
        case kEsc:
          CloseListBox(box);
          // The right button that left is released and forgotten here, so that the file
          // list does not take it for a second Esc.
          WaitButtonsUp();
          arrangements::ClearMousePresses();
          return;
        case kF10:
          PrintProductMix(s, colours);
          break;
        default:
          break;
      }
    }
    // The old box is closed before the next pass draws its successor from the file.
    CloseListBox(box);
  }
}

}  // namespace kalmira::mix
