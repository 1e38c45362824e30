// VERTMENU: the pick list. A vertical list of texts in a framed, shadowed box at the
// text cursor, chosen from with the keyboard or the mouse (click, drag, double click,
// scroll bar with arrows and thumb). It runs modally or as a polled control embedded in
// a larger screen.
#pragma once

#include <string>
#include <vector>

#include "console/video.h"

namespace kalmira::forms {

// Modes of PickList.
inline constexpr int kPickModal = 0;     // returns only with Enter or Esc; the box is removed
inline constexpr int kPickDraw = 1;      // embedded: draw the box and return
inline constexpr int kPickRedraw = 2;    // embedded: rewrite the rows after the items changed
inline constexpr int kPickContinue = 3;  // embedded: one poll of keyboard and mouse
inline constexpr int kPickClosed = 4;    // set by the list: Enter or Esc ended it, box still drawn
inline constexpr int kPickClose = 5;     // remove an embedded list's box

// items are used from index 1 (the count is the index of the last non-empty text); an
// item "-" becomes a separator row. current is the highlighted item (1-based). maxRow is
// the lowest row the bottom frame may take (0: the screen's last row - 1). result gets
// the key that ended the call: "\r" or "\x1b", in embedded mode also any key the list
// does not use (one character, or "\0" and the scan code for a key without one), or ""
// when nothing happened. Returns 0.
int PickList(std::vector<std::string>& items, int& current, int width, int& maxRow, std::string& result,
             int& mode, const console::ColourSet& colours);

}  // namespace kalmira::forms
