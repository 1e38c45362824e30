// The form message window and the button press feedback.
#include "forms/formmsg.h"

#include <algorithm>
#include <vector>

#include "console/input.h"
#include "console/video.h"

namespace kalmira::forms {

namespace {

constexpr int kMaxLineWidth = 64;
constexpr int kMaxLines = 4;
constexpr int kShadowAttr = 8;

// Holds the box rectangle without its shadow, and the cells that lay under box and shadow
// together. One instance serves the whole program, so opening and removing in separate calls work
// on the same state.
struct MessageWindow {
  bool shown = false;
  int top = 0, left = 0, bottom = 0, outerWidth = 0;
  std::vector<console::Cell> saved;
} window;

// Does nothing when no window is shown, so ShowFormMessage can call it without checking first.
void RemoveWindow() {
  if (!window.shown) return;
  console::MouseHide();
  // The shadow lies one row below and two columns right of the box, so this rectangle must stay
  // equal to the one ShowFormMessage saved.
  console::RestoreRect(window.top, window.left, window.bottom + 1, window.left + window.outerWidth + 1,
                       window.saved);
  console::MouseShow();
  window.shown = false;
}

}  // namespace

// Positions s, e and p count from 1. The line end e starts w characters after s and is pulled back
// to a carriage return or blank, which the next line skips. Two carriage returns in a row give an
// empty line; text after the fourth line is dropped.
std::vector<std::string> WrapFormMessage(std::string_view text) {
  std::vector<std::string> lines;
  const int length = static_cast<int>(text.size());
  if (length == 0) return lines;
  const int w = std::min(kMaxLineWidth, length);
  auto at = [&](int p) { return text[static_cast<std::size_t>(p - 1)]; };
  auto part = [&](int from, int to) {  // 1-based, inclusive; empty when to < from
    return to < from ? std::string() : std::string(text.substr(from - 1, to - from + 1));
  };

  int s = 1;
  bool more = true;
  while (more && static_cast<int>(lines.size()) < kMaxLines) {
    int e = s + w;
    bool byReturn = false;
    for (int p = s; p < e && p <= length; ++p)
      if (at(p) == '\r') {
        e = p;
        byReturn = true;
        break;
      }
    if (!byReturn) {
      const int first = e;
      while (e < length && e > s && at(e) != ' ') --e;
      // With 70 characters and no blank, e runs from 65 back to 1, the line takes 1 to 64 and the
      // next pass starts at 65. Without this case the line would be empty and the character at s
      // lost.
      if (e == s && first < length) {
        // A run of more than a line's width without a blank: cut it at the width.
        int end = s + w - 1;
        lines.push_back(part(s, end));
        s = end + 1;
        more = end < length;
        continue;
      }
    }
    if (!byReturn && e >= length) {
      lines.push_back(part(s, length));
    } else {
      lines.push_back(part(s, e - 1));  // the blank or carriage return at e is dropped
    }
    s = e + 1;
    // A carriage return as the last character leaves e equal to length, so no empty line follows
    // it.
    more = e < length;
  }
  return lines;
}

void ShowFormMessage(std::string_view text) {
  if (text.empty()) {
    RemoveWindow();
    return;
  }
  RemoveWindow();  // one window at a time; never lose the screen under the first

  const bool mono = console::DisplayMonochrome();
  const int frameAttr = mono ? 112 : 49;
  const int textAttr = mono ? 112 : 63;

  std::vector<std::string> lines = WrapFormMessage(text);
  const int count = static_cast<int>(lines.size());
  int inner = 0;
  for (const std::string& line : lines) inner = std::max(inner, static_cast<int>(line.size()));

  int mode, page, pageBytes, rows, cols;
  console::VideoState(mode, page, pageBytes, rows, cols);

  const int cursorRow = console::CursorRow();
  int top = cursorRow + 1;
  const int outer = inner + 2;
  const int left = 40 - outer / 2;
  int bottom = top + count + 1;
  // Moves the window above the cursor. With the cursor on row 23 of 25 and two lines, top 24 and
  // bottom 27 become 18 and 21, and the shadow takes row 22, just clear of the cursor row.
  if (bottom >= rows) {
    top = top - count - 4;
    bottom = top + count + 1;
  }

  window.top = top;
  window.left = left;
  window.bottom = bottom;
  window.outerWidth = outer;
  console::SaveRect(top, left, bottom + 1, left + outer + 1, window.saved);

  console::MouseHide();
  console::DrawBox(top, left, bottom, left + outer - 1, 1, frameAttr);
  for (int i = 0; i < count; ++i) {
    std::string line = lines[static_cast<std::size_t>(i)];
    line.resize(static_cast<std::size_t>(inner), ' ');
    console::PrintAt(line, top + 1 + i, left + 1, textAttr);
  }
  console::MouseShow();

  console::PaintAttributes(top + 1, left + outer, bottom, left + outer + 1, kShadowAttr);
  console::PaintAttributes(bottom + 1, left + 2, bottom + 1, left + outer + 1, kShadowAttr);
  window.shown = true;
}

bool FormMessageShown() { return window.shown; }

void PressButton(const FieldDef& button) {
  const int row = button.Row, left = button.LeftCol, right = button.RightCol;
  if (row < 1 || row > console::kRows || right < left) return;
  std::vector<console::Cell> saved;
  console::SaveRect(row, left, row, right, saved);

  // The change is made on a copy, because the untouched cells are needed to put the button back.
  std::vector<console::Cell> pressed = saved;
  for (console::Cell& cell : pressed) cell = console::PressedButtonCell(cell);

  console::RestoreRect(row, left, row, right, pressed);
  // The pause comes before the wait, so a click that is already released still shows the press.
  console::PauseTicks(2);
  console::WaitButtonsUp();
  console::RestoreRect(row, left, row, right, saved);
}

}  // namespace kalmira::forms
