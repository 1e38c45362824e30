#include "shell/analyse.h"

#include "data/mix_analysis.h"
#include "mix/mix_screen.h"
#include "shell/mix_command.h"

namespace kalmira::shell {

int AnalyseMixCommand(std::string_view typed, std::string& csv, std::string& error) {
  return RunMixCommand(typed, csv, error, [](const std::string& name, std::string& out, std::string& why) {
    // The mix file and the catalogues behind it are read once, as the mix screen reads them.
    mix::MixSession session;
    session.fileName = name;
    mix::LoadMixSession(session);
    if (!session.file.opened) {
      why = session.file.problem.empty() ? name + ": cannot be read" : session.file.problem;
      return 1;
    }
    why = MixEntriesProblem(name, session.file.entries);
    if (!why.empty()) return 1;
    out = data::MixAnalysisCsv(data::AnalyseMix(data::MixFiguresOf(session.file.entries, session.products)));
    return 0;
  });
}

}  // namespace kalmira::shell
