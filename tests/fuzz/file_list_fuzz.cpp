// libFuzzer target: the names of the product mix file list. The input is split at NUL bytes
// into names, each made a .MMX file of a scratch folder; the list must show every file
// once within its column, with no raw control byte, beside its exact name, and deleting
// by a line's name must remove that file and no other.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "console/files.h"
#include "scratch_folder.h"

using namespace kalmira;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::EnterScratchFolder("kalmira-fuzz");
  fuzz::EmptyFolder();
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  std::set<std::string> made;
  for (std::size_t start = 0; start <= input.size() && made.size() < 16;) {
    const std::size_t end = std::min(input.find('\0', start), input.size());
    std::string name(input.substr(start, end - start));
    start = end + 1;
    name.erase(std::remove(name.begin(), name.end(), '/'), name.end());
    if (name.size() > 70) name.resize(70);
    name += ".MMX";
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    if (fd < 0) continue;
    ::close(fd);
    made.insert(name);
  }

  const std::vector<console::DirectoryEntry> list = console::ListDirectory("*.mmx");
  std::set<std::string> listed;
  for (const console::DirectoryEntry& entry : list) {
    const std::string& line = entry.line;
    const std::string& name = entry.name;
    if (line.size() != 37 || made.count(name) == 0 || !listed.insert(name).second) std::abort();
    for (const char c : line.substr(0, 13))
      if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) std::abort();
    const std::string shown = console::ShownFileName(name, 13);
    if (line.compare(0, shown.size(), shown) != 0) std::abort();
  }
  if (listed != made) std::abort();

  // Deleting by the listed name removes exactly that file.
  if (!made.empty()) {
    const std::string first = list.front().name;
    if (!console::DeleteFile(first) || std::filesystem::exists(first)) std::abort();
    for (const std::string& other : made)
      if (other != first && !std::filesystem::exists(other)) std::abort();
  }
  return 0;
}
