// MSGBOX: the framed, word-wrapped message box centred across the screen. It never
// waits; the caller waits or pauses and then removes the box with an empty text.
#pragma once

#include <string_view>

#include "console/video.h"

namespace kalmira::forms {

// Shows text wrapped at width columns with its top row at the text cursor's row, or
// removes the shown box when text is empty. Returns the length of the text.
int MessageBox(std::string_view text, int width, const console::ColourSet& colours);

// Shows a Y / N question as MessageBox does and waits for a key or click typed after it;
// the box stays up. True for Y, y or a left click on the question's Y at (yRow, yCol).
bool AskYesNo(std::string_view text, int width, int yRow, int yCol, const console::ColourSet& colours);

}  // namespace kalmira::forms
