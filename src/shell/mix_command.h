// What the command-line modes on a product mix file ("--analyse", "--order") share: the
// checks of the typed name and of the file, the damage they refuse, and the output rule.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "data/mix_file.h"

namespace kalmira::shell {

// The mix file a typed name means (".MMX" added to a name without an extension) in
// name; one line saying why it or PROD.DAT cannot be used, or empty. A read-only file is
// used (the commands only read).
std::string MixArgumentProblem(std::string_view typed, std::string& name);

// Why the entries read cannot be used (an entry whose quantity is no number, a mix
// without entries and without a live product in PROD.DAT), or empty.
std::string MixEntriesProblem(const std::string& name, const std::vector<data::MixEntry>& entries);

// Runs a mode: make fills out (and returns 0) or error (and returns 1). Both texts are
// then converted from code page 437 to UTF-8 with every byte as the screen's glyph, so
// no control byte of a data file or of the typed name goes out raw.
int RunMixCommand(std::string_view typed, std::string& out, std::string& error,
                  const std::function<int(const std::string& name, std::string& out, std::string& error)>& make);

}  // namespace kalmira::shell
