// The product screens' error message: the error tone, a box at row 11 as wide as the
// text, about three seconds, then the box is removed.
#pragma once

#include <string_view>

#include "console/image.h"
#include "console/video.h"

namespace kalmira::products {

void ShowProductError(std::string_view text, const console::ColourSet& colours);

// Help screens: the image over the whole screen until a key or click, then the screen
// as it was.
void ShowHelpImage(console::ImageId image);

}  // namespace kalmira::products
