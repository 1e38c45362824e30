// The one display page and the display facts that the screens read.
#include <algorithm>
#include <cstdlib>

#include "console/platform.h"
#include "console/video.h"

namespace kalmira::console {

namespace {

VideoMemory MakeBlankScreen() {
  VideoMemory video;
  std::fill(std::begin(video.cells), std::end(video.cells), MakeCell(' ', 7));
  return video;
}

bool monochromeSwitch = false;

}  // namespace

VideoMemory& Video() {
  static VideoMemory video = MakeBlankScreen();
  return video;
}

// The kind follows the platform in use, so a test that swaps platforms sees its own.
int DetectDisplay() { return CurrentPlatform().HasColour() ? 7 : 1; }

bool MonochromeController() { return !CurrentPlatform().HasColour(); }

void SetMonochromeSwitch(bool on) { monochromeSwitch = on; }

bool MonochromeSwitch() { return monochromeSwitch; }

bool DisplayMonochrome() { return MonochromeController() || monochromeSwitch; }

}  // namespace kalmira::console
