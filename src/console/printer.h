// The printer ports LPT1 to LPT3. Each port stands for where a shop's printouts really
// go, chosen by the environment variable KALMIRA_LPT1 (KALMIRA_LPT2, KALMIRA_LPT3):
//   - unset or empty: the spool file LPT1.PRN (LPT2.PRN, LPT3.PRN) of the current
//     directory, created when missing and appended to, exactly the bytes sent; a
//     symbolic link of that name is never written through;
//   - "pdf:PATH": each printout is a PDF document at PATH, the printer's bytes set as a
//     printer sets them (see RenderPrintout); a "{n}" in PATH becomes the first counter
//     from 1 that names no file yet, else the file is replaced whole; without a usable
//     cairo library the printout is not ready and the port's problem says why;
//   - "text:PATH": each printout appended to PATH as plain UTF-8 text (see PrintoutText);
//   - one word holding a "/" (for example /dev/usb/lp0) that is no program: an existing
//     device or file, written as a stream (a regular file is appended to);
//   - anything else: a print command and its arguments (for example "lp -d office"),
//     split at blanks ('...' and "..." keep blanks inside one argument), run without a
//     shell when a printout ends, with the printout on its standard input.
// A character counts as accepted when the port took it. A write error, a full disk, a
// missing device, a reader that went away or a command that cannot be run is a refused
// character, so that the reports' not-ready prompt follows; none of them ends the
// program (no SIGPIPE).
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "console/cairo_library.h"

namespace kalmira::console {

inline constexpr int kPrinterPorts = 3;

// How the end of a printout went: handed on, not handed on (the device keeps what it
// holds, so the next try sends nothing twice) or cancelled by the user while waiting.
enum class JobEnd { Printed, NotReady, Cancelled };

// A page a caller draws itself, after the printout's own pages, on a port that makes
// documents: called with the cairo functions, the page's context and its size in points
// (1/72 inch), the origin at the top left.
using DrawPage = std::function<void(const CairoFunctions& cairo, cairo_t* cr, double width, double height)>;

// What a port knows of the printout beside its bytes.
struct PrintJob {
  int linesPerPage = 60;          // the report's page length, for the document's font size
  std::vector<DrawPage> drawn;    // pages drawn by the caller
};

// What stands behind one port. A printout is one job: the bytes of all PrintToPort
// calls until EndJob or AbandonJob.
class PrinterDevice {
 public:
  virtual ~PrinterDevice() = default;
  // Takes the bytes in order as far as the device accepts them now and returns how
  // many it took; the first byte not taken has been refused once. quick: answer at
  // once instead of waiting the usual time for a slow device.
  virtual std::size_t Accept(std::string_view bytes, bool quick) = 0;
  // The printout is complete: hand it on.
  virtual JobEnd EndJob(const PrintJob& job) = 0;
  // The printout was cancelled: what has gone stays gone, what is held is dropped.
  virtual void AbandonJob() = 0;
  // Why the device refuses when that is more than the printer not being ready (for
  // example a spool file that is a symbolic link); empty otherwise.
  virtual std::string Problem() const { return {}; }
  // Whether the device makes documents that carry drawn pages.
  virtual bool DrawsPages() const { return false; }
};

// Sends the text's characters in order, each offered up to two times. status is -1
// when every character was accepted, else the number accepted before the first one
// refused twice. An empty text sends nothing and gives -1; a port outside 1..3 accepts
// nothing.
void PrintToPort(int port, std::string_view text, int& status);
// Sends a blank and a backspace: -1 when both were accepted, else 0.
int PrinterReady(int port);
// PrinterReady with the shortest wait, so an absent printer answers at once.
int QuickPrinterReady(int port);
// The end of a printout on the port and a cancelled one. Either way the printout's
// page length and drawn pages are forgotten once it is over.
JobEnd EndPrintJob(int port);
void AbandonPrintJob(int port);
// The page length of the printout now being sent on the port (StartReport sets it).
void SetPrintoutLines(int port, int linesPerPage);
// Queues a page drawn by the caller for the printout now being sent on the port, set
// after its own pages (and after pages queued before it) when the printout ends; a
// port that makes no documents (PortDrawsPages false) drops it. Call it while the
// report runs, before EndReport: for example
//   if (console::PortDrawsPages(r.port))
//     console::AddDrawnPage(r.port, [&chart](const console::CairoFunctions& cairo, cairo_t* cr, double w,
//                                            double h) { DrawChart(cairo, cr, w, h, chart); });
// The function is called from EndPrintJob, so what it captures must live until then.
void AddDrawnPage(int port, DrawPage draw);
bool PortDrawsPages(int port);
// The device's problem text (Problem) for the not-ready prompt; empty when none.
std::string PrinterProblem(int port);

// What a port's setting names.
struct PortSetting {
  enum class Kind { Spool, Path, Command, Pdf, Text };
  Kind kind = Kind::Spool;
  std::string path;               // Spool: LPTn.PRN; Path, Pdf, Text: the file or device
  std::vector<std::string> argv;  // Command: the program and its arguments
};
PortSetting ParsePortSetting(int port, std::string_view value);
PortSetting PortSettingFromEnvironment(int port);  // KALMIRA_LPTn

// Longest time a print command may go without reading any of the printout, or take to
// finish once it has read it all, and the usual wait for a device that takes no more
// bytes.
inline constexpr int kCommandTimeoutMs = 5000;
inline constexpr int kDeviceWaitMs = 2000;
inline constexpr int kQuickWaitMs = 50;

std::unique_ptr<PrinterDevice> MakePrinterDevice(const PortSetting& setting,
                                                 int commandTimeoutMs = kCommandTimeoutMs);

// The device of a port: the one set here, else the one the environment names (made on
// first use). SetPrinterDevice(port, nullptr) returns to the environment's.
void SetPrinterDevice(int port, PrinterDevice* device);
PrinterDevice* PortDevice(int port);

// Print commands run in a process group of their own. A group still alive after its
// command printed is ended (TERM, then KILL) when the program ends; EndPrintCommands
// does that now, EndPrintCommandsNow is its async-signal-safe form for a handler of a
// signal that ends the program.
void EndPrintCommands();
void EndPrintCommandsNow();

// A printout as a printer sets it: pages (a form feed starts the next), lines (a line
// feed goes down a line, a carriage return back to its first column, a backspace one
// column back, a tab to the next multiple of 8) and the characters struck in each
// column, so that a line printed over another through a lone carriage return keeps
// both. Blanks strike nothing; every other byte strikes its code page 437 glyph.
struct PrintedLine {
  std::string text;  // the last character struck in each column, a blank where none
  struct Strike {
    int col;
    unsigned char ch;
  };
  std::vector<Strike> under;  // characters struck before the last one, in order
  // The column's last character was struck more than once: printed in bold.
  bool Bold(int col) const;
};
struct PrintedPage {
  std::vector<PrintedLine> lines;
  bool fed = false;  // ended by a form feed
};
std::vector<PrintedPage> SetPrintout(std::string_view bytes);

// The printout as text a person reads: UTF-8, LF line ends, no blanks at line ends,
// each line printed over shown merged (the last character struck in each column), each
// form feed on a line of its own.
std::string PrintoutText(std::string_view bytes);

// Paper for documents: A4 when PAPERSIZE, else the first word of the papersize file
// that is no comment, says "a4" (in any case), else US Letter. Sizes in points.
struct PaperSize {
  double width = 612, height = 792;
};
PaperSize DocumentPaper(const char* papersizeFile = "/etc/papersize");

// The printout as a PDF document: a monospace font at the size that fits 80 columns
// (more when a line is longer) and linesPerPage lines (more when a page is longer),
// characters struck twice in bold, then the drawn pages. Empty when cairo failed; when
// the cairo library could not be loaded, why (if given) receives the message saying so.
std::string RenderPrintout(std::string_view bytes, const PrintJob& job, PaperSize paper,
                           std::string* why = nullptr);

}  // namespace kalmira::console
