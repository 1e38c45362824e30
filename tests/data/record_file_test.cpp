#include "data/record_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "console/files.h"
#include "data/mix_file.h"
#include "data/record_scan.h"
#include "data/record_bytes.h"
#include "data/settings.h"
#include "data/stock_file.h"
#include "support/fixture_bytes.h"
#include "support/mix_records.h"

namespace kalmira::data {
namespace {

using console::FaultPlan;
using console::FileCall;
using console::FileFault;
using testing::Pad;
using testing::ReadBytes;
using testing::ScratchDir;
using testing::WriteBytes;

std::string Item(std::int32_t number, std::string_view descr) {
  StockRecord r;
  r.ITMDESCR = std::string(descr);
  r.INGRNUM = number;
  r.PURCCOST = 12.5;
  return EncodeStockRecord(r);
}

// Clears any fault plan when a test ends, however it ends.
struct FaultGuard {
  FaultGuard() { console::ClearFileFaults(); }
  ~FaultGuard() { console::ClearFileFaults(); }
};

// One save path: what it writes, run against the files of the current directory.
struct SavePath {
  const char* what;
  const char* file;
  std::string before;                       // the file before the save ("" = missing)
  std::function<bool(std::string&)> save;   // true when it says saved; why on failure
};

MixEntry Entry(std::string_view descr, float qty, std::int32_t number) {
  return DecodeMixRecord(testing::MixRecord(descr, qty, number));
}

std::vector<SavePath> SavePaths() {
  const std::string two = Item(1, "Roses") + Item(2, "Ferns");
  const std::string mix = testing::MixRecord("Bouquet", 7, 2) + testing::MixRecord("Bouquet", 10, 3) +
                          testing::MixRecord("Vase", 5, 4);
  auto writeMix = [](std::vector<MixEntry> entries) {
    return [entries](std::string& why) { return WriteMixFile("SPRING.MMX", entries, &why); };
  };
  Settings s;
  s.StockSort = 5;
  s.PrinterPort = 2;
  const SettingsBytes sb = EncodeSettings(Settings{});
  return {
      {"stock save in place", "STOCK.DAT", two,
       [](std::string& why) { return SaveStockRecord(2, Item(0, "Ferns changed"), &why); }},
      {"stock save appending", "STOCK.DAT", two + std::string(100, 'p'),  // over a partial tail
       [](std::string& why) { return SaveStockRecord(3, Item(0, "Tulips"), &why); }},
      {"stock delete", "STOCK.DAT", two,
       [](std::string& why) { return FreeStockRecord(1, &why); }},
      {"settings save", "SETUP.DAT", std::string(sb.begin(), sb.end()),
       [s](std::string& why) { return SaveSettings(s, &why); }},
      {"settings save into an empty file", "SETUP.DAT", "",
       [s](std::string& why) { return SaveSettings(s, &why); }},
      {"mix insert", "SPRING.MMX", mix,
       writeMix({Entry("Single Rose", 1, 1), Entry("Bouquet", 7, 2), Entry("Bouquet", 10, 3), Entry("Vase", 5, 4)})},
      {"mix delete", "SPRING.MMX", mix, writeMix({Entry("Bouquet", 7, 2), Entry("Vase", 5, 4)})},
      {"mix quantity change", "SPRING.MMX", mix + "xy",  // a partial record stays as it was
       writeMix({Entry("Bouquet", 8, 2), Entry("Bouquet", 10, 3), Entry("Vase", 5, 4)})},
      {"mix first entry", "SPRING.MMX", "", writeMix({Entry("Vase", 5, 4)})},
  };
}

// Every fault at every write and sync of every save path: afterwards the file is
// byte-identical to its state before the save or to the saved state, "saved" is said
// exactly when it holds the saved state, and a failure says why.
TEST(RecordFileFaults, EverySaveEndsWholeOrUndone) {
  FaultGuard guard;
  for (const SavePath& path : SavePaths()) {
    // The saved state and the number of calls, from a clean run.
    std::string saved;
    int writes = 0, syncs = 0;
    {
      ScratchDir dir;
      WriteBytes(path.file, path.before);
      console::ClearFileFaults();
      std::string why;
      ASSERT_TRUE(path.save(why)) << path.what << ": " << why;
      writes = console::FileCallsSeen(FileCall::Write);
      syncs = console::FileCallsSeen(FileCall::Sync);
      saved = ReadBytes(path.file);
      ASSERT_NE(saved, path.before) << path.what;
    }
    ASSERT_GE(writes, 1) << path.what;
    ASSERT_GE(syncs, 1) << path.what;
    for (FileCall call : {FileCall::Write, FileCall::Sync}) {
      const int calls = call == FileCall::Write ? writes : syncs;
      for (FileFault fault : {FileFault::IoError, FileFault::NoSpace, FileFault::ShortCount}) {
        for (bool fromThenOn : {false, true}) {
          for (int nth = 1; nth <= calls + 1; ++nth) {
            ScratchDir dir;
            WriteBytes(path.file, path.before);
            console::InjectFileFault(FaultPlan{call, nth, fault, fromThenOn});
            std::string why;
            const bool ok = path.save(why);
            console::ClearFileFaults();
            const std::string after = ReadBytes(path.file);
            const std::string where = std::string(path.what) + (call == FileCall::Write ? " write " : " sync ") +
                                      std::to_string(nth) + " fault " + std::to_string(static_cast<int>(fault)) +
                                      (fromThenOn ? " from then on" : " once");
            EXPECT_TRUE(after == path.before || after == saved) << where;
            EXPECT_EQ(ok, after == saved) << where;
            for (const auto& entry : std::filesystem::directory_iterator("."))
              EXPECT_NE(entry.path().filename().string().rfind(".kalmira-new", 0), 0u) << where << ": left behind";
            if (!ok) {
              EXPECT_FALSE(why.empty()) << where;
              if (fault == FileFault::IoError) {
                EXPECT_NE(why.find("Input/output error"), std::string::npos) << where << ": " << why;
              }
            }
          }
        }
      }
    }
  }
}

TEST(RecordFileFaults, FullDiskOnAppendLeavesNoFragmentAndSaysWhy) {
  FaultGuard guard;
  ScratchDir dir;
  const std::string before = Item(1, "Roses");
  WriteBytes("STOCK.DAT", before);
  console::InjectFileFault(FaultPlan{FileCall::Write, 1, FileFault::ShortCount, true});
  std::string why;
  EXPECT_FALSE(SaveStockRecord(2, Item(0, "Tulips"), &why));
  EXPECT_EQ(why, "No space left on device");
  EXPECT_EQ(ReadBytes("STOCK.DAT"), before);
  // A short count once is only a slow write: the rest follows and the save holds.
  console::InjectFileFault(FaultPlan{FileCall::Write, 1, FileFault::ShortCount, false});
  EXPECT_TRUE(SaveStockRecord(2, Item(0, "Tulips"), &why));
  EXPECT_EQ(std::filesystem::file_size("STOCK.DAT"), 2u * 257);
}

// Creating and deleting a mix file are single changes too: a creation whose new name
// cannot be made durable is taken back, a deletion is done once the name is gone.
TEST(RecordFileFaults, MixFileCreationAndDeletionAreWholeChanges) {
  FaultGuard guard;
  for (FileFault fault : {FileFault::IoError, FileFault::NoSpace}) {
    ScratchDir dir;
    console::InjectFileFault(FaultPlan{FileCall::Sync, 1, fault, false});
    EXPECT_FALSE(console::CreateEmptyFile("NEW.MMX"));
    console::ClearFileFaults();
    EXPECT_FALSE(std::filesystem::exists("NEW.MMX"));
    ASSERT_TRUE(console::CreateEmptyFile("NEW.MMX"));
    EXPECT_EQ(std::filesystem::file_size("NEW.MMX"), 0u);
    console::InjectFileFault(FaultPlan{FileCall::Sync, 1, fault, false});
    EXPECT_TRUE(console::DeleteFile("NEW.MMX"));
    console::ClearFileFaults();
    EXPECT_FALSE(std::filesystem::exists("NEW.MMX"));
  }
}

// What a data file's name turns out to be decides: anything but a regular file is named
// with what it is and never written; a link leading out of the folder reads but takes no
// write; a link within the folder is the file.
TEST(RecordFileRefusals, SpecialFilesAndLinksAreJudgedByWhatOpens) {
  ScratchDir dir;
  testing::OutsideFolder outside;
  ASSERT_EQ(::mkfifo("ARRNG.DAT", 0644), 0);
  std::filesystem::create_directory("PROD.DAT");
  for (const auto& [name, kind] : {std::pair{"ARRNG.DAT", "a FIFO"}, std::pair{"PROD.DAT", "a directory"}}) {
    RecordFile file(name, 514);
    EXPECT_EQ(file.State(), FileState::Unreadable) << name;
    EXPECT_EQ(file.Problem(), std::string(name) + " is not a regular file (" + kind + ")");
    std::string why;
    EXPECT_FALSE(SaveNumberedRecord(name, 514, 0, 1, std::string(514, 'x'), &why)) << name;
    EXPECT_EQ(why, file.Problem());
  }

  const std::string target = outside.File("STOCK.DAT", Item(1, "Roses"));
  std::filesystem::create_symlink(target, "STOCK.DAT");
  {
    RecordFile file("STOCK.DAT", kStockRecordSize);
    std::string rec;
    EXPECT_TRUE(file.Read(1, rec));
    EXPECT_EQ(rec, Item(1, "Roses"));
    EXPECT_EQ(file.Problem(), "STOCK.DAT is a link to " + target + ", outside the data folder: changes cannot be saved");
  }
  std::string why;
  EXPECT_FALSE(SaveStockRecord(1, Item(0, "Changed"), &why));
  EXPECT_NE(why.find("outside the data folder"), std::string::npos) << why;
  EXPECT_FALSE(SaveStockRecord(2, Item(0, "Appended"), &why));
  EXPECT_EQ(outside.Read("STOCK.DAT"), Item(1, "Roses"));

  std::filesystem::remove("STOCK.DAT");
  std::filesystem::create_directory("data");
  WriteBytes("data/STOCK.DAT", Item(1, "Roses"));
  std::filesystem::create_symlink("data/STOCK.DAT", "STOCK.DAT");
  EXPECT_TRUE(SaveStockRecord(2, Item(0, "Tulips"), &why)) << why;
  EXPECT_EQ(ReadBytes("data/STOCK.DAT"), Item(1, "Roses") + Item(2, "Tulips"));
  EXPECT_TRUE(std::filesystem::is_symlink("STOCK.DAT"));
}

// Damaged number fields: the position is the record. A save writes the number field
// equal to the position and touches no other record; the live scan reports positions.
// Bulk reads into a buffer read before (a block read again) and into an image buffer give
// exactly the file's bytes; a range beyond the file gives nothing.
TEST(RecordFileBulkReads, EveryBufferHoldsExactlyTheRecordsRead) {
  ScratchDir dir;
  const std::string records = Item(1, "Rose") + Item(2, "Tulip") + Item(3, "Lily");
  WriteBytes(kStockFileName, records);
  RecordFile file(kStockFileName, kStockRecordSize);
  ASSERT_EQ(file.Count(), 3);

  std::string block(2 * kStockRecordSize, 'x');  // left over from an earlier block
  ASSERT_TRUE(file.ReadMany(2, 2, block));
  EXPECT_EQ(block, records.substr(kStockRecordSize));
  ASSERT_TRUE(file.ReadMany(1, 1, block));
  EXPECT_EQ(block, records.substr(0, kStockRecordSize));

  console::ImageBuffer image;
  ASSERT_TRUE(file.ReadMany(1, 3, image));
  EXPECT_EQ(image.view(), records);
  console::ImageBuffer moved = std::move(image);
  EXPECT_TRUE(image.empty());
  EXPECT_EQ(moved.view(), records);
  EXPECT_FALSE(file.ReadMany(2, 3, moved));
  EXPECT_TRUE(moved.empty());
}

// A whole file read into an image holds what the read into a text holds: every byte, a
// partial record at the end included; a missing catalogue reads as no bytes.
TEST(RecordFileBulkReads, WholeFilesReadTheSameIntoAnImage) {
  ScratchDir dir;
  const std::string bytes = Item(1, "Rose") + Item(2, "Tulip") + "partial";
  WriteBytes(kStockFileName, bytes);
  std::string text, why;
  console::ImageBuffer image;
  ASSERT_TRUE(ReadCatalogueFile(kStockFileName, kStockRecordSize, text, why));
  ASSERT_TRUE(ReadCatalogueFile(kStockFileName, kStockRecordSize, image, why));
  EXPECT_EQ(text, bytes);
  EXPECT_EQ(image.view(), bytes);
  ASSERT_TRUE(ReadCatalogueFile("ARRNG.DAT", 514, image, why));
  EXPECT_TRUE(image.empty());
  std::filesystem::create_directory("PROD.DAT");
  EXPECT_FALSE(ReadWholeFile("PROD.DAT", 581, image, &why));
  EXPECT_FALSE(why.empty());
  EXPECT_TRUE(image.empty());
}

TEST(RecordFilePositions, PositionIsTheTruthWhateverTheNumberFieldHolds) {
  struct Case {
    const char* what;
    std::vector<std::int32_t> numbers;  // the stored number field of records 1, 2, ...
  };
  const Case cases[] = {
      {"another record's number", {2, 2, 3}},
      {"minus one", {-1, 5}},
      {"largest 32-bit number", {std::numeric_limits<std::int32_t>::max(), 1}},
      {"duplicates", {1, 1, 1}},
      {"free record between", {3, 0, 1}},
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    std::string file;
    for (std::size_t i = 0; i < c.numbers.size(); ++i) file += Item(c.numbers[i], "Item " + std::to_string(i + 1));
    WriteBytes("STOCK.DAT", file);
    std::vector<std::int32_t> live;
    ASSERT_TRUE(ForEachLive("STOCK.DAT", kStockRecordSize, stock_offsets::INGRNUM,
                            [&](std::int32_t position, std::string_view rec) {
                              live.push_back(position);
                              EXPECT_EQ(rec.substr(0, 6), "Item " + std::to_string(position)) << c.what;
                            }));
    std::vector<std::int32_t> expectedLive;
    for (std::size_t i = 0; i < c.numbers.size(); ++i)
      if (c.numbers[i] != 0) expectedLive.push_back(static_cast<std::int32_t>(i + 1));
    EXPECT_EQ(live, expectedLive) << c.what;

    // Saving the first live record writes its own position as its number, in place.
    const std::int32_t n = expectedLive.front();
    ASSERT_TRUE(SaveStockRecord(n, Item(c.numbers[n - 1], "Saved"))) << c.what;
    std::string expected = file;
    std::string rec = Item(n, "Saved");
    expected.replace(static_cast<std::size_t>(n - 1) * 257, 257, rec);
    EXPECT_EQ(ReadBytes("STOCK.DAT"), expected) << c.what;
    // Nothing beyond the file's end: a number is never an offset.
    EXPECT_FALSE(SaveStockRecord(std::numeric_limits<std::int32_t>::max(), Item(0, "Far"))) << c.what;
    EXPECT_EQ(ReadBytes("STOCK.DAT"), expected) << c.what;
  }
}

TEST(RecordFileLimits, FilesTooLargeForTheFormatAreRefusedWithTheirSize) {
  struct Case {
    const char* what;
    std::int64_t size;
  };
  const Case cases[] = {
      {"beyond 32-bit sizes", 3'000'000'000LL},
      {"beyond the listing budget", static_cast<std::int64_t>(kMaxRecords + 1) * kStockRecordSize},
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    WriteBytes("STOCK.DAT", "");
    ASSERT_EQ(::truncate("STOCK.DAT", c.size), 0);  // sparse: no disk space used
    RecordFile file(kStockFileName, kStockRecordSize);
    EXPECT_FALSE(file.IsOpen()) << c.what;
    EXPECT_EQ(file.State(), FileState::TooLarge) << c.what;
    EXPECT_EQ(file.Problem(), "STOCK.DAT is too large to use (" + std::to_string(c.size) + " bytes)") << c.what;
    EXPECT_FALSE(file.Write(1, Item(1, "x"))) << c.what;
    std::string why;
    EXPECT_FALSE(SaveStockRecord(1, Item(0, "x"), &why)) << c.what;
    EXPECT_EQ(why, file.Problem()) << c.what;
    EXPECT_EQ(static_cast<std::int64_t>(std::filesystem::file_size("STOCK.DAT")), c.size) << c.what;
    EXPECT_EQ(FirstRecordWhere(kStockFileName, kStockRecordSize, stock_offsets::INGRNUM, false), 0);
  }
  // The largest file allowed still opens.
  ScratchDir dir;
  WriteBytes("STOCK.DAT", "");
  ASSERT_EQ(::truncate("STOCK.DAT", static_cast<off_t>(kMaxRecords) * kStockRecordSize), 0);
  RecordFile file(kStockFileName, kStockRecordSize);
  EXPECT_TRUE(file.Writable());
  EXPECT_EQ(file.Count(), kMaxRecords);
}

TEST(RecordFileAccess, ReadOnlyFilesReadButRefuseWritesAndUnreadableFilesSayWhy) {
  ScratchDir dir;
  const std::string before = Item(1, "Roses");
  WriteBytes("STOCK.DAT", before);
  ASSERT_EQ(::chmod("STOCK.DAT", 0444), 0);
  {
    RecordFile file(kStockFileName, kStockRecordSize);
    EXPECT_TRUE(file.IsOpen());
    EXPECT_EQ(file.State(), FileState::ReadOnly);
    EXPECT_EQ(file.Count(), 1);
    std::string rec;
    EXPECT_TRUE(file.Read(1, rec));
    EXPECT_EQ(rec, before);
  }
  std::string why;
  EXPECT_FALSE(SaveStockRecord(1, Item(1, "Changed"), &why));
  EXPECT_EQ(why, "STOCK.DAT is read-only: changes cannot be saved");
  EXPECT_FALSE(FreeStockRecord(1, &why));
  EXPECT_EQ(why, "STOCK.DAT is read-only: changes cannot be saved");
  EXPECT_EQ(ReadBytes("STOCK.DAT"), before);

  ASSERT_EQ(::chmod("STOCK.DAT", 0200), 0);
  RecordFile file(kStockFileName, kStockRecordSize);
  EXPECT_FALSE(file.IsOpen());
  EXPECT_EQ(file.Problem(), "STOCK.DAT cannot be read: Permission denied");
  EXPECT_FALSE(SaveStockRecord(1, Item(1, "Changed"), &why));
  EXPECT_EQ(why, "STOCK.DAT cannot be read: Permission denied");
  ::chmod("STOCK.DAT", 0644);
  EXPECT_EQ(ReadBytes("STOCK.DAT"), before);
}

TEST(RecordFileAccess, AMissingFileIsCreatedByTheFirstSaveOnly) {
  ScratchDir dir;
  EXPECT_EQ(FileProblem(kStockFileName, kStockRecordSize), "");
  EXPECT_FALSE(FileExistsNamed(kStockFileName));
  EXPECT_TRUE(SaveStockRecord(1, Item(7, "First")));
  EXPECT_EQ(ReadBytes("STOCK.DAT"), Item(1, "First"));
}

}  // namespace
}  // namespace kalmira::data
