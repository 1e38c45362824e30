// MSGBOX: the framed, word-wrapped message box centred across the screen. It never
// waits; the caller waits or pauses and then removes the box with an empty text.
#pragma once

#include <string_view>

#include "console/video.h"

namespace kalmira::forms {

// Shows text wrapped at width columns with its top row at the text cursor's row, or
// removes the shown box when text is empty. Returns the length of the text.
int MessageBox(std::string_view text, int width, const console::ColourSet& colours);

}  // namespace kalmira::forms
