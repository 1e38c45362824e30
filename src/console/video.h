// The 80x25 text screen: video memory, text cursor and the screen-output routines.
// Everything above the platform layer draws into this memory; the platform brings it
// to the terminal whenever the program waits.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kalmira::console {

inline constexpr int kRows = 25;
inline constexpr int kCols = 80;

// One cell: low byte the CP437 character, high byte the attribute.
using Cell = std::uint16_t;

inline constexpr Cell MakeCell(std::uint8_t ch, std::uint8_t attr) {
  return static_cast<Cell>(ch | (attr << 8));
}
inline constexpr std::uint8_t CellChar(Cell c) { return static_cast<std::uint8_t>(c & 0xFF); }
inline constexpr std::uint8_t CellAttr(Cell c) { return static_cast<std::uint8_t>(c >> 8); }

struct VideoMemory {
  Cell cells[kRows * kCols] = {};
  int cursorRow = 1;          // 1-based
  int cursorCol = 1;
  bool cursorVisible = false;
  int cursorStart = 6;        // scan lines of the cursor shape (0..7 on colour, 0..13 on mono)
  int cursorStop = 7;
};

// The one display page.
VideoMemory& Video();

// Cell of row, col (1-based); callers keep row/col in range.
inline Cell& CellAt(int row, int col) { return Video().cells[(row - 1) * kCols + (col - 1)]; }

// The colour set built at start-up and passed to every screen.
struct ColourSet {
  int DisplayKind = 0;
  int Attr1 = 112, Attr2 = 113, Attr3 = 112, Attr4 = 30, Attr5 = 31, Attr6 = 64, Attr7 = 30, Attr8 = 7;
};

// Display facts. The platform fixes whether the terminal has colours; the shell adds "/B".
int DetectDisplay();                 // 7 on a colour terminal, 1 without colours or with NO_COLOR
bool MonochromeController();         // the terminal shows no colours (or NO_COLOR is set)
void SetMonochromeSwitch(bool on);   // "/B" given on the command line
bool MonochromeSwitch();
bool DisplayMonochrome();            // either of the two above

// Text cursor (the hardware cursor of the active page).
void Locate(int row, int col);
void SetCursorVisible(bool visible);
void SetCursorShape(int start, int stop);
int CursorRow();
int CursorCol();

void PrintAtCursor(std::string_view text, int attr);
void PrintAt(std::string_view text, int row, int col, int attr);
void PaintAttributes(int top, int left, int bottom, int right, int attr);
void DrawBox(int top, int left, int bottom, int right, int style, int attr);
void SaveRect(int top, int left, int bottom, int right, std::vector<Cell>& buffer);
void RestoreRect(int top, int left, int bottom, int right, const std::vector<Cell>& buffer);
// Row i (from the cursor down) shows characters start..start+width-1 (1-based) of rows[i].
void PrintRows(std::span<const std::string> rows, int count, int start, int width, int attr);
int ColorToAttr(int fg, int bg);
void AttrToColor(int attr, int& fg, int& bg);
void VideoState(int& mode, int& page, int& pageBytes, int& rows, int& cols);

// Text window.
void SetTextWindow(int top, int left, int bottom, int right);
void ClearTextWindow(int attr);
void LocateInWindow(int row, int col);
void WriteInWindow(std::string_view text, int attr);

// Clears the whole screen to blanks in attr and puts the cursor at the top left.
void ClearScreen(int attr);

}  // namespace kalmira::console
