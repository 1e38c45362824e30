#include "shell/analyse.h"

#include <algorithm>
#include <cmath>

#include "console/cp437.h"
#include "console/files.h"
#include "data/mix_analysis.h"
#include "data/mix_file.h"
#include "data/product_file.h"
#include "data/record_file.h"
#include "mix/mix_chart.h"
#include "mix/mix_files.h"
#include "mix/mix_screen.h"

namespace kalmira::shell {

namespace {

// Why the mix file cannot be analysed, or empty. The file is opened once and what was
// opened is judged: a read-only file is read as any other, a link leading out of the
// data folder and anything but a regular file are refused.
std::string MixFileProblem(const std::string& name) {
  data::RecordFile file(name.c_str(), data::kMixRecordLength);
  if (file.State() == data::FileState::Missing) return name + ": no such mix file in the data folder";
  if (file.error == console::kOutsideFolder) return console::RefusalText(name, file.error, file.detail);
  if (file.State() == data::FileState::Unreadable || file.State() == data::FileState::TooLarge)
    return file.Problem();
  if (file.size % data::kMixRecordLength != 0)
    return name + ": damaged: " + std::to_string(file.size) + " bytes is no whole number of " +
           std::to_string(data::kMixRecordLength) + "-byte records";
  return {};
}

int Analyse(std::string_view typed, std::string& csv, std::string& error, const std::string& chartPath) {
  const mix::ChartFormat chartFormat = mix::ChartFormatOf(chartPath);
  if (!chartPath.empty() && chartFormat == mix::ChartFormat::None) {
    error = chartPath + ": a chart's name ends in .svg, .pdf or .png";
    return 1;
  }
  std::string name(typed);
  if (name.find('.') == std::string::npos) name += data::kMixExtension;
  auto fail = [&](const std::string& why) {
    error = why;
    return 1;
  };
  if (name.find('/') != std::string::npos || !console::ValidFileName(name))
    return fail(name + ": not a file name of the data folder");
  if (const std::string problem = MixFileProblem(name); !problem.empty()) return fail(problem);
  // A PROD.DAT that cannot be used says why, as the mix screen does.
  if (const std::string problem = data::ReadProblem(data::kProductFileName, data::kProductRecordLength);
      !problem.empty())
    return fail(problem);

  // The mix file and the catalogues behind it are read once, as the mix screen reads them.
  mix::MixSession session;
  session.fileName = name;
  mix::LoadMixSession(session);
  if (!session.file.opened) return fail(session.file.problem.empty() ? name + ": cannot be read" : session.file.problem);
  const auto& entries = session.file.entries;
  if (entries.empty() && !data::AnyLiveProduct()) return fail(name + ": " + mix::NoProductsText());
  const auto noNumber = std::find_if(entries.begin(), entries.end(),
                                     [](const data::MixEntry& e) { return !std::isfinite(e.quantity); });
  if (noNumber != entries.end())
    return fail(name + ": damaged: entry " + std::to_string(noNumber - entries.begin() + 1) +
                " holds a quantity that is no number");
  const data::MixAnalysis analysis = data::AnalyseMix(data::MixFiguresOf(entries, session.products));
  if (!chartPath.empty()) {
    const std::string chart = mix::MixChartDocument(chartFormat, analysis, session.fileName);
    if (chart.empty()) return fail(chartPath + ": the chart could not be drawn");
    const auto slash = chartPath.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : chartPath.substr(0, slash);
    const std::string file = slash == std::string::npos ? chartPath : chartPath.substr(slash + 1);
    if (!console::ReplaceFileInFolder(folder, file, chart))
      return fail(chartPath + ": cannot be written: " +
                  console::FailureText(file, console::LastFileError(), console::LastFileDetail()));
  }
  csv = data::MixAnalysisCsv(analysis);
  return 0;
}

}  // namespace

int AnalyseMixCommand(std::string_view typed, std::string& csv, std::string& error,
                      const std::string& chartPath) {
  const int status = Analyse(typed, csv, error, chartPath);
  // Descriptions and the typed name reach a terminal or a file: as the screen shows them.
  csv = cp437::TextToUtf8(csv);
  error = cp437::TextToUtf8(error);
  return status;
}

}  // namespace kalmira::shell
