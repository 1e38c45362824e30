/*
 * Small helpers for the arrangement screens that wait for input, drop pending clicks, and show a
 * help image or a timed error notice.
 */
#include "arrangements/screen_waits.h"

#include <vector>

#include "console/display.h"
#include "console/input.h"
#include "console/video.h"
#include "forms/msgbox.h"

namespace kalmira::arrangements {

void WaitAnyInput() {
  int row = 0, col = 0;
  console::WaitKeyOrClick(row, col);
}

// The values read are thrown away; reading both buttons is what clears their waiting presses.
void ClearMousePresses() {
  int status = 0, count = 0, x = 0, y = 0;
  console::MousePresses(1, status, count, x, y);
  console::MousePresses(2, status, count, x, y);
}

void ShowHelpImage(console::ImageId image) {
  std::vector<console::Cell> screen;
  console::SaveRect(1, 1, console::kRows, console::kCols, screen);
  console::ShowImage(image, console::ImageMode());
  WaitAnyInput();
  ClearMousePresses();
  console::WaitButtonsUp();
  console::RestoreRect(1, 1, console::kRows, console::kCols, screen);
}

// Blocks for the given ticks without waiting for a key, then returns to the caller.
void ErrorNotice(std::string_view text, int width, int ticks, const console::ColourSet& colours) {
  console::ErrorTone();
  console::Locate(11, 1);
  forms::MessageBox(text, width, colours);
  console::PauseTicks(ticks);
  forms::MessageBox("", width, colours);
}

}  // namespace kalmira::arrangements
