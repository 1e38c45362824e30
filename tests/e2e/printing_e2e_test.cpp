// Printing in the built program: the stock report to the spool file LPT1.PRN, to a
// print command standing for CUPS' lp, a command that does not exist (the not-ready
// prompt, cancelled), a named pipe whose reader goes away, and the STOCK.TXT export.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "e2e/pty_terminal.h"

namespace kalmira::e2e {
namespace {

std::string ReadFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}
void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// A 257-byte STOCK.DAT record written field by field (little-endian).
std::string Record(std::int32_t number, const std::string& descr, double cost) {
  std::string r(257, '\0');
  auto text = [&](std::size_t off, std::size_t width, const std::string& s) {
    for (std::size_t i = 0; i < width; ++i) r[off + i] = i < s.size() ? s[i] : ' ';
  };
  auto raw = [&](std::size_t off, const void* p, std::size_t n) { std::memcpy(&r[off], p, n); };
  text(0, 25, descr);
  text(25, 10, "Dutch");
  text(35, 8, "ROSES");
  text(43, 7, "case");
  text(50, 7, "bunch");
  const float packs = 10, perPack = 25, yield = 100;
  raw(57, &packs, 4);
  text(61, 7, "stem");
  raw(68, &perPack, 4);
  raw(72, &yield, 4);
  raw(76, &cost, 8);
  const std::int16_t date = 16793;
  raw(84, &date, 2);
  text(86, 159, "");
  raw(245, &number, 4);
  const double unit = cost / 250;
  raw(249, &unit, 8);
  return r;
}

class PrintingE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = MakeTempDir();
    ASSERT_FALSE(dir.empty());
    WriteFile(dir + "/STOCK.DAT", Record(1, "Red roses", 25) + Record(2, "White roses", 30));
    std::string setup(54, '\0');
    setup[0] = 1;  // no sorting: record order
    WriteFile(dir + "/SETUP.DAT", setup);
  }
  void TearDown() override { RemoveTree(dir); }

  void OpenPrintForm(PtyTerminal& term, const std::vector<std::string>& env) {
    std::vector<std::string> all{"TERM=xterm-256color"};
    all.insert(all.end(), env.begin(), env.end());
    ASSERT_TRUE(term.Start(KALMIRA_BINARY, {}, dir, all));
    ASSERT_TRUE(term.WaitForText("MAIN MENU"));
    term.Send("1");
    ASSERT_TRUE(term.WaitForText("Red roses")) << term.Screen();
    term.Send(keys::kF10);
    ASSERT_TRUE(term.WaitForText("Stock Item Printing")) << term.Screen();
  }
  // Picks "All Stock items" (the fifth choice) and prints.
  void PrintAll(PtyTerminal& term) {
    term.Send(keys::kEnter);
    term.Pump(100);
    for (int i = 0; i < 4; ++i) term.Send(keys::kDown);
    term.Pump(100);
    term.Send(keys::kEnter);
    ASSERT_TRUE(term.WaitForText("All Stock items")) << term.Screen();
    term.Send(keys::kF10);
  }
  // From the print form back to the listing, then out of the program.
  void Quit(PtyTerminal& term) {
    term.Send(keys::kEsc);
    ASSERT_TRUE(term.WaitForText("Stock Item Listing")) << term.Screen();
    LeaveListing(term);
  }
  void LeaveListing(PtyTerminal& term) {
    term.Send(keys::kEsc);
    ASSERT_TRUE(term.WaitForText("MAIN MENU")) << term.Screen();
    term.Send("5");
    ASSERT_TRUE(term.WaitExit());
    EXPECT_EQ(term.ExitStatus(), 0);
  }

  std::string dir;
};

TEST_F(PrintingE2E, AllItemsToTheSpoolFileThenTheExport) {
  PtyTerminal term;
  OpenPrintForm(term, {"KALMIRA_LPT1="});
  PrintAll(term);
  ASSERT_TRUE(term.WaitUntil([&] { return ReadFile(dir + "/LPT1.PRN").find('\f') != std::string::npos; }))
      << term.Screen();
  ASSERT_TRUE(term.WaitForGone("Please wait while printing")) << term.Screen();
  const std::string printed = ReadFile(dir + "/LPT1.PRN");
  EXPECT_EQ(printed.substr(0, 2), " \b");
  EXPECT_NE(printed.find("Stock item(s): All Stock items"), std::string::npos);
  EXPECT_NE(printed.find("Red roses                    Dutch         ROSES       12-22-25\n\r"), std::string::npos);
  EXPECT_NE(printed.find("White roses"), std::string::npos);
  EXPECT_NE(printed.find(std::string(36, ' ') + "Page  1\r\f"), std::string::npos);
  const std::string setup = ReadFile(dir + "/SETUP.DAT");
  ASSERT_EQ(setup.size(), 54u);
  EXPECT_EQ(setup[6], 60);  // the settings written at F10
  EXPECT_EQ(setup[8], 'Y');

  term.Send(keys::kEsc);
  ASSERT_TRUE(term.WaitForText("Stock Item Listing")) << term.Screen();
  term.Send("\x1b[19~");  // F8
  ASSERT_TRUE(term.WaitForText("Continue? (Y / N)")) << term.Screen();
  term.Send("y");
  ASSERT_TRUE(term.WaitForText("Stock items were written to STOCK.TXT")) << term.Screen();
  ASSERT_TRUE(term.WaitForGone("Stock items were written to STOCK.TXT")) << term.Screen();
  const std::string exported = ReadFile(dir + "/STOCK.TXT");
  EXPECT_EQ(exported.substr(0, 28), "\"Red roses                \",");
  EXPECT_EQ(std::count(exported.begin(), exported.end(), '\n'), 2);
  LeaveListing(term);
}

TEST_F(PrintingE2E, APrintCommandGetsTheReportAndAMissingOneIsNotReady) {
  const std::string bin = dir + "/bin";
  ::mkdir(bin.c_str(), 0755);
  WriteFile(bin + "/lp", "#!/bin/sh\n[ \"$1\" = -d ] || exit 2\ncat > \"" + dir + "/job-$2\"\necho request id is $2-1\n");
  ::chmod((bin + "/lp").c_str(), 0755);
  const char* path = std::getenv("PATH");
  {
    PtyTerminal term;
    OpenPrintForm(term, {"PATH=" + bin + ":" + (path ? path : "/usr/bin:/bin"), "KALMIRA_LPT1=lp -d office"});
    term.Send(keys::kF10);  // the highlighted item alone
    ASSERT_TRUE(term.WaitUntil([&] { return ReadFile(dir + "/job-office").find('\f') != std::string::npos; }))
        << term.Screen();
    ASSERT_TRUE(term.WaitForGone("Please wait while printing")) << term.Screen();
    const std::string job = ReadFile(dir + "/job-office");
    EXPECT_EQ(job.substr(0, 2), " \b");
    EXPECT_NE(job.find("Stock item(s): Red roses"), std::string::npos);
    EXPECT_EQ(job.find("Page"), std::string::npos);
    EXPECT_EQ(term.Screen().find("request id"), std::string::npos);  // its output stays off the screen
    Quit(term);
  }
  {
    PtyTerminal term;
    OpenPrintForm(term, {"KALMIRA_LPT1=no-such-lp -d office"});
    term.Send(keys::kF10);
    ASSERT_TRUE(term.WaitForText("Printer not ready. Press any key to resume, or Esc to cancel.", 5000))
        << term.Screen();
    term.Send(keys::kEsc);
    ASSERT_TRUE(term.WaitForGone("Printer not ready.")) << term.Screen();
    ASSERT_TRUE(term.WaitForText("F10=Print")) << term.Screen();
    Quit(term);
  }
}

// A printer that goes away in the middle of a report: a FIFO whose reader closes after
// 1,000 bytes of a report far larger than the pipe holds. The prompt, a resume that
// finds no reader (the prompt again), Esc; the program still answers and gives the
// terminal back on quit.
TEST_F(PrintingE2E, AFifoWhoseReaderClosesIsNotReadyAndTheProgramCarriesOn) {
  std::string stock = Record(1, "Red roses", 25);
  for (int i = 2; i <= 1500; ++i) stock += Record(i, "Rose " + std::to_string(i), 25);
  WriteFile(dir + "/STOCK.DAT", stock);
  const std::string fifo = dir + "/printer.fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);  // not the program's
  ASSERT_GE(reader, 0);
  std::size_t readBytes = 0;
  std::thread drain([&] {
    char buffer[100];
    while (readBytes < 1000) {
      pollfd p{reader, POLLIN, 0};
      if (::poll(&p, 1, 20000) <= 0) break;
      const ssize_t n = ::read(reader, buffer, std::min<std::size_t>(sizeof buffer, 1000 - readBytes));
      if (n > 0) readBytes += static_cast<std::size_t>(n);
    }
    ::close(reader);
  });

  PtyTerminal term;
  OpenPrintForm(term, {"KALMIRA_LPT1=" + fifo});
  PrintAll(term);
  const bool prompted = term.WaitForText("Printer not ready. Press any key to resume, or Esc to cancel.", 20000);
  drain.join();
  ASSERT_TRUE(prompted) << term.Screen();
  EXPECT_EQ(readBytes, 1000u);
  term.Send(keys::kEnter);  // resume: the next write finds no reader
  ASSERT_TRUE(term.WaitForGone("Printer not ready.")) << term.Screen();
  ASSERT_TRUE(term.WaitForText("Printer not ready. Press any key to resume, or Esc to cancel.")) << term.Screen();
  term.Send(keys::kEsc);
  ASSERT_TRUE(term.WaitForGone("Printer not ready.")) << term.Screen();
  ASSERT_TRUE(term.WaitForText("F10=Print")) << term.Screen();
  EXPECT_FALSE(term.Exited());
  Quit(term);
  EXPECT_EQ(term.ExitSignal(), 0);
  EXPECT_FALSE(term.AltScreen());
  const termios now = term.Modes(), start = term.ModesAtStart();
  const tcflag_t lflags = ICANON | ECHO | ISIG | IEXTEN;
  EXPECT_EQ(now.c_lflag & lflags, start.c_lflag & lflags);
}

// What a print command starts ends with the program: after quitting from a printout
// that printed, and when a hang-up or SIGTERM ends the program while a command takes
// its time.
TEST_F(PrintingE2E, PrintCommandsAndWhatTheyStartEndWithTheProgram) {
  auto gone = [](pid_t pid) {
    for (int i = 0; i < 300; ++i) {
      if (::kill(pid, 0) != 0) return true;
      ::usleep(10000);
    }
    return false;
  };
  auto pidIn = [&](const std::string& name) {
    const std::string text = ReadFile(dir + "/" + name);
    return text.empty() ? pid_t{0} : static_cast<pid_t>(std::stol(text));
  };
  WriteFile(dir + "/lp-leaves", "#!/bin/sh\ncat > /dev/null\nsleep 60 &\necho $! > \"" + dir + "/left\"\n");
  WriteFile(dir + "/lp-slow", "#!/bin/sh\nsleep 60 &\necho $! > \"" + dir + "/bg\"\necho $$ > \"" + dir + "/fg\"\nsleep 60\n");
  ::chmod((dir + "/lp-leaves").c_str(), 0755);
  ::chmod((dir + "/lp-slow").c_str(), 0755);
  {
    PtyTerminal term;
    OpenPrintForm(term, {"KALMIRA_LPT1=" + dir + "/lp-leaves"});
    term.Send(keys::kF10);
    ASSERT_TRUE(term.WaitUntil([&] { return pidIn("left") > 0; })) << term.Screen();
    ASSERT_TRUE(term.WaitForGone("Please wait while printing")) << term.Screen();
    EXPECT_EQ(term.Screen().find("Printer not ready"), std::string::npos);
    EXPECT_EQ(::kill(pidIn("left"), 0), 0);  // still running while the program runs
    Quit(term);
    EXPECT_TRUE(gone(pidIn("left")));
  }
  for (int signal : {SIGHUP, SIGTERM}) {
    ::unlink((dir + "/fg").c_str());
    ::unlink((dir + "/bg").c_str());
    PtyTerminal term;
    OpenPrintForm(term, {"KALMIRA_LPT1=" + dir + "/lp-slow"});
    term.Send(keys::kF10);
    ASSERT_TRUE(term.WaitUntil([&] { return pidIn("fg") > 0 && pidIn("bg") > 0; })) << term.Screen();
    ASSERT_NE(term.Screen().find("Please wait while printing"), std::string::npos) << term.Screen();
    ::kill(term.Pid(), signal);
    ASSERT_TRUE(term.WaitExit());
    EXPECT_EQ(term.ExitSignal(), signal);
    EXPECT_TRUE(gone(pidIn("fg"))) << signal;
    EXPECT_TRUE(gone(pidIn("bg"))) << signal;
  }
}

// A command that reads 4 KB every 3 seconds: the screen still answers, and Esc ends
// the printout and the command within a second.
TEST_F(PrintingE2E, EscCancelsWhileASlowCommandReads) {
  std::string stock = Record(1, "Red roses", 25);
  for (int i = 2; i <= 1500; ++i) stock += Record(i, "Rose " + std::to_string(i), 25);
  WriteFile(dir + "/STOCK.DAT", stock);
  WriteFile(dir + "/lp-slow", "#!/bin/sh\necho $$ > \"" + dir + "/pid\"\nwhile :; do\n"
            "  dd bs=4096 count=1 of=/dev/null 2>/dev/null || exit 1\n  sleep 3\ndone\n");
  ::chmod((dir + "/lp-slow").c_str(), 0755);
  PtyTerminal term;
  OpenPrintForm(term, {"KALMIRA_LPT1=" + dir + "/lp-slow"});
  PrintAll(term);
  ASSERT_TRUE(term.WaitUntil([&] { return !ReadFile(dir + "/pid").empty(); })) << term.Screen();
  term.Pump(3500);  // a read or two
  ASSERT_NE(term.Screen().find("Please wait while printing"), std::string::npos) << term.Screen();
  const pid_t pid = static_cast<pid_t>(std::stol(ReadFile(dir + "/pid")));
  term.Send(keys::kEsc);
  ASSERT_TRUE(term.WaitForGone("Please wait while printing", 1000)) << term.Screen();
  EXPECT_EQ(term.Screen().find("Printer not ready"), std::string::npos);
  ASSERT_TRUE(term.WaitForText("F10=Print")) << term.Screen();
  for (int i = 0; i < 200 && ::kill(pid, 0) == 0; ++i) ::usleep(10000);
  EXPECT_NE(::kill(pid, 0), 0);
  Quit(term);
}

// A report printed to a pdf: port by the program: a document per printout.
TEST_F(PrintingE2E, APdfPortWritesADocumentPerPrintout) {
  if (std::system("pdftotext -v > /dev/null 2>&1") != 0) GTEST_SKIP() << "pdftotext is not installed";
  PtyTerminal term;
  OpenPrintForm(term, {"KALMIRA_LPT1=pdf:" + dir + "/report-{n}.pdf"});
  term.Send(keys::kF10);
  ASSERT_TRUE(term.WaitForGone("Please wait while printing")) << term.Screen();
  PrintAll(term);
  ASSERT_TRUE(term.WaitUntil([&] { return !ReadFile(dir + "/report-2.pdf").empty(); })) << term.Screen();
  ASSERT_TRUE(term.WaitForGone("Please wait while printing")) << term.Screen();
  Quit(term);
  const std::string text = dir + "/text.txt";
  ASSERT_EQ(std::system(("pdftotext -layout " + dir + "/report-1.pdf " + text).c_str()), 0);
  const std::string one = ReadFile(text);
  EXPECT_NE(one.find("Stock item(s): Red roses"), std::string::npos) << one;
  EXPECT_EQ(one.find("White roses"), std::string::npos);
  ASSERT_EQ(std::system(("pdftotext -layout " + dir + "/report-2.pdf " + text).c_str()), 0);
  const std::string all = ReadFile(text);
  EXPECT_NE(all.find("Stock item(s): All Stock items"), std::string::npos) << all;
  EXPECT_NE(all.find("White roses"), std::string::npos);
  EXPECT_NE(all.find("Page"), std::string::npos);
}

// Without a usable cairo library a pdf: port's printout is not ready, the prompt says
// why, Esc cancels it and the program carries on.
TEST_F(PrintingE2E, APdfPortWithoutCairoSaysSoOnTheNotReadyPrompt) {
  PtyTerminal term;
  OpenPrintForm(term, {"KALMIRA_LPT1=pdf:" + dir + "/report.pdf", std::string("LD_LIBRARY_PATH=") + NOT_CAIRO_DIR});
  term.Send(keys::kF10);
  ASSERT_TRUE(term.WaitForText("PDF printing needs the cairo library (libcairo.so.2):")) << term.Screen();
  ASSERT_TRUE(term.WaitForText("Printer not ready")) << term.Screen();
  term.Send(keys::kEsc);
  ASSERT_TRUE(term.WaitForGone("Printer not ready")) << term.Screen();
  ASSERT_TRUE(term.WaitForGone("Please wait while printing")) << term.Screen();
  Quit(term);
  EXPECT_FALSE(std::ifstream(dir + "/report.pdf").good());
}

}  // namespace
}  // namespace kalmira::e2e
