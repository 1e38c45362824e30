/*
 * Analyses the mix named in a typed command and returns its figures as CSV, with a chart file as
 * well when a path is given. RunMixCommand supplies the mix's name to the function passed to it,
 * which loads the mix, checks its entries, analyses them, writes the chart and fills the CSV in
 * that order. Any step that fails returns 1 with a reason, and the later steps do not run.
 */
#include "shell/analyse.h"

#include "console/cp437.h"
#include "console/files.h"
#include "data/mix_analysis.h"
#include "mix/mix_chart.h"
#include "mix/mix_screen.h"
#include "shell/mix_command.h"

namespace kalmira::shell {

int AnalyseMixCommand(std::string_view typed, std::string& csv, std::string& error,
                      const std::string& chartPath) {
  // The format follows from the path alone, so an unusable chart name is refused before any mix is
  // read.
  const mix::ChartFormat chartFormat = mix::ChartFormatOf(chartPath);
  if (!chartPath.empty() && chartFormat == mix::ChartFormat::None) {
    error = cp437::TextToUtf8(chartPath + ": a chart's name ends in .svg, .pdf or .png");
    return 1;
  }
  return RunMixCommand(typed, csv, error, [&](const std::string& name, std::string& out, std::string& why) {
    // The mix file and the catalogues behind it are read once, as the mix screen reads them.
    mix::MixSession session;
    session.fileName = name;
    mix::LoadMixSession(session);
    if (!session.file.opened) {
      why = session.file.problem.empty() ? name + ": cannot be read" : session.file.problem;
      return 1;
    }
    // An empty text means that no problem was found; otherwise it is the error reported.
    why = MixEntriesProblem(name, session.file.entries);
    if (!why.empty()) return 1;
    const data::MixAnalysis analysis = data::AnalyseMix(data::MixFiguresOf(session.file.entries, session.products));
    if (!chartPath.empty()) {
      std::string unloaded;
      const std::string chart = mix::MixChartDocument(chartFormat, analysis, name, &unloaded);
      // An empty document means failure, and unloaded, when set, gives the more exact reason.
      if (chart.empty()) {
        why = chartPath + ": " + (unloaded.empty() ? "the chart could not be drawn" : unloaded);
        return 1;
      }
      // The chart goes where the user names it, replaced whole.
      const auto slash = chartPath.rfind('/');
      // "out/mix.svg" gives folder "out" and file "mix.svg", "mix.svg" gives ".", and "/mix.svg"
      // gives "/", where the plain substring would be empty.
      const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : chartPath.substr(0, slash);
      const std::string file = slash == std::string::npos ? chartPath : chartPath.substr(slash + 1);
      if (!console::ReplaceFileInFolder(folder, file, chart)) {
        why = chartPath + ": cannot be written: " +
              console::FailureText(file, console::LastFileError(), console::LastFileDetail());
        return 1;
      }
    }
    // Filled last, so a chart that could not be written returns no figures either.
    out = data::MixAnalysisCsv(analysis);
    return 0;
  });
}

}  // namespace kalmira::shell
