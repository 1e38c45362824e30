// The scratch folder of a fuzz target: made once per process, the current directory from
// the first input on, emptied before each input and removed when the run ends.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace kalmira::fuzz {

inline std::string& ScratchFolder() {
  static std::string folder;
  return folder;
}

inline void EnterScratchFolder(const char* prefix) {
  if (!ScratchFolder().empty()) return;
  std::string pattern = (std::filesystem::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
  if (::mkdtemp(pattern.data()) == nullptr || ::chdir(pattern.c_str()) != 0) std::abort();
  ScratchFolder() = pattern;
  std::atexit([] {
    std::error_code ignored;
    std::filesystem::remove_all(ScratchFolder(), ignored);
  });
}

// Everything in the current folder goes, whatever an input made of it: read-only files
// and folders, a folder that was made read-only itself.
inline void EmptyFolder() {
  using std::filesystem::perms;
  using std::filesystem::perm_options;
  std::error_code ignored;
  std::filesystem::permissions(".", perms::owner_all, perm_options::add, ignored);
  for (const auto& entry : std::filesystem::directory_iterator(".", ignored)) {
    std::filesystem::permissions(entry.path(), perms::owner_all, perm_options::add, ignored);
    std::filesystem::remove_all(entry.path(), ignored);
  }
}

}  // namespace kalmira::fuzz
