#include "shell/analyse.h"

#include <cmath>

#include "console/files.h"
#include "data/mix_analysis.h"
#include "data/mix_file.h"
#include "data/product_file.h"
#include "data/record_bytes.h"
#include "data/record_file.h"
#include "mix/mix_screen.h"

namespace kalmira::shell {

namespace {

// A record that no program following the layout writes: a quantity that is no number, or
// a negative product number.
std::string DamagedRecord(const std::string& name) {
  data::RecordFile file(name.c_str(), data::kMixRecordLength);
  std::string bytes;
  if (file.Count() > 0 && !file.ReadMany(1, file.Count(), bytes)) return "cannot be read";
  for (std::int32_t n = 1; n <= file.Count(); ++n) {
    const auto record = std::string_view(bytes).substr(static_cast<std::size_t>(n - 1) * data::kMixRecordLength,
                                                       data::kMixRecordLength);
    const float q = data::bytes::GetSingle(record, data::mix_offsets::Quantity);
    const std::int32_t number = data::bytes::GetI32(record, data::mix_offsets::Number);
    if (number < 0) return "damaged: record " + std::to_string(n) + " names product " + std::to_string(number);
    if (number != 0 && !std::isfinite(q))
      return "damaged: record " + std::to_string(n) + " holds a quantity that is no number";
  }
  return {};
}

}  // namespace

int AnalyseMixCommand(std::string_view typed, std::string& csv, std::string& error) {
  std::string name(typed);
  if (name.find('.') == std::string::npos) name += data::kMixExtension;
  auto fail = [&](const std::string& why) {
    error = name + ": " + why;
    return 1;
  };
  if (name.find('/') != std::string::npos || !console::ValidFileName(name))
    return fail("not a file name of the data folder");
  if (!console::FileExists(name)) return fail("no such mix file in the data folder");
  if (!data::AnyLiveProduct()) return fail("The PROD.DAT file is missing or empty.");
  const std::string problem = data::FileProblem(name.c_str(), data::kMixRecordLength);
  if (!problem.empty()) {
    error = problem;
    return 1;
  }
  const std::int32_t size = console::FileSize(name);
  if (size < 0) return fail("cannot be read");
  if (size % data::kMixRecordLength != 0)
    return fail("damaged: " + std::to_string(size) + " bytes is no whole number of " +
                std::to_string(data::kMixRecordLength) + "-byte records");
  if (const std::string damaged = DamagedRecord(name); !damaged.empty()) return fail(damaged);

  mix::MixSession session;
  session.fileName = name;
  mix::LoadMixSession(session);
  if (!session.file.opened) {
    error = session.file.problem.empty() ? name + ": cannot be read" : session.file.problem;
    return 1;
  }
  csv = data::MixAnalysisCsv(data::AnalyseMix(data::MixFiguresOf(session.file.entries, session.products)));
  return 0;
}

}  // namespace kalmira::shell
