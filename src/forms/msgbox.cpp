/*
 * Draws a framed, word-wrapped box over the console screen and later puts the covered screen back.
 * MessageBox first saves the rows it will cover into the file-wide box, then draws the frame, the
 * text and two strips beside it; a call with an empty text restores those rows. Only one box is
 * remembered, and AskYesNo draws through the same state.
 */
#include "forms/msgbox.h"

#include <algorithm>
#include <string>
#include <vector>

#include "console/input.h"

namespace kalmira::forms {

namespace {

constexpr int kMaxLines = 23;

struct BoxState {
  bool shown = false;
  int top = 0;
  int lastSavedRow = 0;
  std::vector<console::Cell> saved;
} box;

// Breaks text at blanks so that no line is longer than width; the blank at each break
// is dropped. Positions are 1-based as in the wrapping rule.
std::vector<std::string> WrapText(std::string_view text, int width) {
  std::vector<std::string> lines;
  const int length = static_cast<int>(text.size());
  auto at = [&](int pos) { return text[static_cast<std::size_t>(pos - 1)]; };
  int start = 1;
  int end;
  do {
    end = start + width;
    while (end <= length && end > start && at(end) != ' ') --end;
    int last = std::min(end - 1, length);
    // Lines past kMaxLines are dropped, while the loop still runs on to the end of the text.
    if (static_cast<int>(lines.size()) < kMaxLines)
      lines.emplace_back(last >= start ? text.substr(static_cast<std::size_t>(start - 1),
                                                     static_cast<std::size_t>(last - start + 1))
                                       : std::string_view{});
    start = end + 1;
  } while (end < length);
  return lines;
}

}  // namespace

int MessageBox(std::string_view text, int width, const console::ColourSet& colours) {
  using namespace console;
  const int length = static_cast<int>(text.size());
  if (text.empty()) {
    if (box.shown) {
      RestoreRect(box.top, 1, box.lastSavedRow, kCols, box.saved);
      box.shown = false;
    }
    return length;
  }

  // The frame needs four columns besides the text and the strip to its right two more, hence kCols
  // - 6.
  width = std::clamp(width, 1, kCols - 6);
  const int top = CursorRow();
  const std::vector<std::string> lines = WrapText(text, width);
  const int n = static_cast<int>(lines.size());

  box.top = top;
  // With top 5 and three lines the lower frame edge is row 9 and the strip below it row 10, so
  // rows 5 to 10 are saved. Saving has to come before the first PrintAt, or the box would save
  // itself.
  box.lastSavedRow = std::min(std::min(top + n + 1, 24) + 1, kRows);
  SaveRect(box.top, 1, box.lastSavedRow, kCols, box.saved);

  const int boxWidth = width + 4;
  const int left = 40 - boxWidth / 2;
  const std::string bar(static_cast<std::size_t>(width + 2), static_cast<char>(205));
  const std::string blanks(static_cast<std::size_t>(width + 2), ' ');

  PrintAt("\xC9" + bar + "\xBB", top, left, colours.Attr2);
  for (int i = 1; i <= n; ++i) {
    PrintAt("\xBA" + blanks + "\xBA", top + i, left, colours.Attr2);
    PrintAt(lines[static_cast<std::size_t>(i - 1)], top + i, left + 2, colours.Attr3);
  }
  PrintAt("\xC8" + bar + "\xBC", top + n + 1, left, colours.Attr2);

  PaintAttributes(top + 1, left + boxWidth, top + n + 1, left + boxWidth + 1, 8);
  PaintAttributes(top + n + 2, left + 2, top + n + 2, left + boxWidth + 1, 8);
  box.shown = true;
  return length;
}

bool AskYesNo(std::string_view text, int width, int yRow, int yCol, const console::ColourSet& colours) {
  MessageBox(text, width, colours);
  int row = 0, col = 0;
  const int code = console::WaitKeyOrClick(row, col);
  return code == 'Y' || code == 'y' || (code == console::kLeftButton && row == yRow && col == yCol);
}

}  // namespace kalmira::forms
