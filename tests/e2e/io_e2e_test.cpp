// The price list and export commands of the built program: the folder lock shared with
// the full-screen program, the help text, and command-line output that never carries
// control bytes raw.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "e2e/file_bytes.h"
#include "e2e/pty_terminal.h"

namespace kalmira::e2e {
namespace {

// A stock item record: the description, 1 pack of 10 at 100 %, its cost and unit cost.
std::string StockItem(std::int32_t number, std::string_view descr, double cost) {
  std::string b(257, ' ');
  // The blanks already there serve as padding. The text must stay within 25 bytes, or it would run
  // into the next field.
  b.replace(0, descr.size(), descr);
  const float one = 1, ten = 10, hundred = 100;
  Put(b, 57, &one, 4);
  Put(b, 68, &ten, 4);
  Put(b, 72, &hundred, 4);
  Put(b, 76, &cost, 8);
  const std::int16_t date = 16000;
  Put(b, 84, &date, 2);
  Put(b, 245, &number, 4);
  // Cost over 1 pack * 10 * 100 %, so a cost of 5 gives 0.5.
  const double unit = cost / 10;
  Put(b, 249, &unit, 8);
  return b;
}

int RunIn(const std::string& dir, const std::string& args, std::string& out, std::string& err) {
  // The cd makes the data folder current, so relative names in the arguments and both output files
  // land there. The arguments reach the shell unquoted, which lets a test use shell syntax in
  // them. Input comes from /dev/null, so the command cannot wait for typing.
  const std::string command =
      "cd '" + dir + "' && '" + KALMIRA_BINARY + "' " + args + " >run.out 2>run.err </dev/null";
  const int status = std::system(command.c_str());
  out = ReadFile(dir + "/run.out");
  err = ReadFile(dir + "/run.err");
  // std::system returns a wait status, not the exit code, so it has to be unpacked; -1 stands for
  // a shell that did not exit normally.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class IoE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = MakeTempDir();
    ASSERT_FALSE(dir.empty());
    // The second name carries an escape sequence, a bell and byte 0x82, which is é in code page
    // 437. Both costs differ from those in prices.csv, so applying the list must change the file.
    WriteFile(dir + "/STOCK.DAT", StockItem(1, "Fern", 5) + StockItem(2, "Evil \x1b]0;owned\x07 caf\x82", 7));
    WriteFile(dir + "/prices.csv", "number,cost\n1,6\n2,8\n");
  }
  void TearDown() override { RemoveTree(dir); }
  std::string dir;
};

TEST_F(IoE2E, ApplyIsRefusedWhileTheProgramHoldsTheFolder) {
  const std::string before = ReadFile(dir + "/STOCK.DAT");
  PtyTerminal term;
  ASSERT_TRUE(term.Start(KALMIRA_BINARY, {}, dir));
  // The menu shows that the program is up before the competing command runs.
  ASSERT_TRUE(term.WaitForText("MAIN MENU"));
  std::string out, err;
  EXPECT_EQ(RunIn(dir, "--import-costs prices.csv --apply", out, err), 1);
  // The text stops before the process number, which differs from run to run.
  EXPECT_NE(err.find("kalmira: this data folder is in use by another kalmira (process "), std::string::npos) << err;
  EXPECT_NE(err.find("; nothing was changed\n"), std::string::npos) << err;
  EXPECT_EQ(ReadFile(dir + "/STOCK.DAT"), before);
  // The dry run only reads, so it runs beside the program.
  EXPECT_EQ(RunIn(dir, "--import-costs prices.csv", out, err), 0) << err;
  EXPECT_EQ(ReadFile(dir + "/STOCK.DAT"), before);
  term.Send("5");
  ASSERT_TRUE(term.WaitExit());

  // The same command now succeeds, so the earlier refusal came from the running program and not
  // from the price list.
  EXPECT_EQ(RunIn(dir, "--import-costs prices.csv --apply", out, err), 0) << err;
  EXPECT_EQ(err, "kalmira: 2 stock items written to STOCK.DAT\n");
  EXPECT_NE(ReadFile(dir + "/STOCK.DAT"), before);
}

TEST_F(IoE2E, OutputShowsControlBytesAsTheScreensDo) {
  std::string out, err;
  ASSERT_EQ(RunIn(dir, "--import-costs prices.csv", out, err), 0) << err;
  EXPECT_EQ(out.find('\x1b'), std::string::npos);
  EXPECT_EQ(out.find('\x07'), std::string::npos);
  // Escape and bell appear as their code page 437 pictures, an arrow and a bullet, and 0x82 as é,
  // all in UTF-8.
  EXPECT_NE(out.find("Evil \u2190]0;owned\u2022 café"), std::string::npos) << out;
  ASSERT_EQ(RunIn(dir, "--export out", out, err), 0) << err;
  const std::string csv = ReadFile(dir + "/out/stock.csv");
  EXPECT_NE(csv.find("Evil \u2190]0;owned\u2022 café"), std::string::npos) << csv;
  // A name echoed in a message is shown the same way.
  EXPECT_EQ(RunIn(dir, "--import-costs \"$(printf '\\033[31m.csv')\"", out, err), 1);
  // The shell's printf turned \033 into a real escape byte, so the file name itself held one. No
  // such file exists, which brings the name into the error message.
  EXPECT_EQ(err.find('\x1b'), std::string::npos) << err;
  EXPECT_NE(err.find("kalmira: \u2190[31m.csv: cannot be read"), std::string::npos) << err;
}

TEST_F(IoE2E, HelpNamesBothCommands) {
  std::string out, err;
  // Help is a normal result: exit status 0, with the text on standard output.
  ASSERT_EQ(RunIn(dir, "--help", out, err), 0);
  EXPECT_NE(out.find("kalmira --import-costs FILE.CSV [--apply] [--skip-bad-rows]"), std::string::npos) << out;
  EXPECT_NE(out.find("kalmira --export FOLDER"), std::string::npos) << out;
}

}  // namespace
}  // namespace kalmira::e2e
