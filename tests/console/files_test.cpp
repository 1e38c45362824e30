#include "console/files.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <ctime>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "support/temp_dir.h"

namespace kalmira::console {
namespace {

using kalmira::testing::TempDirectory;
namespace fs = std::filesystem;

// Sets a file's modification time to a local date and time.
void SetModified(const std::string& name, int year, int month, int day, int hour, int minute) {
  std::tm t{};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  t.tm_isdst = -1;
  utimbuf times{};
  times.actime = times.modtime = std::mktime(&t);
  ASSERT_EQ(::utime(name.c_str(), &times), 0);
}

TEST(Files, MissingFile) {
  TempDirectory dir;
  EXPECT_EQ(FileSize("STOCK.DAT"), -1);
  EXPECT_EQ(FileSize("STOCK.DAT") / 257, 0);
  EXPECT_EQ(FileExists("STOCK.DAT"), 0);
  EXPECT_EQ(OpenFile("STOCK.DAT"), kNoFile);
  int handle = 123;
  OpenFile("STOCK.DAT", handle);
  EXPECT_EQ(handle, kNoFile);
  EXPECT_FALSE(DeleteFile("STOCK.DAT"));
  EXPECT_TRUE(fs::is_empty(dir.Path()));  // nothing was created
}

TEST(Files, RecordsAtTheirOffsets) {
  TempDirectory dir;
  ASSERT_TRUE(CreateEmptyFile("STOCK.DAT"));
  EXPECT_EQ(FileSize("STOCK.DAT"), 0);
  EXPECT_EQ(FileExists("STOCK.DAT"), -1);
  const int h = OpenFile("STOCK.DAT");
  ASSERT_GE(h, 5);
  EXPECT_TRUE(WriteRecord(h, std::string_view("AAAA"), 1, 4));
  EXPECT_TRUE(WriteRecord(h, std::string_view("BBBB"), 2, 4));  // record count + 1 appends
  EXPECT_EQ(FileSize("STOCK.DAT"), 8);
  EXPECT_TRUE(WriteRecord(h, std::string_view("bb"), 2, 2));    // bytes 2..3 with len 2
  EXPECT_TRUE(WriteRecord(h, std::string_view("CCCCxx"), 3, 4));
  EXPECT_EQ(dir.Read("STOCK.DAT"), "AAbbBBBBCCCC");

  std::string buffer = "........";
  EXPECT_TRUE(ReadRecord(h, buffer, 2, 4));
  EXPECT_EQ(buffer, "BBBB....");
  // Past the end: fails, the buffer keeps its bytes.
  buffer = "........";
  EXPECT_FALSE(ReadRecord(h, buffer, 4, 4));
  EXPECT_EQ(buffer, "........");
  // A record that the file ends inside: fails; the bytes that were read are there.
  EXPECT_FALSE(ReadRecord(h, buffer, 3, 5));  // bytes 10 to 14 of 12
  EXPECT_EQ(buffer, "CC......");
  // Nothing is read or written for len 0, record 0, a short buffer or a bad handle.
  buffer = "........";
  EXPECT_FALSE(ReadRecord(h, buffer, 1, 0));
  EXPECT_FALSE(ReadRecord(h, buffer, 0, 4));
  EXPECT_FALSE(ReadRecord(h, buffer, -5, 4));
  EXPECT_FALSE(ReadRecord(h, buffer, 1, 9));
  EXPECT_FALSE(ReadRecord(h + 1, buffer, 1, 4));
  EXPECT_FALSE(ReadRecord(1, buffer, 1, 4));
  EXPECT_EQ(buffer, "........");
  EXPECT_FALSE(WriteRecord(h, std::string_view("ZZZZ"), 1, 0));
  EXPECT_FALSE(WriteRecord(h, std::string_view("ZZZZ"), 0, 4));
  EXPECT_FALSE(WriteRecord(h, std::string_view("ZZ"), 1, 4));
  EXPECT_FALSE(WriteRecord(-1, std::string_view("ZZZZ"), 1, 4));
  EXPECT_EQ(dir.Read("STOCK.DAT"), "AAbbBBBBCCCC");
  CloseFile(h);
  EXPECT_FALSE(ReadRecord(h, buffer, 1, 4));  // closed
}

TEST(Files, FileThatShrinksBetweenCalls) {
  TempDirectory dir;
  dir.Write("PROD.DAT", std::string(581 * 2, 'x'));
  const int h = OpenFile("PROD.DAT");
  ASSERT_NE(h, kNoFile);
  ASSERT_EQ(::truncate("PROD.DAT", 581 + 100), 0);
  std::string buffer(581, '.');
  EXPECT_TRUE(ReadRecord(h, buffer, 1, 581));
  buffer.assign(581, '.');
  EXPECT_FALSE(ReadRecord(h, buffer, 2, 581));
  EXPECT_EQ(buffer, std::string(100, 'x') + std::string(481, '.'));
  CloseFile(h);
}

TEST(Files, ShortWriteFails) {
  TempDirectory dir;
  ASSERT_TRUE(CreateEmptyFile("ARRNG.DAT"));
  const int h = OpenFile("ARRNG.DAT");
  ASSERT_NE(h, kNoFile);
  // A file size limit stands in for a full disk.
  // SIGXFSZ keeps its default action (ending the process): the write must not raise it.
  rlimit old{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  auto oldHandler = std::signal(SIGXFSZ, SIG_DFL);
  rlimit small = old;
  small.rlim_cur = 1000;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const std::string record(514, 'r');
  const bool first = WriteRecord(h, record, 1, 514);
  const bool second = WriteRecord(h, record, 2, 514);  // only 486 bytes fit
  const bool third = WriteRecord(h, record, 3, 514);
  setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, oldHandler);
  CloseFile(h);
  EXPECT_TRUE(first);
  EXPECT_FALSE(second);
  EXPECT_FALSE(third);
}

TEST(Files, NamesIgnoreCaseAndKeepTheirSpelling) {
  TempDirectory dir;
  dir.Write("stock.dat", "lower");
  EXPECT_EQ(FileSize("STOCK.DAT"), 5);
  EXPECT_EQ(FileExists("Stock.Dat"), -1);
  int h = OpenFile("STOCK.DAT");
  ASSERT_NE(h, kNoFile);
  CloseFile(h);
  // Truncating a file found under another case keeps its name and makes no second one.
  EXPECT_TRUE(CreateEmptyFile("STOCK.DAT"));
  EXPECT_TRUE(fs::exists(dir.Path() / "stock.dat"));
  EXPECT_FALSE(fs::exists(dir.Path() / "STOCK.DAT"));
  EXPECT_EQ(FileSize("STOCK.DAT"), 0);

  // An exact match wins; otherwise the first in byte order.
  dir.Write("SETUP.DAT", "exact");
  dir.Write("Setup.Dat", "mixed!");
  dir.Write("setup.dat", "lower!!");
  EXPECT_EQ(FileSize("SETUP.DAT"), 5);
  EXPECT_EQ(FileSize("setup.dat"), 7);
  EXPECT_EQ(FileSize("SETUP.dat"), 5);   // SETUP.DAT sorts first
  EXPECT_TRUE(DeleteFile("SETUP.DAT"));
  EXPECT_EQ(FileSize("SETUP.dat"), 6);   // now Setup.Dat

  // A new file takes the name as given; "\" and ":" are ordinary characters.
  EXPECT_TRUE(CreateEmptyFile("C:\\DATA\\MIX1.MMX"));
  EXPECT_TRUE(fs::exists(dir.Path() / "C:\\DATA\\MIX1.MMX"));
  EXPECT_EQ(FileExists("c:\\data\\mix1.mmx"), -1);
  EXPECT_TRUE(DeleteFile("c:\\data\\mix1.mmx"));
  EXPECT_EQ(FileExists("C:\\DATA\\MIX1.MMX"), 0);

  // Names that cannot be a file of this directory.
  for (const std::string& name :
       {std::string(), std::string(79, 'A'), std::string("sub/X.DAT"), std::string("A\0B", 3),
        std::string("."), std::string("..")}) {
    EXPECT_EQ(OpenFile(name), kNoFile) << name;
    EXPECT_FALSE(CreateEmptyFile(name)) << name;
    EXPECT_EQ(FileSize(name), -1) << name;
  }
  EXPECT_TRUE(CreateEmptyFile(std::string(78, 'A')));
}

TEST(Files, DirectoryWhereAFileShouldBe) {
  TempDirectory dir;
  fs::create_directory(dir.Path() / "STOCK.DAT");
  EXPECT_EQ(FileExists("STOCK.DAT"), 0);
  EXPECT_EQ(FileSize("STOCK.DAT"), -1);
  EXPECT_EQ(OpenFile("STOCK.DAT"), kNoFile);
  EXPECT_FALSE(CreateEmptyFile("STOCK.DAT"));
  EXPECT_FALSE(DeleteFile("STOCK.DAT"));
  EXPECT_EQ(CountFiles("*.DAT"), 0);
}

// Anything but a regular file under a file's name is refused by name and kind, never
// opened for writing, created over or emptied, and opening it never waits on it.
TEST(Files, SpecialFilesAreNamedAndNeverOpened) {
  TempDirectory dir;
  ASSERT_EQ(::mkfifo("ARRNG.DAT", 0644), 0);
  fs::create_directory("PROD.DAT");
  const struct {
    const char* name;
    const char* kind;
  } cases[] = {{"ARRNG.DAT", "a FIFO"}, {"prod.dat", "a directory"}};
  for (const auto& c : cases) {
    EXPECT_TRUE(NameInUse(c.name)) << c.name;
    EXPECT_EQ(FileExists(c.name), 0) << c.name;  // no file matches
    EXPECT_EQ(OpenFile(c.name), kNoFile) << c.name;
    EXPECT_EQ(LastFileError(), kNotRegularFile) << c.name;
    EXPECT_EQ(LastFileDetail(), c.kind) << c.name;
    EXPECT_EQ(OpenFileForReading(c.name), kNoFile) << c.name;
    EXPECT_EQ(LastFailureText(c.name), std::string(c.name) + " is not a regular file (" + c.kind + ")");
    EXPECT_FALSE(CreateEmptyFile(c.name)) << c.name;
    EXPECT_FALSE(ReplaceFile(c.name, "new")) << c.name;
    EXPECT_EQ(LastFileError(), kNotRegularFile) << c.name;
  }
  struct stat st;
  ASSERT_EQ(::lstat("ARRNG.DAT", &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  EXPECT_TRUE(fs::is_directory("PROD.DAT"));
}

// Links: a link to a file of the folder works as the file; one leading outside reads,
// but nothing is written, created, emptied or replaced through it, and patterns do not
// list it. A dangling link is never followed to create its target.
TEST(Files, NothingIsWrittenThroughALinkLeadingOutOfTheFolder) {
  TempDirectory dir;
  kalmira::testing::OutsideFolder outside;
  const std::string target = outside.File("passwd", "root:x:0:0\n");
  fs::create_symlink(target, "PASSWD.MMX");
  fs::create_symlink(outside.Path() / "none", "NEW.MMX");
  fs::create_directory("sub");
  dir.Write("sub/REAL.MMX", "abc");
  fs::create_symlink("sub/REAL.MMX", "INSIDE.MMX");

  EXPECT_EQ(OpenFile("PASSWD.MMX"), kNoFile);
  EXPECT_EQ(LastFileError(), kOutsideFolder);
  EXPECT_EQ(LastFailureText("PASSWD.MMX"), "PASSWD.MMX is a link to " + target + ", outside the data folder");
  const int reading = OpenFileForReading("PASSWD.MMX");
  ASSERT_NE(reading, kNoFile);
  std::string where;
  EXPECT_FALSE(OpenedWithinFolder(reading, &where));
  EXPECT_EQ(where, target);
  CloseFile(reading);
  EXPECT_FALSE(CreateEmptyFile("passwd.mmx"));
  EXPECT_FALSE(ReplaceFile("PASSWD.MMX", "overwritten"));
  EXPECT_EQ(LastFileError(), kOutsideFolder);
  EXPECT_FALSE(CreateEmptyFile("NEW.MMX"));
  EXPECT_FALSE(ReplaceFile("NEW.MMX", "x"));
  EXPECT_FALSE(fs::exists(outside.Path() / "none"));
  EXPECT_EQ(outside.Read("passwd"), "root:x:0:0\n");
  EXPECT_EQ(CountFiles("*.mmx"), 1);  // INSIDE.MMX only

  const int inside = OpenFile("INSIDE.MMX");
  ASSERT_NE(inside, kNoFile);
  EXPECT_TRUE(OpenedWithinFolder(inside));
  CloseFile(inside);
  ASSERT_TRUE(ReplaceFile("inside.mmx", "new bytes"));
  EXPECT_TRUE(fs::is_symlink("INSIDE.MMX"));  // the link stays, its target is replaced
  EXPECT_EQ(dir.Read("sub/REAL.MMX"), "new bytes");
  EXPECT_TRUE(DeleteFile("PASSWD.MMX"));  // the name goes, never the target
  EXPECT_EQ(outside.Read("passwd"), "root:x:0:0\n");
}

// A whole-file replacement keeps the old file's permissions and leaves no new file
// behind when it fails; a folder without write permission takes no new, replaced or
// deleted names, whoever runs the program.
TEST(Files, ReplaceKeepsPermissionsAndAReadOnlyFolderRefusesNames) {
  TempDirectory dir;
  dir.Write("MIX.MMX", "old");
  ::chmod("MIX.MMX", 0640);
  ASSERT_TRUE(ReplaceFile("MIX.MMX", "new"));
  struct stat st;
  ASSERT_EQ(::stat("MIX.MMX", &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(dir.Read("MIX.MMX"), "new");

  ::chmod(".", 0555);
  EXPECT_FALSE(ReplaceFile("MIX.MMX", "newer"));
  EXPECT_EQ(LastFailureText("MIX.MMX"), "Permission denied");
  EXPECT_FALSE(DeleteFile("MIX.MMX"));
  EXPECT_EQ(LastFileError(), EACCES);
  EXPECT_FALSE(CreateEmptyFile("OTHER.MMX"));
  ::chmod(".", 0755);
  EXPECT_EQ(dir.Read("MIX.MMX"), "new");
  EXPECT_EQ(CountFiles("*"), 1);
}

// The file list's names: shown within the column, control bytes escaped, the exact name
// kept beside each line.
TEST(Files, ShownNamesFitTheColumnAndListingsKeepExactNames) {
  const struct {
    std::string name, shown;
  } cases[] = {
      {"MIX1.MMX", "MIX1.MMX"},
      {"ABCDEFGH.MMX", "ABCDEFGH.MMX"},
      {"ABCDEFGHI.MMX", "ABCDEFGHI.MMX"},  // 13: whole
      {"EASTERSALE.MMX", "EASTERSALE..."},
      {"ABCDEFGH.MMX.MMX", "ABCDEFGH.M..."},
      {"A\x1b]0;x\x07.MMX", "A^[]0;x^G.MMX"},
      {"\x7f\x01.MMX", "^?^A.MMX"},
  };
  for (const auto& c : cases) {
    const std::string shown = ShownFileName(c.name, 13);
    EXPECT_EQ(shown, c.shown) << c.name;
    EXPECT_LE(shown.size(), 13u);
  }
  TempDirectory dir;
  for (const auto& c : cases) dir.Write(c.name, "");
  const std::vector<DirectoryEntry> listed = ListDirectory("*.mmx");
  ASSERT_EQ(listed.size(), std::size(cases));
  for (const DirectoryEntry& e : listed) {
    EXPECT_EQ(e.line.size(), 37u);
    EXPECT_EQ(e.line.substr(0, 13), (ShownFileName(e.name, 13) + std::string(13, ' ')).substr(0, 13));
    EXPECT_TRUE(fs::exists(e.name)) << e.name;
  }
}

// Read-only files stay as they are, whoever runs the program (root included).
TEST(Files, ReadOnlyFileDoesNotOpen) {
  TempDirectory dir;
  dir.Write("PROD.DAT", "x");
  ::chmod("PROD.DAT", 0444);
  EXPECT_EQ(OpenFile("PROD.DAT"), kNoFile);
  EXPECT_FALSE(CreateEmptyFile("prod.dat"));
  EXPECT_EQ(FileSize("PROD.DAT"), 1);
  ::chmod("PROD.DAT", 0644);
  const int handle = OpenFile("PROD.DAT");
  EXPECT_NE(handle, kNoFile);
  CloseFile(handle);
}

TEST(Files, HandlesAreOurOwnNumbers) {
  TempDirectory dir;
  dir.Write("A.DAT", "a");
  dir.Write("B.DAT", "b");
  const int a = OpenFile("A.DAT");
  const int b = OpenFile("B.DAT");
  EXPECT_EQ(a, 5);
  EXPECT_EQ(b, 6);
  // Small numbers stand for the standard devices and are never closed.
  for (int h = -1; h <= 4; ++h) CloseFile(h);
  EXPECT_NE(::fcntl(0, F_GETFD), -1);
  EXPECT_NE(::fcntl(1, F_GETFD), -1);
  EXPECT_NE(::fcntl(2, F_GETFD), -1);
  CloseFile(a);
  CloseFile(a);  // twice is harmless
  EXPECT_EQ(OpenFile("B.DAT"), 5);  // the lowest free number again
  std::string buffer(1, '.');
  EXPECT_TRUE(ReadRecord(b, buffer, 1, 1));
  EXPECT_EQ(buffer, "b");
  CloseFile(5);
  CloseFile(b);
}

TEST(Files, CountAndListMatchingFiles) {
  TempDirectory dir;
  dir.Write("MIX1.MMX", std::string(33 * 3, 'm'));
  dir.Write("june.mmx", "");
  dir.Write("MIX1.MMX.BAK", "x");
  dir.Write("NOTE.TXT", "x");
  fs::create_directory(dir.Path() / "DIR.MMX");
  SetModified("MIX1.MMX", 1995, 12, 31, 13, 5);
  SetModified("june.mmx", 2003, 6, 1, 0, 30);
  EXPECT_EQ(CountFiles("*.mmx"), 2);
  EXPECT_EQ(CountFiles("*.MMX"), 2);
  EXPECT_EQ(CountFiles("MIX?.*"), 1);
  EXPECT_EQ(CountFiles("*.DOC"), 0);
  EXPECT_EQ(FileExists("*.mmx"), -1);
  EXPECT_EQ(FileSize("M*.MMX"), 99);

  std::vector<std::string> lines = {"*.mmx", std::string(37, ' '), std::string(37, ' '),
                                    "untouched"};
  ListFiles(lines);
  EXPECT_EQ(lines[1], "MIX1.MMX           99 12-31-95 01:05p");
  EXPECT_EQ(lines[2], "june.mmx            0 06-01-03 12:30a");
  EXPECT_EQ(lines[3], "untouched");

  // Listing stops at the first element that is too short.
  lines = {"*.mmx", std::string(36, ' '), std::string(37, ' ')};
  ListFiles(lines);
  EXPECT_EQ(lines[1], std::string(36, ' '));
  EXPECT_EQ(lines[2], std::string(37, ' '));
  // Longer elements keep what lies beyond column 37; an empty array is harmless.
  lines = {"june.MMX", std::string(40, '-')};
  ListFiles(lines);
  EXPECT_EQ(lines[1], "june.mmx            0 06-01-03 12:30a---");
  lines.clear();
  ListFiles(lines);
}

TEST(Files, ValidFileName) {
  struct Case {
    std::string name;
    int valid;
  };
  const Case cases[] = {
      {"MIX1", -1}, {"C:\\DATA\\MIX1", -1}, {"MIX.1", -1}, {"MIX1.", -1},
      {"MIX 1", 0}, {".MIX", 0}, {"A.B.C", 0}, {"MIX*", 0}, {"C:", 0},
      {std::string(65, 'A'), 0}, {std::string(64, 'A'), -1}, {"", 0},
      {"A\\B.C\\D.E", -1},      // one point between two backslashes each
      {"A\\\\B", 0}, {"A\\", 0}, {"A\\.B", 0}, {"C:.B", 0}, {"1:X", 0}, {"AB:X", 0},
      {"c:x", -1}, {"MIX\tA", 0}, {std::string("MI\0X", 4), 0}, {"\xe9t\xe9", -1},
      {"A\"B", 0}, {"A/B", 0}, {"A[B", 0}, {"A]B", 0}, {"A?B", 0}, {"A|B", 0}, {"A<B", 0},
      {"A>B", 0}, {"A+B", 0}, {"A=B", 0}, {"A;B", 0}, {"A,B", 0}, {"!#$%&'()-@^_`{}~", -1},
      {"\\", 0}, {"\\A", -1},
  };
  for (const auto& c : cases) EXPECT_EQ(ValidFileName(c.name), c.valid) << c.name;
}

TEST(Files, DiskFree) {
  TempDirectory dir;
  EXPECT_GT(DiskFree(""), 0);
  EXPECT_GT(DiskFree("c"), 0);
  EXPECT_GT(DiskFree("A:"), 0);
  EXPECT_EQ(DiskFree("1"), 0);
  EXPECT_EQ(DiskFree(std::string(1, '\0')), 0);
}


// A file given in pieces is their bytes one after another, empty pieces and pieces of
// more than one write included; a write failing in a later piece leaves the old file.
TEST(ReplaceFileInFolder, PiecesAreWrittenOneAfterAnother) {
  TempDirectory dir;
  fs::create_directory("out");
  const std::string large(3 << 20, 'y');  // more than one write
  ASSERT_TRUE(ReplaceFileInFolder("out", "all.csv", std::vector<std::string_view>{"head\r\n", "", large, "tail"}));
  EXPECT_EQ(dir.Read("out/all.csv"), "head\r\n" + large + "tail");
  InjectFileFault({FileCall::Write, 3, FileFault::IoError, true});
  EXPECT_FALSE(ReplaceFileInFolder("out", "all.csv", std::vector<std::string_view>{"a", large, "b"}));
  ClearFileFaults();
  EXPECT_EQ(dir.Read("out/all.csv"), "head\r\n" + large + "tail");
  EXPECT_EQ(std::distance(fs::directory_iterator("out"), fs::directory_iterator{}), 1);
}

// Files replaced side by side: each whole; a refused one leaves it and those after it
// as they were, those before it replaced; a failed write leaves every file and no new
// one beside them.
TEST(ReplaceFileInFolder, SeveralFilesAreReplacedInOrderUpToTheFirstThatFails) {
  TempDirectory dir;
  fs::create_directory("out");
  const std::string large(3 << 20, 'z');
  std::size_t failed = 9;
  ASSERT_TRUE(ReplaceFilesInFolder("out", {{"a.csv", {"a1", "a2"}}, {"b.csv", {large}}, {"c.csv", {}}}, failed));
  EXPECT_EQ(dir.Read("out/a.csv"), "a1a2");
  EXPECT_EQ(dir.Read("out/b.csv"), large);
  EXPECT_EQ(dir.Read("out/c.csv"), "");
  ASSERT_EQ(::chmod("out/b.csv", 0444), 0);
  EXPECT_FALSE(ReplaceFilesInFolder("out", {{"a.csv", {"new a"}}, {"b.csv", {"new b"}}, {"c.csv", {"new c"}}}, failed));
  EXPECT_EQ(failed, 1u);
  EXPECT_EQ(LastFileError(), EACCES);
  EXPECT_EQ(dir.Read("out/a.csv"), "new a");
  EXPECT_EQ(dir.Read("out/b.csv"), large);
  EXPECT_EQ(dir.Read("out/c.csv"), "");
  ASSERT_EQ(::chmod("out/b.csv", 0644), 0);
  InjectFileFault({FileCall::Write, 1, FileFault::IoError, true});
  EXPECT_FALSE(ReplaceFilesInFolder("out", {{"a.csv", {"x"}}, {"b.csv", {large}}}, failed));
  ClearFileFaults();
  EXPECT_EQ(failed, 0u);
  EXPECT_EQ(LastFileError(), EIO);
  EXPECT_EQ(dir.Read("out/a.csv"), "new a");
  EXPECT_EQ(dir.Read("out/b.csv"), large);
  EXPECT_EQ(std::distance(fs::directory_iterator("out"), fs::directory_iterator{}), 3);
  EXPECT_FALSE(ReplaceFilesInFolder("missing", {{"a.csv", {"x"}}}, failed));
  EXPECT_EQ(LastFileError(), ENOENT);
}

// A folder without write permission takes no file, also for a user the permissions
// would not stop; the message names the folder.
TEST(ReplaceFileInFolder, AFolderWithoutWritePermissionTakesNoFile) {
  TempDirectory dir;
  fs::create_directory("out");
  dir.Write("out/a.csv", "old a");
  ASSERT_EQ(::chmod("out", 0555), 0);
  std::size_t failed = 9;
  EXPECT_FALSE(ReplaceFileInFolder("out", "a.csv", "new a"));
  EXPECT_EQ(LastFileError(), kReadOnlyFolder);
  EXPECT_EQ(LastFailureText("a.csv"), "the folder out has no write permission");
  EXPECT_FALSE(ReplaceFileInFolder("out", "b.csv", "new b"));
  EXPECT_EQ(LastFileError(), kReadOnlyFolder);
  EXPECT_FALSE(ReplaceFilesInFolder("out", {{"a.csv", {"new a"}}, {"b.csv", {"new b"}}}, failed));
  EXPECT_EQ(failed, 0u);
  EXPECT_EQ(LastFailureText("a.csv"), "the folder out has no write permission");
  ASSERT_EQ(::chmod("out", 0755), 0);
  EXPECT_EQ(dir.Read("out/a.csv"), "old a");
  EXPECT_EQ(std::distance(fs::directory_iterator("out"), fs::directory_iterator{}), 1);
}

// Contents handed over while they are made: the pieces one after another as they come;
// a making that fails part-way, in the data folder or another, leaves every old file
// and no new one.
TEST(ReplaceFileInFolder, ContentsMadeWhileWrittenAreWholeOrNotWritten) {
  TempDirectory dir;
  fs::create_directory("out");
  dir.Write("STOCK.TXT", "old");
  dir.Write("out/a.csv", "old a");
  const std::string large(3 << 20, 'm');
  // A source of the given pieces that fails instead of giving piece failAt.
  auto source = [](std::vector<std::string> pieces, std::size_t failAt) {
    return [pieces, failAt, k = std::size_t{0}](std::string_view& piece) mutable {
      if (k == failAt) return PieceStatus::Failed;
      if (k == pieces.size()) return PieceStatus::End;
      piece = pieces[k++];
      return PieceStatus::Piece;
    };
  };
  const std::vector<std::string> pieces = {"head,", large, "", "tail"};
  ASSERT_TRUE(ReplaceFile("STOCK.TXT", source(pieces, 9)));
  EXPECT_EQ(dir.Read("STOCK.TXT"), "head," + large + "tail");
  std::size_t failed = 9;
  ASSERT_TRUE(ReplaceFilesInFolder("out", {{"a.csv", {}, source(pieces, 9)}, {"b.csv", {"b"}}}, failed));
  EXPECT_EQ(dir.Read("out/a.csv"), "head," + large + "tail");

  EXPECT_FALSE(ReplaceFile("STOCK.TXT", source({"new,", large, "x"}, 2)));
  EXPECT_EQ(LastFileError(), ECANCELED);
  EXPECT_FALSE(ReplaceFileInFolder("out", "a.csv", source({"new", "x"}, 1)));
  EXPECT_EQ(LastFileError(), ECANCELED);
  EXPECT_FALSE(ReplaceFilesInFolder("out", {{"b.csv", {"new b"}}, {"a.csv", {}, source({large, "x"}, 1)}}, failed));
  EXPECT_EQ(failed, 1u);
  EXPECT_EQ(dir.Read("STOCK.TXT"), "head," + large + "tail");
  EXPECT_EQ(dir.Read("out/a.csv"), "head," + large + "tail");
  EXPECT_EQ(dir.Read("out/b.csv"), "new b");  // before the failed one: replaced
  EXPECT_EQ(CountFiles("*"), 1);
  EXPECT_EQ(std::distance(fs::directory_iterator("out"), fs::directory_iterator{}), 2);
}

// Pieces made on several threads into a ring of three slots come to the writer in
// order, each slot used again only once its piece is written; a writer that refuses the
// file releases the makers still waiting for a slot.
TEST(PiecesInOrder, ARingOfSlotsHandsEveryPieceOverInOrder) {
  TempDirectory dir;
  constexpr std::int64_t kPieces = 200, kSlots = 3;
  auto textOf = [](std::int64_t k) { return std::string(static_cast<std::size_t>(k % 7 + 1), static_cast<char>('a' + k % 26)); };
  std::string expected;
  for (std::int64_t k = 0; k < kPieces; ++k) expected += textOf(k);
  for (const bool refused : {false, true}) {
    dir.Write("OUT.TXT", "old");
    if (refused) ::chmod("OUT.TXT", 0444);
    std::vector<std::string> ring(kSlots);
    PiecesInOrder order(kPieces, [&ring](std::int64_t k) { return std::string_view(ring[static_cast<std::size_t>(k % kSlots)]); },
                        kSlots);
    std::atomic<std::int64_t> next{0}, madeCount{0};
    {
      std::vector<std::jthread> makers;
      for (int t = 0; t < 4; ++t)
        makers.emplace_back([&] {
          for (std::int64_t k; (k = next++) < kPieces && order.WaitForSlot(k);) {
            ring[static_cast<std::size_t>(k % kSlots)] = textOf(k);
            ++madeCount;
            order.Made(k);
          }
        });
      EXPECT_EQ(ReplaceFile("OUT.TXT", order.Source()), !refused);
      order.Stop();
    }
    EXPECT_EQ(dir.Read("OUT.TXT"), refused ? "old" : expected) << refused;
    if (refused) {
      EXPECT_LE(madeCount.load(), kSlots);  // nothing was taken: only the ring was filled
    }
  }
  ::chmod("OUT.TXT", 0644);
}

TEST(ReplaceFileInFolder, ReplacesAFileOfAnotherFolderWholeOrNotAtAll) {
  TempDirectory dir;
  fs::create_directory("out");
  dir.Write("out/chart.svg", "old chart");
  ASSERT_EQ(::chmod("out/chart.svg", 0640), 0);
  ASSERT_TRUE(ReplaceFileInFolder((dir.Path() / "out").string(), "chart.svg", "new chart"));
  EXPECT_EQ(dir.Read("out/chart.svg"), "new chart");
  EXPECT_EQ(fs::status("out/chart.svg").permissions() & fs::perms::all, fs::perms(0640));

  // A write that fails half-way leaves the old file and no new one beside it.
  InjectFileFault({FileCall::Write, 1, FileFault::ShortCount, true});
  EXPECT_FALSE(ReplaceFileInFolder("out", "chart.svg", std::string(100000, 'x')));
  ClearFileFaults();
  EXPECT_EQ(dir.Read("out/chart.svg"), "new chart");
  EXPECT_EQ(std::distance(fs::directory_iterator("out"), fs::directory_iterator{}), 1);

  // What is no regular file is never renamed over: a directory refuses, a FIFO is refused.
  fs::create_directory("out/folder.svg");
  ASSERT_EQ(::mkfifo("out/pipe.svg", 0644), 0);
  const struct {
    const char* folder;
    const char* name;
    int error;
  } refused[] = {{"out", "folder.svg", EISDIR}, {"out", "pipe.svg", kNotRegularFile},
                 {"missing", "chart.svg", ENOENT}, {"out", "", EINVAL}};
  for (const auto& r : refused) {
    EXPECT_FALSE(ReplaceFileInFolder(r.folder, r.name, "x")) << r.name;
    EXPECT_EQ(LastFileError(), r.error) << r.name;
  }
  EXPECT_TRUE(fs::is_fifo("out/pipe.svg"));
  ASSERT_EQ(::chmod("out/chart.svg", 0444), 0);
  EXPECT_FALSE(ReplaceFileInFolder("out", "chart.svg", "x"));
  EXPECT_EQ(LastFileError(), EACCES);
  EXPECT_EQ(dir.Read("out/chart.svg"), "new chart");

  // Another folder's names may be as long as the system allows, beyond the data folder's.
  const std::string longName = std::string(120, 'c') + ".pdf";
  EXPECT_TRUE(ReplaceFileInFolder("out", longName, "long"));
  EXPECT_EQ(dir.Read("out/" + longName), "long");
  EXPECT_FALSE(ReplaceFileInFolder("out", std::string(300, 'c'), "x"));
  EXPECT_EQ(LastFileError(), EINVAL);
}

}  // namespace
}  // namespace kalmira::console
