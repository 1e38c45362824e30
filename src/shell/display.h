// Display settings fixed at start-up and shared by every screen.
#pragma once

#include "console/video.h"

namespace kalmira::shell {

// The colour set and the image mode (0 or 3) chosen at start-up.
const console::ColourSet& Colours();
int ImageMode();

// The colour set for a display kind, in colour or monochrome.
console::ColourSet BuildColourSet(int displayKind, bool monochrome);

}  // namespace kalmira::shell
