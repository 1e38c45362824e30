/*
 * Runs reports against a scripted printer on port 1 and a scripted screen, so that prompts,
 * refused output and page breaks are tested without a device or a person. Answers and checks are
 * queued on the platform before the report call; that call works through them while it waits,
 * which lets a test look at a prompt that is gone again on return. A report that was cancelled
 * sends nothing further, and its job is counted as abandoned.
 */
#include "forms/report.h"

#include <gtest/gtest.h>

#include "console/input.h"
#include "console/printer.h"
#include "console/scripted_printer.h"
#include "forms/scripted_screen.h"

namespace kalmira::forms {
namespace {

using namespace console;

// Members are built in order of declaration, so colours has to stand before r, which takes it.
// TearDown runs before they are destroyed, so the port lets go of printer while it still exists.
class ReportTest : public ::testing::Test {
 protected:
  void SetUp() override { SetPrinterDevice(1, &printer); }
  void TearDown() override { SetPrinterDevice(1, nullptr); }
  static bool PromptShown() { return testing::Chars(12, 1, 80).find("Printer not ready.") != std::string::npos; }
  static bool WaitShown() { return testing::Chars(12, 1, 80).find("Please wait while printing") != std::string::npos; }

  testing::ScriptedScreen screen;
  ScriptedPrinter printer;
  ColourSet colours;
  Report r{colours};
};

TEST_F(ReportTest, ThePromptIsCancelledByEscTheRightButtonOrTheDialogsEscButton) {
  struct Case {
    const char* name;
    std::function<void(ScriptedPlatform&)> answer;
  };
  const std::vector<Case> cases{
      {"Esc", [](ScriptedPlatform& p) { p.Key(kEsc); }},
      {"right button", [](ScriptedPlatform& p) { p.Click(5, 5, 2); }},
      {"click on Esc", [](ScriptedPlatform& p) { p.Click(21, 47); }},
  };
  for (const Case& c : cases) {
    printer.Off();
    const std::string before = testing::Chars(12, 1, 80);
    Report rep(colours);
    // Queued ahead of the answer, so it runs while the prompt is still up.
    screen.platform.Check([&] { EXPECT_TRUE(PromptShown()) << c.name; });
    c.answer(screen.platform);
    const int bells = screen.platform.Bells();
    EXPECT_FALSE(StartReport(rep)) << c.name;
    EXPECT_TRUE(rep.cancelled) << c.name;
    EXPECT_EQ(screen.platform.Bells(), bells + 1) << c.name;  // the error tone before the prompt
    EXPECT_EQ(testing::Chars(12, 1, 80), before) << c.name;  // both boxes gone
    EXPECT_FALSE(Send(rep, "more")) << c.name;  // nothing is sent after a cancel
  }
  EXPECT_EQ(printer.printed, "");
  // One abandoned job for each of the three cases.
  EXPECT_EQ(printer.jobsAbandoned, 3);
}

TEST_F(ReportTest, AnyOtherKeyOrClickResumesAndShowsPleaseWaitAgain) {
  printer.Off();
  // The printer stays off for the first two answers, so the click and the x each lead back to the
  // prompt. It is switched on before Enter, and that attempt succeeds.
  screen.platform.Check([&] { EXPECT_TRUE(PromptShown()); })
      .Click(21, 44)  // beside the Esc button
      .Check([&] { EXPECT_TRUE(PromptShown()); })
      .Key('x')
      .Check([&] { printer.Off(false); })
      .Key(kEnter);
  ASSERT_TRUE(StartReport(r));
  EXPECT_TRUE(WaitShown());
  // The readiness test prints a space and steps back over it. Refused attempts leave no trace, so
  // the pair stands here once.
  EXPECT_EQ(printer.printed, " \b");
  ASSERT_TRUE(EndReport(r));
  EXPECT_FALSE(WaitShown());
  EXPECT_EQ(printer.jobsEnded, 1);
}

TEST_F(ReportTest, ALineRefusedHalfWayContinuesFromTheFirstCharacterNotAccepted) {
  // Offsets count from 0: "HELLO W" fills 0 to 6, so 7 is the second W and 11 the D. With the
  // doubled letter, a character lost or sent twice at the break changes the text.
  printer.RefuseAt(7, 2).RefuseAt(7 + 4, 3);  // twice at "W", then three times at "D"
  screen.platform.Check([&] { EXPECT_EQ(printer.printed, "HELLO W"); })
      .Key(' ')
      .Key(' ');
  ASSERT_TRUE(PrintLine(r, "HELLO WWORLD"));
  EXPECT_EQ(printer.printed, "HELLO WWORLD\n\r");
  EXPECT_EQ(r.line, 2);
}

TEST_F(ReportTest, PageMechanicsCountLinesAndPages) {
  r.topMargin = 2;
  r.bottomMargin = 3;
  r.linesPerPage = 20;
  ASSERT_TRUE(TopMargin(r));
  ASSERT_TRUE(Heading(r, "TITLE", {"C1", "C2"}));
  EXPECT_EQ(r.line, 7);
  EXPECT_EQ(printer.printed, "\n\r\n\rTITLE\n\r\n\rC1\n\rC2\n\r");
  printer.printed.clear();
  // 3 + 7 + 9 < 20: no break; 3 + 7 + 10 reaches it.
  int headings = 0;
  ASSERT_TRUE(PageCheck(r, 9, [&] { ++headings; return true; }));
  EXPECT_EQ(printer.printed, "");
  ASSERT_TRUE(PageCheck(r, 10, [&] { ++headings; return Heading(r, "TITLE", {"C1", "C2"}); }));
  std::string expected;
  for (int l = 7; l < 19; ++l) expected += "\n\r";
  expected += std::string(36, ' ') + "Page  1\r\f\n\r\n\rC1\n\rC2\n\r";
  EXPECT_EQ(printer.printed, expected);
  EXPECT_EQ(headings, 1);
  EXPECT_EQ(r.page, 2);
  EXPECT_EQ(r.line, 5);
  r.headingsOnAllPages = false;
  r.line = 15;
  printer.printed.clear();
  // 3 + 15 + 3 = 21 breaks the page, but the callback is not run; the top margin is still printed.
  ASSERT_TRUE(PageCheck(r, 3, [&] { ++headings; return true; }));
  EXPECT_EQ(headings, 1);
  EXPECT_EQ(printer.printed, "\n\r\n\r\n\r\n\r" + std::string(36, ' ') + "Page  2\r\f\n\r\n\r");
}

// "Please wait" reaches the screen before the readiness test can wait on the printer,
// and the printout's page length reaches the port.
TEST_F(ReportTest, PleaseWaitIsOnTheScreenBeforeThePrinterIsAsked) {
  // Looks at row 12 as the platform last received it, not at video memory, and only until the
  // first byte has been accepted.
  struct Watching : ScriptedPrinter {
    ScriptedPlatform* platform = nullptr;
    bool shownFirst = false;
    std::size_t Accept(std::string_view bytes, bool quick) override {
      if (printed.empty()) shownFirst = platform->RowText(12).find("Please wait while printing") != std::string::npos;
      return ScriptedPrinter::Accept(bytes, quick);
    }
  } watching;
  watching.platform = &screen.platform;
  SetPrinterDevice(1, &watching);
  r.linesPerPage = 66;
  screen.platform.Present(Video());  // the screen as it was before the report
  ASSERT_TRUE(StartReport(r));
  EXPECT_TRUE(watching.shownFirst);
  ASSERT_TRUE(EndReport(r));
  EXPECT_EQ(watching.lastJob.linesPerPage, 66);
}

// A printout cancelled while the port waited ends the report at once, without the
// prompt; a device with a problem to tell names it in the prompt.
TEST_F(ReportTest, ACancelWhileHandingOnEndsTheReportAndAProblemIsToldInThePrompt) {
  struct Cancelling : ScriptedPrinter {
    JobEnd EndJob(const PrintJob&) override { return JobEnd::Cancelled; }
    std::string Problem() const override { return problem; }
    std::string problem;
  } device;
  SetPrinterDevice(1, &device);
  ASSERT_TRUE(StartReport(r));
  // Read after StartReport, so that only a tone from EndReport would count.
  const int bells = screen.platform.Bells();
  EXPECT_FALSE(EndReport(r));
  EXPECT_TRUE(r.cancelled);
  EXPECT_FALSE(WaitShown());
  EXPECT_EQ(screen.platform.Bells(), bells);
  EXPECT_EQ(device.jobsAbandoned, 1);

  device.problem = "LPT1.PRN is a symbolic link: printouts are not written through it.";
  device.Off();
  Report rep(colours);
  screen.platform.Check([&] {
    std::string shown;
    // The problem text and the usual message may stand on different rows of the box, so the rows
    // are joined before searching.
    for (int row = 12; row <= 16; ++row) shown += testing::Chars(row, 1, 80);
    EXPECT_NE(shown.find("LPT1.PRN is a symbolic link"), std::string::npos) << shown;
    EXPECT_NE(shown.find("Printer not ready."), std::string::npos) << shown;
  }).Key(kEsc);
  EXPECT_FALSE(StartReport(rep));
}

}  // namespace
}  // namespace kalmira::forms
