// Small waits shared by the arrangement screens.
#pragma once

#include "console/image.h"

namespace kalmira::arrangements {

void WaitAnyInput();
void ClearMousePresses();
// Shows a help image over the whole screen until a key or click, then restores it.
void ShowHelpImage(console::ImageId image);

}  // namespace kalmira::arrangements
