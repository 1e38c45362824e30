#include "shell/analyse.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "console/cp437.h"
#include "console/files.h"
#include "data/mix_analysis.h"
#include "data/mix_file.h"
#include "data/product_file.h"
#include "data/record_file.h"
#include "mix/mix_chart.h"
#include "mix/mix_screen.h"

namespace kalmira::shell {

int AnalyseMixCommand(std::string_view typed, std::string& csv, std::string& error,
                      const std::string& chartPath) {
  const mix::ChartFormat chartFormat = mix::ChartFormatOf(chartPath);
  if (!chartPath.empty() && chartFormat == mix::ChartFormat::None) {
    error = cp437::TextToUtf8(chartPath) + ": a chart's name ends in .svg, .pdf or .png";
    return 1;
  }
  std::string name(typed);
  if (name.find('.') == std::string::npos) name += data::kMixExtension;
  auto fail = [&](const std::string& why) {
    error = name + ": " + why;
    return 1;
  };
  if (name.find('/') != std::string::npos || !console::ValidFileName(name))
    return fail("not a file name of the data folder");
  if (!console::FileExists(name)) return fail("no such mix file in the data folder");
  if (const std::string problem = data::FileProblem(name.c_str(), data::kMixRecordLength); !problem.empty()) {
    error = problem;
    return 1;
  }
  const std::int32_t size = console::FileSize(name);
  if (size < 0) return fail("cannot be read");
  if (size % data::kMixRecordLength != 0)
    return fail("damaged: " + std::to_string(size) + " bytes is no whole number of " +
                std::to_string(data::kMixRecordLength) + "-byte records");

  // The mix file and the catalogues behind it are read once, as the mix screen reads them.
  mix::MixSession session;
  session.fileName = name;
  mix::LoadMixSession(session);
  if (!session.file.opened) {
    error = session.file.problem.empty() ? name + ": cannot be read" : session.file.problem;
    return 1;
  }
  const auto& entries = session.file.entries;
  if (entries.empty() && !data::AnyLiveProduct()) return fail("The PROD.DAT file is missing or empty.");
  const auto noNumber = std::find_if(entries.begin(), entries.end(),
                                     [](const data::MixEntry& e) { return !std::isfinite(e.quantity); });
  if (noNumber != entries.end())
    return fail("damaged: entry " + std::to_string(noNumber - entries.begin() + 1) +
                " holds a quantity that is no number");
  const data::MixAnalysis analysis = data::AnalyseMix(data::MixFiguresOf(entries, session.products));
  if (!chartPath.empty()) {
    const std::string chart = mix::MixChartDocument(chartFormat, analysis, session.fileName);
    if (chart.empty()) {
      error = cp437::TextToUtf8(chartPath) + ": the chart could not be drawn";
      return 1;
    }
    if (!console::ReplaceFileAtPath(chartPath, chart)) {
      error = cp437::TextToUtf8(chartPath) + ": cannot be written: " + std::strerror(console::LastFileError());
      return 1;
    }
  }
  csv = data::MixAnalysisCsv(analysis);
  return 0;
}

}  // namespace kalmira::shell
