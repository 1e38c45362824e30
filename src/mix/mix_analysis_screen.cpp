/*
 * Turns a finished menu-engineering analysis into text lines of one fixed width and shows them in
 * a scrolling window or prints them. The line builders keep no state, so the window and the
 * printout get the same columns; the printout only passes them through PrintedLine first. In the
 * printout one bool carries the first failure past the remaining steps to the end. The window's
 * print callback starts the printout on the same analysis object, which both sides only read.
 */
#include "mix/mix_analysis_screen.h"

#include <algorithm>
#include <cstdio>

#include "console/dates.h"
#include "console/masks.h"
#include "console/printer.h"
#include "forms/report.h"
#include "mix/mix_chart.h"
#include "mix/mix_window.h"

namespace kalmira::mix {

namespace {

using namespace console;
using data::MixClass;

// Window rows: frame on 1 and 25; rule 2, thresholds 3, column header 4, rule line 5,
// entries 6 to 17, rule line 18, class header 19, classes 20 to 23, keys 24.
constexpr int kTextCol = 4;
// The last entry row is 6 + 12 - 1 = 17, just above the rule line on 18. The rows below are
// literals in ShowMixAnalysis and have to move along if either number changes.
constexpr int kFirstEntryRow = 6, kEntryRows = 12;
constexpr std::size_t kWidth = 74;
static_assert(kMixWindowKeyLine.size() <= kWidth);

// Takes a fraction, not a percentage: 0.125 becomes " 12.50%". A full share, "100.00%", fills the
// 7 columns exactly.
std::string Percent(double share) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f%%", 100.0 * share);
  return RightText(text, 7);
}

}  // namespace

// The widths and gaps must match AnalysisEntryLine. They add up to 65 columns before CLASS, which
// leaves 9 of the 74 for the class name.
std::string AnalysisColumnHeader() {
  std::string line = FitText("DESCRIPTION", 25);
  line += ' ' + RightText("QTY", 7) + ' ' + RightText("SHARE", 7) + ' ' + RightText("MARGIN", 9);
  line += "  " + RightText("GROSS PROF", 10) + "  CLASS";
  return FitText(line, kWidth);
}

std::string AnalysisEntryLine(const data::AnalysedEntry& e, bool classified) {
  std::string line = FitText(e.figures.description.substr(0, 25), 25);
  line += ' ' + RightText(FormatMask(static_cast<double>(e.figures.quantity), "####,.#"), 7);
  // Without classes the share is replaced by seven blanks, so margin and gross profit stay under
  // their headings.
  line += ' ' + (classified ? Percent(e.share) : std::string(7, ' '));
  line += ' ' + RightText(FormatMask(e.margin, "####,.###"), 9);
  line += "  " + RightText(FormatMask(e.grossProfit, "######,.##"), 10);
  line += "  " + (classified ? std::string(data::MixClassName(e.mixClass)) : std::string());
  return FitText(line, kWidth);
}

std::string AnalysisThresholdLine(const data::MixAnalysis& a) {
  if (!a.classified) return FitText("The quantities add up to 0: there are no shares or classes.", kWidth);
  std::string share = Percent(a.popularityThreshold);
  // Percent pads for a column; in running text the blanks go, so " 12.50%" reads "12.50%".
  share.erase(0, share.find_first_not_of(' '));
  std::string line = "Popular from " + share + " share";
  std::string margin = FormatMask(a.marginThreshold, "####,.###");
  margin.erase(0, margin.find_first_not_of(' '));
  line += "   High margin from " + margin;
  line += "   Entries " + std::to_string(a.entries.size());
  return FitText(line, kWidth);
}

std::string AnalysisSummaryHeader() {
  return FitText("CLASS        COUNT        REVENUE    GROSS PROFIT", kWidth);
}

// The class value is the index into summary. The column widths put the right edges at 18, 33 and
// 49, where the words of AnalysisSummaryHeader end.
std::string AnalysisSummaryLine(const data::MixAnalysis& a, MixClass c) {
  const auto& s = a.summary[static_cast<int>(c)];
  std::string line = FitText(std::string(data::MixClassName(c)), 10);
  line += RightText(std::to_string(s.count), 8);
  line += "  " + RightText(FormatMask(s.revenue, "#######,.##"), 13);
  line += "  " + RightText(FormatMask(s.grossProfit, "#######,.##"), 14);
  return FitText(line, kWidth);
}

bool PrintMixAnalysis(const std::string& fileName, const data::MixAnalysis& a, const ColourSet& colours) {
  forms::Report r(colours);
  SetUpMixWindowReport(r);
  const std::string title = "MENU ENGINEERING ANALYSIS  " + fileName + "  " + forms::ShortDate(TodayDay());
  const std::string header = PrintedLine(AnalysisColumnHeader());
  const std::string rule(kWidth, '-');
  // Passed to PageCheck as well, so that a page begun in the middle of the table gets its column
  // header again.
  const auto heading = [&] { return forms::Heading(r, title, {header, rule}); };
  if (!forms::StartReport(r)) return false;
  bool ok = forms::TopMargin(r) && heading();
  for (const auto& e : a.entries) {
    if (!ok) break;
    ok = forms::PageCheck(r, 1, heading) && forms::PrintLine(r, PrintedLine(AnalysisEntryLine(e, a.classified)));
  }
  // The summary block stays together on one page.
  constexpr int kSummaryLines = 10;
  // Five lines here and four class rows make nine, within the ten asked for. A line added to the
  // block has to be counted in kSummaryLines, or the block may be split.
  ok = ok && forms::PageCheck(r, kSummaryLines, heading) && forms::PrintLine(r, rule) &&
       forms::PrintLine(r, std::string(data::kMixAnalysisRule)) && forms::PrintLine(r, PrintedLine(AnalysisThresholdLine(a))) &&
       forms::EmptyLine(r) && forms::PrintLine(r, PrintedLine(AnalysisSummaryHeader()));
  for (int c = 0; c < data::kMixClassCount && ok; ++c)
    ok = forms::PrintLine(r, PrintedLine(AnalysisSummaryLine(a, static_cast<MixClass>(c))));
  ok = ok && forms::FinishPage(r);
  // A port that makes documents carries the chart on a page of its own after the table,
  // half an inch in from the edges, as wide as the page and at most 4:3 in height.
  if (ok && a.classified && console::PortDrawsPages(r.port)) {
    // The callback holds a and fileName by reference, so it must run while the caller's objects
    // still exist.
    console::AddDrawnPage(r.port, [&a, &fileName](const console::CairoFunctions& cairo, cairo_t* cr, double width,
                                                  double height) {
      constexpr double kMargin = 36;
      // On a page of 612 by 792 points w is 540 and h is the smaller of 720 and 405, so the chart
      // takes 540 by 405.
      const double w = width - 2 * kMargin, h = std::min(height - 2 * kMargin, 0.75 * w);
      cairo.save(cr);
      cairo.translate(cr, kMargin, kMargin);
      DrawMixChart(cairo, cr, w, h, a, fileName);
      cairo.restore(cr);
    });
  }
  // EndReport stands first so that it runs even after a failed line; with ok in front, the &&
  // would skip it.
  return forms::EndReport(r) && ok;
}

void ShowMixAnalysis(const std::string& fileName, const data::MixAnalysis& a, const ColourSet& colours) {
  // The window asks for its scrolling rows through line, where k counts from 0 and must stay below
  // count.
  MixWindow w{.title = "Menu engineering analysis (F7): ",
              .fileName = fileName,
              .rules = {5, 18},
              .textCol = kTextCol,
              .width = static_cast<int>(kWidth),
              .firstRow = kFirstEntryRow,
              .rows = kEntryRows,
              .count = a.entries.size(),
              .line = [&a](std::size_t k) { return AnalysisEntryLine(a.entries[k], a.classified); }};
  // Both callbacks refer to this function's parameters, which works because ShowMixWindow is
  // called before the function returns.
  w.drawFixed = [&] {
    PrintAt(FitText(data::kMixAnalysisRule, kWidth), 2, kTextCol, colours.Attr3);
    PrintAt(AnalysisThresholdLine(a), 3, kTextCol, colours.Attr3);
    PrintAt(AnalysisColumnHeader(), 4, kTextCol, colours.Attr5);
    PrintAt(AnalysisSummaryHeader(), 19, kTextCol, colours.Attr5);
    for (int c = 0; c < data::kMixClassCount; ++c)
      PrintAt(AnalysisSummaryLine(a, static_cast<MixClass>(c)), 20 + c, kTextCol, colours.Attr3);
  };
  w.print = [&] { PrintMixAnalysis(fileName, a, colours); };
  ShowMixWindow(w, colours);
}

}  // namespace kalmira::mix
