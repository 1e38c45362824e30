// The built program's command-line modes, run in a data folder.
#pragma once

#include <string>

#include "e2e/file_bytes.h"
#include "support/run_command.h"

namespace kalmira::e2e {

// Runs kalmira with the arguments in the folder; its exit status, with standard output
// and standard error kept.
inline int RunIn(const std::string& dir, const std::string& args, std::string& out, std::string& err) {
  std::string ignored;
  const int status = testing::RunCommand("cd '" + dir + "' && '" + KALMIRA_BINARY + "' " + args +
                                             " >command.out 2>command.err </dev/null",
                                         ignored);
  out = ReadFile(dir + "/command.out");
  err = ReadFile(dir + "/command.err");
  return status;
}

}  // namespace kalmira::e2e
