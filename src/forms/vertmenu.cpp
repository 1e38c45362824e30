// The pick list: drawing, keys, the mouse (click, drag, double click, scroll bar with
// auto-repeat) and the modal and embedded ways of running it.
#include "forms/vertmenu.h"

#include <algorithm>
#include <cctype>
#include <cstdint>

#include "console/input.h"
#include "console/textlib.h"

namespace kalmira::forms {

namespace {

constexpr unsigned char kSeparatorChar = 196;  // ─
constexpr int kShadowAttr = 8;
constexpr int kDoubleClickTicks = 6;
constexpr int kRepeatDelayTicks = 6;
constexpr int kRepeatEveryTicks = 2;
constexpr int kCellWidth = 8;
// The screen has 25 rows, so a text cell is always 8 pixels high.
constexpr int kCellHeight = 8;

// Items are numbered from 1 to n, and the visible ones run from offset + 1 to offset + v. The
// drawing code fixes the geometry, the key and mouse code then changes offset and the caller's
// current item, and the press fields carry one mouse gesture from poll to poll until the button is
// released.
struct ListState {
  // Geometry: first and last list rows, left and right frame columns, visible rows.
  int f = 0, l = 0, L = 0, R = 0, v = 0;
  int n = 0, width = 0, screenRows = console::kRows;
  bool scrollBar = false;
  int offset = 0;        // items above the first visible row
  int thumbRow = 0;      // 0: no thumb drawn yet
  int highlightRow = 0;  // 0: no highlight drawn yet
  bool drawn = false;
  // The saved rectangle is larger than the frame: it takes in the shadow, two columns to the right
  // and one row below.
  int saveTop = 0, saveLeft = 0, saveBottom = 0, saveRight = 0;
  std::vector<console::Cell> saved;
  // Mouse.
  bool pressInside = false;  // a left press inside the box, button not yet released
  bool dragging = false;     // the thumb is being dragged
  int dragRow = 0;
  int trackDirection = 0;    // a press on the track: -1 PgUp, +1 PgDn on release
  int repeatDirection = 0;   // auto-repeat on an arrow or frame row: -1 up, +1 down
  bool repeatOnArrow = false;
  int repeatRow = 0;
  std::int32_t repeatNext = 0;
  bool haveRelease = false;
  std::int32_t lastReleaseTick = 0;
  // The item of the previous click, which a double click chooses.
  int lastReleaseItem = 0;
};

// The embedded way of running returns to its caller between polls, so its state has to outlive the
// call. There is one such state, hence one embedded list at a time.
ListState embedded;

// Element 0 is not an item, so the index of the last item is also the count. It becomes n.
int CountItems(const std::vector<std::string>& items) {
  return console::LastNonBlank(items, static_cast<int>(items.size()) - 1);
}

// Knows a separator both as the caller writes it, "-", and as the full-width rule that
// MakeSeparators puts in its place. Without the width test an empty item would equal a rule of
// length 0.
bool IsSeparator(const ListState& s, const std::string& item) {
  return item == "-" || (s.width > 0 && item == std::string(static_cast<std::size_t>(s.width), kSeparatorChar));
}

bool ItemIsSeparator(const ListState& s, const std::vector<std::string>& items, int i) {
  return i >= 1 && i < static_cast<int>(items.size()) && IsSeparator(s, items[static_cast<std::size_t>(i)]);
}

// Rewrites the caller's own strings, and needs n and width to be set first. Running it again is
// harmless, since a finished rule is no longer "-".
void MakeSeparators(ListState& s, std::vector<std::string>& items) {
  for (int i = 1; i <= s.n; ++i)
    if (items[static_cast<std::size_t>(i)] == "-")
      items[static_cast<std::size_t>(i)] = std::string(static_cast<std::size_t>(s.width), kSeparatorChar);
}

// Swaps the three foreground bits with the three background bits and drops the intensity and blink
// bits: 0x1F becomes 0x71.
int ReverseAttr(int attr) { return ((attr & 7) << 4) | ((attr >> 4) & 7); }

std::string Repeat(unsigned char ch, int count) {
  // A negative count would turn into a huge size_t, so it is raised to 0.
  return std::string(static_cast<std::size_t>(std::max(count, 0)), static_cast<char>(ch));
}

// left + middle + right, built by appending.
std::string Framed(char left, const std::string& middle, char right) {
  std::string out(1, left);
  out.append(middle);
  out.push_back(right);
  return out;
}

// Cuts or pads to exactly width characters, so that the right frame column lines up whatever the
// item's length.
std::string Fit(const std::string& text, int width) {
  std::string out = text.substr(0, static_cast<std::size_t>(width));
  out.resize(static_cast<std::size_t>(width), ' ');
  return out;
}

// Keeps the current item visible; true when the offset changed.
bool ScrollIntoView(ListState& s, int current) {
  int old = s.offset;
  if (s.offset > current - 1) s.offset = current - 1;
  if (current > s.offset + s.v) s.offset = current - s.v;
  // Keeps the last page full. With n = 25 and v = 10 the offset stays within 0 to 15; a list
  // shorter than the box has offset 0.
  s.offset = std::clamp(s.offset, 0, std::max(s.n - s.v, 0));
  return s.offset != old;
}

// Expects current to be within the visible rows already, which ScrollIntoView sees to; otherwise
// the computed row would fall outside the box. The remembered highlightRow lets it restore just
// the row that was left.
void UpdateHighlight(ListState& s, int current, const console::ColourSet& colours) {
  const int row = s.f + current - s.offset - 1;
  if (s.highlightRow != 0 && s.highlightRow != row)
    console::PaintAttributes(s.highlightRow, s.L + 1, s.highlightRow, s.L + s.width + 2, colours.Attr3);
  console::PaintAttributes(row, s.L + 1, row, s.L + s.width + 2, colours.Attr5);
  s.highlightRow = row;
  // With fewer than three rows there is no track between the two arrows, so no thumb is drawn.
  if (s.scrollBar && s.v >= 3) {
    // Spreads the items over the track rows f + 1 to l - 1. With f = 6, v = 10 and n = 40, item 1
    // gives row 7, item 20 gives 7 + 140 / 39 = 10, and item 40 gives row 14.
    int t = s.f + 1 + current * (s.v - 3) / std::max(s.n - 1, 1);
    // Needed when a redraw has left fewer items than rows: with v = 10 and n = 2, item 2 would
    // come out 14 rows down.
    t = std::clamp(t, s.f + 1, s.l - 1);
    if (t != s.thumbRow) {
      if (s.thumbRow != 0) console::PrintAt("\xB2", s.thumbRow, s.R, ReverseAttr(colours.Attr2));
      console::PrintAt("\x08", t, s.R, colours.Attr2);
      s.thumbRow = t;
    }
  }
  console::Locate(row, s.L + 2);
}

void RedrawRows(ListState& s, const std::vector<std::string>& items, int current,
                const console::ColourSet& colours) {
  ScrollIntoView(s, current);
  std::vector<std::string> visible;
  for (int i = 1; i <= s.v; ++i) {
    int item = s.offset + i;
    // Rows past the last item get empty text, so that nothing of a longer, earlier list is meant
    // to stay there.
    visible.push_back(item <= s.n ? items[static_cast<std::size_t>(item)] : std::string());
  }
  console::Locate(s.f, s.L + 2);
  console::PrintRows(visible, s.v, 1, s.width, 255);
  UpdateHighlight(s, current, colours);
}

// Makes item the current one, scrolling and redrawing as needed.
void MoveTo(ListState& s, const std::vector<std::string>& items, int& current, int item,
            const console::ColourSet& colours) {
  // The upper bound is at least 1 because clamp needs its bounds in order even when n is 0.
  current = std::clamp(item, 1, std::max(s.n, 1));
  if (ScrollIntoView(s, current))
    RedrawRows(s, items, current, colours);
  else
    UpdateHighlight(s, current, colours);
}

// The nearest item from start in direction dir (+1/-1) that is not a separator, or 0.
int NonSeparator(const ListState& s, const std::vector<std::string>& items, int start, int dir) {
  for (int i = start; i >= 1 && i <= s.n; i += dir)
    if (!ItemIsSeparator(s, items, i)) return i;
  return 0;
}

// After a page move: off a separator, preferring the given direction.
int OffSeparator(const ListState& s, const std::vector<std::string>& items, int item, int dir) {
  if (!ItemIsSeparator(s, items, item)) return item;
  int i = NonSeparator(s, items, item, dir);
  if (i == 0) i = NonSeparator(s, items, item, -dir);
  return i == 0 ? item : i;
}

// Wraps from the first item to the last only when the whole list fits in the box; with a scroll
// bar it stops at the end. When nothing but separators lies above, the target is 0 and the
// highlight stays put.
void StepUp(ListState& s, const std::vector<std::string>& items, int& current, const console::ColourSet& colours) {
  int target;
  if (current <= 1) {
    if (s.scrollBar) return;
    target = NonSeparator(s, items, s.n, -1);
  } else {
    target = NonSeparator(s, items, current - 1, -1);
  }
  if (target != 0) MoveTo(s, items, current, target, colours);
}

void StepDown(ListState& s, const std::vector<std::string>& items, int& current,
              const console::ColourSet& colours) {
  int target;
  if (current >= s.n) {
    if (s.scrollBar) return;
    target = NonSeparator(s, items, 1, 1);
  } else {
    target = NonSeparator(s, items, current + 1, 1);
  }
  if (target != 0) MoveTo(s, items, current, target, colours);
}

// Moves the list by delta items while the highlight keeps its row in the box.
void ShiftPage(ListState& s, const std::vector<std::string>& items, int& current, int newOffset, int dir,
               const console::ColourSet& colours) {
  const int delta = newOffset - s.offset;
  s.offset = newOffset;
  // Moving current by the same delta as the offset keeps its row: from offset 3 to 0, item 8
  // becomes item 5, the fifth row both times. Stepping off a separator may leave the page, and
  // RedrawRows then corrects the offset.
  current = OffSeparator(s, items, std::clamp(current + delta, 1, s.n), dir);
  RedrawRows(s, items, current, colours);
}

void PageUp(ListState& s, const std::vector<std::string>& items, int& current, const console::ColourSet& colours) {
  if (s.offset >= 1) ShiftPage(s, items, current, std::max(s.offset - s.v, 0), -1, colours);
}

void PageDown(ListState& s, const std::vector<std::string>& items, int& current,
              const console::ColourSet& colours) {
  // Goes a full page on only while another full page and more would remain, else to the last full
  // page. With n = 25 and v = 10 the offsets run 0, 10, 15, and a further call changes nothing.
  int newOffset = s.offset + 2 * s.v < s.n ? s.offset + s.v : s.n - s.v;
  if (newOffset != s.offset) ShiftPage(s, items, current, std::max(newOffset, 0), 1, colours);
}

bool FirstLetterMatches(const std::string& item, int key) {
  if (item.empty()) return false;
  unsigned char ch = static_cast<unsigned char>(item[0]);
  // An item that begins with "[" is matched on its third character, so "[ Print" answers to P. A
  // shorter one gets 0, which matches no key that HandleKey passes.
  if (ch == '[') ch = item.size() >= 3 ? static_cast<unsigned char>(item[2]) : 0;
  return ch == std::toupper(key) || ch == std::tolower(key);
}

// The caller sets the place by the text cursor: the top left corner of the frame goes there.
// maxRow is written back with the limit used, 0 standing for the row above the last. Width, count
// and geometry must be known before the screen is saved, and the screen saved before anything is
// drawn.
void DrawList(ListState& s, std::vector<std::string>& items, int& current, int width, int& maxRow,
              const console::ColourSet& colours) {
  int mode, page, pageBytes, rows, cols;
  console::VideoState(mode, page, pageBytes, rows, cols);
  s.screenRows = rows;
  console::MouseLimits(1, 1, rows, 80);

  if (maxRow == 0 || maxRow > rows - 1) maxRow = rows - 1;
  s.width = std::max(width, 1);
  s.n = CountItems(items);
  s.f = console::CursorRow() + 1;
  s.L = console::CursorCol();
  s.l = s.f + s.n - 1;
  s.scrollBar = false;
  // The bottom frame takes row l + 1 and may not pass maxRow. On 25 rows with f = 6 and 30 items,
  // l would be 35; it becomes 23, which gives v = 18, the frame on row 24 and the shadow on row
  // 25.
  if (s.l >= maxRow) {
    s.scrollBar = true;
    s.l = maxRow - 1;
  }
  s.v = std::max(s.l - s.f + 1, 1);
  // Worked out again because v is raised to 1 when no row was left, and f, l and v must agree.
  s.l = s.f + s.v - 1;
  s.R = s.L + s.width + 3;
  s.saveTop = s.f - 1;
  s.saveLeft = s.L;
  s.saveBottom = s.l + 2;
  s.saveRight = s.R + 2;
  console::SaveRect(s.saveTop, s.saveLeft, s.saveBottom, s.saveRight, s.saved);
  s.drawn = true;

  MakeSeparators(s, items);
  if (current <= 0 || current > s.n) current = 1;
  s.offset = 0;
  // A starting item below the first page is shown on the bottom row.
  if (current > s.v) s.offset = current - s.v;
  s.thumbRow = 0;
  s.highlightRow = 0;
  s.pressInside = s.dragging = false;
  s.trackDirection = s.repeatDirection = 0;

  // The pointer is hidden while the box is drawn, so that it neither gets overwritten nor leaves
  // its old cell behind.
  console::MouseHide();
  const std::string horizontal = Repeat(205, s.width + 2);
  console::PrintAt(Framed('\xC9', horizontal, '\xBB'), s.f - 1, s.L, colours.Attr2);
  for (int i = 1; i <= s.v; ++i) {
    const int row = s.f + i - 1, item = s.offset + i;
    console::PrintAt("\xBA", row, s.L, colours.Attr2);
    std::string text = item <= s.n ? items[static_cast<std::size_t>(item)] : std::string();
    console::PrintAt(Framed(' ', Fit(text, s.width), ' '), row, s.L + 1, colours.Attr3);
    if (!s.scrollBar) {
      console::PrintAt("\xBA", row, s.R, colours.Attr2);
    } else {
      const char* ch = row == s.f ? "\x18" : row == s.l ? "\x19" : "\xB2";
      console::PrintAt(ch, row, s.R, ReverseAttr(colours.Attr2));
    }
  }
  console::PrintAt(Framed('\xC8', horizontal, '\xBC'), s.l + 1, s.L, colours.Attr2);
  // The shadow changes attributes and not characters, so the text underneath stays readable.
  console::PaintAttributes(s.f, s.R + 1, s.l + 1, s.R + 2, kShadowAttr);
  console::PaintAttributes(s.l + 2, s.L + 2, s.l + 2, s.R + 2, kShadowAttr);
  console::MouseShow();

  UpdateHighlight(s, current, colours);
}

void RemoveList(ListState& s) {
  // Makes a second removal harmless: the saved cells are put back once for each drawing, never
  // over a screen that has changed since.
  if (!s.drawn) return;
  console::RestoreRect(s.saveTop, s.saveLeft, s.saveBottom, s.saveRight, s.saved);
  s.drawn = false;
  s.pressInside = s.dragging = false;
  console::MouseLimits(1, 1, s.screenRows, 80);
}

std::string KeyText(int key) {
  if (key > 0) return std::string(1, static_cast<char>(key));
  // A key code that is not positive becomes two characters, a zero byte and the negated code, so
  // it cannot be taken for the single character of Enter or Esc.
  return std::string(1, '\0') + static_cast<char>(-key);
}

// One key. Sets result for Enter, Esc and (embedded) keys the list does not use.
void HandleKey(ListState& s, const std::vector<std::string>& items, int& current, int key, bool isEmbedded,
               std::string& result, const console::ColourSet& colours) {
  switch (key) {
    case console::kEnter:
    case console::kEsc:
      result = std::string(1, static_cast<char>(key));
      return;
    case console::kUp: StepUp(s, items, current, colours); return;
    case console::kDown: StepDown(s, items, current, colours); return;
    case console::kPgUp: PageUp(s, items, current, colours); return;
    case console::kPgDn: PageDown(s, items, current, colours); return;
    case console::kHome:
      s.offset = 0;
      current = OffSeparator(s, items, 1, 1);
      RedrawRows(s, items, current, colours);
      return;
    case console::kEnd:
      s.offset = std::max(s.n - s.v, 0);
      current = OffSeparator(s, items, s.n, -1);
      RedrawRows(s, items, current, colours);
      return;
    default: break;
  }
  // Looks for the next item with this first letter, from the one after current, round the end and
  // back to current itself. With n = 5 and current = 4 the order is 5, 1, 2, 3, 4, so repeated
  // presses go through all matches.
  if (key >= 33 && key <= 122) {
    for (int k = 1; k <= s.n; ++k) {
      int i = (current - 1 + k) % s.n + 1;
      if (!ItemIsSeparator(s, items, i) && FirstLetterMatches(items[static_cast<std::size_t>(i)], key)) {
        MoveTo(s, items, current, i, colours);
        break;
      }
    }
    // These keys count as used even when no item matches, so an embedded caller does not receive
    // them.
    return;
  }
  if (isEmbedded) result = KeyText(key);
}

// The right frame column belongs to the box only when it holds the scroll bar; the left one never
// does.
bool InBox(const ListState& s, int row, int col) {
  return row >= s.f - 1 && row <= s.l + 1 && col >= s.L + 1 && col <= (s.scrollBar ? s.R : s.R - 1);
}

bool OnItemRow(const ListState& s, int row, int col) {
  return row >= s.f && row <= s.l && col >= s.L + 1 && col <= s.R - 1;
}

// One auto-repeat step on an arrow or a frame row.
void RepeatStep(ListState& s, const std::vector<std::string>& items, int& current,
                const console::ColourSet& colours) {
  if (s.repeatDirection < 0) {
    // On an arrow the highlight first jumps next to the edge, so that the step lands on the edge
    // row and later steps scroll. With offset 5 and v = 10, item 12 becomes 7 and the step up
    // makes it 6, the first visible item.
    if (s.repeatOnArrow && current > s.offset + 1) current = std::min(current, s.offset + 2);
    StepUp(s, items, current, colours);
  } else {
    if (s.repeatOnArrow && current < s.offset + s.v) current = std::max(current, s.offset + s.v - 1);
    StepDown(s, items, current, colours);
  }
}

void StartRepeat(ListState& s, const std::vector<std::string>& items, int& current, int row, int dir, bool arrow,
                 const console::ColourSet& colours) {
  s.repeatDirection = dir;
  s.repeatOnArrow = arrow;
  s.repeatRow = row;
  // The first step comes at once, the second after the longer delay and the rest at the short
  // interval, so a brief click moves by one item.
  s.repeatNext = console::TickCount() + kRepeatDelayTicks;
  RepeatStep(s, items, current, colours);
}

void PollMouse(ListState& s, const std::vector<std::string>& items, int& current, bool isEmbedded,
               std::string& result, const console::ColourSet& colours) {
  if (!console::MousePresent()) return;
  std::string driverState(static_cast<std::size_t>(console::MouseStateSize()), '\0');
  // Taken before the presses are read, because reading them uses them up; a press outside the box
  // can then be given back.
  if (isEmbedded) console::SaveMouseState(driverState);

  // The presses since the last poll; without one, the pointer and buttons as they are.
  int status = 0, count = 0, px = 0, py = 0;
  console::MousePresses(1, status, count, px, py);
  int x = px, y = py, buttons = status;
  if (count == 0) {
    console::MouseState(x, y, buttons);
    buttons |= status;  // a press latched since the last poll counts as held
  }
  // Pixels count from 0 and cells from 1: x = 79 lies in column 10.
  const int pointerRow = y / kCellHeight + 1, pointerCol = x / kCellWidth + 1;

  // The right button acts as Esc wherever the pointer is.
  if (buttons & 2) {
    result.assign(1, '\x1b');
    return;
  }

  if (count > 0) {
    const int row = py / kCellHeight + 1, col = px / kCellWidth + 1;
    if (InBox(s, row, col)) {
      s.pressInside = true;
      s.dragging = false;
      s.trackDirection = s.repeatDirection = 0;
      // The pointer is held inside the box until the release, so the gesture ends where the list
      // can judge it.
      console::MouseLimits(s.f - 1, s.L + 1, s.l + 1, s.scrollBar ? s.R : s.R - 1);
      if (s.scrollBar && col == s.R && row > s.f && row < s.l) {
        if (row == s.thumbRow) {
          s.dragging = true;
          s.dragRow = row;
          // While the thumb is dragged the pointer can move only along the track, between the
          // arrows.
          console::MouseLimits(s.f + 1, s.R, s.l - 1, s.R);
        } else {
          s.trackDirection = row > s.thumbRow ? 1 : -1;
        }
      } else if (s.scrollBar && col == s.R && row == s.f) {
        StartRepeat(s, items, current, row, -1, true, colours);
      } else if (s.scrollBar && col == s.R && row == s.l) {
        StartRepeat(s, items, current, row, 1, true, colours);
      } else if (s.scrollBar && row == s.f - 1) {
        StartRepeat(s, items, current, row, -1, false, colours);
      } else if (s.scrollBar && row == s.l + 1) {
        StartRepeat(s, items, current, row, 1, false, colours);
      } else if (OnItemRow(s, row, col)) {
        int item = s.offset + row - s.f + 1;
        if (item <= s.n && !ItemIsSeparator(s, items, item)) MoveTo(s, items, current, item, colours);
      }
    } else if (isEmbedded) {
      console::RestoreMouseState(driverState);  // the caller reads this press
    }
  }

  // A gesture counts only when its press began in the box; holding or releasing a button pressed
  // elsewhere does nothing here.
  if (!s.pressInside) return;
  const bool held = (buttons & 1) != 0;

  if (held) {
    if (s.dragging) {
      int t = std::clamp(pointerRow, s.f + 1, s.l - 1);
      if (t != s.dragRow) {
        s.dragRow = t;
        // The reverse of the thumb formula in UpdateHighlight. With f = 6, v = 10 and n = 40, row
        // 10 gives 3 * 39 / 7 + 1 = 17, and item 17 puts the thumb on row 10 again. Without the +
        // 1 the rounding could draw it a row above the pointer.
        current = (t - s.f - 1) * (s.n - 1) / std::max(s.v - 3, 1) + 1;
        current = std::clamp(current, 1, s.n);
        // The chosen item becomes the top row, except near the end, where the last page stays
        // full.
        s.offset = std::min(current - 1, s.n - s.v);
        RedrawRows(s, items, current, colours);
      }
    } else if (s.repeatDirection != 0) {
      // Leaving the arrow or frame row only pauses the repeat; it goes on when the pointer returns
      // with the button still down.
      const bool stillThere =
          pointerRow == s.repeatRow && (s.repeatOnArrow ? pointerCol == s.R : InBox(s, pointerRow, pointerCol));
      if (stillThere) {
        const std::int32_t now = console::TickCount();
        if (now - s.repeatNext >= 0) {
          RepeatStep(s, items, current, colours);
          // Timed from now and not from the moment the step was due, so a late poll is not
          // followed by a burst of steps.
          s.repeatNext = now + kRepeatEveryTicks;
        }
      }
    } else if (s.trackDirection == 0 && OnItemRow(s, pointerRow, pointerCol)) {
      // With the button held over the items, the highlight follows the pointer and passes over
      // separators.
      int item = s.offset + pointerRow - s.f + 1;
      if (item <= s.n && item != current && !ItemIsSeparator(s, items, item))
        MoveTo(s, items, current, item, colours);
    }
    return;
  }

  // Released.
  if (s.trackDirection > 0) {
    PageDown(s, items, current, colours);
  } else if (s.trackDirection < 0) {
    PageUp(s, items, current, colours);
  } else if (!s.dragging && s.repeatDirection == 0 && OnItemRow(s, pointerRow, pointerCol)) {
    int item = s.offset + pointerRow - s.f + 1;
    if (item <= s.n && !ItemIsSeparator(s, items, item)) {
      if (item != current) MoveTo(s, items, current, item, colours);
      const std::int32_t now = console::TickCount();
      // Two releases less than 6 ticks apart make a double click: ticks 100 and 105 do, 100 and
      // 106 do not.
      if (s.haveRelease && now - s.lastReleaseTick < kDoubleClickTicks) {
        result.assign(1, '\r');
        // The item of the first click is the one chosen, even if the pointer slipped to a
        // neighbour before the second.
        MoveTo(s, items, current, s.lastReleaseItem, colours);
        // Forgets the pair, so that a third quick click starts a new one.
        s.haveRelease = false;
      } else {
        s.haveRelease = true;
        s.lastReleaseTick = now;
        s.lastReleaseItem = current;
      }
    }
  }
  s.pressInside = s.dragging = false;
  s.trackDirection = s.repeatDirection = 0;
  console::MouseLimits(1, 1, s.screenRows, 80);
}

// One pass: the keyboard once, then the mouse once.
void Poll(ListState& s, const std::vector<std::string>& items, int& current, bool isEmbedded, std::string& result,
          const console::ColourSet& colours) {
  result.clear();
  const int key = console::ReadKeyNoWait();
  if (key != 0) {
    HandleKey(s, items, current, key, isEmbedded, result, colours);
    // A key that gives a result ends the pass, so the mouse cannot replace it before the caller
    // has seen it.
    if (!result.empty()) return;
  }
  PollMouse(s, items, current, isEmbedded, result, colours);
}

bool Ended(const std::string& result) { return result == "\r" || result == "\x1b"; }

}  // namespace

int PickList(std::vector<std::string>& items, int& current, int width, int& maxRow, std::string& result,
             int& mode, const console::ColourSet& colours) {
  result.clear();
  if (mode == kPickModal) {
    // A state of its own lets a modal list run while an embedded one is on the screen, without
    // disturbing it.
    ListState s;
    if (CountItems(items) == 0) {  // nothing to choose from
      result.assign(1, '\x1b');
      return 0;
    }
    DrawList(s, items, current, width, maxRow, colours);
    do {
      Poll(s, items, current, false, result, colours);
    } while (!Ended(result));
    RemoveList(s);
    console::SetCursorVisible(true);
    return 0;
  }

  ListState& s = embedded;
  switch (mode) {
    case kPickDraw:
    case kPickClosed:
      // An old box has to go first, or its cells would be saved as the background of the new one.
      RemoveList(s);
      if (CountItems(items) == 0) {
        result.assign(1, '\x1b');
        mode = kPickClosed;
        return 0;
      }
      DrawList(s, items, current, width, maxRow, colours);
      mode = kPickContinue;
      return 0;
    case kPickRedraw:
      if (!s.drawn) return 0;
      // Only the count and the texts are taken afresh. The box keeps the size and the scroll bar
      // it was drawn with.
      s.n = CountItems(items);
      if (s.n == 0) return 0;
      MakeSeparators(s, items);
      if (current <= 0 || current > s.n) current = 1;
      RedrawRows(s, items, current, colours);
      mode = kPickContinue;
      return 0;
    case kPickContinue:
      if (!s.drawn) return 0;
      Poll(s, items, current, true, result, colours);
      // The box stays on the screen after Enter or Esc. It goes when the caller asks for
      // kPickClose, while a call with the mode left at kPickClosed draws the list anew.
      if (Ended(result)) mode = kPickClosed;
      return 0;
    case kPickClose:
      RemoveList(s);
      return 0;
    default:
      return 0;
  }
}

}  // namespace kalmira::forms
