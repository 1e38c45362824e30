/*
 * Puts an error box or a help image over the product screens and takes it away again before
 * returning.
 */
#include "products/product_messages.h"

#include <vector>

#include "console/display.h"
#include "console/input.h"
#include "forms/msgbox.h"

namespace kalmira::products {

using namespace console;

void ShowProductError(std::string_view text, const ColourSet& colours) {
  const int width = static_cast<int>(text.size());
  ErrorTone();
  Locate(11, 1);
  forms::MessageBox(text, width, colours);
  // At about 18.2 ticks a second, 54 ticks are the three seconds.
  PauseTicks(54);
  forms::MessageBox("", width, colours);
}

void ShowHelpImage(ImageId image) {
  std::vector<Cell> screen;
  SaveRect(1, 1, kRows, kCols, screen);
  ShowImage(image, ImageMode());
  int row = 0, col = 0;
  WaitKeyOrClick(row, col);
  int status = 0, count = 0, x = 0, y = 0;
  // Takes up the presses of both buttons left by the closing click.
  MousePresses(1, status, count, x, y);
  MousePresses(2, status, count, x, y);
  WaitButtonsUp();
  RestoreRect(1, 1, kRows, kCols, screen);
}

}  // namespace kalmira::products
