// The main menu and its dialogs.
#pragma once

#include "console/video.h"

namespace kalmira::shell {

// Runs the menu bar until a choice is made; current (1..itemCount) is updated.
void MenuSelect(int itemCount, int rowBase, int leftCol, int rightCol, int& current,
                const console::ColourSet& colours);
void ShowMenuHelp();
void ConfirmQuit(const console::ColourSet& colours);

// The two status lines at the foot of the main menu.
void ShowMenuStatus(const console::ColourSet& colours, std::int32_t memoryBaseline);

// Free disk space as the status line shows it, 11 columns: bytes while they fit,
// then decimal gigabytes or terabytes.
std::string DiskSpaceText(std::int64_t freeBytes);

}  // namespace kalmira::shell
