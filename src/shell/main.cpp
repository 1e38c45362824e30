// The kalmira program: takes over the terminal and runs the main menu.
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "console/files.h"
#include "console/platform.h"
#include "console/terminal.h"
#include "console/dates.h"
#include "shell/analyse.h"
#include "shell/export.h"
#include "shell/import_costs.h"
#include "shell/order.h"
#include "shell/program.h"

namespace {

void PrintHelp() {
  std::puts(
      "Usage: kalmira [/B]\n"
      "       kalmira --analyse NAME.MMX [--chart FILE.svg|.pdf|.png]\n"
      "       kalmira --order NAME.MMX\n"
      "       kalmira --import-costs FILE.CSV [--apply] [--skip-bad-rows]\n"
      "       kalmira --export FOLDER\n"
      "\n"
      "KALMIRA, product costing for flower shops. Works on the data files of the current\n"
      "directory (STOCK.DAT, ARRNG.DAT, PROD.DAT, SETUP.DAT, *.MMX) in an 80x25 terminal.\n"
      "\n"
      "  /B         monochrome colours (anywhere on the command line, either case)\n"
      "  --analyse NAME.MMX\n"
      "             print the menu-engineering analysis of a product mix file of the\n"
      "             current directory as CSV on standard output (the F7 window of the\n"
      "             product mix screen shows the same); with --chart also writes the\n"
      "             menu-engineering chart to FILE (SVG, PDF or PNG by its ending)\n"
      "  --order NAME.MMX\n"
      "             print the order sheet of a product mix file as CSV on standard\n"
      "             output: the stock items to buy from each vendor, in packs and\n"
      "             purchase units, with their cost (F8 on the product mix screen)\n"
      "  --import-costs FILE.CSV\n"
      "             read a supplier's price list (CSV with the columns cost, date and\n"
      "             either description and vendor or number) and show what it changes:\n"
      "             the stock items, the products whose defined cost changes, the rows\n"
      "             that cannot be used; nothing is written\n"
      "    --apply  write the new purchase costs, cost dates and unit costs to\n"
      "             STOCK.DAT (refused when a row cannot be used)\n"
      "    --skip-bad-rows\n"
      "             with --apply, write the rows that can be used and skip the others\n"
      "  --export FOLDER\n"
      "             write stock.csv, arrangements.csv, products.csv and a mix-NAME.csv\n"
      "             per product mix file into FOLDER (created when missing)\n"
      "  --help     show this text\n"
      "  --version  show the version\n"
      "\n"
      "Keys: arrows, Home, End, PgUp, PgDn, Enter, Esc (back), F1 (help) and the function\n"
      "keys named on each screen; Esc then 1..9, 0 gives F1..F10. The mouse works where the\n"
      "terminal reports it; the right button goes back one step.");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
    PrintHelp();
    return 0;
  }
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::printf("kalmira %s\n", KALMIRA_VERSION);
    return 0;
  }
  // The command-line modes on a mix file: CSV on standard output, or one line on
  // standard error and status 1.
  const struct {
    const char* option;
    bool analyse;  // the analysis, which "--chart FILE" may follow; else the order sheet
  } modes[] = {{"--analyse", true}, {"--order", false}};
  for (const auto& mode : modes) {
    if (argc < 2 || std::strcmp(argv[1], mode.option) != 0) continue;
    const bool chart = mode.analyse && argc == 5 && std::strcmp(argv[3], "--chart") == 0;
    if (argc != 3 && !chart) {
      std::fprintf(stderr, "kalmira: %s takes one mix file name (kalmira %s NAME.MMX%s)\n", mode.option, mode.option,
                   mode.analyse ? " [--chart FILE]" : "");
      return 1;
    }
    std::string csv, error;
    int status = 1;
    try {
      status = mode.analyse ? kalmira::shell::AnalyseMixCommand(argv[2], csv, error, chart ? argv[4] : "")
                            : kalmira::shell::OrderSheetCommand(argv[2], csv, error);
    } catch (const std::exception& failure) {  // memory running out: said in one line
      error = std::string("stopped: ") + failure.what();
      status = 1;
    }
    if (status != 0) {
      std::fprintf(stderr, "kalmira: %s\n", error.c_str());
      return status;
    }
    std::fwrite(csv.data(), 1, csv.size(), stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
  }
  if (argc >= 2 && (std::strcmp(argv[1], "--import-costs") == 0 || std::strcmp(argv[1], "--export") == 0)) {
    if (std::strcmp(argv[1], "--export") == 0 && argc != 3) {
      std::fputs("kalmira: --export takes one folder (kalmira --export FOLDER)\n", stderr);
      return 1;
    }
    std::string out;
    std::vector<std::string> messages;
    int status = 1;
    try {
      if (std::strcmp(argv[1], "--export") == 0)
        status = kalmira::shell::ExportCommand(argv[2], messages);
      else
        status = kalmira::shell::ImportCostsCommand(std::vector<std::string>(argv + 2, argv + argc),
                                                    static_cast<std::int16_t>(kalmira::console::ClockToday()), out,
                                                    messages);
    } catch (const std::exception& error) {
      // Memory or threads running out: said in one line. A file is replaced only once
      // complete, so none is left half-written.
      messages.push_back(std::string("stopped: ") + error.what());
      status = 1;
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
    if (std::fflush(stdout) != 0) status = 1;
    for (const std::string& m : messages) std::fprintf(stderr, "kalmira: %s\n", m.c_str());
    return status;
  }
  std::string tail;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) tail += ' ';
    tail += argv[i];
  }
  // One writer per data folder: a second instance on the same folder would lose the
  // first one's updates. Refused before the terminal is touched, so it stays as it was.
  const kalmira::console::FolderLock lock = kalmira::console::LockDataFolder();
  if (lock.inUse) {
    if (lock.holderPid > 0)
      std::fprintf(stderr, "kalmira: this data folder is in use by another kalmira (process %ld).\n",
                   lock.holderPid);
    else
      std::fprintf(stderr, "kalmira: this data folder is in use by another kalmira.\n");
    return 1;
  }
  try {
    kalmira::console::TerminalPlatform terminal;
    kalmira::console::SetPlatform(&terminal);
    // A lock file that is a link or no regular file is left alone; the program runs on
    // unlocked, as in a folder where no lock file can be made, and says why.
    const std::string notice =
        lock.refusal.empty() ? std::string() : lock.refusal + ": a second kalmira on this folder is not kept out.";
    const int status = kalmira::shell::RunProgram(tail, notice);
    kalmira::console::SetPlatform(nullptr);
    return status;
  } catch (const kalmira::console::TerminalLost&) {
    kalmira::console::SetPlatform(nullptr);
    return 1;
  } catch (const std::exception& error) {
    kalmira::console::SetPlatform(nullptr);
    std::fprintf(stderr, "kalmira: %s\n", error.what());
    return 1;
  }
}
