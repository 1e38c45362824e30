/*
 * Turns a typed mix file name into order sheet CSV by handing RunMixCommand a callback that loads,
 * checks and formats the sheet.
 */
#include "shell/order.h"

#include "data/order_sheet.h"
#include "shell/mix_command.h"

namespace kalmira::shell {

int OrderSheetCommand(std::string_view typed, std::string& csv, std::string& error) {
  return RunMixCommand(typed, csv, error, [](const std::string& name, std::string& out, std::string& why) {
    // The mix file, PROD.DAT, STOCK.DAT and ARRNG.DAT are read once each.
    data::MixFile mix;
    const data::OrderSheet sheet = data::LoadOrderSheet(name, mix);
    // LoadOrderSheet fills mix, so this test must follow it; an empty problem becomes "NAME:
    // cannot be read".
    if (!mix.opened) {
      why = mix.problem.empty() ? name + ": cannot be read" : mix.problem;
      return 1;
    }
    why = MixEntriesProblem(name, mix.entries);
    if (!why.empty()) return 1;
    out = data::OrderSheetCsv(sheet);
    return 0;
  });
}

}  // namespace kalmira::shell
