// Display settings fixed at start-up and shared by every screen.
#pragma once

#include "console/video.h"

namespace kalmira::console {

// The image mode (0 or 3) chosen at start-up; the colour set is passed to each screen.
int ImageMode();
void SetImageMode(int mode);

// The colour set for a display kind, in colour or monochrome.
ColourSet BuildColourSet(int displayKind, bool monochrome);

}  // namespace kalmira::console
