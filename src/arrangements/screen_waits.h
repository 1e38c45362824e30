// Small waits shared by the arrangement screens.
#pragma once

#include <string_view>

#include "console/image.h"
#include "console/video.h"

namespace kalmira::arrangements {

void WaitAnyInput();
void ClearMousePresses();
// Shows a help image over the whole screen until a key or click, then restores it.
void ShowHelpImage(console::ImageId image);
// An error message: the error tone, the text in a box at row 11 for the given clock
// ticks, then the box removed.
void ErrorNotice(std::string_view text, int width, int ticks, const console::ColourSet& colours);

}  // namespace kalmira::arrangements
