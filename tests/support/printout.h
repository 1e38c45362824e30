// Printouts in tests: the bytes a report sent compared with a golden file, and the
// pages and lines of a printout for checks of its layout.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "support/fixture_bytes.h"

namespace kalmira::testing {

// Compares the printout with the golden file dataDir/name byte for byte. With
// KALMIRA_UPDATE_GOLDEN=1 in the environment the file is written instead (its content
// must then be read and checked by hand before it is committed).
inline void ExpectGolden(const std::string& dataDir, const std::string& name, const std::string& printed) {
  const std::string path = dataDir + "/" + name;
  const char* update = std::getenv("KALMIRA_UPDATE_GOLDEN");
  if (update != nullptr && std::string(update) == "1") {
    WriteBytes(path, printed);
    return;
  }
  const std::string golden = ReadBytes(path);
  ASSERT_FALSE(golden.empty()) << "missing golden file " << path;
  EXPECT_EQ(printed, golden) << "printout differs from " << path;
}

// The pages of a printout (split after each form feed) and their lines (split after
// each line feed + carriage return). A line ended by a lone carriage return stays in
// front of the line printed over it; a page's last element is what follows its last
// line end (the page number line with its carriage return, or nothing).
inline std::vector<std::vector<std::string>> Pages(const std::string& printed) {
  std::vector<std::vector<std::string>> pages;
  std::size_t start = 0;
  while (start < printed.size()) {
    std::size_t ff = printed.find('\f', start);
    const bool last = ff == std::string::npos;
    const std::string page = printed.substr(start, last ? std::string::npos : ff - start);
    std::vector<std::string> lines;
    std::size_t a = 0;
    for (std::size_t b; (b = page.find("\n\r", a)) != std::string::npos; a = b + 2) lines.push_back(page.substr(a, b - a));
    lines.push_back(page.substr(a));
    pages.push_back(lines);
    if (last) break;
    start = ff + 1;
  }
  return pages;
}

inline std::string PageNumberLine(int page) { return std::string(36, ' ') + "Page  " + std::to_string(page) + "\r"; }

}  // namespace kalmira::testing
