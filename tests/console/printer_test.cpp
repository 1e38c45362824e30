#include "console/printer.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>

#include "console/input.h"
#include "console/scripted_platform.h"
#include "console/scripted_printer.h"
#include "support/fixture_bytes.h"

namespace kalmira::console {
namespace {

using testing::ReadBytes;
using testing::WriteBytes;

class PrinterPortTest : public ::testing::Test {
 protected:
  void TearDown() override {
    for (int p = 1; p <= kPrinterPorts; ++p) SetPrinterDevice(p, nullptr);
  }
  testing::ScratchDir dir;
};

TEST_F(PrinterPortTest, EachCharacterGetsTwoTriesAndTheStatusCountsTheAcceptedOnes) {
  ScriptedPrinter printer;
  SetPrinterDevice(1, &printer);
  int status = 0;
  printer.RefuseAt(2, 1);  // refused once: the second try takes it
  PrintToPort(1, "ABCDEF", status);
  EXPECT_EQ(status, -1);
  EXPECT_EQ(printer.printed, "ABCDEF");

  printer.RefuseAt(9, 2);  // refused twice: the send stops before it
  PrintToPort(1, "GHIJKL", status);
  EXPECT_EQ(status, 3);
  EXPECT_EQ(printer.printed, "ABCDEFGHI");
  PrintToPort(1, std::string_view("GHIJKL").substr(3), status);  // the unsent rest
  EXPECT_EQ(status, -1);
  EXPECT_EQ(printer.printed, "ABCDEFGHIJKL");

  PrintToPort(1, "", status);
  EXPECT_EQ(status, -1);
  for (int port : {0, 4, -1}) {
    PrintToPort(port, "X", status);
    EXPECT_EQ(status, 0) << port;
    EXPECT_EQ(PrinterReady(port), 0) << port;
  }
}

TEST_F(PrinterPortTest, ReadinessSendsBlankAndBackspaceAndTheQuickTestAsksForNoWait) {
  ScriptedPrinter printer;
  SetPrinterDevice(2, &printer);
  EXPECT_EQ(PrinterReady(2), -1);
  EXPECT_EQ(printer.quickOffers, 0);
  EXPECT_EQ(QuickPrinterReady(2), -1);
  EXPECT_GT(printer.quickOffers, 0);
  EXPECT_EQ(printer.printed, " \b \b");
  printer.Off();
  EXPECT_EQ(PrinterReady(2), 0);
  EXPECT_EQ(QuickPrinterReady(2), 0);
  int status = 0;
  PrintToPort(2, "X", status);  // the quick wait was put back
  const int quick = printer.quickOffers;
  EXPECT_EQ(status, 0);
  EXPECT_EQ(printer.quickOffers, quick);
}

TEST_F(PrinterPortTest, SettingsNameASpoolFileAPathOrACommand) {
  struct Case {
    std::string value;
    PortSetting::Kind kind;
    std::string path;
    std::vector<std::string> argv;
  };
  const std::vector<Case> cases{
      {"", PortSetting::Kind::Spool, "LPT2.PRN", {}},
      {"   ", PortSetting::Kind::Spool, "LPT2.PRN", {}},
      {"/dev/usb/lp0", PortSetting::Kind::Path, "/dev/usb/lp0", {}},
      {"./out.prn", PortSetting::Kind::Path, "./out.prn", {}},
      {"lp -d office", PortSetting::Kind::Command, "", {"lp", "-d", "office"}},
      {"lp", PortSetting::Kind::Command, "", {"lp"}},
      {"lp -d 'front desk' -t \"a b\"", PortSetting::Kind::Command, "", {"lp", "-d", "front desk", "-t", "a b"}},
      {"/usr/bin/lp -d x", PortSetting::Kind::Command, "", {"/usr/bin/lp", "-d", "x"}},
      {"lp; rm -rf ~", PortSetting::Kind::Command, "", {"lp;", "rm", "-rf", "~"}},  // no shell reads it
  };
  for (const Case& c : cases) {
    const PortSetting s = ParsePortSetting(2, c.value);
    EXPECT_EQ(s.kind, c.kind) << c.value;
    EXPECT_EQ(s.path, c.path) << c.value;
    EXPECT_EQ(s.argv, c.argv) << c.value;
  }
  ::setenv("KALMIRA_LPT3", "lp -d office", 1);
  EXPECT_EQ(PortSettingFromEnvironment(3).argv, (std::vector<std::string>{"lp", "-d", "office"}));
  ::unsetenv("KALMIRA_LPT3");
  EXPECT_EQ(PortSettingFromEnvironment(3).path, "LPT3.PRN");
}

// Writes everything through the port as one printout and ends it.
bool PrintJob(PrinterDevice& d, std::string_view text) {
  SetPrinterDevice(1, &d);
  int status = 0;
  PrintToPort(1, text, status);
  return status == -1 && EndPrintJob(1) == JobEnd::Printed;
}

TEST_F(PrinterPortTest, TheSpoolFileIsCreatedAndAppendedToWithExactlyTheBytesSent) {
  auto spool = MakePrinterDevice(ParsePortSetting(1, ""));
  const std::string page1 = "line 1\n\rline 2\n\r" + std::string(36, ' ') + "Page  1\r\f";
  ASSERT_TRUE(PrintJob(*spool, page1));
  EXPECT_EQ(ReadBytes("LPT1.PRN"), page1);
  ASSERT_TRUE(PrintJob(*spool, "second\n\r\f"));
  EXPECT_EQ(ReadBytes("LPT1.PRN"), page1 + "second\n\r\f");

  // A large printout goes out in blocks and arrives whole.
  std::string big;
  for (int i = 0; i < 20000; ++i) big += "item " + std::to_string(i) + "\n\r";
  WriteBytes("LPT1.PRN", "");
  ASSERT_TRUE(PrintJob(*spool, big));
  EXPECT_EQ(ReadBytes("LPT1.PRN"), big);
}

TEST_F(PrinterPortTest, AFolderAMissingDeviceAndAFullDeviceRefuseCharacters) {
  ::mkdir("folder", 0755);
  for (const char* path : {"./folder", "/nonexistent/usb/lp0", "/dev/full"}) {
    auto device = MakePrinterDevice(ParsePortSetting(1, path));
    SetPrinterDevice(1, device.get());
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(PrinterReady(1), 0) << path;
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3)) << path;
    device->AbandonJob();
  }
  // A missing spool folder entry is created, but a named path never is.
  auto named = MakePrinterDevice(ParsePortSetting(1, "./absent.prn"));
  SetPrinterDevice(1, named.get());
  EXPECT_EQ(PrinterReady(1), 0);
  EXPECT_FALSE(std::ifstream("absent.prn").good());
  WriteBytes("present.prn", "old\n");
  auto existing = MakePrinterDevice(ParsePortSetting(1, "./present.prn"));
  EXPECT_TRUE(PrintJob(*existing, "new\n"));
  EXPECT_EQ(ReadBytes("present.prn"), "old\nnew\n");
}

// A file size limit stands for a full disk: the spool file takes part of a block, the
// rest is refused, and after the resume nothing is missing and nothing doubled.
TEST_F(PrinterPortTest, AFullDiskRefusesAndTheResumeWritesNothingTwice) {
  auto spool = MakePrinterDevice(ParsePortSetting(1, ""));
  SetPrinterDevice(1, spool.get());
  std::string text;
  for (int i = 0; i < 30000; ++i) text += "line " + std::to_string(i) + "\n\r";

  rlimit old{};
  ::getrlimit(RLIMIT_FSIZE, &old);
  rlimit small = old;
  small.rlim_cur = 100000;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  int status = 0;
  std::size_t sent = 0;
  PrintToPort(1, text, status);
  ASSERT_GE(status, 0);  // refused somewhere after the first full block
  sent = static_cast<std::size_t>(status);
  EXPECT_EQ(EndPrintJob(1), JobEnd::NotReady);  // the held bytes do not fit either
  ::setrlimit(RLIMIT_FSIZE, &old);

  PrintToPort(1, std::string_view(text).substr(sent), status);
  EXPECT_EQ(status, -1);
  ASSERT_EQ(EndPrintJob(1), JobEnd::Printed);
  EXPECT_EQ(ReadBytes("LPT1.PRN"), text);
}

void Script(const std::string& name, const std::string& body) {
  WriteBytes(name, "#!/bin/sh\n" + body);
  ::chmod(name.c_str(), 0755);
}

TEST_F(PrinterPortTest, APrintCommandGetsThePrintoutOnItsInputWhenItEnds) {
  Script("fakelp", "cat > \"$2.job\"\necho request id is office-1\n");
  const std::string self = (dir.Path() / "fakelp").string();
  EXPECT_EQ(ParsePortSetting(1, self).kind, PortSetting::Kind::Command);  // a program is never appended to
  auto cmd = MakePrinterDevice(ParsePortSetting(1, self + " -d office"));
  ASSERT_TRUE(PrintJob(*cmd, "page one\n\r\f"));
  EXPECT_EQ(ReadBytes("office.job"), "page one\n\r\f");
  // Looked up along PATH when the name has no "/".
  const std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
  ::setenv("PATH", (dir.Path().string() + ":" + oldPath).c_str(), 1);
  auto byName = MakePrinterDevice(ParsePortSetting(1, "fakelp -d shop"));
  EXPECT_TRUE(PrintJob(*byName, "x"));
  ::setenv("PATH", oldPath.c_str(), 1);
  EXPECT_EQ(ReadBytes("shop.job"), "x");
}

TEST_F(PrinterPortTest, AMissingFailingOrHangingCommandIsNotReadyWithinSeconds) {
  auto missing = MakePrinterDevice(ParsePortSetting(1, "no-such-print-command -d x"));
  SetPrinterDevice(1, missing.get());
  EXPECT_EQ(PrinterReady(1), 0);

  Script("failing", "cat > /dev/null\nexit 3\n");
  auto failing = MakePrinterDevice(ParsePortSetting(1, (dir.Path() / "failing").string()));
  EXPECT_FALSE(PrintJob(*failing, "text"));
  EXPECT_EQ(failing->EndJob({}), JobEnd::NotReady);  // still held, still failing
  failing->AbandonJob();
  EXPECT_EQ(failing->EndJob({}), JobEnd::Printed);  // nothing left to hand over

  // A command that neither reads nor ends, with a large printout: killed at the time
  // limit; the closed pipe does not end this program.
  Script("hanging", "sleep 30\n");
  auto hanging = MakePrinterDevice(ParsePortSetting(1, (dir.Path() / "hanging").string()), 300);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(PrintJob(*hanging, std::string(1 << 20, 'x')));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));

  Script("quitter", "exit 0\n");  // ends without reading a large printout
  auto quitter = MakePrinterDevice(ParsePortSetting(1, (dir.Path() / "quitter").string()), 2000);
  EXPECT_FALSE(PrintJob(*quitter, std::string(1 << 20, 'x')));
}

// A FIFO whose reader goes away: the write fails (no SIGPIPE ends the test), the port
// refuses, refuses again while no reader is there, and takes the rest once one is back.
TEST_F(PrinterPortTest, AFifoWhoseReaderWentAwayRefusesAndResumesWithANewReader) {
  ASSERT_EQ(::mkfifo("printer.fifo", 0600), 0);
  int reader = ::open("printer.fifo", O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  auto fifo = MakePrinterDevice(ParsePortSetting(1, "./printer.fifo"));
  SetPrinterDevice(1, fifo.get());
  ASSERT_EQ(PrinterReady(1), -1);
  ::close(reader);
  const std::string text(200000, 'x');
  int status = 0;
  PrintToPort(1, text, status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(PrinterReady(1), 0);  // no reader: refused at once

  reader = ::open("printer.fifo", O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  PrintToPort(1, "abc", status);
  EXPECT_EQ(status, -1);
  char got[8] = {};
  EXPECT_EQ(::read(reader, got, sizeof got), 3);
  EXPECT_EQ(std::string(got, 3), "abc");
  ::close(reader);
}

TEST_F(PrinterPortTest, ASpoolFileThatIsASymbolicLinkIsRefusedAndNamed) {
  WriteBytes("elsewhere.txt", "kept\n");
  ASSERT_EQ(::symlink("elsewhere.txt", "LPT1.PRN"), 0);
  auto spool = MakePrinterDevice(ParsePortSetting(1, ""));
  SetPrinterDevice(1, spool.get());
  EXPECT_EQ(PrinterReady(1), 0);
  EXPECT_EQ(ReadBytes("elsewhere.txt"), "kept\n");
  EXPECT_NE(PrinterProblem(1).find("LPT1.PRN is a symbolic link"), std::string::npos) << PrinterProblem(1);
  ::unlink("LPT1.PRN");
  EXPECT_EQ(PrinterReady(1), -1);  // a plain file again: written, and no problem told
  EXPECT_EQ(PrinterProblem(1), "");
}

bool Alive(pid_t pid) { return ::kill(pid, 0) == 0; }

pid_t ReadPid(const std::string& name) {
  const std::string text = ReadBytes(name);
  return text.empty() ? 0 : static_cast<pid_t>(std::stol(text));
}

// A command has printed only when it read all of its input and exited 0; what it did
// read is not given to it again.
TEST_F(PrinterPortTest, ACommandPrintsOnlyWhenItReadEverythingAndResumesWithTheRest) {
  Script("reads-nothing", "exit 0\n");
  auto nothing = MakePrinterDevice(ParsePortSetting(1, (dir.Path() / "reads-nothing").string()));
  EXPECT_FALSE(PrintJob(*nothing, "small report\n\r\f"));

  Script("reads-100", "dd bs=100 count=1 >> got 2>/dev/null\n");
  auto part = MakePrinterDevice(ParsePortSetting(1, (dir.Path() / "reads-100").string()));
  std::string job;
  for (int i = 0; i < 25; ++i) job += "line " + std::to_string(i) + "\n\r";  // 250 bytes
  ASSERT_LT(job.size(), 300u);
  ASSERT_GT(job.size(), 200u);
  EXPECT_FALSE(PrintJob(*part, job));
  EXPECT_EQ(ReadBytes("got"), job.substr(0, 100));
  EXPECT_EQ(EndPrintJob(1), JobEnd::NotReady);
  EXPECT_EQ(EndPrintJob(1), JobEnd::Printed);  // the last 50 bytes, to the end of its input
  EXPECT_EQ(ReadBytes("got"), job);
}

// Esc while a command takes its time: cancelled within a second, and the command and
// what it started in the background are ended.
TEST_F(PrinterPortTest, EscOrTheRightButtonCancelsASlowCommandAndEndsItsGroup) {
  Script("slow", "sleep 60 &\necho $! > bg\necho $$ > fg\nsleep 60\n");
  for (int button : {0, 2}) {
    ::unlink("fg");
    ::unlink("bg");
    ScriptedPlatform platform;
    SetPlatform(&platform);
    MouseReset();
    platform.Check([] {
      for (int i = 0; i < 300 && ReadBytes("fg").empty(); ++i) ::usleep(10000);
    });
    if (button == 0) platform.Key(kEsc);
    else platform.Click(5, 5, button);
    auto slow = MakePrinterDevice(ParsePortSetting(1, (dir.Path() / "slow").string()));
    SetPrinterDevice(1, slow.get());
    int status = 0;
    PrintToPort(1, "report", status);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(EndPrintJob(1), JobEnd::Cancelled) << button;
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(4)) << button;
    SetPlatform(nullptr);
    const pid_t fg = ReadPid("fg"), bg = ReadPid("bg");
    ASSERT_GT(fg, 0);
    ASSERT_GT(bg, 0);
    EXPECT_FALSE(Alive(fg)) << button;
    EXPECT_FALSE(Alive(bg)) << button;
    EXPECT_EQ(EndPrintJob(1), JobEnd::Printed);  // nothing held after a cancel
  }
}

TEST_F(PrinterPortTest, WhatAPrintedCommandLeftRunningIsEndedWithTheProgram) {
  Script("leaves-child", "cat > /dev/null\nsleep 60 &\necho $! > bg\n");
  auto cmd = MakePrinterDevice(ParsePortSetting(1, (dir.Path() / "leaves-child").string()));
  ASSERT_TRUE(PrintJob(*cmd, "report"));
  const pid_t bg = ReadPid("bg");
  ASSERT_GT(bg, 0);
  EXPECT_TRUE(Alive(bg));
  EndPrintCommands();
  EXPECT_FALSE(Alive(bg));
}

}  // namespace
}  // namespace kalmira::console
