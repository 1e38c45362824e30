// Start-up, the main loop and ending the program.
#include "shell/program.h"

#include <algorithm>
#include <cmath>

#include "console/display.h"
#include "console/image.h"
#include "console/input.h"
#include "console/platform.h"
#include "forms/msgbox.h"
#include "shell/menu.h"
#include "shell/options.h"

namespace kalmira::shell {

namespace {

// The in-memory listings are given at most this much memory, so the status line's
// room for further items stays within its mask whatever the machine has.
constexpr std::int64_t kListingBudget = 64000000;

// The tail is taken by value, so upper-casing leaves the caller's text alone; "/b" matches
// anywhere, even inside "/blue".
bool HasMonoSwitch(std::string tail) {
  std::transform(tail.begin(), tail.end(), tail.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return tail.find("/B") != std::string::npos;
}

}  // namespace

// The throw lets destructors run on the way up to RunProgram's handler, which returns the status 0
// set here.
void EndProgram() {
  console::MouseHide();
  console::ClearScreen(7);
  console::SetCursorVisible(false);
  throw ProgramEnd{0};
}

int RunProgram(const std::string& commandTail, const std::string& startNotice) {
  using namespace console;
  try {
    // Start-up, in this order.
    int result = MouseReset();
    (void)result;
    const int kind = DetectDisplay();
    const bool monoSwitch = HasMonoSwitch(commandTail);
    SetMonochromeSwitch(monoSwitch);
    // Kinds 3 and 5 to 11 count as colour; kind 4, or kind 3 with the switch, passes true below.
    const bool colourKind = kind == 3 || (kind >= 5 && kind <= 11);
    const console::ColourSet colourSet = BuildColourSet(kind, !colourKind || monoSwitch);
    // Must come before the menu image, which is drawn with ImageMode().
    SetImageMode(MonochromeController() || monoSwitch ? 3 : 0);

    MouseTextPointer(-2, -2);
    MouseLimits(22, 69, 23, 70);
    MouseLimits(1, 1, 25, 80);
    Locate(1, 1);
    SetCursorVisible(false);
    ShowImage(ImageId::MainMenu, ImageMode());
    MouseShow();
    if (!startNotice.empty()) {
      // A 25-byte notice gets a width of 25, a 100-byte one 60; the call that closes the box is
      // given the same width.
      const int width = std::min(static_cast<int>(startNotice.size()), 60);
      ErrorTone();
      Locate(10, 1);
      forms::MessageBox(startNotice, width, colourSet);
      int row = 0, col = 0;
      WaitKeyOrClick(row, col);
      forms::MessageBox("", width, colourSet);
    }

    // Kept outside the loop so each menu pass starts from the previous choice.
    int current = 1;
    // Clamping before the narrowing keeps the baseline between -20000 and 63980000, well inside 32
    // bits.
    const std::int64_t freeMemory =
        std::clamp<std::int64_t>(CurrentPlatform().FreeMemoryBytes(), 0, kListingBudget);
    const auto memoryBaseline = static_cast<std::int32_t>(freeMemory - 20000);

    for (;;) {
      ShowMenuStatus(colourSet, memoryBaseline);
      MenuSelect(5, 9, 30, 50, current, colourSet);
      switch (current) {
        case 1: StockItemsOption(colourSet); break;
        case 2: ArrangementsOption(colourSet); break;
        case 3: FinalProductsOption(colourSet); break;
        case 4: ProductMixOption(colourSet); break;
        // Any choice outside 1 to 4 ends the program; the loop has no break, so it is left by
        // exception.
        default: EndProgram();
      }
    }
  } catch (const ProgramEnd& end) {
    return end.status;
  }
}

}  // namespace kalmira::shell
