// MENUMIX's entry: the list of the product mix files of the current directory, from
// which a file is opened, created or deleted.
#pragma once

#include <string>
#include <vector>

#include "console/video.h"

namespace kalmira::mix {

inline constexpr std::string_view kNoFilesLine = "No files exist.  Press F3 to define.";

// The directory lines of the mix files, sorted; the single "No files" line when none.
std::vector<std::string> MixFileLines();
// The file name a line stands for (its first 12 characters, trimmed); empty for the
// "No files" line.
std::string MixFileOfLine(const std::string& line);

// The file list until Esc; the screen is restored afterwards.
void ProductMixFiles(const console::ColourSet& colours);

// The new-file dialog (F3 of the file list).
void NewMixFile(const console::ColourSet& colours);

}  // namespace kalmira::mix
