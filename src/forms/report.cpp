/*
 * Prints reports line by line while keeping count of lines and pages, and runs the form in which
 * the print settings are chosen. A Report holds the shared state: the next line to print, the page
 * number, the cancelled flag and an optional block that collects text instead of printing it.
 * SetReportPage copies the settings in, StartReport waits for the printer, PrintLine and PageCheck
 * build the pages through Send, and EndReport closes the job. Once cancelled is set the printing
 * calls return false, so a caller can stop at the first false.
 */
#include "forms/report.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "console/dates.h"
#include "console/numtext.h"
#include "console/textlib.h"
#include "console/display.h"
#include "forms/formdef.h"
#include "forms/formedit.h"
#include "console/input.h"
#include "console/platform.h"
#include "console/printer.h"
#include "forms/msgbox.h"

namespace kalmira::forms {

namespace {

void ShowPleaseWait(const Report& r) {
  console::Locate(11, 1);
  console::SetCursorVisible(false);
  MessageBox(kPleaseWaitPrinting, 32, r.colours);
  // On the terminal before anything waits on the printer.
  console::CurrentPlatform().Present(console::Video());
}

void RemovePleaseWait(const Report& r) {
  console::Locate(11, 1);
  console::SetCursorVisible(false);
  MessageBox("", 32, r.colours);
}

// Returns false so that callers can leave with its result. The flag makes later calls of Send and
// EndReport fail until StartReport clears it.
bool Cancel(Report& r) {
  r.cancelled = true;
  console::AbandonPrintJob(r.port);
  return false;
}

}  // namespace

// True means try again, false means give up. Esc, a right click or a left click on the area given
// by escRow, escLeft and escRight gives up; another key or click tries again. Giving up just sets
// the flag here, and the callers then go through Cancel, which also drops the print job.
bool NotReadyPrompt(Report& r) {
  using namespace console;
  PauseTicks(18);
  MessageBox("", 32, r.colours);
  ErrorTone();
  Locate(11, 1);
  SetCursorVisible(false);
  // A device that knows more than "not ready" (a spool file that is a symbolic link)
  // says so first.
  const std::string problem = PrinterProblem(r.port);
  MessageBox(problem.empty() ? std::string(kPrinterNotReady) : problem + " " + std::string(kPrinterNotReady), 61,
             r.colours);
  int row = 0, col = 0;
  const int code = WaitKeyOrClick(row, col);
  MessageBox("", 61, r.colours);
  const bool onEsc = code == kLeftButton && row == r.escRow && col >= r.escLeft && col <= r.escRight;
  if (code == kEsc || code == kRightButton || onEsc) {
    int status = 0, count = 0, x = 0, y = 0;
    MousePresses(1, status, count, x, y);
    MousePresses(2, status, count, x, y);
    r.cancelled = true;
    return false;
  }
  PauseTicks(18);
  ShowPleaseWait(r);
  return true;
}

bool StartReport(Report& r) {
  r.cancelled = false;
  // Both count from 1, and line is the line about to be printed, not the last one done.
  r.line = 1;
  r.page = 1;
  console::SetPrintoutLines(r.port, r.linesPerPage);
  ShowPleaseWait(r);
  auto ready = [&r] {
    return (r.quickReady ? console::QuickPrinterReady(r.port) : console::PrinterReady(r.port)) != 0;
  };
  while (!ready())
    if (!NotReadyPrompt(r)) return Cancel(r);
  return true;
}

bool Send(Report& r, std::string_view text, const std::function<void(std::size_t)>& refusedAt) {
  if (r.cancelled) return false;
  if (r.block != nullptr) {
    r.block->append(text);
    return true;
  }
  std::size_t gone = 0;
  for (;;) {
    int status = -1;
    console::PrintToPort(r.port, text.substr(gone), status);
    if (status < 0) return true;
    // A status of 0 or more is the number of characters taken from this piece. If a text of 100 is
    // refused after 40 and then after 25 more, gone is 65 and the next try starts there, so
    // nothing is printed twice.
    gone += static_cast<std::size_t>(status);
    if (refusedAt) refusedAt(gone);
    if (!NotReadyPrompt(r)) return Cancel(r);
  }
}

bool EndReport(Report& r) {
  if (r.cancelled) return false;
  for (;;) {
    const console::JobEnd end = console::EndPrintJob(r.port);
    if (end == console::JobEnd::Printed) break;
    if (end == console::JobEnd::Cancelled) {
      // NotReadyPrompt takes the waiting box away by itself; a job that ends as cancelled has not
      // passed through it, so the box is removed here.
      RemovePleaseWait(r);
      return Cancel(r);
    }
    if (!NotReadyPrompt(r)) return Cancel(r);
  }
  RemovePleaseWait(r);
  return true;
}

// A line feed or form feed inside a text would move the paper without r.line knowing, and the page
// breaks would drift. Blanks also keep the length of the text unchanged.
void BlankPrinterControls(std::string& line, std::size_t from) {
  const auto blank = [](char& c) {
    if (c == '\b' || c == '\t' || c == '\n' || c == '\f' || c == '\r') c = ' ';
  };
  // Eight bytes at a time: only a word holding a byte below 0x0E (carriage return + 1)
  // is looked at byte by byte, and the texts of a report hardly ever hold one.
  constexpr std::uint64_t kOnes = 0x0101010101010101u, kHigh = 0x8080808080808080u;
  char* p = line.data() + std::min(from, line.size());
  char* const end = line.data() + line.size();
  for (; end - p >= 8; p += 8) {
    std::uint64_t w;
    std::memcpy(&w, p, 8);
    // Subtracting 0x0E sets the top bit of a smaller byte: a tab, 0x09, gives 0xFB, while "A",
    // 0x41, gives 0x33. The ~w part rules out bytes from 0x80 up, whose top bit was set before. A
    // borrow into the next byte comes from a byte that is caught itself, so no word is skipped
    // wrongly.
    if (((w - 0x0E * kOnes) & ~w & kHigh) == 0) continue;
    for (int i = 0; i < 8; ++i) blank(p[i]);
  }
  for (; p < end; ++p) blank(*p);
}

bool PrintLine(Report& r, std::string_view text) {
  if (r.block != nullptr && !r.cancelled) {
    const std::size_t from = r.block->size();
    r.block->append(text);
    // Cleaning starts at the new text, because the earlier lines of the block would otherwise lose
    // their line ends.
    BlankPrinterControls(*r.block, from);
    r.block->append(kLineEnd);
    ++r.line;
    return true;
  }
  static std::string line;  // kept, so that a long report makes no text per line
  line.assign(text);
  BlankPrinterControls(line);
  line.append(kLineEnd);
  if (!Send(r, line)) return false;
  ++r.line;
  return true;
}

bool EmptyLine(Report& r) { return PrintLine(r, ""); }

// Takes lines that already carry their line ends, so control characters are not blanked here. The
// caller's count goes straight into r.line and has to match the text, or the page breaks shift.
bool PrintLines(Report& r, std::string_view block, int lines) {
  if (!Send(r, block)) return false;
  r.line += lines;
  return true;
}

bool TopMargin(Report& r) {
  for (int i = 0; i < r.topMargin; ++i)
    if (!EmptyLine(r)) return false;
  return true;
}

bool Heading(Report& r, std::string_view title, std::initializer_list<std::string_view> columns) {
  // The title and the empty line after it appear on page 1; the column lines are printed on each
  // call.
  if (r.page == 1 && !(PrintLine(r, title) && EmptyLine(r))) return false;
  for (std::string_view c : columns)
    if (!PrintLine(r, c)) return false;
  return true;
}

// Ends in a carriage return without a line feed, so r.line is not raised.
bool PageNumberLine(Report& r) {
  return Send(r, std::string(36, ' ') + "Page  " + std::to_string(r.page) + "\r");
}

bool FormFeed(Report& r) {
  if (!Send(r, "\f")) return false;
  r.line = 1;
  ++r.page;
  return true;
}

bool FinishPage(Report& r) {
  // With 66 lines per page and r.line at 50, 15 empty lines bring it to 65, where the page number
  // goes. A page that is already that far gets no filling.
  while (r.line < r.linesPerPage - 1)
    if (!EmptyLine(r)) return false;
  return PageNumberLine(r) && FormFeed(r);
}

bool PageCheck(Report& r, int blockLines, const std::function<bool()>& heading) {
  // The check is made before a block is printed and with its full length, so that the block can
  // move to the next page as a whole.
  if (!PageBreakDue(r, blockLines)) return !r.cancelled;
  if (!FinishPage(r) || !TopMargin(r)) return false;
  if (r.headingsOnAllPages && heading) return heading();
  return true;
}

int FindReportChoice(std::span<const std::string> choices, std::string_view fieldText) {
  const std::string wanted = console::TrimRight(fieldText);
  // Entry 0 is passed over, which leaves 0 free to mean no match. SetReportChoices fills the table
  // rows with the same numbering.
  for (std::size_t i = 1; i < choices.size(); ++i)
    if (console::TrimRight(choices[i]) == wanted) return static_cast<int>(i);
  return 0;
}

void SetReportChoices(std::span<const std::string> choices) {
  TextTable& table = ChoiceTable();
  table.Dim(static_cast<int>(choices.size()) - 1, 1);
  for (std::size_t i = 0; i < choices.size(); ++i) table(static_cast<int>(i), 0) = choices[i];
}

std::int16_t WholeNumber(std::string_view text) {
  const double v = std::round(console::TextValue(text));
  // Halves are rounded away from zero, so 2.5 gives 3. The limits are applied before the cast,
  // which cannot take a larger number: 70000 becomes 32767.
  return static_cast<std::int16_t>(std::isnan(v) ? 0.0 : std::clamp(v, -32768.0, 32767.0));
}

char SettingLetter(std::string_view text, char fallback) {
  return text.empty() || text[0] == ' ' ? fallback : text[0];
}

// Just the letters a to z are matched regardless of case, and a trailing blank makes two texts
// different.
bool SameLetters(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; };
  for (std::size_t i = 0; i < a.size(); ++i)
    if (upper(a[i]) != upper(b[i])) return false;
  return true;
}

// Counts the same notes that PrintNotes prints, one line each, so the result can serve as the
// block length for PageCheck.
int CountNotes(std::initializer_list<std::string_view> notes) {
  int m = 0;
  for (std::string_view n : notes)
    if (console::IsBlank(n) == 0) ++m;
  return m;
}

bool PrintNotes(Report& r, std::string_view indent, std::initializer_list<std::string_view> notes) {
  std::string line;
  for (std::string_view n : notes) {
    if (console::IsBlank(n) != 0) continue;
    line.assign(indent).append(n);
    if (!PrintLine(r, line)) return false;
  }
  return true;
}

std::string ReportChoiceHelp(std::string_view listing) {
  return "Press <Enter> or click this field to select from a list of report choices.  Choices are "
         "determined by the location of the highlighted bar in the " +
         std::string(listing) +
         " (previous screen).  The current sort order will be used for printing all reports.";
}

void SetPrintFormHelp(FormText& texts, std::initializer_list<std::string_view> help) {
  int i = 0;
  for (std::string_view h : help) {
    std::string text(h);
    // Apostrophes in the help strings stand for double quotes, so one used within a word would be
    // turned into a quote as well.
    console::ReplaceChar(text, "'", "\"");
    texts(i++, kHelpColumn) = text;
  }
}

void ShowPrintSettings(const PrintSettingsBinding& b, FormText& texts) {
  texts(b.topField, kTextColumn) = std::to_string(*b.topMargin);
  texts(b.bottomField, kTextColumn) = std::to_string(*b.bottomMargin);
  texts(b.linesField, kTextColumn) = std::to_string(*b.linesPerPage);
  if (b.summary != nullptr) texts(b.summaryField, kTextColumn) = std::string(1, *b.summary);
  texts(b.notesField, kTextColumn) = std::string(1, *b.notes);
  texts(b.headingsField, kTextColumn) = std::string(1, *b.headings);
  texts(b.portField, kTextColumn) = std::to_string(*b.port);
}

void TakePrintSettings(const PrintSettingsBinding& b, const FormText& texts) {
  *b.topMargin = WholeNumber(texts(b.topField, kTextColumn));
  *b.bottomMargin = WholeNumber(texts(b.bottomField, kTextColumn));
  *b.linesPerPage = WholeNumber(texts(b.linesField, kTextColumn));
  // A null summary means the form has no such setting, and its field is not read. Letter fields
  // left blank fall back to the letter given in each call.
  if (b.summary != nullptr) *b.summary = SettingLetter(texts(b.summaryField, kTextColumn), 'S');
  *b.notes = SettingLetter(texts(b.notesField, kTextColumn), 'Y');
  *b.headings = SettingLetter(texts(b.headingsField, kTextColumn), 'A');
  *b.port = WholeNumber(texts(b.portField, kTextColumn));
}

// The settings are copied, so a later change in the dialog reaches r through another call. It
// belongs before StartReport, which passes linesPerPage on to the printer.
void SetReportPage(Report& r, const PrintSettingsBinding& b) {
  r.port = *b.port;
  r.topMargin = *b.topMargin;
  r.bottomMargin = *b.bottomMargin;
  r.linesPerPage = *b.linesPerPage;
  r.headingsOnAllPages = LetterIs(*b.headings, 'A');
}

void RunPrintDialog(console::ImageId image, FieldTable& fields, FormText& texts, const console::ColourSet& colours,
                    const PrintDialogSteps& steps) {
  std::vector<console::Cell> screen;
  console::SaveRect(1, 1, console::kRows, console::kCols, screen);
  console::ShowImage(image, console::ImageMode());
  if (steps.shown) steps.shown();
  FormState state;
  int action = kFormStart;
  for (;;) {
    FormEdit(texts, fields, state, colours, action);
    // Esc ends the dialog, and F10 prints and then returns to the form; another key just enters
    // the form again. The state is declared outside the loop and so carries over from round to
    // round.
    if (state.KeyCode == console::kEsc) break;
    if (state.KeyCode == console::kF10 && steps.print) steps.print();
  }
  // This step runs while the dialog is still displayed; the saved screen comes back afterwards.
  if (steps.leave) steps.leave();
  console::Locate(1, 1);
  console::RestoreRect(1, 1, console::kRows, console::kCols, screen);
}

std::string ShortDate(int day) {
  std::string text;
  AppendShortDate(text, day);
  return text;
}

void AppendShortDate(std::string& line, int day) {
  const std::string date = console::DayToDate(day);  // short enough to make no heap text
  // Joins the first six characters and the last two of the year, so "03-07-1985" is added as
  // "03-07-85".
  line.append(date, 0, 6).append(date, 8, 2);
}

}  // namespace kalmira::forms
