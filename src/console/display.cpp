// Display settings fixed at start-up and shared by every screen.
#include "console/display.h"

namespace kalmira::console {

namespace {
int imageMode = 0;
}  // namespace

int ImageMode() { return imageMode; }

void SetImageMode(int mode) { imageMode = mode; }

ColourSet BuildColourSet(int displayKind, bool monochrome) {
  ColourSet set;
  set.DisplayKind = displayKind;
  if (monochrome) {
    set.Attr1 = 112, set.Attr2 = 112, set.Attr3 = 112, set.Attr4 = 112;
    set.Attr5 = 15, set.Attr6 = 80, set.Attr7 = 7, set.Attr8 = 12;
  } else {
    set.Attr1 = 112, set.Attr2 = 113, set.Attr3 = 112, set.Attr4 = 30;
    set.Attr5 = 31, set.Attr6 = 64, set.Attr7 = 30, set.Attr8 = 7;
  }
  return set;
}

}  // namespace kalmira::console
