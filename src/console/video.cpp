// Screen output on the video memory: text, attributes, boxes, saved rectangles, row
// blocks and the scrolling text window. Every write is clipped to the 80x25 screen.
#include "console/video.h"

#include <algorithm>

namespace kalmira::console {

namespace {

bool OnScreen(int row, int col) { return row >= 1 && row <= kRows && col >= 1 && col <= kCols; }

// Writes one character with attr (255 keeps the cell's attribute).
void PutChar(int row, int col, std::uint8_t ch, int attr) {
  // The clipping for the callers that do not limit their coordinates themselves, such as DrawBox
  // and PrintRows.
  if (!OnScreen(row, col)) return;
  Cell& cell = CellAt(row, col);
  std::uint8_t a = attr == 255 ? CellAttr(cell) : static_cast<std::uint8_t>(attr);
  cell = MakeCell(ch, a);
}

// The text window, 0-based as the window routines keep it.
struct TextWindow {
  // All four edges are inclusive, and the window starts out as the whole screen.
  int top = 0, left = 0, bottom = kRows - 1, right = kCols - 1;
  int row = 0, col = 0;
} window;

// Pulls the window's own position inside its edges, then moves the text cursor there. The + 1
// turns the 0-based position into the 1-based one Locate takes.
void ClampWindowCursor() {
  window.row = std::clamp(window.row, window.top, window.bottom);
  window.col = std::clamp(window.col, window.left, window.right);
  Locate(window.row + 1, window.col + 1);
}

}  // namespace

// Moves the text cursor only; the window routines go on from their own row and col.
void Locate(int row, int col) {
  Video().cursorRow = std::clamp(row, 1, kRows);
  Video().cursorCol = std::clamp(col, 1, kCols);
}
void SetCursorVisible(bool visible) { Video().cursorVisible = visible; }
void SetCursorShape(int start, int stop) {
  Video().cursorStart = start;
  Video().cursorStop = stop;
}
int CursorRow() { return Video().cursorRow; }
int CursorCol() { return Video().cursorCol; }

// Text running past column 80 goes on in the next row. The cursor itself does not move, so a
// second call overwrites the first.
void PrintAtCursor(std::string_view text, int attr) {
  int offset = (CursorRow() - 1) * kCols + (CursorCol() - 1);
  for (unsigned char ch : text) {
    if (offset >= kRows * kCols) break;  // past the last cell of the page
    PutChar(offset / kCols + 1, offset % kCols + 1, ch, attr);
    ++offset;
  }
}

void PrintAt(std::string_view text, int row, int col, int attr) {
  if (row < 1 || row > kRows) return;
  int offset = (row - 1) * kCols + (col - 1);
  for (unsigned char ch : text) {
    if (offset >= kRows * kCols) break;
    // A col below 1 can start the text before the first cell. Those characters are dropped but
    // still counted: at row 1, col -1 the third character lands in column 1.
    if (offset >= 0) PutChar(offset / kCols + 1, offset % kCols + 1, ch, attr);
    ++offset;
  }
}

// Characters stay as they are. Here 255 is stored like other attributes; it does not mean "keep"
// as it does in PutChar.
void PaintAttributes(int top, int left, int bottom, int right, int attr) {
  for (int r = std::max(top, 1); r <= std::min(bottom, kRows); ++r)
    for (int c = std::max(left, 1); c <= std::min(right, kCols); ++c)
      CellAt(r, c) = MakeCell(CellChar(CellAt(r, c)), static_cast<std::uint8_t>(attr));
}

// Draws only the frame and leaves the inside alone. Styles 1 to 4 pick CP437 line characters:
// single, double, double horizontal with single vertical, and the reverse. Another style is itself
// the character for the whole frame, so 42 draws it in asterisks.
void DrawBox(int top, int left, int bottom, int right, int style, int attr) {
  // horizontal, vertical, top left, top right, bottom left, bottom right
  std::uint8_t h, v, tl, tr, bl, br;
  switch (style) {
    case 1: h = 196, v = 179, tl = 218, tr = 191, bl = 192, br = 217; break;
    case 2: h = 205, v = 186, tl = 201, tr = 187, bl = 200, br = 188; break;
    case 3: h = 205, v = 179, tl = 213, tr = 184, bl = 212, br = 190; break;
    case 4: h = 196, v = 186, tl = 214, tr = 183, bl = 211, br = 189; break;
    default: h = v = tl = tr = bl = br = static_cast<std::uint8_t>(style); break;
  }
  PutChar(top, left, tl, attr);
  for (int c = left + 1; c < right; ++c) PutChar(top, c, h, attr);
  PutChar(top, right, tr, attr);
  for (int r = top + 1; r < bottom; ++r) {
    PutChar(r, left, v, attr);
    PutChar(r, right, v, attr);
  }
  PutChar(bottom, left, bl, attr);
  for (int c = left + 1; c < right; ++c) PutChar(bottom, c, h, attr);
  PutChar(bottom, right, br, attr);
}

// Positions off the screen are stored as 0, so the buffer has one cell for each position of the
// rectangle. RestoreRect counts the same way and needs the same corners to put the cells back in
// place.
void SaveRect(int top, int left, int bottom, int right, std::vector<Cell>& buffer) {
  buffer.clear();
  for (int r = top; r <= bottom; ++r)
    for (int c = left; c <= right; ++c) buffer.push_back(OnScreen(r, c) ? CellAt(r, c) : Cell{0});
}

void RestoreRect(int top, int left, int bottom, int right, const std::vector<Cell>& buffer) {
  std::size_t i = 0;
  for (int r = top; r <= bottom; ++r)
    for (int c = left; c <= right; ++c, ++i) {
      // A buffer shorter than the rectangle restores what it holds and leaves the remaining cells
      // alone.
      if (i >= buffer.size()) return;
      if (OnScreen(r, c)) CellAt(r, c) = buffer[i];
    }
}

// Rows longer than the space right of the cursor are cut at column 80, not wrapped as in
// PrintAtCursor. The cursor stays where it was.
void PrintRows(std::span<const std::string> rows, int count, int start, int width, int attr) {
  int row = CursorRow(), col = CursorCol();
  for (int i = 0; i < count && i < static_cast<int>(rows.size()); ++i, ++row) {
    if (row > kRows) break;
    const std::string& text = rows[i];
    for (int k = 0; k < width; ++k) {
      std::size_t pos = static_cast<std::size_t>(start - 1 + k);
      // Positions outside the text print as blanks, which wipes what stood there: "ABCDE" from
      // start 3 at width 4 gives "CDE" and a blank. The sign is tested on the int, because a
      // negative value turns huge in pos.
      unsigned char ch = start - 1 + k >= 0 && pos < text.size() ? text[pos] : ' ';
      PutChar(row, col + k, ch, attr);
    }
  }
}

// Bit 16 of fg moves to bit 128 of the attribute, and bg keeps three bits. Colours 30 on 1 give
// 128 + 14 + 16 = 158, which AttrToColor splits back into 30 and 1.
int ColorToAttr(int fg, int bg) { return (fg & 16) * 8 + (fg & 15) + (bg & 7) * 16; }

void AttrToColor(int attr, int& fg, int& bg) {
  fg = (attr & 15) + (attr & 128) / 8;
  bg = (attr & 112) / 16;
}

// The mode follows the terminal alone; the "/B" switch does not change it.
void VideoState(int& mode, int& page, int& pageBytes, int& rows, int& cols) {
  mode = MonochromeController() ? 7 : 3;
  page = 0;
  pageBytes = 4096;
  rows = kRows;
  cols = kCols;
}

void SetTextWindow(int top, int left, int bottom, int right) {
  // Corners off the screen are pulled onto it; an inverted window shrinks to its top left.
  window.top = std::clamp(top, 1, kRows) - 1;
  window.left = std::clamp(left, 1, kCols) - 1;
  // Keeping bottom at or below top on the screen, and right not left of left, gives std::clamp in
  // ClampWindowCursor the ordered bounds it requires. Top 5 with bottom 3 becomes the single row
  // 5.
  window.bottom = std::max(std::clamp(bottom, 1, kRows) - 1, window.top);
  window.right = std::max(std::clamp(right, 1, kCols) - 1, window.left);
  ClampWindowCursor();
}

// With attr 255 the cells turn blank but keep their attributes, as PutChar does the writing.
void ClearTextWindow(int attr) {
  for (int r = window.top; r <= window.bottom; ++r)
    for (int c = window.left; c <= window.right; ++c) PutChar(r + 1, c + 1, ' ', attr);
  window.row = window.top;
  window.col = window.left;
  ClampWindowCursor();
}

// Row and col count from 1 at the window's top left; a position outside the window is pulled to
// its nearest edge.
void LocateInWindow(int row, int col) {
  window.row = window.top + row - 1;
  window.col = window.left + col - 1;
  ClampWindowCursor();
}

// Starts at the window's own position, not at the text cursor. Each byte fills a cell; line ends
// and other control codes get no special treatment.
void WriteInWindow(std::string_view text, int attr) {
  for (unsigned char ch : text) {
    PutChar(window.row + 1, window.col + 1, ch, attr);
    // The wrap comes right after the last column is filled, so writing the window's bottom right
    // cell scrolls at once and leaves an empty bottom row.
    if (++window.col > window.right) {
      window.col = window.left;
      if (++window.row > window.bottom) {
        window.row = window.bottom;
        // Going from the top down reads each row before it is overwritten: in a three-row window 2
        // goes to 1, then 3 to 2, and row 3 is blanked below.
        for (int r = window.top; r < window.bottom; ++r)
          for (int c = window.left; c <= window.right; ++c) CellAt(r + 1, c + 1) = CellAt(r + 2, c + 1);
        for (int c = window.left; c <= window.right; ++c) PutChar(window.bottom + 1, c + 1, ' ', attr);
      }
    }
  }
  ClampWindowCursor();
}

// Leaves the text window's edges and its own position unchanged; only the text cursor goes home.
void ClearScreen(int attr) {
  for (Cell& cell : Video().cells) cell = MakeCell(' ', static_cast<std::uint8_t>(attr));
  Locate(1, 1);
}

}  // namespace kalmira::console
