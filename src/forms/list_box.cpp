/*
 * Shows a framed list in text mode and lets the user move through it by key and mouse. The caller
 * fills in a ListBox, OpenListBox derives the visible rows and saves the screen, RunListBox feeds
 * input to HandleListInput until a nonzero code comes out, and CloseListBox restores the screen.
 * The moving functions change only selected and top, which the drawing functions turn into rows,
 * bar and thumb, so whoever moves the list directly must redraw it afterwards. All state between
 * calls lives in the box, and the visible entries are top + 1 to top + rows.
 */
#include "forms/list_box.h"

#include <algorithm>

#include "console/input.h"

namespace kalmira::forms {

namespace {

using namespace console;

constexpr std::int32_t kTicksPerDay = 1573040;
constexpr std::int32_t kDoubleClickTicks = 9;  // 0.5 s
constexpr std::int32_t kFirstRepeatTicks = 4;  // 0.2 s
constexpr std::int32_t kRepeatTicks = 1;       // 0.05 s, one clock tick

// The tick count restarts at midnight. From tick 1573030 to tick 5 the difference is negative, and
// adding a day gives 15. Spans of a day or more cannot be told apart.
std::int32_t TicksSince(std::int32_t then) {
  std::int32_t d = TickCount() - then;
  if (d < 0) d += kTicksPerDay;
  return d;
}

std::string Repeat(std::string_view s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// Only a to z are folded; accented letters must match exactly.
unsigned char Fold(unsigned char c) { return (c >= 'a' && c <= 'z') ? c - 32 : c; }

// Spreads the selection over the rows between the two arrows. With 18 rows and 101 entries, entry
// 50 gives 15 * 50 / 100 = 7, so the thumb stands 8 rows below the first. With fewer than 4 rows
// no thumb is drawn and thumbRow stays 0.
void DrawThumb(ListBox& box, const ColourSet& colours) {
  if (!box.scrollBar || box.rows < 4 || box.count < 2) return;
  const int first = FirstListRow(box);
  const int row = first + 1 +
                  static_cast<int>(static_cast<std::int64_t>(box.rows - 3) * box.selected /
                                   (box.count - 1));
  const int t = std::clamp(row, first + 1, LastListRow(box) - 1);
  const int attr = ScrollAttr(colours);
  // Puts the bar's own character back where the thumb stood.
  if (box.thumbRow != 0 && box.thumbRow != t) PrintAt("\xB2", box.thumbRow, ScrollColumn(box), attr);
  PrintAt("\x04", t, ScrollColumn(box), attr);
  box.thumbRow = t;
}

// Steps while the left button stays held: one step at once, the next after 0.2 s, then
// one every 0.05 s.
void RepeatWhileHeld(ListBox& box, const ColourSet& colours, void (*step)(ListBox&)) {
  step(box);
  DrawListRows(box, colours);
  const std::int32_t start = TickCount();
  std::int32_t last = start;
  bool repeating = false;
  for (;;) {
    int c = 0, r = 0, buttons = 0;
    MouseCellState(c, r, buttons);
    if ((buttons & 1) == 0) break;  // the state call waits for input or the next tick
    const bool due = repeating ? TicksSince(last) >= kRepeatTicks
                               : TicksSince(start) >= kFirstRepeatTicks;
    if (due) {
      step(box);
      DrawListRows(box, colours);
      // Taken after the drawing, so slow output delays the next step instead of letting steps pile
      // up.
      last = TickCount();
      repeating = true;
    }
  }
}

// On a scroll arrow the highlight first goes next to that edge of the window, so that
// the step lands on the edge row and every further step scrolls the list.
void UpArrowStep(ListBox& box) {
  // With top 10 and entry 15 selected, the selection jumps to 12 and ListUp lands on 11, the top
  // row. The next step selects 10 and scrolls top to 9.
  if (box.selected > box.top + 2) box.selected = box.top + 2;
  ListUp(box);
}
void DownArrowStep(ListBox& box) {
  if (box.selected < box.top + box.rows - 1) box.selected = box.top + box.rows - 1;
  ListDown(box);
}

// The thumb follows the pointer between the arrows while the left button is held.
void DragThumb(ListBox& box, const ColourSet& colours) {
  const int low = FirstListRow(box) + 1, high = LastListRow(box) - 1;
  int lastRow = -1;
  for (;;) {
    int c = 0, r = 0, buttons = 0;
    MouseCellState(c, r, buttons);
    if ((buttons & 1) == 0) break;
    r = std::clamp(r, low, high);
    if (r != lastRow) {
      lastRow = r;
      // The reverse of the sum in DrawThumb: the lowest row gives the last entry and the highest
      // gives entry 1. With 101 entries and 18 rows, 7 rows below the highest give 100 * 7 / 15 +
      // 1 = 47.
      box.selected = static_cast<std::int32_t>(static_cast<std::int64_t>(box.count - 1) *
                                               (r - low) / (box.rows - 3)) + 1;
      box.top = std::min(box.selected - 1, box.count - box.rows);
      DrawListRows(box, colours);
    }
  }
}

}  // namespace

int FirstListRow(const ListBox& box) { return box.frameRow + 1; }
// Depends on rows, so it holds only after OpenListBox has set them. The bottom frame is one row
// further down.
int LastListRow(const ListBox& box) { return box.frameRow + box.rows; }
int ScrollColumn(const ListBox& box) { return box.leftCol + box.innerWidth + 1; }

// Swaps the two colours of Attr2. The mask drops the bright bit, since a background has only eight
// colours.
int ScrollAttr(const ColourSet& colours) {
  int fg = 0, bg = 0;
  AttrToColor(colours.Attr2, fg, bg);
  return ColorToAttr(bg, fg & 7);
}

void OpenListBox(ListBox& box, const ColourSet& colours) {
  const std::int32_t n = std::max<std::int32_t>(box.count, 0);
  box.count = n;
  box.scrollBar = n > box.maxRows;
  box.rows = static_cast<int>(std::min<std::int32_t>(n, box.maxRows));
  if (box.selected < 1 || box.selected > n) {
    box.selected = 1;
    box.top = 0;
  } else if (box.selected <= box.rows) {
    box.top = 0;
  } else {
    // With 50 entries and 18 rows, entry 20 goes to the top row with top 19, but entry 40 gives
    // top 32 so that the last page stays full.
    box.top = std::min(box.selected - 1, n - box.rows);
  }
  // Forgets marks from an earlier opening, which would otherwise be repainted at rows that may no
  // longer belong to the box.
  box.thumbRow = 0;
  box.barRow = 0;
  const int right = ScrollColumn(box), bottom = LastListRow(box) + 1;
  SaveRect(box.frameRow, box.leftCol, bottom, right, box.saved);

  PrintAt("\xC9" + Repeat("\xCD", box.innerWidth) + "\xBB", box.frameRow, box.leftCol, colours.Attr2);
  for (int r = FirstListRow(box); r <= LastListRow(box); ++r) {
    // Needs textIndent to be at least 1, as a negative blank count would turn into a huge string
    // length.
    PrintAt("\xBA" + std::string(box.textIndent - 1, ' '), r, box.leftCol, colours.Attr2);
    PrintAt(std::string(box.innerWidth + 1 - box.textIndent, ' '), r, box.leftCol + box.textIndent, colours.Attr3);
    if (!box.scrollBar) {
      PrintAt("\xBA", r, right, colours.Attr2);
    } else {
      const char* c = r == FirstListRow(box) ? "\x18" : r == LastListRow(box) ? "\x19" : "\xB2";
      PrintAt(c, r, right, ScrollAttr(colours));
    }
  }
  PrintAt(box.bottomFrame.empty() ? "\xC8" + Repeat("\xCD", box.innerWidth) + "\xBC" : box.bottomFrame,
          bottom, box.leftCol, colours.Attr2);
  DrawListRows(box, colours);
}

void DrawListRows(ListBox& box, const ColourSet& colours) {
  for (int i = 0; i < box.rows; ++i) {
    const std::int32_t entry = box.top + i + 1;
    std::string text = entry <= box.count && box.rowText ? box.rowText(entry) : std::string();
    // Padding wipes what the row showed before, and cutting keeps a long text off the right frame.
    text.resize(box.innerWidth + 1 - box.textIndent, ' ');
    PrintAt(text, FirstListRow(box) + i, box.leftCol + box.textIndent, colours.Attr3);
  }
  // The texts were rewritten in Attr3 from the text column on; the old bar still holds
  // the columns before it, so it is set back over its whole width as well.
  UpdateListSelection(box, colours);
}

void UpdateListSelection(ListBox& box, const ColourSet& colours) {
  if (box.rows == 0) return;
  const int left = box.leftCol + 1, right = box.leftCol + box.innerWidth;
  // The old bar is cleared before the new one is painted, because both can be the same row.
  if (box.barRow != 0) PaintAttributes(box.barRow, left, box.barRow, right, colours.Attr3);
  const int row = FirstListRow(box) + static_cast<int>(box.selected - box.top - 1);
  if (row >= FirstListRow(box) && row <= LastListRow(box)) {
    PaintAttributes(row, left, row, right, colours.Attr5);
    box.barRow = row;
  }
  DrawThumb(box, colours);
}

// The rectangle is worked out again from the box, so its geometry and rows must not change while
// it is open. A second call does nothing.
void CloseListBox(ListBox& box) {
  if (box.saved.empty()) return;
  RestoreRect(box.frameRow, box.leftCol, LastListRow(box) + 1, ScrollColumn(box), box.saved);
  box.saved.clear();
}

void ListUp(ListBox& box) {
  if (box.count == 0) return;
  if (box.selected > 1) {
    --box.selected;
    if (box.selected <= box.top) box.top = box.selected - 1;
  } else if (!box.scrollBar) {
    box.selected = box.count;
    box.top = box.count - box.rows;
  }
}

void ListDown(ListBox& box) {
  if (box.count == 0) return;
  if (box.selected < box.count) {
    ++box.selected;
    if (box.selected > box.top + box.rows) box.top = box.selected - box.rows;
  } else if (!box.scrollBar) {
    box.selected = 1;
    box.top = 0;
  }
}

// The bar keeps its screen row: top 10 and entry 15 become top 0 and entry 5. On the first page
// nothing moves.
void ListPageUp(ListBox& box) {
  if (box.top <= 0) return;
  const std::int32_t onScreen = box.selected - box.top;
  box.top = std::max<std::int32_t>(box.top - box.rows, 0);
  box.selected = box.top + onScreen;
}

void ListPageDown(ListBox& box) {
  if (box.count == 0) return;
  const std::int32_t onScreen = box.selected - box.top;
  // A full step is taken only if entries remain beyond the next page. With 50 entries and 18 rows,
  // top goes 0, 18, 32, and then stays.
  if (static_cast<std::int64_t>(box.top) + 2LL * box.rows < box.count)
    box.top += box.rows;
  else
    box.top = box.count - box.rows;
  box.selected = box.top + onScreen;
}

void ListHome(ListBox& box) {
  if (box.count == 0) return;
  box.selected = 1;
  box.top = 0;
}

void ListEnd(ListBox& box) {
  if (box.count == 0) return;
  box.selected = box.count;
  box.top = box.count - box.rows;
}

bool ListSearch(ListBox& box, int code) {
  if (!box.searchChar || box.count == 0) return false;
  const unsigned char want = Fold(static_cast<unsigned char>(code));
  auto find = [&](std::int32_t from, std::int32_t to) -> std::int32_t {
    for (std::int32_t i = from; i <= to; ++i)
      if (Fold(box.searchChar(i)) == want) return i;
    return 0;
  };
  // Searches behind the selection first, then from the start, so pressing the same letter again
  // walks through all its matches.
  std::int32_t found = find(box.selected + 1, box.count);
  if (found == 0 && box.selected >= 2) found = find(1, box.count);
  if (found == 0) return false;
  box.selected = found;
  // Scrolls only as far as needed to bring the match into view.
  if (found <= box.top) box.top = found - 1;
  else if (found > box.top + box.rows) box.top = found - box.rows;
  return true;
}

// Cases that break fall through to the redraw at the end; those that return have drawn what they
// need or changed nothing.
int HandleListInput(ListBox& box, int code, int row, int col, const ColourSet& colours) {
  switch (code) {
    case kUp: ListUp(box); break;
    case kDown: ListDown(box); break;
    case kPgUp: ListPageUp(box); break;
    case kPgDn: ListPageDown(box); break;
    case kHome: ListHome(box); break;
    case kEnd: ListEnd(box); break;
    case kRightButton: return kEsc;
    case kMiddleButton: return 0;
    case kLeftButton: {
      const int first = FirstListRow(box), last = LastListRow(box);
      if (row == 25) {
        for (const ListButton& b : box.buttons)
          if (col >= b.left && col <= b.right) {
            FlashButton(25, b.left, b.right);
            return b.code;
          }
        return 0;
      }
      // With a scroll bar the frame rows above and below the entries step one line,
      // repeating while held, as the arrows do.
      const bool onFrame = row == box.frameRow || row == last + 1;
      if (onFrame && box.scrollBar && col > box.leftCol && col <= ScrollColumn(box)) {
        RepeatWhileHeld(box, colours, row == box.frameRow ? ListUp : ListDown);
        break;
      }
      if (row < first || row > last) return 0;
      if (col > box.leftCol && col < ScrollColumn(box)) {
        const std::int32_t entry = box.top + (row - first) + 1;
        if (entry > box.count) return 0;
        box.selected = entry;
        UpdateListSelection(box, colours);
        if (box.lastClickTick >= 0 && TicksSince(box.lastClickTick) <= kDoubleClickTicks) {
          // Resets the time so that a third quick click counts as a first one, not as another
          // Enter.
          box.lastClickTick = -1000;
          return kEnter;
        }
        box.lastClickTick = TickCount();
        return 0;
      }
      if (col != ScrollColumn(box) || !box.scrollBar) return 0;
      if (row == first) RepeatWhileHeld(box, colours, UpArrowStep);
      else if (row == last) RepeatWhileHeld(box, colours, DownArrowStep);
      else if (row == box.thumbRow) DragThumb(box, colours);
      else if (row < box.thumbRow) ListPageUp(box);
      else ListPageDown(box);
      break;
    }
    default:
      if (code >= 33 && code <= 122) {
        if (!ListSearch(box, code)) return 0;
        break;
      }
      if (code == kEnter || code == kEsc || code < 0) return code;
      return 0;  // other characters are ignored
  }
  DrawListRows(box, colours);
  return 0;
}

// Zero means handled, so a button whose code is 0 would never end this loop.
int RunListBox(ListBox& box, const ColourSet& colours) {
  for (;;) {
    int row = 0, col = 0;
    const int code = WaitKeyOrClick(row, col);
    const int out = HandleListInput(box, code, row, col, colours);
    if (out != 0) return out;
  }
}

// For width 76 and a caption of 9, the remaining 67 columns split into 34 left and 33 right. A
// caption wider than the frame is not cut and makes the row longer.
std::string CaptionedBottomFrame(int innerWidth, std::string_view caption) {
  const int rest = std::max(0, innerWidth - static_cast<int>(caption.size()));
  return "\xC8" + Repeat("\xCD", rest - rest / 2) + std::string(caption) + Repeat("\xCD", rest / 2) + "\xBC";
}

ListBox PickerBelowCursor(int leftCol, int innerWidth, int maxRow) {
  ListBox box;
  box.frameRow = CursorRow();
  box.leftCol = leftCol;
  box.innerWidth = innerWidth;
  // With the cursor on row 10 and maxRow 23 this gives 12 entries on rows 11 to 22, and the bottom
  // frame lands on row 23.
  box.maxRows = std::max(1, maxRow - 1 - box.frameRow);
  box.buttons = {{36, 45, kEsc}};
  return box;
}

// The box must be open already and stays open on return; closing it is left to the caller.
int RunPicker(ListBox& box, const ColourSet& colours) {
  int code = 0;
  do {
    code = RunListBox(box, colours);
  } while (code != kEnter && code != kEsc);
  return code;
}

}  // namespace kalmira::forms
