/*
 * Runs the list of product mix files and the dialog that creates one. ProductMixFiles reads the
 * directory, draws an embedded pick list and polls it together with the buttons of the bottom bar.
 * Opening, creating or deleting a file ends the polling, and the outer loop then reads the
 * directory anew. Each screen saves all 25 by 80 cells before painting and puts them back on
 * leaving, so the calls nest. A new file is created empty before the mix screen opens on it, and
 * is removed again if no record was stored.
 */
#include "mix/mix_files.h"

#include <algorithm>

#include "arrangements/screen_waits.h"
#include "console/display.h"
#include "console/files.h"
#include "console/image.h"
#include "console/input.h"
#include "console/textlib.h"
#include "data/mix_file.h"
#include "data/product_file.h"
#include "data/record_file.h"
#include "forms/formdef.h"
#include "forms/formedit.h"
#include "forms/msgbox.h"
#include "forms/recordio.h"
#include "forms/vertmenu.h"
#include "mix/mix_screen.h"

namespace kalmira::mix {

namespace {

using namespace console;

constexpr int kLineWidth = 37;
constexpr int kListRow = 4, kListCol = 21, kListMaxRow = 22;

void ErrorMessage(std::string_view text, int row, int width, const ColourSet& colours) {
  ErrorTone();
  Locate(row, 1);
  forms::MessageBox(text, width, colours);
  PauseTicks(72);
  forms::MessageBox("", width, colours);
}

void NoProductsMessage(const ColourSet& colours) {
  const std::string text = NoProductsText();
  // The box is as wide as the text, up to 60 columns; the missing-or-empty message has 59
  // characters and just fits.
  ErrorMessage(text, 9, std::min(static_cast<int>(text.size()), 60), colours);
}

void WaitAnyInput() {
  int row = 0, col = 0;
  WaitKeyOrClick(row, col);
}

void ShowFilesHelp() {
  std::vector<Cell> screen;
  SaveRect(1, 1, 25, 80, screen);
  ShowImage(ImageId::ProductMixHelpFiles, ImageMode());
  WaitAnyInput();
  // The click that closes the help is released before the list is polled again, so the held button
  // does not act on the list.
  WaitButtonsUp();
  RestoreRect(1, 1, 25, 80, screen);
}

// Saves the screen, shows the product mix screen on the file and restores the screen.
void OpenMixScreen(const std::string& name, const ColourSet& colours) {
  std::vector<Cell> screen;
  SaveRect(1, 1, 25, 80, screen);
  ShowImage(ImageId::ProductMixScreen, ImageMode());
  RunMixScreen(name, colours);
  Locate(1, 1);
  SetCursorVisible(false);
  RestoreRect(1, 1, 25, 80, screen);
}

// The input code a result of the embedded pick list stands for; 0 for none.
int KeyOfResult(const std::string& result) {
  // A key without a character arrives as a zero byte and its scan code and becomes a negative
  // number: scan code 59 (F1) gives -59, while "\r" gives 13. The unsigned casts keep characters
  // above 127 positive, apart from the scan codes.
  if (result.empty()) return 0;
  if (result[0] == '\0') return result.size() > 1 ? -static_cast<unsigned char>(result[1]) : 0;
  return static_cast<unsigned char>(result[0]);
}

// A left click on a button of the bottom bar, as that button's key; 0 for none.
int BarClick() {
  int status = 0, count = 0, x = 0, y = 0;
  MousePresses(1, status, count, x, y);
  // The mouse reports pixels, with 8 to a character cell: y from 192 to 199 is row 25, and x = 96
  // is column 13, where the first button begins.
  if (count == 0 || y / 8 + 1 != 25) return 0;
  const int col = x / 8 + 1;
  struct Button {
    int left, right, code;
  };
  // Both column limits belong to the button, and clicks in the gaps count as none. The columns
  // must match the bar as the picture shows it.
  static constexpr Button kButtons[] = {{13, 21, kF1}, {25, 37, kF3}, {41, 56, kF4}, {60, 67, kEsc}};
  for (const Button& b : kButtons)
    if (col >= b.left && col <= b.right) {
      FlashButton(25, b.left, b.right);
      return b.code;
    }
  return 0;
}

void ClosePickList(std::vector<std::string>& items, int& current, const ColourSet& colours) {
  // PickList takes both by reference and may change them, so they are locals here and the caller's
  // values stay as they are.
  int maxRow = kListMaxRow, mode = forms::kPickClose;
  std::string result;
  forms::PickList(items, current, kLineWidth, maxRow, result, mode, colours);
}

bool AskDeleteFile(const ColourSet& colours) {
  Locate(10, 1);
  const bool yes = forms::AskYesNo("Delete the file? (Y / N)", 24, 11, 46, colours);
  forms::MessageBox("", 24, colours);
  // The answering click is released and forgotten: a right click is no, not also Esc
  // for the file list.
  WaitButtonsUp();
  arrangements::ClearMousePresses();
  return yes;
}

// The values are positions in the field table. They start at 1 because entry 0 is the page header,
// and BuildNewFileForm must add the fields in this order.
enum NewFileField { kName = 1, kOkButton, kEscButton };

void BuildNewFileForm(forms::FieldTable& fields, forms::FormText& texts) {
  fields.clear();
  fields.push_back(forms::MakePageHeader(3, 13));
  fields.push_back(forms::MakeField(1, 11, 44, 51, 8, forms::kText, "LPTPORT"));
  forms::FieldDef ok = forms::MakeField(9, 13, 32, 38, 0, forms::kButton, "OKBUT");
  // Aux is the key the button stands for; NewMixFile looks for the same code in KeyCode, whether
  // key or click.
  ok.Aux = kF6;
  fields.push_back(ok);
  forms::FieldDef esc = forms::MakeField(9, 13, 44, 48, 0, forms::kButton, "FileESC");
  esc.Aux = kEsc;
  fields.push_back(esc);
  texts.Dim(3, 3);
  texts(0, forms::kTextColumn).assign(13, ' ');
  forms::UnpackFields(1, 3, texts, fields);
}

std::string Upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  // Only a to z change, by 32: 'm' (109) becomes 'M' (77). Other bytes, such as accented letters,
  // stay as they are.
  return s;
}

}  // namespace

std::string NoProductsText() {
  const std::string problem = data::ReadProblem(data::kProductFileName, data::kProductRecordLength);
  return problem.empty() ? "The PROD.DAT file is missing or empty.  Go define Products." : problem + ".";
}

MixFileList MixFiles() {
  std::vector<DirectoryEntry> found = ListDirectory(data::kMixPattern);
  // The empty name at index 1 is what ProductMixFiles tests before it opens or deletes anything,
  // so it must stay empty although its line has a text.
  if (found.empty()) return {{std::string(), std::string(kNoFilesLine)}, {std::string(), std::string()}};
  // Ascending by line, letters a-z as A-Z, as the string sort of the file list has it;
  // names that show alike keep their byte order.
  auto fold = [](const std::string& s) {
    std::string t = s;
    for (char& c : t)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    return t;
  };
  std::stable_sort(found.begin(), found.end(), [&fold](const DirectoryEntry& a, const DirectoryEntry& b) {
    return fold(a.line) < fold(b.line);
  });
  MixFileList list;
  list.lines.assign(1, std::string());
  list.names.assign(1, std::string());
  for (DirectoryEntry& e : found) {
    // Line and name are added in pairs, which keeps one index valid for both vectors.
    list.lines.push_back(std::move(e.line));
    list.names.push_back(std::move(e.name));
  }
  return list;
}

void NewMixFile(const ColourSet& colours) {
  std::vector<Cell> screen;
  SaveRect(1, 1, 25, 80, screen);
  ShowImage(ImageId::NewProductMixFile, ImageMode());
  PaintAttributes(9, 55, 15, 56, 8);
  PaintAttributes(15, 28, 15, 54, 8);

  forms::FieldTable fields;
  forms::FormText texts;
  BuildNewFileForm(fields, texts);
  forms::FormState state;
  int action = forms::kFormStart;
  for (;;) {
    forms::FormEdit(texts, fields, state, colours, action);
    if (state.KeyCode == kEsc) break;
    // Other keys go back into the form with action as FormEdit left it, so editing carries on.
    if (state.KeyCode != kF6) continue;
    const std::string name = data::MixFileName(texts(kName, forms::kTextColumn));
    // Set before the checks, so that the form starts afresh after each error message below.
    action = forms::kFormStart;
    if (name.empty()) {
      ErrorMessage("Please use a valid DOS file name.  KALMIRA will add the .MMX extension.", 9, 74, colours);
      continue;
    }
    // Asked before the file is created, so that a name already taken gets its own message and the
    // existing file is left alone.
    if (NameInUse(name)) {
      const std::string text = Upper(name) + " already exists.";
      ErrorMessage(text, 10, static_cast<int>(text.size()), colours);
      continue;
    }
    if (!CreateEmptyFile(name)) {
      const std::string text = Upper(name) + " could not be created: " + LastFailureText(name) + ".";
      ErrorMessage(text, 10, std::min(static_cast<int>(text.size()), 60), colours);
      continue;
    }
    if (data::AnyLiveProduct()) {
      // The dialog is taken off first because OpenMixScreen saves and later restores whatever is
      // on the screen at that moment.
      RestoreRect(1, 1, 25, 80, screen);
      OpenMixScreen(name, colours);
    } else {
      NoProductsMessage(colours);
    }
    // Covers both ways here: the user left the mix screen without storing a record, or there was
    // no product and the screen was not opened.
    if (data::RecordCountOf(name.c_str(), data::kMixRecordLength) == 0) DeleteFile(name);
    break;
  }
  Locate(1, 1);
  SetCursorVisible(false);
  RestoreRect(1, 1, 25, 80, screen);
}

void ProductMixFiles(const ColourSet& colours) {
  std::vector<Cell> screen;
  SaveRect(1, 1, 25, 80, screen);
  ShowImage(ImageId::ProductMixFileFrame, ImageMode());
  int current = 1;
  for (;;) {
    // A fresh list for each pass, while current lives outside the loop so that the highlight stays
    // at its position.
    MixFileList list = MixFiles();
    std::vector<std::string>& items = list.lines;
    const bool none = list.names[1].empty();
    // Looks up current at the moment of the call, so a name needed after current changes has to be
    // fetched before.
    auto chosen = [&list, &current] { return list.names[static_cast<std::size_t>(current)]; };
    PrintAt(" Select a file to display, edit or print.", 3, 21, colours.Attr4);
    Locate(kListRow, kListCol);
    int maxRow = kListMaxRow, mode = forms::kPickDraw;
    std::string result;
    forms::PickList(items, current, kLineWidth, maxRow, result, mode, colours);
    bool rebuild = false;
    while (!rebuild) {
      // Set before each poll because PickList changes mode when Enter or Esc ends the list. The
      // box is then still drawn, which is why the cases below close it themselves.
      mode = forms::kPickContinue;
      forms::PickList(items, current, kLineWidth, maxRow, result, mode, colours);
      int key = KeyOfResult(result);
      // The bar is asked only when the list had no key to report, and its clicks then take the
      // same path as the keys.
      if (key == 0) key = BarClick();
      switch (key) {
        case kEnter:
          if (none) break;  // the "No files" line names no file
          if (data::AnyLiveProduct()) {
            ClosePickList(items, current, colours);
            OpenMixScreen(chosen(), colours);
          } else {
            NoProductsMessage(colours);
          }
          rebuild = true;
          break;
        case kF1:
          ShowFilesHelp();
          break;
        case kF3:
          ClosePickList(items, current, colours);
          NewMixFile(colours);
          rebuild = true;
          break;
        case kF4:
          if (none) break;
          if (AskDeleteFile(colours)) {
            if (DeleteFile(chosen())) {
              // The highlight moves up one: after deleting item 5 of 5 it stands on 4, which still
              // exists. Deleting item 1 would give 0, so the value is held at 1.
              current = std::max(current - 1, 1);
            } else {
              const std::string text =
                  ShownFileName(chosen(), 40) + " could not be deleted: " + LastFailureText(chosen()) + ".";
              ErrorMessage(text, 10, std::min(static_cast<int>(text.size()), 60), colours);
            }
          }
          // Done after a no as well, since the question was drawn over the list and the frame.
          ClosePickList(items, current, colours);
          ShowImage(ImageId::ProductMixFileFrame, ImageMode());
          rebuild = true;
          break;
        case kEsc:
          // The only way out of both loops; the list box is removed before the caller's screen
          // comes back.
          ClosePickList(items, current, colours);
          Locate(1, 1);
          SetCursorVisible(false);
          RestoreRect(1, 1, 25, 80, screen);
          return;
        default:
          break;
      }
    }
  }
}

}  // namespace kalmira::mix
