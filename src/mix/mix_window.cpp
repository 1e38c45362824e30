/*
 * Draws a full-screen window over the mix screen and scrolls a list of text lines in it.
 * ShowMixWindow saves the screen, draws the frame and the fixed texts once, then redraws just the
 * scrolling rows before each key until the user leaves. The caller supplies its lines through
 * callbacks, which are asked for the visible lines alone. The text helpers shape columns for both
 * screen and printer, and SetUpMixWindowReport gives a printout its port and page layout.
 */
#include "mix/mix_window.h"

#include <algorithm>

#include "console/files.h"
#include "console/input.h"
#include "data/settings.h"

namespace kalmira::mix {

using namespace console;

namespace {

constexpr int kTop = 1, kBottom = 25, kLeft = 1, kRight = 80;

void DrawFrame(const MixWindow& w, const ColourSet& colours) {
  for (int row = kTop; row <= kBottom; ++row)
    PrintAt(std::string(kRight - kLeft + 1, ' '), row, kLeft, colours.Attr3);
  DrawBox(kTop, kLeft, kBottom, kRight, 2, colours.Attr2);
  const std::string title = " " + w.title + ShownFileName(w.fileName, 40) + " ";
  // A title of 40 characters starts at 1 + (80 - 40) / 2 = 21.
  PrintAt(title, kTop, kLeft + (kRight - kLeft + 1 - static_cast<int>(title.size())) / 2, colours.Attr2);
  const std::string rule(kRight - kLeft - 1, '\xC4');
  for (int row : w.rules) PrintAt("\xC7" + rule + "\xB6", row, kLeft, colours.Attr2);
}

void DrawLines(const MixWindow& w, std::size_t first, const ColourSet& colours) {
  for (int i = 0; i < w.rows; ++i) {
    const std::size_t k = first + static_cast<std::size_t>(i);
    // Rows beyond the last line are printed blank, which wipes older text, and the callbacks are
    // not called for them.
    const bool shown = k < w.count;
    const int attr = shown && w.emphasised && w.emphasised(k) ? colours.Attr5 : colours.Attr3;
    PrintAt(FitText(shown ? w.line(k) : std::string(), static_cast<std::size_t>(w.width)), w.firstRow + i,
            w.textCol, attr);
  }
  // Arrows in the right frame say there is more above or below.
  PrintAt(first > 0 ? "\x18" : "\xBA", w.firstRow, kRight, colours.Attr2);
  // With 20 lines and 16 rows the down arrow shows for first 0 to 3. At 4 the frame character is
  // drawn again in its place.
  PrintAt(first + static_cast<std::size_t>(w.rows) < w.count ? "\x19" : "\xBA", w.firstRow + w.rows - 1, kRight,
          colours.Attr2);
}

}  // namespace

std::string FitText(std::string_view text, std::size_t width) {
  std::string out(text.substr(0, width));
  out.resize(width, ' ');
  return out;
}

std::string RightText(std::string_view text, std::size_t width) {
  if (text.size() >= width) return std::string(text.substr(text.size() - width));
  return std::string(width - text.size(), ' ') + std::string(text);
}

std::string PrintedLine(std::string line) {
  // For a line of blanks the search gives npos, and npos + 1 wraps to 0, so the whole line is
  // erased.
  line.erase(line.find_last_not_of(' ') + 1);
  return line;
}

void ShowMixWindow(const MixWindow& w, const ColourSet& colours) {
  std::vector<Cell> screen;
  SaveRect(kTop, kLeft, kBottom, kRight, screen);
  DrawFrame(w, colours);
  PrintAt(FitText(kMixWindowKeyLine, static_cast<std::size_t>(w.width)), kBottom - 1, w.textCol, colours.Attr3);
  if (w.drawFixed) w.drawFixed();

  const std::size_t page = static_cast<std::size_t>(std::max(w.rows, 1));
  // The largest first line: 40 lines in 16 rows give 24, which shows indexes 24 to 39. A list that
  // fits gives 0 and cannot scroll.
  const std::size_t last = w.count > page ? w.count - page : 0;
  std::size_t first = 0;
  for (;;) {
    DrawLines(w, first, colours);
    int row = 0, col = 0;
    const int code = WaitKeyOrClick(row, col);
    if (code == kEsc || code == kRightButton) break;
    switch (code) {
      case kUp: first = first > 0 ? first - 1 : 0; break;
      case kDown: first = std::min(first + 1, last); break;
      case kPgUp: first = first > page ? first - page : 0; break;
      case kPgDn: first = std::min(first + page, last); break;
      case kHome: first = 0; break;
      case kEnd: first = last; break;
      case kF10:
        if (w.print) w.print();
        break;
      default: break;
    }
  }
  RestoreRect(kTop, kLeft, kBottom, kRight, screen);
}

void SetUpMixWindowReport(forms::Report& r) {
  // The file has to exist before it is loaded, so this call comes first.
  data::CreateSettingsFileIfMissing();
  data::Settings settings = data::CurrentSettings();
  data::LoadSettings(settings);
  const data::PageLayout layout = data::MixReportPageLayout(settings);
  r.port = layout.PrinterPort;
  r.topMargin = layout.TopMargin;
  r.bottomMargin = layout.BottomMargin;
  r.linesPerPage = layout.LinesPerPage;
  r.escRow = 0;  // no Esc button under the prompt here: Esc or the right button cancels
}

}  // namespace kalmira::mix
