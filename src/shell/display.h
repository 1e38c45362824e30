// Display settings fixed at start-up and shared by every screen.
#pragma once

#include "console/video.h"

namespace kalmira::shell {

// The image mode (0 or 3) chosen at start-up; the colour set is passed to each screen.
int ImageMode();

// The colour set for a display kind, in colour or monochrome.
console::ColourSet BuildColourSet(int displayKind, bool monochrome);

}  // namespace kalmira::shell
