// The form editor's own message window (help and validation texts, drawn near the
// cursor, never waiting) and the press feedback of a form button.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "forms/formdef.h"

namespace kalmira::forms {

// A non-empty text opens the window on the row below the text cursor (above it when it
// would reach the last screen row); an empty text removes a shown window and restores
// the screen under it.
void ShowFormMessage(std::string_view text);

// True while the message window is on the screen.
bool FormMessageShown();

// The lines the window shows for text: at most 64 characters each (a carriage return
// forces a break, otherwise the break is at the last blank that fits), at most four.
std::vector<std::string> WrapFormMessage(std::string_view text);

// Shows the button's cells pressed for two clock ticks and until no mouse button is
// held, then restores them.
void PressButton(const FieldDef& button);

}  // namespace kalmira::forms
