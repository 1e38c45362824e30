// The menu-engineering analysis of the open product mix (F7 on the product mix screen):
// a framed window over the mix screen with each entry's share, margin and class, the two
// thresholds and the four classes' totals; F10 prints it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "console/video.h"
#include "data/mix_analysis.h"

namespace kalmira::mix {

// The lines the window and the printout share, each 74 characters.
std::string AnalysisColumnHeader();
std::string AnalysisEntryLine(const data::AnalysedEntry& entry, bool classified);
std::string AnalysisThresholdLine(const data::MixAnalysis& analysis);
std::string AnalysisSummaryHeader();
std::string AnalysisSummaryLine(const data::MixAnalysis& analysis, data::MixClass c);

// Prints the analysis on the printer port of SETUP.DAT with the product mix report's page
// layout: a title on page 1, the column header on every page, one line per entry, then
// the thresholds and the four classes. False when the user cancelled at the not-ready
// prompt.
bool PrintMixAnalysis(const std::string& fileName, const data::MixAnalysis& analysis,
                      const console::ColourSet& colours);

// Shows the window until Esc (or the right button); the screen under it is restored.
void ShowMixAnalysis(const std::string& fileName, const data::MixAnalysis& analysis,
                     const console::ColourSet& colours);

}  // namespace kalmira::mix
