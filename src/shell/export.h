// "kalmira --export FOLDER": every catalogue of the current directory as CSV files in
// another folder. The data folder is only read.
#pragma once

#include <string>
#include <vector>

namespace kalmira::shell {

// Writes stock.csv, arrangements.csv, products.csv and one mix-NAME.csv per product mix
// file into folder (created when missing; never the data folder itself). messages
// receive one line each for standard error. Returns the exit status, 0 or 1.
int ExportCommand(const std::string& folder, std::vector<std::string>& messages);

}  // namespace kalmira::shell
