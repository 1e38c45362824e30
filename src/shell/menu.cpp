// The main menu bar, its help screen, the quit question, the empty-catalogue question
// and the status lines.
#include "shell/menu.h"

#include <cmath>
#include <string>
#include <vector>

#include "console/display.h"
#include "console/files.h"
#include "console/image.h"
#include "console/input.h"
#include "console/masks.h"
#include "console/numtext.h"
#include "forms/msgbox.h"
#include "shell/options.h"
#include "shell/program.h"

namespace kalmira::shell {

using namespace console;

namespace {

// Asks for the presses of buttons 1 and 2 and drops the answers. MenuSelect does this before each
// return.
void DiscardPresses() {
  int status, count, x, y;
  MousePresses(1, status, count, x, y);
  MousePresses(2, status, count, x, y);
}

// Counts whole records only: 600 bytes at length 257 give 2. A size of zero or less counts as no
// records.
std::int32_t RecordsOf(const char* name, std::int32_t length) {
  const auto size = FileSize(name);
  return size > 0 ? static_cast<std::int32_t>(size / length) : 0;
}

}  // namespace

// Picks the unit after rounding, so that the text keeps its 11 columns. 999999999 is still shown
// in bytes; 1500000000 becomes 15 tenths, "1.5 GB". From 9999950000000 on the tenths of a gigabyte
// reach 100000, one more than the limit, and the terabyte branch gives "10.0 TB". Negative input
// is shown as 0.
std::string DiskSpaceText(std::int64_t freeBytes) {
  if (freeBytes < 0) freeBytes = 0;
  if (freeBytes <= 999999999) return FormatMask(NumberText(static_cast<double>(freeBytes)), "##########,");
  // Tenths of a decimal gigabyte (or terabyte), rounded half up as the mask rounds.
  const std::int64_t gigaTenths = (freeBytes + 50000000) / 100000000;
  if (gigaTenths <= 99999) return FormatMask(NumberText(gigaTenths / 10.0), "#####,.#") + " GB";
  const std::int64_t teraTenths = (freeBytes + 50000000000) / 100000000000;
  return FormatMask(NumberText(teraTenths / 10.0), "#####,.#") + " TB";
}

// Each stored record takes 64 off the baseline and each further item would need 64: a baseline of
// 64000 with 100 records leaves 57600, shown as 900 items. The record lengths given here must
// match those of the data files.
void ShowMenuStatus(const ColourSet& colours, std::int32_t memoryBaseline) {
  const int attr = colours.Attr5;
  PrintAt(" Disk space: " + DiskSpaceText(DiskFree("")) + " ", 25, 1, attr);

  const std::int32_t records = RecordsOf("STOCK.DAT", 257) + RecordsOf("ARRNG.DAT", 514) +
                               RecordsOf("PROD.DAT", 581);
  // Nearest integer, halves to even as the integer conversion does.
  const double items = std::nearbyint((static_cast<double>(memoryBaseline) - 64.0 * records) / 64.0);
  PrintAt(" Memory available to add   ", 24, 54, attr);
  PrintAt(FormatMask(NumberText(items), "#######,") + " additional items. ", 25, 54, attr);
}

// Item n stands on row rowBase + 2n, and current must be within 1..itemCount on entry, as it
// places the bar before any key is read. The loop ends on a digit, Enter or a click on an item;
// everything else moves the bar or opens a dialog and goes round again.
void MenuSelect(int itemCount, int rowBase, int leftCol, int rightCol, int& current,
                const ColourSet& colours) {
  int fg, bg;
  AttrToColor(colours.Attr5, fg, bg);
  // The bar is the menu colour with foreground and background swapped.
  const int barAttr = ColorToAttr(bg, fg);
  for (;;) {
    const int barRow = rowBase + 2 * current;
    PaintAttributes(barRow, leftCol, barRow, rightCol, barAttr);
    int row = 0, col = 0;
    const int code = WaitKeyOrClick(row, col);
    // The bar is taken off before the key is acted on, so the next round can paint it on another
    // row without leaving the old one lit.
    PaintAttributes(barRow, leftCol, barRow, rightCol, colours.Attr5);

    // A digit chooses at once, without Enter: with 3 items '1' to '3' are taken.
    if (code >= '1' && code < '1' + itemCount) {
      current = code - '0';
      DiscardPresses();
      return;
    }
    switch (code) {
      case kEnter: DiscardPresses(); return;
      case kEsc: ConfirmQuit(colours); break;
      case kUp: current = current - 1 < 1 ? itemCount : current - 1; break;
      case kDown: current = current + 1 > itemCount ? 1 : current + 1; break;
      case kHome: case kPgUp: current = 1; break;
      case kEnd: case kPgDn: current = itemCount; break;
      case kF1: ShowMenuHelp(); break;
      case kRightButton: ConfirmQuit(colours); break;
      case kLeftButton: {
        // With rowBase 5, a click on row 9 gives item 2. Row 10 also divides to 2, but its odd
        // distance marks it as a gap between items and it is ignored.
        const int item = (row - rowBase) / 2;
        if (col >= leftCol && col <= rightCol && (row - rowBase) % 2 == 0 && item >= 1 &&
            item <= itemCount) {
          current = item;
          DiscardPresses();
          return;
        }
        if (row == 25 && col >= 36 && col <= 44) {
          FlashButton(25, 36, 44);
          ShowMenuHelp();
        }
        break;
      }
      default: break;
    }
  }
}

void ShowMenuHelp() {
  // The whole screen is kept and put back, so callers need not redraw. Any key or click closes the
  // help.
  std::vector<Cell> saved;
  SaveRect(1, 1, kRows, kCols, saved);
  ShowImage(ImageId::MainMenuHelp, ImageMode());
  int row, col;
  WaitKeyOrClick(row, col);
  RestoreRect(1, 1, kRows, kCols, saved);
}

namespace {

// Shows a question at row 10 and waits: yes for "Y", "y" or a left click on the Y.
bool AskYesNo(std::string_view text, int width, int yRow, int yCol, const ColourSet& colours,
              bool removeOnYes) {
  // Only the row is set; the column stays as the caller left it, which is why ConfirmQuit places
  // the cursor first.
  Locate(10, CursorCol());
  SetCursorVisible(false);
  const bool yes = forms::AskYesNo(text, width, yRow, yCol, colours);
  // The empty message box takes the question off the screen. After a yes it is left standing
  // unless removeOnYes is set.
  if (!yes || removeOnYes) forms::MessageBox("", 0, colours);
  return yes;
}

}  // namespace

void ConfirmQuit(const ColourSet& colours) {
  Locate(10, 20);
  if (AskYesNo("Do you wish to quit? (Y / N)", 28, 11, 48, colours, false)) EndProgram();
}

// The row and column passed with each text are where its Y stands for the mouse, so they have to
// change along with the wording or the width.
bool AskDefineFirst(CatalogueKind kind, const ColourSet& colours) {
  switch (kind) {
    case CatalogueKind::StockItem:
      return AskYesNo("There are no stock items in the file.  Would you like to define a new stock item? (Y / N)",
                      31, 13, 44, colours, true);
    case CatalogueKind::Product:
      return AskYesNo("There are no products in the file.  Would you like to define a new product? (Y / N)",
                      31, 13, 41, colours, true);
    case CatalogueKind::Arrangement:
      return AskYesNo("There are no arrangements in the file.  Would you like to define a new arrangement? (Y / N)",
                      33, 13, 42, colours, true);
  }
  return false;
}

}  // namespace kalmira::shell
