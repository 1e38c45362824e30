// What every printed report is built from: the "Please wait" box and the readiness
// test, the not-ready prompt with its resume from the first character not accepted,
// and the page mechanics (top margin, heading, page check, page number line, form
// feed) over a line counter L and a page number P. Printed lines end with a line feed
// and a carriage return.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

#include "console/image.h"
#include "console/video.h"
#include "forms/formdef.h"

namespace kalmira::forms {

inline constexpr std::string_view kPleaseWaitPrinting = "Please wait while printing .....";
inline constexpr std::string_view kPrinterNotReady =
    "Printer not ready. Press any key to resume, or Esc to cancel.";
inline constexpr std::string_view kLineEnd = "\n\r";

struct Report {
  explicit Report(const console::ColourSet& c) : colours(c) {}

  // Settings of the printout.
  int port = 1;
  int topMargin = 0;
  int bottomMargin = 0;
  int linesPerPage = 60;
  bool headingsOnAllPages = true;
  bool quickReady = false;  // QuickPrinterReady for the readiness test, else PrinterReady
  // The Esc button of the printing dialog: a click on it cancels at the prompt.
  int escRow = 21, escLeft = 45, escRight = 49;
  const console::ColourSet& colours;

  // State.
  int line = 1;  // L: lines printed on this page, from 1
  int page = 1;  // P
  bool cancelled = false;
  // While set, what the building blocks send is added to this text instead of going to
  // the port, so that pages can be made apart (on other threads) and sent in order later.
  std::string* block = nullptr;
};

// Starts a printout at line 1 of page 1: shows "Please wait" and runs the readiness
// test until the printer is ready; false when the user cancelled.
bool StartReport(Report& r);
// The printer-not-ready prompt; true when the user resumes ("Please wait" is shown
// again), false when he cancels (the report is then marked cancelled).
bool NotReadyPrompt(Report& r);
// Sends text as it is, prompting and resuming with the characters not yet accepted
// until all have gone; false when cancelled (then and after that nothing is sent).
// refusedAt, when given, is told before each prompt how many of text's bytes have gone.
bool Send(Report& r, std::string_view text, const std::function<void(std::size_t)>& refusedAt = {});
// Hands the printout over and removes the "Please wait" box; false when cancelled.
bool EndReport(Report& r);

// The bytes from from on that would move a printer's head or paper (backspace, tab,
// line feed, form feed, carriage return) made blanks: a text of the data files holding
// one prints on its own line and columns, and the page keeps its lines and number.
void BlankPrinterControls(std::string& line, std::size_t from = 0);

// Building blocks; each returns false once the report is cancelled. The lines' texts
// go through BlankPrinterControls.
bool PrintLine(Report& r, std::string_view text);  // text + line end; L + 1
bool EmptyLine(Report& r);                         // L + 1
// Lines made in one buffer, each ended by kLineEnd, sent at once: as PrintLine of each
// of them; L + lines.
bool PrintLines(Report& r, std::string_view block, int lines);
bool TopMargin(Report& r);                         // top margin empty lines
// On page 1 the title line and an empty line, then on every page the column lines.
bool Heading(Report& r, std::string_view title, std::initializer_list<std::string_view> columns);
// 36 blanks, "Page", P as number text, a lone carriage return; L unchanged.
bool PageNumberLine(Report& r);
bool FormFeed(Report& r);                          // L = 1, P + 1
// Empty lines up to L = lines per page - 1, the page number line and a form feed.
bool FinishPage(Report& r);
// Before a block of blockLines lines: when bottom margin + L + blockLines reaches the
// page length, finish the page, print the top margin and, with headings on all pages,
// call heading.
bool PageCheck(Report& r, int blockLines, const std::function<bool()>& heading);
// Whether PageCheck would finish the page before a block of blockLines lines.
inline bool PageBreakDue(const Report& r, int blockLines) {
  return r.bottomMargin + r.line + blockLines >= r.linesPerPage;
}

// The report choice (1 to choices.size() - 1; element 0 holds "1") whose text, without
// trailing blanks, is the choice field's text without trailing blanks; 0 when none is.
int FindReportChoice(std::span<const std::string> choices, std::string_view fieldText);
// Puts the choices into the form engine's choice list.
void SetReportChoices(std::span<const std::string> choices);
// A settings field's text as a whole number (nearest), and its letter (fallback when
// the text is empty).
std::int16_t WholeNumber(std::string_view text);
char SettingLetter(std::string_view text, char fallback);
// Texts equal when the letters a-z count as A-Z (the department and vendor choices).
bool SameLetters(std::string_view a, std::string_view b);
// The notes of a block: how many are not blank, and those printed after the indent.
int CountNotes(std::initializer_list<std::string_view> notes);
bool PrintNotes(Report& r, std::string_view indent, std::initializer_list<std::string_view> notes);

// Help texts that the printing dialogs share.
inline constexpr std::string_view kTopMarginHelp = "Enter the number of lines for your top margin (0 to 6). ";
inline constexpr std::string_view kBottomMarginHelp = "Enter the number of lines for your bottom margin (0 to 6).";
inline constexpr std::string_view kLinesPerPageHelp =
    "Enter the total number of lines available for print on the page. An eleven inch page is "
    "normally 66 lines for a dot matrix printer and 60 lines for a laser.";
inline constexpr std::string_view kNotesHelp =
    "Select 'Y' (yes) to print your notes with the report.  Toggle this field with a press of the "
    "space bar or click of the mouse.";
inline constexpr std::string_view kHeadingsHelp =
    "Select 'F' (first page only) to save paper.  Toggle this field with a press of the space bar "
    "or click of the mouse.";
// The help of a report choice field, for the listing named (upper case).
std::string ReportChoiceHelp(std::string_view listing);
// Sets the help texts of fields 0 .. help.size() - 1, every apostrophe in them shown as
// a double quote.
void SetPrintFormHelp(FormText& texts, std::initializer_list<std::string_view> help);

// A printing dialog's settings: where each lives in the settings record and the form
// field that shows it. A dialog without a summary/detail choice leaves summary null.
struct PrintSettingsBinding {
  std::int16_t* topMargin;
  std::int16_t* bottomMargin;
  std::int16_t* linesPerPage;
  char* summary;
  char* notes;
  char* headings;
  std::int16_t* port;
  int topField, bottomField, linesField, summaryField, notesField, headingsField, portField;
};
// The settings into their fields (numbers as text without blanks, the letters), and
// back from the fields (numbers to the nearest whole number).
void ShowPrintSettings(const PrintSettingsBinding& b, FormText& texts);
void TakePrintSettings(const PrintSettingsBinding& b, const FormText& texts);
// A printout's page and port from the settings.
void SetReportPage(Report& r, const PrintSettingsBinding& b);
// Whether a setting letter says yes to detail ("D"), notes ("Y"), all pages ("A").
inline bool LetterIs(char setting, char letter) { return setting == letter || setting == letter + 32; }

// A printing dialog: saves the whole screen, shows the image (then calls shown, which
// may add to it) and runs the form until Esc (the key or its button); print runs at
// every F10, leave once at Esc, and the screen is then restored with the cursor at
// row 1, column 1.
struct PrintDialogSteps {
  std::function<void()> shown, print, leave;
};
void RunPrintDialog(console::ImageId image, FieldTable& fields, FormText& texts, const console::ColourSet& colours,
                    const PrintDialogSteps& steps);

// A date as MM-DD-YY (the first six and the last two characters of DayToDate), and the
// same added to the end of a line.
std::string ShortDate(int day);
void AppendShortDate(std::string& line, int day);

}  // namespace kalmira::forms
