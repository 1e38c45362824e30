// MENUMIX's entry: the list of the product mix files of the current directory, from
// which a file is opened, created or deleted.
#pragma once

#include <string>
#include <vector>

#include "console/video.h"

namespace kalmira::mix {

inline constexpr std::string_view kNoFilesLine = "No files exist.  Press F3 to define.";

// The mix files of the folder as the list shows them: lines[k] shows the file names[k]
// (k from 1; element 0 is unused), sorted by line. With no files, the single "No files"
// line, standing for no file (an empty name).
struct MixFileList {
  std::vector<std::string> lines;
  std::vector<std::string> names;
};
MixFileList MixFiles();

// Why no mix file can be shown: PROD.DAT's own problem when it cannot be used (cannot
// be read, not a regular file, too large), else the missing-or-empty message.
std::string NoProductsText();

// The file list until Esc; the screen is restored afterwards.
void ProductMixFiles(const console::ColourSet& colours);

// The new-file dialog (F3 of the file list).
void NewMixFile(const console::ColourSet& colours);

}  // namespace kalmira::mix
