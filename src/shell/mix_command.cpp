#include "shell/mix_command.h"

#include <algorithm>
#include <cmath>

#include "console/cp437.h"
#include "console/files.h"
#include "data/product_file.h"
#include "data/record_file.h"
#include "mix/mix_files.h"

namespace kalmira::shell {

std::string MixArgumentProblem(std::string_view typed, std::string& name) {
  name = std::string(typed);
  if (name.find('.') == std::string::npos) name += data::kMixExtension;
  if (name.find('/') != std::string::npos || !console::ValidFileName(name))
    return name + ": not a file name of the data folder";
  // The file is opened once and what was opened is judged: a read-only file is read as
  // any other, a link leading out of the data folder and anything but a regular file
  // are refused.
  {
    data::RecordFile file(name.c_str(), data::kMixRecordLength);
    if (file.State() == data::FileState::Missing) return name + ": no such mix file in the data folder";
    if (file.error == console::kOutsideFolder) return console::RefusalText(name, file.error, file.detail);
    if (file.State() == data::FileState::Unreadable || file.State() == data::FileState::TooLarge)
      return file.Problem();
    if (file.size % data::kMixRecordLength != 0)
      return name + ": damaged: " + std::to_string(file.size) + " bytes is no whole number of " +
             std::to_string(data::kMixRecordLength) + "-byte records";
  }
  // A PROD.DAT that cannot be used says why, as the mix screen does.
  return data::ReadProblem(data::kProductFileName, data::kProductRecordLength);
}

std::string MixEntriesProblem(const std::string& name, const std::vector<data::MixEntry>& entries) {
  if (entries.empty() && !data::AnyLiveProduct()) return name + ": " + mix::NoProductsText();
  const auto noNumber = std::find_if(entries.begin(), entries.end(),
                                     [](const data::MixEntry& e) { return !std::isfinite(e.quantity); });
  if (noNumber != entries.end())
    return name + ": damaged: entry " + std::to_string(noNumber - entries.begin() + 1) +
           " holds a quantity that is no number";
  return {};
}

int RunMixCommand(std::string_view typed, std::string& out, std::string& error,
                  const std::function<int(const std::string& name, std::string& out, std::string& error)>& make) {
  std::string name;
  error = MixArgumentProblem(typed, name);
  const int status = error.empty() ? make(name, out, error) : 1;
  if (status != 0) out.clear();
  out = cp437::TextToUtf8(out);
  error = cp437::TextToUtf8(error);
  return status;
}

}  // namespace kalmira::shell
