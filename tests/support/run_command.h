// Runs a command through the shell, for tests that check a program's output with
// another program (Python's csv module reading a CSV back).
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace kalmira::testing {

// The command's exit status (-1 when it did not exit normally); output receives what it
// wrote on standard output.
inline int RunCommand(const std::string& command, std::string& output) {
  output.clear();
  FILE* p = popen(command.c_str(), "r");
  if (p == nullptr) return -1;
  char buf[512];
  while (std::fgets(buf, sizeof buf, p)) output += buf;
  const int status = pclose(p);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace kalmira::testing
