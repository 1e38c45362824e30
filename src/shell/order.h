// "kalmira --order NAME.MMX": the order sheet of a product mix file of the current
// directory as comma-separated values, without the full-screen interface.
#pragma once

#include <string>
#include <string_view>

namespace kalmira::shell {

// Fills csv with the order sheet and returns 0, or fills error with one line saying why
// the file cannot be used and returns 1. Nothing is written to any file; both texts are
// UTF-8 with every byte of the data files as the screen's glyph for it.
int OrderSheetCommand(std::string_view name, std::string& csv, std::string& error);

}  // namespace kalmira::shell
