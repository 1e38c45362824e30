// The framed, scrolling list box of the catalogue listings and line windows: a double
// frame, one text row per entry, a selection bar, and a scroll bar with arrows and a
// diamond thumb when the entries do not fit. Each screen gives its own geometry, row
// texts and button row; the box handles moving, searching and the mouse, and hands
// every other key back.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "console/video.h"

namespace kalmira::forms {

struct ListButton {
  int left = 0, right = 0;  // columns on row 25
  int code = 0;             // the key it stands for
};

struct ListBox {
  // Geometry.
  int frameRow = 4;     // row of the top frame; entries from the row below
  int leftCol = 2;      // column of the left frame
  int innerWidth = 76;  // columns between the frame characters
  int maxRows = 18;     // entries shown at most; more entries get a scroll bar
  int textIndent = 2;   // entry text starts this many columns right of the left frame
  std::string bottomFrame;  // the bottom frame row when not plain "╚═...═╝"
  std::vector<ListButton> buttons;  // row-25 buttons, shown pressed when clicked

  // Contents: n entries, numbered from 1.
  std::int32_t count = 0;
  std::function<std::string(std::int32_t)> rowText;      // text printed from leftCol + textIndent
  std::function<unsigned char(std::int32_t)> searchChar;  // first character for the search

  // State.
  std::int32_t selected = 1;
  std::int32_t top = 0;   // entries above the first shown row
  int rows = 0;           // rows shown
  bool scrollBar = false;
  int thumbRow = 0;       // 0 = not drawn yet
  int barRow = 0;         // row painted as selected, 0 = none
  std::int32_t lastClickTick = -1000;  // tick of the last click on the list
  std::vector<console::Cell> saved;  // the screen under the box
};

int FirstListRow(const ListBox& box);
int LastListRow(const ListBox& box);
int ScrollColumn(const ListBox& box);
int ScrollAttr(const console::ColourSet& colours);

// Computes the geometry for the count, clamps the selection (0 or above n gives 1 with
// top 0), places top so that the selected entry is the top row where possible, saves
// the area and draws the frame, the rows, the bar and the scroll bar.
void OpenListBox(ListBox& box, const console::ColourSet& colours);
// Rewrites the rows from top + 1 and the selection bar and thumb.
void DrawListRows(ListBox& box, const console::ColourSet& colours);
void UpdateListSelection(ListBox& box, const console::ColourSet& colours);
// Restores the screen under the box.
void CloseListBox(ListBox& box);

// Handles one input code: moving keys, the first-letter search and the mouse are done
// here (returns 0); any other key is returned, as are Enter for a double click, Esc for
// the right button and a clicked button's code.
int HandleListInput(ListBox& box, int code, int row, int col, const console::ColourSet& colours);

// Waits for input until a code comes back from HandleListInput.
int RunListBox(ListBox& box, const console::ColourSet& colours);

// A bottom frame row "╚═…═╝" with caption in its middle (an odd column goes to the left).
std::string CaptionedBottomFrame(int innerWidth, std::string_view caption);

// The box of a picker that opens below the cursor: its top frame on the cursor row at
// leftCol, entries on the rows above maxRow (one at least), and Esc as its one button
// (columns 36-45 of row 25).
ListBox PickerBelowCursor(int leftCol, int innerWidth, int maxRow);
// Runs a picker's open box until Enter or Esc comes back (function keys are ignored)
// and returns which.
int RunPicker(ListBox& box, const console::ColourSet& colours);

// Moving, exposed for the screens' own keys.
void ListUp(ListBox& box);
void ListDown(ListBox& box);
void ListPageUp(ListBox& box);
void ListPageDown(ListBox& box);
void ListHome(ListBox& box);
void ListEnd(ListBox& box);
bool ListSearch(ListBox& box, int code);

}  // namespace kalmira::forms
