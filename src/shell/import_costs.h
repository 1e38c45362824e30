// "kalmira --import-costs FILE.CSV [--apply] [--skip-bad-rows]": a supplier's price list
// into the stock items of the current directory, shown first and written only on
// --apply.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kalmira::shell {

// args: what follows --import-costs. Fills out with the table of changes (UTF-8) and
// messages with one line each for standard error; returns the exit status: 0 when every
// row matched (or, with --apply, the changes were written), 1 otherwise. today is the
// day number of rows without a date.
int ImportCostsCommand(const std::vector<std::string>& args, std::int16_t today, std::string& out,
                       std::vector<std::string>& messages);

}  // namespace kalmira::shell
