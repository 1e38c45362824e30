// Program entry and ending. Ending the program unwinds to RunProgram (which restores the
// terminal on its way out) instead of exiting from deep inside a screen.
#pragma once

#include <string>

namespace kalmira::shell {

struct ProgramEnd {
  int status = 0;
};

// Ends the program: pointer hidden, grey on black, screen cleared, then unwinds.
[[noreturn]] void EndProgram();

// Runs KALMIRA with the command-line tail (the arguments joined by blanks) on the
// current platform and returns the exit status. A start-up notice, when given, is shown
// over the main menu until a key or click (why the folder runs without its lock).
int RunProgram(const std::string& commandTail, const std::string& startNotice = "");

}  // namespace kalmira::shell
