// "kalmira --analyse NAME.MMX": the menu-engineering analysis of a product mix file of
// the current directory as comma-separated values, without the full-screen interface.
#pragma once

#include <string>
#include <string_view>

namespace kalmira::shell {

// Fills csv with the analysis and returns 0, or fills error with one line saying why the
// file cannot be analysed and returns 1. Nothing is written to any file. Both texts are
// UTF-8 with every byte of the data files (and of the typed name) as the screen's glyph
// for it, so no control byte is passed on raw.
int AnalyseMixCommand(std::string_view name, std::string& csv, std::string& error);

}  // namespace kalmira::shell
