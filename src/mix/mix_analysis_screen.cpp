#include "mix/mix_analysis_screen.h"

#include <algorithm>
#include <cstdio>

#include "console/dates.h"
#include "console/files.h"
#include "console/input.h"
#include "console/masks.h"
#include "data/settings.h"
#include "forms/report.h"

namespace kalmira::mix {

namespace {

using namespace console;
using data::MixClass;

// Window rows: frame on 1 and 25; rule 2, thresholds 3, column header 4, rule line 5,
// entries 6 to 17, rule line 18, class header 19, classes 20 to 23, keys 24.
constexpr int kTop = 1, kBottom = 25, kLeft = 1, kRight = 80;
constexpr int kTextCol = 4;
constexpr int kFirstEntryRow = 6, kEntryRows = 12;
constexpr int kWidth = 74;
static_assert(kAnalysisKeyLine.size() <= kWidth);

std::string Fit(std::string text, std::size_t width) {
  text.resize(width, ' ');
  return text;
}

std::string Right(std::string_view text, std::size_t width) {
  if (text.size() >= width) return std::string(text.substr(text.size() - width));
  return std::string(width - text.size(), ' ') + std::string(text);
}

// A printed line without the blanks that pad it to the window's width.
std::string Printed(std::string line) {
  line.erase(line.find_last_not_of(' ') + 1);
  return line;
}

std::string Percent(double share) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f%%", 100.0 * share);
  return Right(text, 7);
}

void DrawFrame(const std::string& fileName, const ColourSet& colours) {
  for (int row = kTop; row <= kBottom; ++row)
    PrintAt(std::string(kRight - kLeft + 1, ' '), row, kLeft, colours.Attr3);
  DrawBox(kTop, kLeft, kBottom, kRight, 2, colours.Attr2);
  // The title and every line below fit between the frames: a long file name is shortened.
  const std::string title = " Menu engineering analysis (F7): " + ShownFileName(fileName, 40) + " ";
  PrintAt(title, kTop, kLeft + (kRight - kLeft + 1 - static_cast<int>(title.size())) / 2, colours.Attr2);
  const std::string rule(kRight - kLeft - 1, '\xC4');
  PrintAt("\xC7" + rule + "\xB6", 5, kLeft, colours.Attr2);
  PrintAt("\xC7" + rule + "\xB6", 18, kLeft, colours.Attr2);
}

void DrawEntries(const data::MixAnalysis& a, std::size_t first, const ColourSet& colours) {
  for (int i = 0; i < kEntryRows; ++i) {
    const std::size_t k = first + static_cast<std::size_t>(i);
    const std::string line = k < a.entries.size() ? AnalysisEntryLine(a.entries[k], a.classified) : "";
    PrintAt(Fit(line, kWidth), kFirstEntryRow + i, kTextCol, colours.Attr3);
  }
  // Arrows in the right frame say there is more above or below.
  PrintAt(first > 0 ? "\x18" : "\xBA", kFirstEntryRow, kRight, colours.Attr2);
  PrintAt(first + kEntryRows < a.entries.size() ? "\x19" : "\xBA", kFirstEntryRow + kEntryRows - 1,
          kRight, colours.Attr2);
}

}  // namespace

std::string AnalysisColumnHeader() {
  std::string line = Fit("DESCRIPTION", 25);
  line += ' ' + Right("QTY", 7) + ' ' + Right("SHARE", 7) + ' ' + Right("MARGIN", 9);
  line += "  " + Right("GROSS PROF", 10) + "  CLASS";
  return Fit(line, kWidth);
}

std::string AnalysisEntryLine(const data::AnalysedEntry& e, bool classified) {
  std::string line = Fit(e.figures.description.substr(0, 25), 25);
  line += ' ' + Right(FormatMask(static_cast<double>(e.figures.quantity), "####,.#"), 7);
  line += ' ' + (classified ? Percent(e.share) : std::string(7, ' '));
  line += ' ' + Right(FormatMask(e.margin, "####,.###"), 9);
  line += "  " + Right(FormatMask(e.grossProfit, "######,.##"), 10);
  line += "  " + (classified ? std::string(data::MixClassName(e.mixClass)) : std::string());
  return Fit(line, kWidth);
}

std::string AnalysisThresholdLine(const data::MixAnalysis& a) {
  if (!a.classified) return Fit("The quantities add up to 0: there are no shares or classes.", kWidth);
  std::string share = Percent(a.popularityThreshold);
  share.erase(0, share.find_first_not_of(' '));
  std::string line = "Popular from " + share + " share";
  std::string margin = FormatMask(a.marginThreshold, "####,.###");
  margin.erase(0, margin.find_first_not_of(' '));
  line += "   High margin from " + margin;
  line += "   Entries " + std::to_string(a.entries.size());
  return Fit(line, kWidth);
}

std::string AnalysisSummaryHeader() {
  return Fit("CLASS        COUNT        REVENUE    GROSS PROFIT", kWidth);
}

std::string AnalysisSummaryLine(const data::MixAnalysis& a, MixClass c) {
  const auto& s = a.summary[static_cast<int>(c)];
  std::string line = Fit(std::string(data::MixClassName(c)), 10);
  line += Right(std::to_string(s.count), 8);
  line += "  " + Right(FormatMask(s.revenue, "#######,.##"), 13);
  line += "  " + Right(FormatMask(s.grossProfit, "#######,.##"), 14);
  return Fit(line, kWidth);
}

bool PrintMixAnalysis(const std::string& fileName, const data::MixAnalysis& a, const ColourSet& colours) {
  data::CreateSettingsFileIfMissing();
  data::Settings settings = data::CurrentSettings();
  data::LoadSettings(settings);
  const data::PageLayout layout = data::MixReportPageLayout(settings);
  forms::Report r(colours);
  r.port = layout.PrinterPort;
  r.topMargin = layout.TopMargin;
  r.bottomMargin = layout.BottomMargin;
  r.linesPerPage = layout.LinesPerPage;
  r.escRow = 0;  // no Esc button under the prompt here: Esc or the right button cancels
  const std::string title = "MENU ENGINEERING ANALYSIS  " + fileName + "  " + forms::ShortDate(TodayDay());
  const std::string header = Printed(AnalysisColumnHeader());
  const std::string rule(kWidth, '-');
  const auto heading = [&] { return forms::Heading(r, title, {header, rule}); };
  if (!forms::StartReport(r)) return false;
  bool ok = forms::TopMargin(r) && heading();
  for (const auto& e : a.entries) {
    if (!ok) break;
    ok = forms::PageCheck(r, 1, heading) && forms::PrintLine(r, Printed(AnalysisEntryLine(e, a.classified)));
  }
  // The summary block stays together on one page.
  constexpr int kSummaryLines = 10;
  ok = ok && forms::PageCheck(r, kSummaryLines, heading) && forms::PrintLine(r, rule) &&
       forms::PrintLine(r, std::string(data::kMixAnalysisRule)) && forms::PrintLine(r, Printed(AnalysisThresholdLine(a))) &&
       forms::EmptyLine(r) && forms::PrintLine(r, Printed(AnalysisSummaryHeader()));
  for (int c = 0; c < data::kMixClassCount && ok; ++c)
    ok = forms::PrintLine(r, Printed(AnalysisSummaryLine(a, static_cast<MixClass>(c))));
  ok = ok && forms::FinishPage(r);
  return forms::EndReport(r) && ok;
}

void ShowMixAnalysis(const std::string& fileName, const data::MixAnalysis& a, const ColourSet& colours) {
  std::vector<Cell> screen;
  SaveRect(kTop, kLeft, kBottom, kRight, screen);
  DrawFrame(fileName, colours);
  PrintAt(Fit(std::string(data::kMixAnalysisRule), kWidth), 2, kTextCol, colours.Attr3);
  PrintAt(AnalysisThresholdLine(a), 3, kTextCol, colours.Attr3);
  PrintAt(AnalysisColumnHeader(), 4, kTextCol, colours.Attr5);
  PrintAt(AnalysisSummaryHeader(), 19, kTextCol, colours.Attr5);
  for (int c = 0; c < data::kMixClassCount; ++c)
    PrintAt(AnalysisSummaryLine(a, static_cast<MixClass>(c)), 20 + c, kTextCol, colours.Attr3);
  PrintAt(Fit(std::string(kAnalysisKeyLine), kWidth), 24, kTextCol, colours.Attr3);

  const std::size_t n = a.entries.size();
  const std::size_t last = n > kEntryRows ? n - kEntryRows : 0;
  std::size_t first = 0;
  for (;;) {
    DrawEntries(a, first, colours);
    int row = 0, col = 0;
    const int code = WaitKeyOrClick(row, col);
    if (code == kEsc || code == kRightButton) break;
    switch (code) {
      case kUp: first = first > 0 ? first - 1 : 0; break;
      case kDown: first = std::min(first + 1, last); break;
      case kPgUp: first = first > kEntryRows ? first - kEntryRows : 0; break;
      case kPgDn: first = std::min(first + kEntryRows, last); break;
      case kHome: first = 0; break;
      case kEnd: first = last; break;
      case kF10: PrintMixAnalysis(fileName, a, colours); break;
      default: break;
    }
  }
  RestoreRect(kTop, kLeft, kBottom, kRight, screen);
}

}  // namespace kalmira::mix
